# pivrel_include_root(<target> USES <folder>...)
# Compiles <target> (and what links it) against an include folder of its own in
# the build tree that holds links to the named source folders only, so an
# #include "<folder>/..." of any folder not named fails to compile. Name the
# target's own folder and the layers it may use:
#   app -> shell -> session -> bridge -> platform (each may use those to its right).
# A folder may be nested ("shell/net"), to allow one part of a layer only.
function(pivrel_include_root target)
  cmake_parse_arguments(ARG "" "" "USES" ${ARGN})
  if(NOT ARG_USES)
    message(FATAL_ERROR "pivrel_include_root(${target}): no USES folders")
  endif()
  list(SORT ARG_USES)
  list(JOIN ARG_USES "+" key)
  string(REPLACE "/" "_" key "${key}")
  set(root ${PROJECT_BINARY_DIR}/include-roots/${key})
  foreach(folder IN LISTS ARG_USES)
    if(NOT IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${folder})
      message(FATAL_ERROR "pivrel_include_root(${target}): no source folder ${folder}")
    endif()
    if(NOT EXISTS ${root}/${folder})
      get_filename_component(parent ${root}/${folder} DIRECTORY)
      file(MAKE_DIRECTORY ${parent})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${target} PUBLIC ${root})
endfunction()

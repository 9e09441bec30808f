# Build switches shared by every target.
option(PIVREL_BUILD_TESTS "Build the tests" ON)
option(PIVREL_BUILD_BENCH "Build the benchmarks" OFF)
option(PIVREL_BUILD_FUZZ "Build the libFuzzer targets of fuzz/ (clang only)" OFF)
option(PIVREL_WERROR "Treat warnings as errors" OFF)
set(PIVREL_SANITIZE "" CACHE STRING "Sanitizers to build with: address,undefined or thread")

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "" FORCE)
endif()

# Several source files of a target compiled as one: the Qt, GoogleTest and JSON headers are
# then read once per batch instead of once per file, which more than halves a full build.
# A name at file scope (an anonymous namespace, say) must therefore be unique in its target.
option(PIVREL_UNITY_BUILD "Compile each target's sources in batches" ON)
set(CMAKE_UNITY_BUILD ${PIVREL_UNITY_BUILD})
if(PIVREL_UNITY_BUILD)
  # GCC warns of a class with an anonymous-namespace base only outside the file being compiled;
  # in a batch every source is such a file, so the warning would fire on every test fixture.
  add_compile_options($<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
endif()

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

# -Wshadow=local is GCC's alone; clang (the fuzz build) does not know it.
add_compile_options(-Wall -Wextra -Wpedantic $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local> -Wno-missing-field-initializers)
if(PIVREL_WERROR)
  add_compile_options(-Werror)
endif()
if(PIVREL_SANITIZE)
  add_compile_options(-fsanitize=${PIVREL_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  # GCC's flow analysis misreads the sanitizers' instrumentation of optimised code (in the
  # standard library's std::function, for one) as reads of uninitialised values.
  add_compile_options($<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>)
  add_link_options(-fsanitize=${PIVREL_SANITIZE})
endif()
if(PIVREL_BUILD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "PIVREL_BUILD_FUZZ needs clang (libFuzzer): configure with CXX=clang++")
  endif()
  # Coverage feedback from every library the targets link, not only the targets.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Keep Qt honest: no bare keywords, no implicit conversions from char*.
add_compile_definitions(QT_NO_KEYWORDS QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_CONTEXTLESS_CONNECT)

include(GoogleTest)

# Which test programs this build makes and registers, by label (regular expressions, as
# ctest's -L and -LE take them; empty selects all). A stage that runs some labels builds
# only their programs and what those need: the target pivrel_selected_tests.
set(PIVREL_TEST_LABELS "" CACHE STRING "Build and register only the test programs whose label matches")
set(PIVREL_TEST_EXCLUDE_LABELS "" CACHE STRING "Leave out the test programs whose label matches")
add_custom_target(pivrel_selected_tests)

# pivrel_add_gtest(<name> SOURCES <files> [LIBS <targets>] [LABELS <label>] [TIMEOUT <seconds>]
#                  [RESOURCE_LOCK <name>] [EXECUTOR <program> [<argument>...]])
# One test program; each of its test cases becomes a ctest test with the given
# labels and time limit, so ctest runs them in parallel and bounds each; tests that
# share a resource lock (a fixed port range, say) never run at the same time.
# LABELS and RESOURCE_LOCK take one value each: the test discovery passes its
# properties on as one flat list, which splits a list value. EXECUTOR runs the
# test program (given after its own arguments), for listing and for each test.
function(pivrel_add_gtest name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LABELS;RESOURCE_LOCK;EXECUTOR" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 60)
  endif()
  # The limits are for builds without ThreadSanitizer, which runs code 5 to 15 times slower.
  if(PIVREL_SANITIZE MATCHES "thread")
    math(EXPR ARG_TIMEOUT "${ARG_TIMEOUT} * 3")
  endif()
  if((PIVREL_TEST_LABELS AND NOT ARG_LABELS MATCHES "${PIVREL_TEST_LABELS}")
     OR (PIVREL_TEST_EXCLUDE_LABELS AND ARG_LABELS MATCHES "${PIVREL_TEST_EXCLUDE_LABELS}"))
    set(excluded EXCLUDE_FROM_ALL)
  endif()
  add_executable(${name} ${excluded} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  pivrel_include_root(${name} USES platform bridge session shell installer tools tests)
  if(ARG_EXECUTOR)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${ARG_EXECUTOR}")
  endif()
  if(excluded)
    return()
  endif()
  add_dependencies(pivrel_selected_tests ${name})
  # Listing a program's tests starts it; a busy machine may take far longer than the 5 s default.
  # Test names carry no printed parameter: a struct's bytes hold pointers, which differ on every run.
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    NO_PRETTY_VALUES
    PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT ${ARG_TIMEOUT}
               ENVIRONMENT QT_QPA_PLATFORM=offscreen
               ENVIRONMENT_MODIFICATION PIVREL_SERVICE_URL=set:http://127.0.0.1:9
               RESOURCE_LOCK "${ARG_RESOURCE_LOCK}")
endfunction()

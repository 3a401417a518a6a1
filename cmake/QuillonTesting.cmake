# quillon_add_tests(<folder-label> LIBS <targets...>): one test executable per tst_*.cpp in the calling folder.
# Tests always run headless; database tests read their servers from the QUILLON_TEST_* environment
# that scripts/test-env.sh exports (scripts/run-tests.sh sources it).
function(quillon_add_tests label)
  cmake_parse_arguments(ARG "" "" "LIBS;LABELS" ${ARGN})
  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
  foreach(src IN LISTS test_sources)
    get_filename_component(name ${src} NAME_WE)
    add_executable(${name} ${src})
    target_link_libraries(${name} PRIVATE quillon_testlib ${ARG_LIBS} Qt6::Test)
    quillon_warnings(${name})
    add_test(NAME ${label}.${name} COMMAND ${name})
    set_tests_properties(${label}.${name} PROPERTIES
      LABELS "${label};${ARG_LABELS}"
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QUILLON_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
      TIMEOUT 300)
  endforeach()
endfunction()

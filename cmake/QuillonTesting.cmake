# quillon_add_tests(<folder-label> LIBS <targets...>): one test executable per tst_*.cpp in the calling folder.
# Tests always run headless; database tests read their servers from the QUILLON_TEST_* environment
# that scripts/test-env.sh exports (scripts/run-tests.sh sources it).

# In a sanitizer build every report must fail its test. The exit code carries it when the report stops
# the process; the output pattern also catches a report that lets the process end normally (a leak
# reported by a child, a report on a thread the test never joins).
set(QUILLON_SANITIZER_TEST_ENVIRONMENT "")
set(QUILLON_SANITIZER_FAIL_PATTERN "")
if(QUILLON_SANITIZE)
  set(lsan_suppressions ${PROJECT_SOURCE_DIR}/cmake/lsan-thirdparty.supp)
  # A freed block waits in quarantine before reuse so that a late access is caught; the default 256 MiB
  # would show as resident memory and break the tests that bound the memory of streaming a million
  # rows (32-40 MiB), so it is kept well below those bounds.
  # intercept_tls_get_addr=0: up to LLVM 16 the runtime can take a block of dynamic TLS for a header
  # that glibc stopped writing in 2.25, and its leak check then dies now and then at exit ("Tracer
  # caught signal 11") after a test that passed, with no report at all.
  set(QUILLON_SANITIZER_TEST_ENVIRONMENT
    "ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:quarantine_size_mb=8:intercept_tls_get_addr=0:print_summary=1"
    "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:print_summary=1"
    "LSAN_OPTIONS=suppressions=${lsan_suppressions}:print_suppressions=0")
  set(QUILLON_SANITIZER_FAIL_PATTERN "SUMMARY: [A-Za-z]+Sanitizer")
  # The ODBC back end loads the driver manager at run time and unloads it again, taking its installer
  # library along: its leaks would then name no module a suppression could match, and each reload
  # sits at a new address. Loaded from the start, it stays, and its leaks are matched by name.
  find_library(QUILLON_ODBCINST_LIBRARY NAMES libodbcinst.so.2)
  if(QUILLON_ODBCINST_LIBRARY)
    list(APPEND QUILLON_SANITIZER_TEST_ENVIRONMENT "LD_PRELOAD=${QUILLON_ODBCINST_LIBRARY}")
  endif()
endif()

function(quillon_add_tests label)
  cmake_parse_arguments(ARG "" "" "LIBS;LABELS" ${ARGN})
  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
  foreach(src IN LISTS test_sources)
    get_filename_component(name ${src} NAME_WE)
    add_executable(${name} ${src})
    target_link_libraries(${name} PRIVATE quillon_testlib ${ARG_LIBS} Qt6::Test)
    quillon_warnings(${name})
    add_test(NAME ${label}.${name} COMMAND ${name})
    set(environment QT_QPA_PLATFORM=offscreen QUILLON_SOURCE_DIR=${PROJECT_SOURCE_DIR} ${QUILLON_SANITIZER_TEST_ENVIRONMENT})
    set_tests_properties(${label}.${name} PROPERTIES
      LABELS "${label};${ARG_LABELS}"
      ENVIRONMENT "${environment}"
      TIMEOUT 300)
    if(QUILLON_SANITIZER_FAIL_PATTERN)
      # Instrumented code runs several times slower; the limit is there to stop a hang, not to time it.
      set_tests_properties(${label}.${name} PROPERTIES
        FAIL_REGULAR_EXPRESSION "${QUILLON_SANITIZER_FAIL_PATTERN}"
        TIMEOUT 1200)
    endif()
  endforeach()
endfunction()

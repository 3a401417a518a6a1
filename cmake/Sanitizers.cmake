# Instrumented builds. Both apply to every target, our libraries included, so a fault found by a test
# or a fuzz target points into our code rather than stopping at a library boundary.
option(QUILLON_SANITIZE "Build everything with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(QUILLON_BUILD_FUZZ "Build the libFuzzer targets (needs clang)" OFF)

if(QUILLON_SANITIZE)
  # Undefined behaviour stops the program, so a report cannot scroll past as a warning in a green run.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(QUILLON_BUILD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "QUILLON_BUILD_FUZZ needs clang (configure with CC=clang CXX=clang++)")
  endif()
  # Coverage feedback for the code under test; only the fuzz executables link libFuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

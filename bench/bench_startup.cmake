# The start-up benchmark watches the X server itself and launches the program and the bare window
# built in this same tree, so both carry the same build flags.
find_package(PkgConfig REQUIRED)
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
target_link_libraries(bench_startup PRIVATE PkgConfig::XCB)
target_compile_definitions(bench_startup PRIVATE
  QUILLON_APP_PATH="$<TARGET_FILE:quillon>"
  QUILLON_PEER_BAREWINDOW_PATH="$<TARGET_FILE:peer_barewindow>")
add_dependencies(bench_startup quillon peer_barewindow)
quillon_warnings(bench_startup)

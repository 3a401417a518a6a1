# The client libraries the data-access layer calls directly where Qt's drivers fall short.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBPQ REQUIRED IMPORTED_TARGET libpq)
pkg_check_modules(MARIADB REQUIRED IMPORTED_TARGET libmariadb)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(ODBC REQUIRED IMPORTED_TARGET odbc)
find_path(FBCLIENT_INCLUDE_DIR NAMES ibase.h PATH_SUFFIXES firebird)
find_library(FBCLIENT_LIBRARY NAMES fbclient)
if(NOT FBCLIENT_INCLUDE_DIR OR NOT FBCLIENT_LIBRARY)
  message(FATAL_ERROR "Firebird client not found (apt install firebird-dev)")
endif()
add_library(Firebird::Client UNKNOWN IMPORTED)
set_target_properties(Firebird::Client PROPERTIES
  IMPORTED_LOCATION "${FBCLIENT_LIBRARY}"
  INTERFACE_INCLUDE_DIRECTORIES "${FBCLIENT_INCLUDE_DIR}")

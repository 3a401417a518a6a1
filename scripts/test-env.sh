# Sourced by scripts/run-tests.sh: the environment the tests' database clients read.
# The defaults match scripts/services.sh; tests/testlib/testservers.cpp falls back on the same values.
export QUILLON_SERVICES_DIR=${QUILLON_SERVICES_DIR:-/var/tmp/quillon-services}
export ODBCINI=$QUILLON_SERVICES_DIR/odbc/user.ini
export ODBCSYSINI=$QUILLON_SERVICES_DIR/odbc/sys
export FIREBIRD_LOCK=$QUILLON_SERVICES_DIR/fb/lock
export QUILLON_TEST_FB_DIR=$QUILLON_SERVICES_DIR/fb/data
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$QUILLON_SERVICES_DIR/xdg-runtime}
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

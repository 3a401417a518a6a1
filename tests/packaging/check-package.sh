#!/usr/bin/env bash
# Installs the build into a scratch root, validates what a desktop reads (menu entry, AppStream
# metadata, MIME types, icons), starts the installed program from the entry's Exec line, then builds
# the Debian package and checks its dependencies and contents.
# Usage: check-package.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$scratch/root" cmake --install "$build" --prefix /usr >/dev/null
root=$scratch/root/usr
id=org.ostrevan.Quillon
desktop=$root/share/applications/$id.desktop
metainfo=$root/share/metainfo/$id.metainfo.xml

for f in bin/quillon "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml" \
         "share/mime/packages/$id.xml" "share/icons/hicolor/scalable/apps/$id.svg" \
         share/quillon/translations/quillon_en.qm; do
  [ -s "$root/$f" ] || fail "not installed: $f"
done
for size in 16 22 24 32 48 64 128 256; do
  png=$root/share/icons/hicolor/${size}x${size}/apps/$id.png
  [ -s "$png" ] || fail "icon missing: $png"
  # The PNG header holds width and height as big-endian words at bytes 16 and 20.
  dims=$(od -An -tu1 -j16 -N8 "$png" | awk '{print $3*256+$4 "x" $7*256+$8}')
  [ "$dims" = "${size}x${size}" ] || fail "icon $png is $dims"
done

out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
[ -z "$out" ] || fail "desktop-file-validate: $out"
grep -qx 'Categories=Development;Database;Qt;' "$desktop" || fail "categories"
for mime in application/vnd.sqlite3 application/vnd.ms-access application/x-firebird-database; do
  grep -q "^MimeType=.*$mime;" "$desktop" || fail "MIME type $mime missing from the entry"
done
appstreamcli validate --no-net --pedantic "$metainfo" || fail "appstreamcli validate"
grep -q '<screenshot' "$metainfo" && grep -q '<release ' "$metainfo" || fail "metainfo lacks screenshot or release"

# The installed MIME package must give the database files their types: a MIME database built
# from the system's packages plus ours, read by GIO as a file manager would.
mkdir -p "$scratch/xdg/mime/packages"
cp /usr/share/mime/packages/*.xml "$root/share/mime/packages/$id.xml" "$scratch/xdg/mime/packages/"
update-mime-database "$scratch/xdg/mime" >/dev/null 2>&1 || fail "update-mime-database"
printf 'SQLite format 3\0' >"$scratch/a.sdb"
printf '\1\0\0\0' >"$scratch/b.fdb"
printf '\0\1\0\0Standard ACE DB\0' >"$scratch/c.accdb"
for pair in a.sdb:application/vnd.sqlite3 b.fdb:application/x-firebird-database c.accdb:application/vnd.ms-access; do
  file=${pair%%:*} want=${pair#*:}
  got=$(XDG_DATA_DIRS="$scratch/xdg" XDG_DATA_HOME="$scratch/none" gio info -a standard::content-type "$scratch/$file" \
        | sed -n 's/.*standard::content-type: //p')
  [ "$got" = "$want" ] || fail "$file is typed '$got', not $want"
done

# The entry's Exec line, with its field code dropped, run from the scratch root's bin folder.
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
program=${exec_line%% *}
version=$(PATH="$root/bin:$PATH" QT_QPA_PLATFORM=offscreen "$program" --version)
[[ "$version" == "Quillon "* ]] || fail "installed program's --version said: $version"

# The Debian package, its dependencies from dpkg-shlibdeps and its contents.
(cd "$scratch" && cpack --config "$build/CPackConfig.cmake" -B "$scratch/deb" >/dev/null) || fail "cpack"
deb=$(ls "$scratch"/deb/quillon_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6widgets6 libqscintilla2-qt6 libfbclient2 libpq5 libmariadb3 libsqlite3-0 libodbc2 qt6-qpa-plugins libqt6svg6; do
  [[ "$depends" == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done
contents=$(dpkg-deb -c "$deb")
for f in ./usr/bin/quillon "./usr/share/applications/$id.desktop" "./usr/share/metainfo/$id.metainfo.xml" \
         "./usr/share/icons/hicolor/scalable/apps/$id.svg"; do
  grep -q " $f\$" <<<"$contents" || fail "package lacks $f"
done
echo "package $(basename "$deb"): Depends: $depends"

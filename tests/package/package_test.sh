#!/usr/bin/env bash
# Builds the Debian package from a build tree with cpack and checks it the way a user and a
# distribution would: control fields and file list (dpkg-deb), lintian without errors, the
# .desktop and AppStream files through their validators, and the program unpacked from the
# package (dpkg-deb -x) started under Xvfb, where the Sample button must show the root card.
#
# Usage: package_test.sh path/to/build-tree expected-version
# Needs no DISPLAY and no installation; everything it makes is removed on exit.
set -euo pipefail

build=$(realpath "${1:?usage: $0 build-tree version}")
version=${2:?usage: $0 build-tree version}
here=$(dirname "$(realpath "$0")")
[ -f "$build/CPackConfig.cmake" ] || { echo "package: no CPackConfig.cmake in $build" >&2; exit 2; }
for tool in cpack dpkg-deb dpkg-shlibdeps lintian desktop-file-validate appstreamcli file readelf; do
  command -v "$tool" >/dev/null || { echo "package: '$tool' is missing; run tools/setup.sh" >&2; exit 2; }
done

pkgwork=$(mktemp -d "${TMPDIR:-/tmp}/vendrel-package.XXXXXX")
trap 'rm -rf "$pkgwork"' EXIT
say() { echo "package: $*"; }
die() {
  echo "package: FAIL: $*" >&2
  exit 1
}

# --- The package -----------------------------------------------------------------------

# -B keeps cpack's staging and output out of the build tree.
cpack --config "$build/CPackConfig.cmake" -B "$pkgwork/out" >"$pkgwork/cpack.log" 2>&1 ||
  { cat "$pkgwork/cpack.log" >&2; die "cpack failed"; }
arch=$(dpkg --print-architecture)
deb="$pkgwork/out/vendrel_${version}_${arch}.deb"
[ -f "$deb" ] || { ls "$pkgwork/out" >&2; die "no $deb"; }
say "built ${deb##*/}"

# --- Control fields --------------------------------------------------------------------

field() { dpkg-deb -f "$deb" "$1"; }
while IFS='|' read -r name expected; do
  [ "$(field "$name")" = "$expected" ] || die "$name is '$(field "$name")', expected '$expected'"
done <<EOF
Package|vendrel
Version|$version
Architecture|$arch
Section|database
Priority|optional
Homepage|https://github.com/vendrel/vendrel
EOF
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || die "Maintainer '$(field Maintainer)' is not 'Name <address>'"
description=$(field Description)
[ "$(wc -l <<<"$description")" -ge 3 ] || die "the Description has no long text: $description"
# What Qt loads at run time, and what dpkg-shlibdeps found for the libraries it links.
depends=$(field Depends)
for package in qt6-qpa-plugins fonts-noto-cjk fonts-noto-core qt6-translations-l10n libqt6widgets6 libqt6gui6 \
  libqt6core6 libsimdjson14 libfyaml0 libexpat1 libc6 libstdc++6; do
  [[ ", $depends," == *", $package "* || ", $depends," == *", $package,"* ]] || die "Depends lacks $package: $depends"
done
say "control fields: $(field Package) $(field Version), Depends: $depends"

# --- Files ---------------------------------------------------------------------------------

dpkg-deb -c "$deb" >"$pkgwork/contents"
awk '$1 !~ /^d/ { print $6 }' "$pkgwork/contents" | sort >"$pkgwork/files"
{
  echo ./usr/bin/vendrel
  echo ./usr/share/applications/vendrel.desktop
  echo ./usr/share/bash-completion/completions/vendrel
  echo ./usr/share/doc/vendrel/changelog.gz
  echo ./usr/share/doc/vendrel/copyright
  for size in 16 24 32 48 64 128 256; do echo "./usr/share/icons/hicolor/${size}x${size}/apps/vendrel.png"; done
  echo ./usr/share/man/man1/vendrel.1.gz
  echo ./usr/share/metainfo/io.github.vendrel.vendrel.metainfo.xml
} | sort >"$pkgwork/expected"
diff -u "$pkgwork/expected" "$pkgwork/files" >&2 || die "the package's files differ from the expected list"
# Everything belongs to root; directories and the program 755, other files 644.
awk '$2 != "root/root" ||
     ($1 ~ /^d/ && $1 != "drwxr-xr-x") ||
     ($6 == "./usr/bin/vendrel" && $1 != "-rwxr-xr-x") ||
     ($1 !~ /^d/ && $6 != "./usr/bin/vendrel" && $1 != "-rw-r--r--")' "$pkgwork/contents" >"$pkgwork/bad-modes"
[ ! -s "$pkgwork/bad-modes" ] || { cat "$pkgwork/bad-modes" >&2; die "files with the wrong owner or mode"; }
say "files: $(wc -l <"$pkgwork/files") as expected, owned by root with the usual modes"

# --- lintian ---------------------------------------------------------------------------

lintian --fail-on error --display-info "$deb" >"$pkgwork/lintian.log" 2>&1 && lintian_status=0 || lintian_status=$?
cat "$pkgwork/lintian.log"
[ "$lintian_status" -eq 0 ] || die "lintian reported errors (status $lintian_status)"
say "lintian: no errors"

# --- The unpacked tree: metadata and the program -----------------------------------------

root="$pkgwork/root"
dpkg-deb -x "$deb" "$root"
desktop="$root/usr/share/applications/vendrel.desktop"
desktop-file-validate "$desktop" || die "desktop-file-validate failed"
grep -qx 'Exec=vendrel %f' "$desktop" && grep -qx 'Icon=vendrel' "$desktop" ||
  die "the .desktop file does not start vendrel on a file with its icon"
# "Open With" offers it for the kinds of file plans come in, each a type the system knows.
mime_types=$(sed -n 's/^MimeType=//p' "$desktop")
for type in text/plain application/json application/xml application/x-yaml text/x-log; do
  [[ ";$mime_types" == *";$type;"* ]] || die "MimeType= lacks $type: $mime_types"
done
for type in ${mime_types//;/ }; do
  [ -d /usr/share/mime/packages ] || break # no shared-mime-info here to check against
  [ -f "/usr/share/mime/$type.xml" ] || grep -q "<alias type=\"$type\"" /usr/share/mime/packages/*.xml ||
    die "MimeType= names $type, which shared-mime-info does not know"
done
appstreamcli validate --no-net "$root/usr/share/metainfo/io.github.vendrel.vendrel.metainfo.xml" ||
  die "appstreamcli validate failed"
grep -q "<release version=\"$version\"" "$root/usr/share/metainfo/io.github.vendrel.vendrel.metainfo.xml" ||
  die "the AppStream file does not name release $version"
file -b "$root/usr/bin/vendrel" | grep -q ', stripped' || die "the program is not stripped"
! readelf -d "$root/usr/bin/vendrel" | grep -qE 'RPATH|RUNPATH' || die "the program keeps a build RPATH"
say "metadata valid; program stripped, without RPATH"

# Without a display: the version, and the completion that bash would load.
version_line=$(env -u DISPLAY "$root/usr/bin/vendrel" --version) || die "vendrel --version failed"
[ "$version_line" = "Vendrel $version" ] || die "vendrel --version says '$version_line', expected 'Vendrel $version'"
# shellcheck disable=SC1091
completion=$(bash -c "source '$root/usr/share/bash-completion/completions/vendrel' && complete -p vendrel") ||
  die "the bash completion does not load"
say "unpacked vendrel --version: $version_line; $completion"

# The program as unpacked finds Qt, its plugins and fonts in the system, as installed.
set -- "$root/usr/bin/vendrel"
source "$here/../e2e/e2e_lib.sh"
trap 'cleanup; rm -rf "$pkgwork"' EXIT

start_vendrel package
pid=$STARTED_PID
wait_for_main_window "$pid"
geometry_of "$MAIN"
# The canvas is found from the painted tree; a window just mapped may not show it yet.
wait_until 10 '(locate_canvas) >/dev/null 2>&1' || true
locate_canvas
step "unpacked vendrel shows window $MAIN, canvas $canvas"
click_sample
step "サンプル shows the root card in $HOTTEST"
close_from_menu "$pid"

failed=0
step "PASS"

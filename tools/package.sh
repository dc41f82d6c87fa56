#!/usr/bin/env bash
# Installs what is missing, builds a release of Vendrel in build/package and makes its
# Debian package there; the last line printed is the path of the .deb.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup.sh
# Debian's hardening flags, as a distribution's own build of the package would use them.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
# Only what goes into the package is built: cpack then needs no other target.
cmake -S . -B build/package -G Ninja -DCMAKE_BUILD_TYPE=Release -DVENDREL_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
  -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
cmake --build build/package --target Vendrel vendrel_packaging_docs
(cd build/package && cpack >cpack.log 2>&1) || { cat build/package/cpack.log >&2; exit 1; }
# cpack names what it made: "CPack: - package: /path/vendrel_<version>_<arch>.deb generated."
sed -n 's/^CPack: - package: \(.*\.deb\) generated\.$/\1/p' build/package/cpack.log

#!/usr/bin/env bash
# Installs every Debian package Vendrel needs to build, test and run. Idempotent: packages
# already installed are skipped, so a second run does nothing.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ clang libclang-rt-14-dev pkg-config clang-format
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev locales
  # user interface
  qt6-base-dev qt6-base-dev-tools libgl-dev libxcb1-dev fonts-noto-cjk fonts-noto-core
  qt6-translations-l10n qt6-svg-dev
  # the readers of JSON, YAML and XML plans
  nlohmann-json3-dev libsimdjson-dev libfyaml-dev libexpat1-dev zlib1g-dev
  # log entries grouped by query: PostgreSQL's parser as a library
  libpg-query-dev
  # end-to-end tests of the real binary
  xvfb xauth xdotool x11-utils imagemagick openbox
  # the Debian package and its checks
  dpkg-dev fakeroot file lintian desktop-file-utils appstream
  # conformance against a real server
  postgresql-15 postgresql-client-15 nodejs python3
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

# npm may come from outside Debian (a newer one is often on the machine); only when there
# is none at all does Debian's package provide it.
if ! command -v npm >/dev/null 2>&1; then missing+=(npm); fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all ${#packages[@]} packages present"
else
  echo "setup: installing ${missing[*]}"
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# A locale whose decimal point is a comma, so the tests can show that numbers are read
# and written the same whatever the process locale is.
if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf8'; then
  echo "setup: generating the de_DE.UTF-8 locale"
  "${sudo_cmd[@]}" localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi

#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds, and runs every test through
# CTest: first the unit and widget tests under the sanitizers and a bounded fuzz run, then
# the default build's whole suite, whose CTest summary is the last line.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup.sh
tools/check_format.sh
tools/sanitize.sh
tools/fuzz.sh 60
cmake --preset default
cmake --build --preset default
ctest --preset default

#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer (the asan preset)
# and runs the unit and widget tests under it. Any sanitizer report fails the run. The
# live-server and desktop tests are left to the default run.
set -euo pipefail
cd "$(dirname "$0")/.."

export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
# Test discovery runs the widget test programs at build time too, without a display.
export QT_QPA_PLATFORM=offscreen

cmake --preset asan
cmake --build --preset asan
ctest --preset asan --label-exclude '^(conformance|e2e|package)$'

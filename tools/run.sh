#!/usr/bin/env bash
# Installs what is missing, builds, and starts Vendrel.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup.sh
cmake --preset default
cmake --build --preset default --target Vendrel
exec build/default/app/Vendrel "$@"

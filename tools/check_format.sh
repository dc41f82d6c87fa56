#!/usr/bin/env bash
# Fails when a tracked C++ file differs from what clang-format makes of it.
set -euo pipefail
cd "$(dirname "$0")/.."
drift=$(git ls-files '*.cpp' '*.h' | while read -r f; do
    clang-format --dry-run "$f" 2>&1 | grep -q warning && echo "$f"
done || true)
if [ -n "$drift" ]; then
    echo "clang-format would change:" >&2
    echo "$drift" >&2
    exit 1
fi
echo "clang-format: no drift"

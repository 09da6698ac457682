#!/usr/bin/env bash
# The sanitizer build (AddressSanitizer and UndefinedBehaviorSanitizer) and every test under it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset debug >/dev/null
cmake --build --preset debug -j"$(nproc)"
ctest --preset debug

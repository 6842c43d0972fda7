#!/usr/bin/env bash
# Builds the release configuration (optimised, assertions on) and runs every
# test: unit tests, the command-line fixtures and the Octave gateway tests.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset release -DTOVRA_REQUIRE_OCTAVE=ON >/dev/null
cmake --build --preset release -j "$(nproc)"
ctest --preset release -j "$(nproc)" "$@"

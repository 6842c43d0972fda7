#!/usr/bin/env bash
# Builds the command-line solver and solves the shipped example.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target tovra-sat
status=0
build/release/tovra-sat "${1:-examples/queens8.cnf}" || status=$?
# 10 and 20 are the answers (satisfiable, unsatisfiable), not failures.
[ "$status" -eq 10 ] || [ "$status" -eq 20 ]

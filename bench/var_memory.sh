#!/bin/sh
# Bytes per declared variable of the solver library, without the command
# line: builds bench/var_memory.cpp against the release build and runs it
# for a few variable counts, just after and well past a capacity doubling.
#
#   cmake --preset release && cmake --build --preset release
#   bench/var_memory.sh
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TOVRA_BUILD:-$root/build/release}
out=$build/var_memory
lib=$build/solver/libTovra-SAT.a
[ -f "$lib" ] || { echo "var_memory.sh: $lib not built" >&2; exit 1; }
# The library's objects may hold only link-time-optimisation code.
${CXX:-c++} -std=c++17 -O2 -flto -I"$root/solver" "$root/bench/var_memory.cpp" \
  "$lib" "$build/sort/libtovra_qsort.a" -o "$out"
for n in 1000000 8388609 10000000 16000000; do
  "$out" "$n"
done
"$out" 10000000 solve

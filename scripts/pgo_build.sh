#!/bin/sh
# Builds build/pgo/tovra-sat with profile-guided optimisation: an
# instrumented build solves a fixed set of generated training formulas, and
# the final build optimises for the branches and calls that training took.
# The search is the same as in every other build (no floating-point flag
# changes), which the fingerprint test in the final build checks.
#
#   scripts/pgo_build.sh            # build, train, rebuild, run the tests
#   TOVRA_PGO_TESTS=0 scripts/pgo_build.sh   # skip the tests
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/pgo
profile=$build/profile
jobs=${TOVRA_PGO_JOBS:-8}
# Generated formulas, a few seconds in all (scripts/pgo_training.py): the
# training must take the paths that long solves take, not the parser's
# alone, and none of bench/instances is among them, so the benchmark does
# not measure what the build was trained on.

configure() {
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
    -DTOVRA_BUILD_TESTS="$2" \
    "-DCMAKE_C_FLAGS=$1" "-DCMAKE_CXX_FLAGS=$1" \
    "-DCMAKE_EXE_LINKER_FLAGS=$1" >/dev/null
}

rm -rf "$profile" "$build/training"
mkdir -p "$profile"
python3 "$root/scripts/pgo_training.py" "$build/training"
configure "-fprofile-generate -fprofile-dir=$profile -fprofile-update=single" OFF
cmake --build "$build" -j"$jobs" --target tovra-sat >/dev/null
for plain in "$build"/training/*.cnf; do
  status=0
  "$build/tovra-sat" "$plain" >/dev/null || status=$?
  [ "$status" -eq 10 ] || [ "$status" -eq 20 ] || {
    echo "pgo_build.sh: training on $plain failed ($status)" >&2
    exit 1
  }
done

# Objects that training never ran (the tests, the sort's own test paths)
# have no profile; that is expected, not a fault.
tests=${TOVRA_PGO_TESTS:-1}
[ "$tests" = 1 ] && with_tests=ON || with_tests=OFF
configure "-fprofile-use -fprofile-dir=$profile -fprofile-partial-training -Wno-missing-profile" "$with_tests"
cmake --build "$build" -j"$jobs" --clean-first >/dev/null
if [ "$tests" = 1 ]; then
  ctest --test-dir "$build" -j2 --output-on-failure -R 'fingerprint|search|analyze|reduce' | tail -3
fi
echo "built $build/tovra-sat"

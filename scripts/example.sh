#!/usr/bin/env bash
# Solves a Sudoku in Octave through the function sat, the way a user gets
# it: builds the Octave package from this repository, installs it with pkg
# (which compiles the module with mkoctfile) into build/octave, loads it in
# octave-cli and runs examples/sudoku.m. Installs only Octave and its
# development files when they are missing.
#   scripts/example.sh                   the Sudoku, in Octave
#   scripts/example.sh --cli [FILE.cnf]  the command-line solver on 8 queens
#                                        (or FILE), with the full build
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = "--cli" ]; then
  scripts/setup.sh
  cmake --preset release >/dev/null
  cmake --build --preset release -j "$(nproc)" --target tovra-sat
  status=0
  build/release/tovra-sat "${2:-examples/queens8.cnf}" || status=$?
  # 10 and 20 are the answers (satisfiable, unsatisfiable), not failures.
  [ "$status" -eq 10 ] || [ "$status" -eq 20 ]
  exit 0
fi

scripts/setup.sh octave liboctave-dev g++ make zlib1g-dev liblzma-dev
here=$(pwd)
place="$here/build/octave"
mkdir -p "$place"
tarball=$(packaging/octave/build_package.sh "$place")
# A prefix and package lists of its own, so that the user's packages and
# the system's stay untouched: pkg run as root installs globally and
# rewrites the global list unless told -local, and global_list points it
# away from the real one besides. In a session of your own, pkg install and
# pkg load as usual.
setup="pkg prefix $place/packages $place/packages;
       pkg local_list $place/octave_packages;
       pkg global_list $place/global_packages;"
echo "example: installing $(basename "$tarball") (pkg install compiles sat)"
octave-cli --norc --no-history --quiet --eval "$setup
  if (!isempty(pkg('list', 'tovra-sat'))) pkg('uninstall', '-local', 'tovra-sat'); end
  pkg install -local $tarball;"
octave-cli --norc --no-history --quiet --eval "$setup
  pkg load tovra-sat;
  run('$here/examples/sudoku.m');"

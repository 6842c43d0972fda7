#!/usr/bin/env bash
# Builds the Octave package tovra-sat-VERSION.tar.gz from this repository,
# the version taken from TOVRA_SAT_VERSION in solver/sat.h.
#   packaging/octave/build_package.sh [output directory]   (default: build)
# Prints the path of the tarball. Install it in Octave with
#   pkg install tovra-sat-VERSION.tar.gz
# which compiles the module with that Octave's mkoctfile.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
out=${1:-$repo/build}
mkdir -p "$out"
out=$(cd "$out" && pwd)

version=$(sed -n 's/^#define TOVRA_SAT_VERSION "\(.*\)"$/\1/p' \
  "$repo/solver/sat.h")
if [ -z "$version" ]; then
  echo "build_package: no TOVRA_SAT_VERSION in solver/sat.h" >&2
  exit 1
fi

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
pkg="$stage/tovra-sat"
mkdir -p "$pkg/inst/private" "$pkg/src/mex/dimacs" "$pkg/src/solver/modern" \
  "$pkg/src/sort" "$pkg/src/host_memory" "$pkg/src/cli" "$pkg/doc/examples"

sed -e "s/@VERSION@/$version/" -e "s/@DATE@/$(date -u +%Y-%m-%d)/" \
  "$here/DESCRIPTION.in" >"$pkg/DESCRIPTION"
cp "$here/INDEX" "$here/post_install.m" "$pkg/"
if [ -f "$repo/LICENSE" ]; then
  cp "$repo/LICENSE" "$pkg/COPYING"
else
  cp "$here/COPYING" "$pkg/COPYING"
fi
cp "$repo"/mex/*.m "$pkg/inst/"
cp "$repo"/mex/private/*.m "$pkg/inst/private/"
# The demo and the tests of sat, for demo sat and test sat, follow its help.
cat "$here/sat_tests.m" >>"$pkg/inst/sat.m"
cp "$repo"/mex/*.cpp "$repo"/mex/*.h "$pkg/src/mex/"
cp "$repo"/mex/dimacs/*.cpp "$repo"/mex/dimacs/*.h "$pkg/src/mex/dimacs/"
cp "$repo"/solver/*.cpp "$repo"/solver/*.h "$pkg/src/solver/"
cp "$repo"/solver/modern/*.cpp "$repo"/solver/modern/*.h "$pkg/src/solver/modern/"
cp "$repo"/sort/*.cpp "$repo"/sort/*.h "$pkg/src/sort/"
cp "$repo"/host_memory/*.cpp "$repo"/host_memory/*.h "$pkg/src/host_memory/"
# The command line's DIMACS reader and input, for sat_read_dimacs.
cp "$repo"/cli/dimacs_reader.cpp "$repo"/cli/dimacs_reader.h \
  "$repo"/cli/input.cpp "$repo"/cli/input.h "$repo"/cli/alloc.cpp \
  "$repo"/cli/alloc.h "$pkg/src/cli/"
cp "$here/Makefile" "$pkg/src/Makefile"
cp "$here/package_README.md" "$pkg/doc/README.md"
cp "$repo"/examples/*.m "$pkg/doc/examples/"

tarball="$out/tovra-sat-$version.tar.gz"
# Fixed owner and order, so that the same sources give the same tarball.
tar -C "$stage" --owner=0 --group=0 --numeric-owner --sort=name \
  -czf "$tarball" tovra-sat
echo "$tarball"

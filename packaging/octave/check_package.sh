#!/usr/bin/env bash
# The package as a user meets it: builds the tarball, installs it with pkg
# into a temporary prefix (the module compiled there by mkoctfile), loads it
# in a fresh octave-cli that knows nothing of this repository, checks help
# sat, runs an example through it, and uninstalls it again.
#   packaging/octave/check_package.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

tarball=$("$here/build_package.sh" "$work")
echo "check_package: built $(basename "$tarball")"

# Every session uses the temporary prefix and package list, never the
# user's own (~/.octave_packages), and starts from an empty directory.
prefix="$work/prefix"
mkdir -p "$prefix" "$work/run"
setup="pkg prefix $prefix $prefix; pkg local_list $work/octave_packages;"
octave() {
  (cd "$work/run" && octave-cli --norc --no-history --quiet --eval "$1")
}

octave "$setup pkg install $tarball;"
echo "check_package: installed"

octave "$setup pkg load tovra-sat;
  assert(exist('sat') == 3, 'sat is not a MEX function after pkg load');
  text = evalc('help sat');
  assert(!isempty(strfind(text, 'one clause per ROW')), 'help sat: %s', text);
  assert(exist('sat_read_dimacs') == 2 && exist('sat_write_dimacs') == 2);
  [r, x] = sat(1, {[1 -2], 2});
  assert(r == 1 && isequal(x, [1; 1]));
  run('$repo/examples/sudoku.m');"
echo "check_package: loaded in a fresh session, help and example run"

octave "$setup pkg uninstall tovra-sat;"
octave "$setup
  assert(isempty(pkg('list', 'tovra-sat')), 'still listed after uninstall');
  try
    pkg load tovra-sat;
    error('check:loaded', 'pkg load worked after uninstall');
  catch e
    assert(!strcmp(e.identifier, 'check:loaded'), e.message);
  end"
if find "$prefix" -name 'sat.mex' | grep -q .; then
  echo "check_package: sat.mex left behind by pkg uninstall" >&2
  exit 1
fi
echo "check_package: uninstalled, nothing left"

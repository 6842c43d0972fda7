#!/usr/bin/env bash
# The package as a user meets it: builds the tarball, installs it with pkg
# into a temporary prefix (the modules compiled there by mkoctfile), loads
# it in a fresh octave-cli that knows nothing of this repository, checks
# the help, the installed examples, test and demo of every function, and
# uninstalls it again. Then runs scripts/example.sh. Octave's global
# package list must come out of all of it byte for byte as it was, whether
# this runs as root or not.
#   packaging/octave/check_package.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

global_list=$(octave-cli --norc --no-history --quiet --eval \
  'disp(pkg("global_list"))' 2>/dev/null)
global_sum() {
  if [ -e "$global_list" ]; then sha256sum <"$global_list"; else echo none; fi
}
global_before=$(global_sum)
global_check() {
  if [ "$(global_sum)" != "$global_before" ]; then
    echo "check_package: $1 changed Octave's global package list" \
      "($global_list)" >&2
    exit 1
  fi
}

tarball=$("$here/build_package.sh" "$work")
echo "check_package: built $(basename "$tarball")"

# Every session uses the temporary prefix and package lists, never the
# user's own (~/.octave_packages) nor the global one: as root, pkg install
# would otherwise install globally and rewrite the global list.
prefix="$work/prefix"
mkdir -p "$prefix" "$work/run"
setup="pkg prefix $prefix $prefix; pkg local_list $work/octave_packages;
       pkg global_list $work/global_packages;"
octave() {
  (cd "$work/run" && octave-cli --norc --no-history --quiet --eval "$1")
}

octave "$setup pkg install -local $tarball;"
echo "check_package: installed"

functions="'sat', 'sat_atmost', 'sat_atleast', 'sat_exactly', 'sat_batch', \
  'sat_solutions', 'sat_minimize', 'sat_read_dimacs', 'sat_write_dimacs'"
octave "$setup pkg load tovra-sat;
  for name = {'sat', 'sat_read_dimacs', 'sat_write_dimacs'}
    assert(exist(name{1}) == 3, '%s is not a MEX function', name{1});
  end
  text = evalc('help sat');
  assert(!isempty(strfind(text, 'one clause per ROW')), 'help sat: %s', text);
  text = evalc('help sat_read_dimacs');
  assert(!isempty(strfind(text, 'gzip or xz')), 'help sat_read_dimacs: %s', text);
  [r, x] = sat(1, {[1 -2], 2});
  assert(r == 1 && isequal(x, [1; 1]));
  for name = {$functions}
    [passed, total] = test(name{1}, 'quiet');
    assert(total > 0 && passed == total, 'test %s: %d of %d passed', ...
           name{1}, passed, total);
  end
  for name = {'sat', 'sat_exactly', 'sat_batch', 'sat_solutions', 'sat_minimize'}
    text = evalc(['demo ' name{1}]);
    assert(!isempty(strfind(text, 'example 1')) && ...
           isempty(strfind(text, 'failed')), 'demo %s: %s', name{1}, text);
  end
  desc = pkg('list', 'tovra-sat'){1};
  readme = fileread(fullfile(desc.dir, 'doc', 'README.md'));
  assert(!isempty(strfind(readme, '\"doc\", \"examples\"')), 'doc/README.md');
  run(fullfile(desc.dir, 'doc', 'examples', 'sudoku.m'));"
echo "check_package: loaded in a fresh session: help, tests, demos, example"

octave "$setup pkg uninstall -local tovra-sat;"
octave "$setup
  assert(isempty(pkg('list', 'tovra-sat')), 'still listed after uninstall');
  try
    pkg load tovra-sat;
    error('check:loaded', 'pkg load worked after uninstall');
  catch e
    assert(!strcmp(e.identifier, 'check:loaded'), e.message);
  end"
if find "$prefix" -name '*.mex' | grep -q .; then
  echo "check_package: a module left behind by pkg uninstall" >&2
  exit 1
fi
echo "check_package: uninstalled, nothing left"
global_check "the package check"

"$repo/scripts/example.sh" >"$work/example.log" 2>&1 || {
  cat "$work/example.log" >&2
  exit 1
}
grep -q "it is the only one" "$work/example.log"
global_check "scripts/example.sh"
echo "check_package: scripts/example.sh ran, the global package list untouched"

#!/bin/sh
# Random Octave sessions through the real sat module, checked against the
# formulas they built (see random_sessions.m). Outside CI's budget.
#   tests/gateway/random_sessions.sh [sessions] [seed] [dir of sat.mex]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
module_dir=${3:-$here/../../build/release/mex}
TOVRA_SESSIONS=${1:-200} TOVRA_SEED=${2:-1} exec octave-cli --norc \
  --no-history --quiet --path "$module_dir" --path "$here" \
  "$here/random_sessions.m"

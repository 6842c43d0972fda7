#!/bin/sh
# The former entry point of the comparison, kept for old instructions: the
# comparison now runs on the shipped instances through bench/run.sh, which
# takes the same kind of arguments (see bench/run.sh --help).
exec "$(dirname "$0")/run.sh" "$@"

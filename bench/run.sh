#!/usr/bin/env bash
# The benchmark comparison in one command: installs the peer solvers and
# what the build needs when missing (Debian packages, as root or through
# sudo), builds tovra-sat (release preset), runs every instance of a
# shipped set through tovra-sat, minisat -no-pre, minisat and cadical,
# checks every answer, and writes the set's report with its cactus plot.
#
#   bench/run.sh                 # the easy set, bench/instances: timeout
#                                # 120 s of CPU time per run, writes
#                                # docs/benchmarks.md and docs/cactus.png
#   bench/run.sh --timeout 60
#   bench/run.sh --quick         # a smoke run of seconds (report
#                                # in build/bench-report/, as for --only)
#   bench/run.sh --only '^uuf'   # a subset; see --help for the rest
#   bench/run.sh --set hard -j 4 --check-proofs
#                                # the hard set, bench/hard: timeout 600 s,
#                                # four solver processes at once, every
#                                # UNSAT proof of ours checked; writes
#                                # docs/benchmarks-hard.md and
#                                # docs/cactus-hard.png
#
# The easy run takes about ten minutes: one solver process at a time, so the
# rest of the machine stays usable. The hard one takes about four hours of
# CPU time, hence -j (parallel lanes, which add noise: see --help); its raw
# results go to build/bench-hard-results.jsonl as they come, so that
# `--from-json` reports a run cut short and `--resume` continues it. Exit
# status 1 if any answer was wrong or any proof failed its check.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)

# Debian's python3, which is the one python3-matplotlib serves (a python3
# earlier on PATH, e.g. from pyenv, may lack it).
python=/usr/bin/python3

packages=(minisat cadical python3 python3-matplotlib cmake g++ make
          libgtest-dev gzip time zlib1g-dev liblzma-dev)

install_missing() {
  local missing=() package
  for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null |
        grep -q "install ok installed"; then
      missing+=("$package")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local as_root=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null 2>&1 || {
      echo "bench/run.sh: missing ${missing[*]} and no way to become root" >&2
      exit 1
    }
    as_root=(sudo)
  fi
  echo "bench/run.sh: installing ${missing[*]}" >&2
  "${as_root[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq \
    --no-install-recommends "${missing[@]}"
}

case " $* " in
  *" -h "* | *" --help "*) exec "$python" "$root/bench/compare_solvers.py" --help ;;
esac

install_missing
cd "$root"
cmake --preset release >/dev/null
targets=(tovra-sat)
case " $* " in
  *" --check-proofs "*) targets+=(drat_check) ;;
esac
cmake --build --preset release --target "${targets[@]}" \
  -j "${TOVRA_BUILD_JOBS:-8}"
exec nice "$python" "$root/bench/compare_solvers.py" "$@"

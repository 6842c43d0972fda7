#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
# Runs apt-get as root (directly, or through sudo when available).
#   scripts/setup.sh               everything the build and the tests need
#   scripts/setup.sh PACKAGE...    only these (scripts/example.sh: Octave)
set -euo pipefail

packages=(cmake g++ make pkg-config libgtest-dev python3 clang-format
          octave liboctave-dev octave-parallel valgrind minisat gzip zlib1g-dev
          liblzma-dev libisal-dev clang libclang-rt-14-dev)
if [ $# -gt 0 ]; then
  packages=("$@")
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null |
      grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "setup: missing packages (${missing[*]}) and no way to become root" >&2
  exit 1
fi
echo "setup: installing ${missing[*]}"
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq \
  --no-install-recommends "${missing[@]}"

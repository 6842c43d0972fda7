#!/usr/bin/env bash
# Builds the README's C example against an installed copy of the library, the
# way a host would, and checks that it prints what the README says.
#
#   check.sh install BUILD_DIR PREFIX                 install the build there
#   check.sh cmake PREFIX LIBDIR WORK README CC       find_package(TovraSAT)
#   check.sh pkg-config PREFIX LIBDIR WORK README CC  pkg-config tovra-sat
#   check.sh version PREFIX                           tovra-sat --version
#   check.sh symbols PREFIX LIBDIR                    the archives' exports
#   check.sh ipasir-cmake PREFIX LIBDIR WORK CC       TovraSAT::ipasir(_static)
#   check.sh ipasir-pkg-config PREFIX LIBDIR WORK CC  pkg-config tovra-sat-ipasir
#
# LIBDIR is the library directory below PREFIX; CMAKE names the cmake program
# (default: cmake). The example is the first ```c block of the README, its
# expected output the lines after "$ ./first_host" in the next fenced block:
# both come from the README itself, so it cannot drift from what works. Both
# ways also check that the package reports the version of the installed
# sat.h, as the version mode does for the installed program. The ipasir
# modes build ipasir_host.c, an IPASIR tool in C, against the installed
# IPASIR library and compare its output with ipasir_host.expected; the
# pkg-config mode also checks that the shared library exports the IPASIR
# names alone.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mode=$1
cmake=${CMAKE:-cmake}

if [ "$mode" = install ]; then
  # A fresh prefix: files left by an earlier install would hide one that is
  # no longer installed.
  rm -rf "$3"
  exec "$cmake" --install "$2" --prefix "$3"
fi

installed_version() {
  sed -n 's/^#define TOVRA_SAT_VERSION "\(.*\)"$/\1/p' \
    "$1/include/tovra-sat/sat.h"
}

if [ "$mode" = version ]; then
  expected="tovra-sat $(installed_version "$2")"
  actual=$("$2/bin/tovra-sat" --version)
  if [ "$actual" != "$expected" ]; then
    echo "check: tovra-sat --version says '$actual', sat.h '$expected'" >&2
    exit 1
  fi
  exit 0
fi

# Every external name the installed archives define must be one the README
# documents: the SAT_ interface, Tovra_qsort, the IPASIR functions with
# tovra_ipasir_error and tovra_ipasir_set_profile, or a C++ name inside the namespace tovra, which no C
# host and no other C++ code can spell by accident. Weak copies of the C++
# library's inline functions and templates (an unoptimised build keeps them
# out of line; a template's name starts with its return type, and placement
# new is one), the references of exception handling to the personality
# routine and the types it catches (DW.ref.), and the sanitizers' own marks
# are the toolchain's, shared with every C++ host, and never clash.
if [ "$mode" = symbols ]; then
  command -v nm >/dev/null || { echo "check: nm not found" >&2; exit 77; }
  undocumented=$(nm -g --defined-only -C "$2/$3"/*.a |
    awk 'NF >= 3 { type = $2; $1 = ""; $2 = ""; sub(/^  /, ""); print type "\t" $0 }' |
    grep -v -E $'^.\t(SAT_[A-Za-z0-9_]+|Tovra_qsort|ipasir_[a-z_]+|tovra_ipasir_error|tovra_ipasir_set_profile|([^(]* )?tovra::.*)$' |
    grep -v -E $'^[WV]\t([^(]* )?(std::|__gnu_cxx::)' |
    grep -v -E $'^[WV]\t(DW\\.ref\\.|operator new\\(unsigned long, void\\*\\))' |
    grep -v -E $'^.\t__odr_asan' | sort -u || true)
  if [ -n "$undocumented" ]; then
    echo "check: the installed archives export undocumented names:" >&2
    echo "$undocumented" >&2
    exit 1
  fi
  exit 0
fi

pkg_config_found() {
  if ! command -v pkg-config >/dev/null 2>&1; then
    echo "check: pkg-config not found (apt-get install -y pkg-config)"
    exit 77
  fi
}

# Every dynamic symbol the shared library defines must be one of ours: a
# solver name left visible would clash with a host's own.
ipasir_exports_checked() {
  local library=$1 foreign
  foreign=$(nm -D --defined-only "$library" | awk '{ print $3 }' |
    grep -Ev '^(ipasir_|tovra_ipasir_)' || true)
  if [ -n "$foreign" ]; then
    echo "check: $library exports more than IPASIR:" $foreign >&2
    exit 1
  fi
}

ipasir_check() {
  local mode=$1 prefix=$2 libdir=$3 work=$4 cc=$5 version programs=()
  version=$(installed_version "$prefix")
  rm -rf "$work"
  mkdir -p "$work"
  case $mode in
  ipasir-cmake)
    "$cmake" -S "$here/ipasir_consumer" -B "$work/build" \
      -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_C_COMPILER="$cc" \
      -DCMAKE_C_FLAGS="-Wall -Wextra -Wpedantic -Werror" \
      -DIPASIR_HOST_SOURCE="$here/ipasir_host.c" -DTOVRA_VERSION="$version" \
      >"$work/configure.log" || { cat "$work/configure.log"; exit 1; }
    "$cmake" --build "$work/build" >"$work/build.log" ||
      { cat "$work/build.log"; exit 1; }
    programs=("$work/build/ipasir_host_shared" "$work/build/ipasir_host_static")
    ;;
  ipasir-pkg-config)
    pkg_config_found
    export PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig"
    if ! pkg-config --exact-version="$version" tovra-sat-ipasir; then
      echo "check: pkg-config has tovra-sat-ipasir" \
        "$(pkg-config --modversion tovra-sat-ipasir), sat.h $version" >&2
      exit 1
    fi
    ipasir_exports_checked "$prefix/$libdir/libtovra-sat-ipasir.so"
    # shellcheck disable=SC2046 # the flags are meant to split into words
    "$cc" -std=c99 -Wall -Wextra -Wpedantic -Werror -o "$work/ipasir_host" \
      "$here/ipasir_host.c" $(pkg-config --cflags --libs tovra-sat-ipasir) \
      -Wl,-rpath,"$prefix/$libdir"
    programs=("$work/ipasir_host")
    ;;
  esac
  for program in "${programs[@]}"; do
    "$program" >"$work/actual.txt"
    diff -u "$here/ipasir_host.expected" "$work/actual.txt"
  done
}

case $mode in
ipasir-*)
  ipasir_check "$@"
  exit 0
  ;;
esac

prefix=$2 libdir=$3 work=$4 readme=$5 cc=$6
rm -rf "$work"
mkdir -p "$work"
awk '/^```c$/ { inside = 1; next } inside && /^```$/ { exit } inside' \
  "$readme" >"$work/first_host.c"
awk 'done && /^```/ && output { exit }
     done && output { print }
     /^```c$/ { program = 1 } program && /^```$/ { program = 0; done = 1 }
     done && /^\$ \.\/first_host$/ { output = 1 }' \
  "$readme" >"$work/expected.txt"
if [ ! -s "$work/first_host.c" ] || [ ! -s "$work/expected.txt" ]; then
  echo "check: no C example or no expected output found in $readme" >&2
  exit 1
fi

version=$(installed_version "$prefix")
if [ -z "$version" ]; then
  echo "check: no TOVRA_SAT_VERSION in the installed sat.h" >&2
  exit 1
fi

case $mode in
cmake)
  "$cmake" -S "$here/consumer" -B "$work/build" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_C_COMPILER="$cc" -DCMAKE_C_FLAGS="-Wall -Wextra -Wpedantic -Werror" \
    -DFIRST_HOST_SOURCE="$work/first_host.c" -DTOVRA_VERSION="$version" \
    >"$work/configure.log" ||
    { cat "$work/configure.log"; exit 1; }
  "$cmake" --build "$work/build" >"$work/build.log" ||
    { cat "$work/build.log"; exit 1; }
  program=$work/build/first_host
  ;;
pkg-config)
  pkg_config_found
  export PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig"
  if ! pkg-config --exact-version="$version" tovra-sat; then
    echo "check: pkg-config has tovra-sat" \
      "$(pkg-config --modversion tovra-sat), sat.h $version" >&2
    exit 1
  fi
  # shellcheck disable=SC2046 # the flags are meant to split into words
  "$cc" -std=c99 -Wall -Wextra -Wpedantic -Werror -o "$work/first_host" \
    "$work/first_host.c" $(pkg-config --cflags --libs tovra-sat)
  program=$work/first_host
  ;;
*)
  echo "check: unknown mode $mode" >&2
  exit 2
  ;;
esac

"$program" >"$work/actual.txt"
diff -u "$work/expected.txt" "$work/actual.txt"

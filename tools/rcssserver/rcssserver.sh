#!/usr/bin/env bash
# Provides the soccer server, rcssserver 19.0.0, built from its official source, and prints
# the path of its program. The build is kept in a per-user cache, so a second call costs
# nothing. QUORVEX_SERVER_SOURCE names the repository to clone (a URL, a directory or a git
# bundle); whatever it is, the tag must be the one commit we know.
set -euo pipefail

readonly tag=rcssserver-19.0.0
readonly commit=ce870013f2c6b31b9e93774abb2822c2f346c287
readonly source=${QUORVEX_SERVER_SOURCE:-https://github.com/rcsoccersim/rcssserver.git}
readonly caches=${XDG_CACHE_HOME:-$HOME/.cache}/quorvex
readonly cache=$caches/$tag
readonly program=$cache/bin/rcssserver

say() { echo "rcssserver.sh: $*" >&2; }

# Only a build that went through to the end leaves the program in place.
if [ -x "$program" ]; then
  echo "$program"
  exit 0
fi

readonly install=$(cd "$(dirname "$0")/.." && pwd)/install_packages.sh
install_packages() { "$install" "$@"; }

mkdir -p "$caches"
# One build at a time: a second caller waits, then finds the program in place.
exec 9>"$caches/.$tag.lock"
flock 9
if [ -x "$program" ]; then
  echo "$program"
  exit 0
fi
# What an earlier call left when it was killed mid-build is of no use.
rm -rf "$caches"/build.*
work=$(mktemp -d "$caches/build.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The source is checked before anything is installed for it.
install_packages git ca-certificates
say "cloning $tag from $source"
# -- keeps a source that starts with a dash from being read as an option.
if ! git -c advice.detachedHead=false clone --quiet --depth 1 --branch "$tag" -- "$source" "$work/src" >&2; then
  say "could not clone $tag from $source"
  exit 1
fi
got=$(git -C "$work/src" rev-parse HEAD)
if [ "$got" != "$commit" ]; then
  say "refusing to build: $tag in $source is commit $got, not $commit"
  exit 1
fi

# libfl-dev holds the flex header the server's coach-language parser includes.
install_packages g++ make cmake flex libfl-dev bison libboost-system-dev zlib1g-dev
say "building (a few minutes, once)"
# The program finds its shared libraries beside it, wherever the cache lives.
if ! cmake -S "$work/src" -B "$work/build" -DCMAKE_BUILD_TYPE=Release \
       -DCMAKE_INSTALL_PREFIX="$work/result" -DCMAKE_INSTALL_LIBDIR=lib \
       -DCMAKE_INSTALL_RPATH='$ORIGIN/../lib' >"$work/build.log" 2>&1 ||
   ! cmake --build "$work/build" -j "$(nproc 2>/dev/null || echo 2)" >>"$work/build.log" 2>&1 ||
   ! cmake --install "$work/build" >>"$work/build.log" 2>&1; then
  tail -n 30 "$work/build.log" >&2
  say "the build failed"
  exit 1
fi
[ -x "$work/result/bin/rcssserver" ] || { say "the build left no rcssserver program"; exit 1; }
if ldd "$work/result/bin/rcssserver" | grep -q 'not found'; then
  say "the built rcssserver misses a shared library"
  exit 1
fi

# Move the finished server into place in one step: a cache is either whole or absent.
cp "$work/src/COPYING"* "$work/result/" 2>/dev/null || true
echo "$commit" >"$work/result/COMMIT"
rm -rf "$cache"
mv "$work/result" "$cache"
echo "$program"

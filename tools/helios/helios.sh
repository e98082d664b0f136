#!/usr/bin/env bash
# Provides the reference team helios-base, built with its library librcsc from their official
# sources, and prints the path of the team's start script (start.sh -h HOST -p PORT -t TEAM
# -C). The build is kept in a per-user cache, so a second call costs nothing.
# QUORVEX_HELIOS_SOURCE and QUORVEX_LIBRCSC_SOURCE name the repositories to clone (a URL, a
# directory or a git bundle); whatever they are, master must hold the one commit we know.
set -euo pipefail

readonly helios_commit=66fd63d6f9d022423b8c4430668a2b8510353caf
readonly librcsc_commit=078d59ff85c336f94c021adac060ef6f2e63c575
readonly branch=master
readonly helios_source=${QUORVEX_HELIOS_SOURCE:-https://github.com/helios-base/helios-base.git}
readonly librcsc_source=${QUORVEX_LIBRCSC_SOURCE:-https://github.com/helios-base/librcsc.git}
readonly name=helios-base-${helios_commit:0:12}-${librcsc_commit:0:12}
readonly caches=${XDG_CACHE_HOME:-$HOME/.cache}/quorvex
readonly cache=$caches/$name
readonly program=$cache/bin/start.sh

say() { echo "helios.sh: $*" >&2; }

# Only a build that went through to the end leaves the start script in place.
if [ -x "$program" ]; then
  echo "$program"
  exit 0
fi

readonly install=$(cd "$(dirname "$0")/.." && pwd)/install_packages.sh
install_packages() { "$install" "$@"; }

mkdir -p "$caches"
# One build at a time: a second caller waits, then finds the team in place.
exec 9>"$caches/.$name.lock"
flock 9
if [ -x "$program" ]; then
  echo "$program"
  exit 0
fi
# What an earlier call left when it was killed mid-build is of no use. The prefix is our own:
# the server's script clears its build.* beside ours without our lock.
rm -rf "$caches/$name.build."*
work=$(mktemp -d "$caches/$name.build.XXXXXX")
trap 'rm -rf "$work"' EXIT

# fetch PROJECT SOURCE COMMIT DIR: the whole branch, since it may have moved past the commit.
fetch() {
  local project=$1 source=$2 commit=$3 dir=$4
  say "cloning $project from $source"
  # -- keeps a source that starts with a dash from being read as an option.
  if ! git clone --quiet --single-branch --branch "$branch" -- "$source" "$dir" >&2; then
    say "could not clone $project from $source"
    exit 1
  fi
  # A local clone brings every object along, so being there is not enough: master must hold it.
  if ! git -C "$dir" merge-base --is-ancestor "$commit" HEAD 2>/dev/null; then
    say "refusing to build: $branch of $project in $source does not hold commit $commit"
    exit 1
  fi
  git -C "$dir" -c advice.detachedHead=false checkout --quiet "$commit" >&2
  local got
  got=$(git -C "$dir" rev-parse HEAD)
  if [ "$got" != "$commit" ]; then
    say "refusing to build: $project from $source is commit $got, not $commit"
    exit 1
  fi
}

# Both sources are checked before anything is installed for them.
install_packages git ca-certificates
fetch helios-base "$helios_source" "$helios_commit" "$work/helios-base"
fetch librcsc "$librcsc_source" "$librcsc_commit" "$work/librcsc"

install_packages g++ make cmake zlib1g-dev libboost-dev libboost-system-dev
# Some of their files lean on network headers that today's g++ no longer pulls in, and their
# CMakeLists set CMAKE_CXX_FLAGS outright, so the includes ride on the compiler itself.
cat >"$work/cxx" <<'EOF'
#!/bin/sh
exec g++ -include netinet/in.h -include arpa/inet.h "$@"
EOF
chmod +x "$work/cxx"

say "building (several minutes, once)"
jobs=$(nproc 2>/dev/null || echo 2)
log=$work/build.log
# helios-base has no install step: its players run from its build's bin directory, and find
# librcsc in the lib directory beside it, wherever the cache lives.
if ! CXX=$work/cxx cmake -S "$work/librcsc" -B "$work/librcsc-build" -DCMAKE_BUILD_TYPE=Release \
       -DCMAKE_INSTALL_PREFIX="$work/rcsc" -DCMAKE_INSTALL_LIBDIR=lib >"$log" 2>&1 ||
   ! cmake --build "$work/librcsc-build" -j "$jobs" >>"$log" 2>&1 ||
   ! cmake --install "$work/librcsc-build" >>"$log" 2>&1 ||
   ! CXX=$work/cxx cmake -S "$work/helios-base" -B "$work/helios-build" -DCMAKE_BUILD_TYPE=Release \
       -DLIBRCSC_INSTALL_DIR="$work/rcsc" -DCMAKE_BUILD_WITH_INSTALL_RPATH=ON \
       -DCMAKE_INSTALL_RPATH='$ORIGIN/../lib' >>"$log" 2>&1 ||
   ! cmake --build "$work/helios-build" -j "$jobs" >>"$log" 2>&1; then
  tail -n 30 "$log" >&2
  say "the build failed"
  exit 1
fi

# keep_licences PROJECT: the terms the team is passed on under travel with it.
keep_licences() {
  local file kept=""
  for file in "$work/$1"/LICENSE* "$work/$1"/COPYING*; do
    [ -f "$file" ] || continue
    cp "$file" "$result/licenses/$1/"
    kept=yes
  done
  [ -n "$kept" ] || { say "$1 has no licence file"; exit 1; }
}

result=$work/result
mkdir -p "$result/lib" "$result/licenses/helios-base" "$result/licenses/librcsc"
cp -a "$work/helios-build/bin" "$result/bin"
cp -a "$work/rcsc/lib/"librcsc*.so* "$result/lib/"
[ -x "$result/bin/start.sh" ] && [ -x "$result/bin/sample_player" ] ||
  { say "the build left no start.sh and sample_player"; exit 1; }
# The scripts would point the loader at librcsc in this build directory, which goes away.
sed -i 's|^LIBPATH=.*|LIBPATH=|' "$result/bin/"*.sh
if ldd "$result/bin/sample_player" | grep -q 'not found'; then
  say "the built sample_player misses a shared library"
  exit 1
fi
# The build's own librcsc is still there now, so a player that found it would pass above.
if ! ldd "$result/bin/sample_player" | grep -qF " => $result/bin/../lib/librcsc"; then
  say "the built sample_player does not take librcsc from beside it"
  exit 1
fi
keep_licences helios-base
keep_licences librcsc
printf 'helios-base %s\nlibrcsc %s\n' "$helios_commit" "$librcsc_commit" >"$result/COMMIT"

# Move the finished team into place in one step: a cache is either whole or absent.
rm -rf "$cache"
mv "$result" "$cache"
echo "$program"

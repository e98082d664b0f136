#!/usr/bin/env bash
# Installs with apt-get those of the named Debian packages this machine lacks; the rest of
# its output goes to standard error, so that callers keep standard output for their answer.
# A machine without dpkg is left as it is.
set -euo pipefail

command -v dpkg-query >/dev/null || exit 0
missing=()
for pkg in "$@"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done
((${#missing[@]})) || exit 0
echo "installing ${missing[*]}" >&2
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
# Scripts started together (a scheduler and its workers) wait for each other's install.
wait_lock=(-o DPkg::Lock::Timeout=600)
$sudo apt-get "${wait_lock[@]}" update >&2
DEBIAN_FRONTEND=noninteractive $sudo apt-get "${wait_lock[@]}" install -y --no-install-recommends "${missing[@]}" >&2

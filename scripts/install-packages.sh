#!/usr/bin/env bash
# Installs those of the Debian packages named on the command line that are missing (through
# sudo when not run as root). A name ending in :i386 (the 32-bit build's libraries) adds the
# i386 architecture first; those are installed apart and, where they cannot be had, skipped
# with a note (the 32-bit build then goes without them).
set -euo pipefail
missing=()
missing32=()
for p in "$@"; do
  dpkg -s "$p" >/dev/null 2>&1 && continue
  case "$p" in
    *:i386) missing32+=("$p") ;;
    *) missing+=("$p") ;;
  esac
done
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
updated=0
if [ "${#missing32[@]}" -gt 0 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo[@]}" dpkg --add-architecture i386
fi
if [ "${#missing[@]}" -gt 0 ]; then
  "${sudo[@]}" apt-get update -q
  updated=1
  "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
if [ "${#missing32[@]}" -gt 0 ]; then
  [ "${updated}" -eq 1 ] || "${sudo[@]}" apt-get update -q
  # --no-remove: the 32-bit packages come beside the 64-bit ones and never replace them.
  if ! "${sudo[@]}" apt-get install -y -q --no-install-recommends --no-remove "${missing32[@]}"; then
    echo "install-packages: could not install ${missing32[*]}; the 32-bit build goes without them" >&2
  fi
fi

#!/usr/bin/env bash
# Unpacks a Debian source package into WORK/src/tree, with a private source
# list and apt state under WORK (the system's /etc/apt stays as it is).
# Usage: tools/debian-source.sh PACKAGE WORK
set -euo pipefail
package=$1
work=$(realpath -m "$2")
mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/src" "$work/parts"

# deb-src stanzas with the URIs and suites of the system's own deb entries.
sources=$work/parts/private.sources
: >"$sources"
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  sed -E 's/^Types:.*/Types: deb-src/' "$f" >>"$sources"
  echo >>"$sources"
done
list=$work/sources.list
: >"$list"
if [ -f /etc/apt/sources.list ]; then
  sed -nE 's/^deb (.*)/deb-src \1/p' /etc/apt/sources.list >"$list"
fi
apt_opts=(-o Dir::Etc::SourceList="$list" -o Dir::Etc::SourceParts="$work/parts"
          -o Dir::State::Lists="$work/lists" -o Dir::Cache="$work/cache" -o Debug::NoLocking=1 -o APT::Sandbox::User=root)
apt-get "${apt_opts[@]}" -qq update
(cd "$work/src" && apt-get "${apt_opts[@]}" -qq --download-only source "$package" >/dev/null &&
  dpkg-source -x --no-check ./*.dsc tree >/dev/null)

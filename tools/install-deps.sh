#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
# Usage: tools/install-deps.sh [run|test]
set -euo pipefail
want=(cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev libmodbus-dev libboost-dev
      nlohmann-json3-dev libutf8proc-dev)
if [ "${1:-run}" = test ]; then
  # chromium: the browser tests drive it (Node.js and npm are taken as found).
  # wine32:i386 runs the 32-bit build's tests (a WoW64 prefix); it needs
  # the i386 architecture in dpkg.
  want+=(clang libclang-rt-14-dev mingw-w64 mingw-w64-tools wine wine64 wine32:i386 libwine-dev xvfb xauth
         python3-pymodbus mbpoll tmux nsis autoconf automake libtool dpkg-dev patch googletest chromium)
fi
missing=()
for p in "${want[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
# The Windows program's test of names with umlauts runs under a German locale too.
if [ "${1:-run}" = test ] && ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  dpkg -s locales >/dev/null 2>&1 || missing+=(locales)
fi
make_locale() {
  if [ "${1:-run}" = test ] && ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
    echo "Generating the locale de_DE.UTF-8"
    $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8
  fi
}
if [ ${#missing[@]} -eq 0 ]; then
  make_locale "${1:-run}"
  exit 0
fi
if printf '%s\n' "${missing[@]}" | grep -q ':i386$' && ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "Adding the i386 architecture"
  $sudo dpkg --add-architecture i386
fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
make_locale "${1:-run}"

# Sourced: new_prefix [persistent] makes $WINEPREFIX. From the run's
# template (KW_WINE_TEMPLATE, made once by run.sh) it takes a copy with the
# system folders' files hard-linked: Wine only reads them, and a copy costs
# 110 MB and a fraction of a second instead of 1.3 GB. The copy leaves out the
# template's server name, so that each prefix gets its own. Without a
# template, a wineboot -i of its own.
# "persistent" keeps the prefix's server running (the caller ends it); its
# services start before the caller's first program, so that none of them
# holds the caller's output open (CTest waits for the end of a test's output).
new_prefix() {
  local template=${KW_WINE_TEMPLATE:-}
  if [ -n "$template" ] && [ -f "$template/system.reg" ] && [ "$WINEPREFIX" != "$template" ]; then
    mkdir -p "$WINEPREFIX/drive_c/windows" &&
      tar -C "$template" --exclude=./drive_c/windows/system32 --exclude=./drive_c/windows/syswow64 \
        --exclude=./wineserver -cf - . | tar -C "$WINEPREFIX" -xf - &&
      cp -al "$template/drive_c/windows/system32" "$template/drive_c/windows/syswow64" "$WINEPREFIX/drive_c/windows/" ||
      return 1
    [ "${1:-}" = persistent ] && wineserver -p </dev/null >/dev/null 2>&1
    wineboot </dev/null >/dev/null 2>&1
  else
    [ "${1:-}" = persistent ] && mkdir -p "$WINEPREFIX" && wineserver -p </dev/null >/dev/null 2>&1
    wineboot -i </dev/null >/dev/null 2>&1
  fi
}

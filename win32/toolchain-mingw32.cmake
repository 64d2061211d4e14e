# 32-bit Windows (i686-w64-mingw32): serves 32-bit hosts.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(KW_MINGW_TRIPLE i686-w64-mingw32)
set(KW_WINE_ARCH i386-windows)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw.cmake)

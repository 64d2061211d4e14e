# 64-bit Windows (x86_64-w64-mingw32): serves 64-bit hosts.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(KW_MINGW_TRIPLE x86_64-w64-mingw32)
set(KW_WINE_ARCH x86_64-windows)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw.cmake)

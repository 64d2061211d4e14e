/* The floor of a log line under Wine: the first COUNT lines of a file
 * appended to another, each with one open, one write and one close, as the
 * log writer does at best. Built by bench/wine_tool.sh with the mingw
 * compiler of the program it measures.
 * Usage: wine_line_floor.exe LINES_FILE OUTPUT_FILE COUNT */
#include <stdlib.h>
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) return 2;
  HANDLE in = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
  if (in == INVALID_HANDLE_VALUE) return 2;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(in, &size)) return 2;
  char* text = malloc((size_t)size.QuadPart + 1);
  DWORD got = 0;
  if (!text || !ReadFile(in, text, (DWORD)size.QuadPart, &got, NULL) || got != size.QuadPart) return 2;
  CloseHandle(in);
  long count = wcstol(argv[3], NULL, 10);
  DWORD at = 0;
  for (long n = 0; n < count && at < got; ++n) {
    DWORD end = at;
    while (end < got && text[end] != '\n') ++end;
    if (end < got) ++end;
    HANDLE out = CreateFileW(argv[2], FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    DWORD written = 0;
    if (out == INVALID_HANDLE_VALUE || !WriteFile(out, text + at, end - at, &written, NULL) || written != end - at)
      return 1;
    CloseHandle(out);
    at = end;
  }
  return 0;
}

// kw_ocr.exe: the command line as UTF-16, made UTF-8 once for the program;
// the console shows the UTF-8 the program writes.
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "system/program.h"
#include "system/windows/wide.h"

namespace {

UINT gSavedOutputPage = 0;

void restoreOutputPage() {
  if (gSavedOutputPage) SetConsoleOutputCP(gSavedOutputPage);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  gSavedOutputPage = GetConsoleOutputCP();
  if (gSavedOutputPage && gSavedOutputPage != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) std::atexit(restoreOutputPage);
  else gSavedOutputPage = 0;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(kw::win::utf8FromWide(argv[i]));
  return kw::programMain(args);
}

// Helpers of the installer test that need a Windows process:
//   holder.exe hold <stop file> <file>...  loads each file (DLL or control)
//                               and keeps it loaded until the stop file is
//                               there (standard input would stay open in
//                               wineserver, which inherits it);
//   holder.exe run              runs the command line in KW_COMMAND as it
//                               stands (Wine's launcher would quote any
//                               argument with a blank)
//                               and prints its exit code, which the
//                               Linux exit status would cut to 8 bits.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <vector>

namespace {

int hold(int argc, wchar_t** argv) {
  std::vector<HMODULE> held;
  for (int i = 3; i < argc; ++i) {
    HMODULE module = LoadLibraryExW(argv[i], nullptr, 0);
    if (!module) {
      std::fwprintf(stderr, L"cannot load %ls: error %lu\n", argv[i], GetLastError());
      return 1;
    }
    held.push_back(module);
  }
  std::printf("holding\n");
  std::fflush(stdout);
  // Bounded: a test that forgets its holder does not leave it for good.
  for (int i = 0; i < 6000 && GetFileAttributesW(argv[2]) == INVALID_FILE_ATTRIBUTES; ++i) Sleep(50);
  for (HMODULE module : held) FreeLibrary(module);
  return 0;
}

int run() {
  std::vector<wchar_t> command(32768);
  DWORD length = GetEnvironmentVariableW(L"KW_COMMAND", command.data(), static_cast<DWORD>(command.size()));
  if (length == 0 || length >= command.size()) return 2;
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    std::fwprintf(stderr, L"cannot start %ls: error %lu\n", command.data(), GetLastError());
    return 2;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 2;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  std::printf("exit code %lu\n", code);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc >= 3 && std::wcscmp(argv[1], L"hold") == 0) return hold(argc, argv);
  if (argc == 2 && std::wcscmp(argv[1], L"run") == 0) return run();
  std::fwprintf(stderr, L"usage: holder.exe hold <stop file> <file>... | run\n");
  return 2;
}

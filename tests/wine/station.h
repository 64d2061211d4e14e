#pragma once
// The station "Pack" number 7 as the container tests run it: the simulated
// server ready (station status 1, a code template of two blocks) and the
// settings beside the control sending its log to a folder of the test's at
// level 0; the settings are taken away again at the end.
#include <windows.h>

#include <string>

#include "files.h"
#include "plant.h"

namespace kwtest {

class Station {
 public:
  // The PLC's state variable of the station.
  static constexpr const wchar_t* kState = L"Ch-1.Pack_T_OCR<.mPack_ocr_zustand7>";

  // False when the simulated server cannot be reached.
  bool open(const std::wstring& logFolderName) {
    if (!plant.open(L"VSXServerLib.VSXGlobal")) return false;
    plant.setStationStatus(1);
    plant.setTemplate(L"Pack_OCR_7\\OcrCodeTemplate", L"T11\r\nT12\r\nT13", L"T21\r\nT22");
    const std::wstring bin = programFolder();
    ini = bin + L"\\KW_OCR.ini";
    const std::wstring folder = bin + L"\\" + logFolderName;
    logFile = folder + L"\\OCR-Pack_7.log";
    CreateDirectoryW(folder.c_str(), nullptr);
    DeleteFileW(logFile.c_str());
    WritePrivateProfileStringW(L"General", L"LogfilePath", folder.c_str(), ini.c_str());
    WritePrivateProfileStringW(L"General", L"LogfileLevel", L"0", ini.c_str());
    return true;
  }
  ~Station() {
    if (ini.empty()) return;
    WritePrivateProfileStringW(L"General", L"LogfilePath", nullptr, ini.c_str());
    WritePrivateProfileStringW(L"General", L"LogfileLevel", nullptr, ini.c_str());
  }

  short state() { return plant.plcI2(kState); }
  int storedLevel() const { return static_cast<int>(GetPrivateProfileIntW(L"General", L"LogfileLevel", -1, ini.c_str())); }

  Plant plant;
  std::wstring ini;
  std::wstring logFile;
};

}  // namespace kwtest

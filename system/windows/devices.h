#pragma once
// Device names on Windows: NUL, CON, COM1 … in any folder and with any
// extension, \\.\ names, and whatever opens as no file on a disk. The
// standard library takes them for missing files.
#include <string>

namespace kw::win {

bool isDevice(const std::string& utf8Path);

}  // namespace kw::win

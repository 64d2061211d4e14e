#pragma once
// Single entries of an INI file through the platform's private-profile
// functions. No state, no cache: every call goes to the file.
#include <cstdint>

#include "control/environment.h"
#include "outside/variant.h"

namespace kw {

std::int16_t LoadIniInteger(const String& section, const String& key, const String& file, std::int16_t pathFlag,
                            std::int16_t messageFlag, Environment& env);
String LoadIniString(const String& section, const String& key, const String& file, std::int16_t pathFlag,
                     std::int16_t messageFlag, Environment& env);
bool LoadIniBoolean(const String& section, const String& key, const String& file, std::int16_t pathFlag,
                    std::int16_t messageFlag, Environment& env);
// The control's INI file: the library's folder, a backslash, its base name and ".ini".
String iniFileBesideModule(IHostServices& host);

std::int16_t SaveIni(const Variant& value, const String& section, const String& key, const String& file,
                     std::int16_t pathFlag, Environment& env);

}  // namespace kw

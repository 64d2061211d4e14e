#pragma once
// The outside classes that a plant names in section "Components" of the
// control's INI file, by ProgID: GlobalObject, Server, Station, DataAccess,
// LanguageSelector, ErrorMessage. Read anew where each object is created.
#include "control/environment.h"

namespace kw {

// The entry key, read as every other entry is read; builtIn when it is
// missing or empty.
String LoadComponentProgId(const String& key, const String& builtIn, Environment& env);

}  // namespace kw

#pragma once
// File operations on a POSIX file system for the control's backslash
// names: a backslash is a folder separator here.
#include <cstdint>
#include <optional>
#include <string>

#include "outside/text.h"

namespace kw {

std::string posixPath(const String& name);

bool posixAppend(const std::string& path, const std::string& bytes);
std::int64_t posixLength(const std::string& path);
std::optional<std::string> posixRead(const std::string& path);
// The bytes from offset (counted from 0) to the end.
std::optional<std::string> posixReadFrom(const std::string& path, std::int64_t offset);
bool posixWrite(const std::string& path, const std::string& bytes);
bool posixReplace(const std::string& from, const std::string& to);
bool posixRemove(const std::string& path);
bool posixExists(const std::string& path);

}  // namespace kw

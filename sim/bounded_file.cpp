#include "sim/bounded_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "system/system.h"

namespace kw {

std::string sizeText(std::uint64_t bytes) {
  if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes / 1024) + " KiB";
  return std::to_string(bytes) + " bytes";
}

std::variant<std::string, FileRefusal> readBoundedFile(const std::string& path, std::uint64_t limit) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // NUL, CON and the other device names look like missing files to std::filesystem on Windows.
  if (os::isDevice(path)) return FileRefusal{"is not a regular file"};
  const fs::path file = os::fsPath(path);
  const fs::file_status status = fs::status(file, ec);
  if (ec || !fs::exists(status)) {
    const std::string why = ec && ec != std::errc::no_such_file_or_directory ? ec.message() : "no such file";
    return FileRefusal{"cannot be read (" + why + ")"};
  }
  if (fs::is_directory(status)) return FileRefusal{"is a folder"};
  // Opening a pipe would wait for a writer, and a device may never end.
  if (!fs::is_regular_file(status)) return FileRefusal{"is not a regular file"};
  const std::uintmax_t size = fs::file_size(file, ec);
  const std::string tooLarge = "is larger than " + sizeText(limit);
  if (!ec && size > limit) return FileRefusal{tooLarge};

  errno = 0;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    const int e = errno;
    return FileRefusal{"cannot be read" + (e ? " (" + std::string(std::strerror(e)) + ")" : std::string())};
  }
  std::string content;
  if (!ec) content.reserve(static_cast<std::size_t>(size));
  char chunk[64 * 1024];
  while (in) {
    in.read(chunk, sizeof chunk);
    content.append(chunk, static_cast<std::size_t>(in.gcount()));
    // A file that grows while it is read stops at the limit too.
    if (content.size() > limit) return FileRefusal{tooLarge};
  }
  if (in.bad()) return FileRefusal{"cannot be read"};
  return content;
}

}  // namespace kw

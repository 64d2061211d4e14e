#pragma once
// Reads a whole input file of the host (a scenario, a text database) with a
// limit on its size, so that a huge or endless input (/dev/zero, a pipe) is
// refused at once instead of filling the memory.
#include <cstdint>
#include <string>
#include <variant>

namespace kw {

inline constexpr std::uint64_t kMiB = 1024 * 1024;

struct FileRefusal {
  // One line for a user, without the file's name: "is a folder",
  // "is larger than 4 MiB", "cannot be read (No such file or directory)".
  std::string reason;
};

// The content of a regular file of at most limit bytes, or why not. Folders,
// devices and pipes are refused without being opened; a file that grows
// past the limit while it is read is refused after limit + 1 bytes.
std::variant<std::string, FileRefusal> readBoundedFile(const std::string& path, std::uint64_t limit);

// "4 MiB", "512 KiB", "100 bytes".
std::string sizeText(std::uint64_t bytes);

}  // namespace kw

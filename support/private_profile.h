#pragma once
// The private-profile functions as Windows documents them, on top of the
// host's file operations, for platforms that have none.
#include <optional>

#include "outside/host_services.h"

namespace kw {

// How a file without a byte-order mark is read: in the host's code page, as
// the platform reads it, or as a panel's file: UTF-8 when the whole file is
// valid UTF-8, else Windows-1252, the ANSI code page of the plant's panels.
enum class Unmarked { CodePage, Utf8ElseWindows1252 };

// The form a file was read in; a write keeps it.
enum class ProfileEncoding { CodePage, Utf8, Utf8WithMark, Utf16WithMark, Windows1252 };
const char* encodingName(ProfileEncoding encoding);

class PortablePrivateProfile : public IPrivateProfile {
 public:
  explicit PortablePrivateProfile(IHostServices& files, Unmarked unmarked = Unmarked::CodePage)
      : files_(files), unmarked_(unmarked) {}
  std::uint32_t getInt(const String& section, const String& key, std::int32_t defaultValue,
                       const String& file) override;
  String getString(const String& section, const String& key, const String& defaultValue, std::uint32_t size,
                   const String& file) override;
  std::int32_t writeString(const String& section, const String& key, const String& value,
                           const String& file) override;

  // The form of the file that the last call found, if it found one.
  std::optional<ProfileEncoding> lastEncoding() const { return last_; }

 private:
  IHostServices& files_;
  Unmarked unmarked_;
  std::optional<ProfileEncoding> last_;
};

}  // namespace kw

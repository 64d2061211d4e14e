#pragma once
// The private-profile functions as Windows documents them, on top of the
// host's file operations, for platforms that have none.
#include "outside/host_services.h"

namespace kw {

class PortablePrivateProfile : public IPrivateProfile {
 public:
  explicit PortablePrivateProfile(IHostServices& files) : files_(files) {}
  std::uint32_t getInt(const String& section, const String& key, std::int32_t defaultValue,
                       const String& file) override;
  String getString(const String& section, const String& key, const String& defaultValue, std::uint32_t size,
                   const String& file) override;
  std::int32_t writeString(const String& section, const String& key, const String& value,
                           const String& file) override;

 private:
  IHostServices& files_;
};

}  // namespace kw

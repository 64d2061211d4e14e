#pragma once
// The private-profile functions of the system, in their ANSI form.
#include "outside/host_services.h"

namespace kw::win {

class Win32Profile final : public IPrivateProfile {
 public:
  std::uint32_t getInt(const String& section, const String& key, std::int32_t defaultValue,
                       const String& file) override;
  String getString(const String& section, const String& key, const String& defaultValue, std::uint32_t size,
                   const String& file) override;
  std::int32_t writeString(const String& section, const String& key, const String& value,
                           const String& file) override;
};

}  // namespace kw::win

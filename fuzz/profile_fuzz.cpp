// The private-profile reader on arbitrary INI file content: reads must not
// crash and must respect the buffer size, and a value written with a safe
// section, key and value must read back unchanged whatever the file held.
#include <string>

#include "fuzz/fuzz_target.h"
#include "fuzz/memory_world.h"

namespace {

bool plainName(const kw::String& s) {
  if (s.empty()) return false;
  for (char16_t c : s)
    if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_'))
      return false;
  return true;
}

// No blank at either end, no quote, no comment or line characters.
bool plainValue(const kw::String& s) {
  if (s.empty() || s.front() == u' ' || s.back() == u' ') return false;
  for (char16_t c : s)
    if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u' ' ||
          c == u'.' || c == u'-' || c == u'_'))
      return false;
  return true;
}

}  // namespace

KW_FUZZ_TARGET(profile) {
  kw::fuzz::Input in(data, size);
  kw::fuzz::MemoryHost host;
  const kw::String file = u"C:\\kw\\KW_OCR.ini";
  const std::uint32_t bufferSize = in.byte() % 300u;
  const kw::String section = kw::fuzz::latin1(in.field());
  const kw::String key = kw::fuzz::latin1(in.field());
  const kw::String value = kw::fuzz::latin1(in.field());
  const std::string content = in.rest();
  host.files[file] = content;
  auto& profile = host.privateProfile();

  kw::String got = profile.getString(section, key, u"default value   ", bufferSize, file);
  if (bufferSize > 0) KW_FUZZ_CHECK(got.size() <= bufferSize - 1);
  (void)profile.getInt(section, key, -1, file);
  (void)profile.getString(section, u"", u"", 255, file);
  // Reading never changes the file.
  KW_FUZZ_CHECK(host.files[file] == content);

  if (plainName(section) && plainName(key) && plainValue(value) && value.size() < 200) {
    KW_FUZZ_CHECK(profile.writeString(section, key, value, file) != 0);
    KW_FUZZ_CHECK(profile.getString(section, key, u"", 255, file) == value);
    // Once written, the entry is there for the next write too.
    KW_FUZZ_CHECK(profile.writeString(section, key, u"x", file) != 0);
    KW_FUZZ_CHECK(profile.getString(section, key, u"", 255, file) == u"x");
  }
  return 0;
}

#include "support/ini.h"

#include "support/error_report.h"

namespace kw {
namespace {

// The readers' buffer: a value is at most 254 characters long.
constexpr std::uint32_t kBufferSize = 255;

String notFoundText(const String& file, const String& section, const String& key) {
  return u"File '" + file + u"' or Section [" + section + u"] or Entry '" + key + u"' not found";
}

// The string reader's call with its default of blanks, which the platform
// trims away, so a missing entry reads as the empty text.
String readEntry(const String& section, const String& key, const String& file, Environment& env) {
  return env.host.privateProfile().getString(section, key, String(kBufferSize, u' '), kBufferSize, file);
}

}  // namespace

String iniFileBesideModule(IHostServices& host) { return host.moduleFolder() + u"\\" + host.moduleBaseName() + u".ini"; }

// The path flag would hand the file name to an outside path object first.
// No caller sets it and that option is not built: the flag is ignored.

std::int16_t LoadIniInteger(const String& section, const String& key, const String& file,
                            [[maybe_unused]] std::int16_t pathFlag, std::int16_t messageFlag, Environment& env) {
  Guard g(env, u"LoadIniInteger");
  std::int16_t result = 0;
  g([&] { result = static_cast<std::int16_t>(env.host.privateProfile().getInt(section, key, -1, file)); });
  g([&] {
    if (result == -1 && messageFlag == -1) env.host.messageBox(notFoundText(file, section, key));
  });
  return result;
}

String LoadIniString(const String& section, const String& key, const String& file,
                     [[maybe_unused]] std::int16_t pathFlag, std::int16_t messageFlag, Environment& env) {
  Guard g(env, u"LoadIniString");
  String result;
  g([&] { result = readEntry(section, key, file, env); });
  g([&] {
    if (result.empty() && messageFlag == -1) env.host.messageBox(notFoundText(file, section, key));
  });
  return result;
}

bool LoadIniBoolean(const String& section, const String& key, const String& file,
                    [[maybe_unused]] std::int16_t pathFlag, std::int16_t messageFlag, Environment& env) {
  Guard g(env, u"LoadIniBoolean");
  String text;
  g([&] { text = upperAscii(readEntry(section, key, file, env)); });
  g([&] {
    if (messageFlag == -1 && text != u"TRUE" && text != u"FALSE")
      env.host.messageBox(notFoundText(file, section, key));
  });
  return text == u"TRUE";
}

std::int16_t SaveIni(const Variant& value, const String& section, const String& key, const String& file,
                     [[maybe_unused]] std::int16_t pathFlag, Environment& env) {
  Guard g(env, u"SaveIni");
  std::int16_t result = 0;
  String text;
  bool writable = false;
  g([&] {
    switch (value.type()) {
      case Variant::Type::I2:
        text = decimal(value.rawI2());
        break;
      case Variant::Type::I4:
        text = decimal(value.rawI4());
        break;
      case Variant::Type::R8:
        text = formatNumber(value.rawR8(), env.host.regional());
        break;
      case Variant::Type::String:
        text = value.rawString();
        break;
      case Variant::Type::Bool:
        text = value.rawBool() ? u"true" : u"false";
        break;
      default:
        // Nothing is written for a value without a text form: an entry
        // emptied by a wrong call would read as missing afterwards.
        env.host.messageBox(u"Ini Save:  wrong data type");
        return;
    }
    writable = true;
  });
  if (!writable) return result;
  g([&] {
    result = static_cast<std::int16_t>(
        env.host.privateProfile().writeString(section, key, trimSpaces(text), file));
  });
  return result;
}

}  // namespace kw

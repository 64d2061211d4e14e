/*
 * Turns what is known of the PLC program and the run into lines of text for the engineer, or into
 * nothing where there is nothing to say. The functions keep no state and change none of their
 * arguments: handshakeWarnings judges values already read, missingNames looks names up in the map,
 * and languageWarning compares a language with those that have texts.
 */
#include "host/run_checks.h"

#include <algorithm>

#include "modbus/plc_map.h"
#include "outside/com_error.h"

namespace kw::live {

bool neitherTrueNorFalse(const Variant& v) {
  try {
    return !v.equalsTrue() && !v.equalsFalse();
  } catch (const ComError&) {
    return true;  // an array compares with nothing
  }
}

std::vector<std::string> handshakeWarnings(const EditNames& names, const Handshake& h) {
  std::vector<std::string> out;
  auto flag = [&](const String& name, const std::optional<Variant>& v, const char* more) {
    // A value that was not read gives no warning, since nothing is known about it.
    if (!v || !neitherTrueNorFalse(*v)) return;
    out.push_back(utf8(name) + " = " + v->describe() + " is neither true nor false: the control ignores it" + more);
  };
  flag(names.sendFlag, h.sendFlag, "; no read request is served while it stands");
  flag(names.readRequest, h.readRequest, "");
  for (std::size_t i = 0; i < 6; ++i) {
    const auto& v = h.texts[i];
    if (!v || v->type() != Variant::Type::String) continue;
    if (v->rawString().find_first_of(u"\r\n") != String::npos)
      out.push_back(utf8(names.texts[i]) + " holds CR or LF: the next send changes the template's lines");
  }
  return out;
}

std::vector<std::string> missingNames(const modbus::Map& map, const String& stateName, const EditNames& names) {
  std::vector<std::pair<std::string, String>> wanted = {
      {"the state", stateName}, {"the send flag", names.sendFlag}, {"the read request", names.readRequest}};
  // The index runs through block 1 and then block 2: i = 4 gives 4 / 3 + 1 = 2 and 4 % 3 + 1 = 2,
  // so "text 2.2".
  for (std::size_t i = 0; i < 6; ++i)
    wanted.push_back({"text " + std::to_string(i / 3 + 1) + "." + std::to_string(i % 3 + 1), names.texts[i]});
  std::vector<std::string> out;
  for (const auto& [role, name] : wanted)
    if (!map.find(name)) out.push_back(role + " " + utf8(name));
  return out;
}

std::optional<std::string> languageWarning(std::int32_t language, const std::vector<std::int32_t>& languages,
                                           bool textsFile) {
  if (std::find(languages.begin(), languages.end(), language) != languages.end()) return std::nullopt;
  std::string list;
  // The first entry is tested before the last, so that a single language gets no "and" in front: 1
  // gives "1", and 1, 2, 3 give "1, 2 and 3".
  for (std::size_t i = 0; i < languages.size(); ++i)
    list += (i == 0 ? "" : i + 1 == languages.size() ? " and " : ", ") + std::to_string(languages[i]);
  if (languages.empty()) list = "none";
  return "language " + std::to_string(language) + " has no texts: " +
         (textsFile ? "the texts have languages " + list : "the embedded texts have languages " + list + " only");
}

}  // namespace kw::live

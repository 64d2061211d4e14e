/*
 * Reads one JSON message from a page and gives back a Hello, an Action or a Refusal that says what
 * was wrong. The checks run from the outside in: size, JSON, object, id, type and token, then the
 * action's name and the member that name needs. Once the id has been read, later refusals carry
 * it, so the page can match the answer to its request. The token is only copied out here; whether
 * it is valid is for the caller to check.
 */
#include "host/web/page_message.h"

#include <nlohmann/json.hpp>

#include <array>
#include <utility>

namespace kw::web {

namespace {

using nlohmann::json;

// Both directions search this table. A Do without an entry could not be sent by a page, and doName
// would give "?" for it.
constexpr std::array<std::pair<Do, const char*>, 12> kNames{{
    {Do::StationStatus, "station-status"},
    {Do::ReadRequest, "read-request"},
    {Do::SendTexts, "send-texts"},
    {Do::ServerFail, "server-fail"},
    {Do::ServerHeal, "server-heal"},
    {Do::Language, "language"},
    {Do::Reset, "reset"},
    {Do::LogLevel, "log-level"},
    {Do::LogFile, "log-file"},
    {Do::Test, "test"},
    {Do::PlcRetry, "plc-retry"},
    {Do::Edit, "edit"},
}};

std::optional<Do> doNamed(const std::string& name) {
  for (const auto& [what, n] : kNames)
    if (name == n) return what;
  return std::nullopt;
}

// A string member, absent as empty; a member of another type is refused.
bool stringMember(const json& o, const char* name, std::string& out, std::string& error) {
  // An absent member leaves out as it was; an explicit null is present and not a string, so it is
  // refused.
  auto it = o.find(name);
  if (it == o.end()) return true;
  if (!it->is_string()) {
    error = std::string("\"") + name + "\" is not a string";
    return false;
  }
  out = it->get<std::string>();
  return true;
}

}  // namespace

const char* doName(Do what) {
  for (const auto& [w, n] : kNames)
    if (w == what) return n;
  return "?";
}

PageMessage parsePageMessage(std::string_view text) {
  if (text.size() > kMaxMessageBytes) return Refusal{413, "the message is longer than 4096 bytes"};
  // Without exceptions: a parse error gives a discarded value.
  json o = json::parse(text.begin(), text.end(), nullptr, false);
  if (o.is_discarded()) return Refusal{400, "the message is not JSON"};
  if (!o.is_object()) return Refusal{400, "the message is not a JSON object"};

  Refusal refused;
  auto id = o.find("id");
  if (id != o.end()) {
    // The JSON parser marks 5 as unsigned, but not -1 or 1.5, so both of those are refused.
    if (!id->is_number_unsigned()) return Refusal{400, "\"id\" is not a whole number from 0 on"};
    refused.id = id->get<std::uint64_t>();
  }
  std::string type, token;
  if (!stringMember(o, "type", type, refused.reason) || !stringMember(o, "token", token, refused.reason))
    return refused;
  if (type == "hello") return Hello{std::move(token)};
  if (type != "action") {
    refused.reason = type.empty() ? "the message has no \"type\"" : "unknown message type \"" + type + "\"";
    return refused;
  }

  Action a;
  a.id = refused.id;
  a.token = std::move(token);
  std::string name;
  if (!stringMember(o, "do", name, refused.reason)) return refused;
  std::optional<Do> what = doNamed(name);
  if (!what) {
    refused.reason = name.empty() ? "the action has no \"do\"" : "unknown action \"" + name + "\"";
    return refused;
  }
  a.what = *what;
  if (a.what == Do::StationStatus) {
    auto s = o.find("status");
    // An unsigned value of 2^63 or more turns negative in std::int64_t and fails the "< 0" test,
    // so it cannot slip through as a small status. 3.0 is a float and is refused too.
    if (s == o.end() || !s->is_number_integer() || s->get<std::int64_t>() < 0 || s->get<std::int64_t>() > 9) {
      refused.reason = "\"status\" must be a whole number from 0 to 9";
      return refused;
    }
    a.status = static_cast<int>(s->get<std::int64_t>());
  }
  if (a.what == Do::Edit) {
    auto l = o.find("line");
    if (l == o.end() || !l->is_string()) {
      refused.reason = "an edit needs its \"line\" as a string";
      return refused;
    }
    a.line = l->get<std::string>();
    // The length counts bytes after JSON escapes are decoded, so an escaped line break is also
    // seen as a real one by the check below.
    if (a.line.size() > kMaxEditBytes) {
      refused.status = 413;
      refused.reason = "the edit is longer than 1024 bytes";
      return refused;
    }
    // One line, as the prompt takes it: a line break would be a second edit.
    if (a.line.find_first_of("\r\n") != std::string::npos) {
      refused.reason = "the edit holds a line break";
      return refused;
    }
  }
  return a;
}

}  // namespace kw::web

#pragma once
// What the simulated kit's selectors share: one text table per language and
// the current language, as the HMI runtime holds them for all its controls.
#include <cstdint>
#include <memory>
#include <vector>

#include "sim/sim_calls.h"
#include "sim/text_database.h"

namespace kw {

class SimLanguageSelector;

// The text shown for a key without a text in the language: visible on the
// surface, never empty.
String missingTextPlaceholder(const String& key);

struct KitState {
  KitState(std::shared_ptr<SimCalls> c, TextDatabase db) : calls(std::move(c)), texts(std::move(db)) {}
  std::shared_ptr<SimCalls> calls;
  TextDatabase texts;
  std::int32_t language = 1;
  std::vector<std::weak_ptr<SimLanguageSelector>> selectors;
  std::int64_t created = 0;
  std::int64_t released = 0;

  // The key's text in the current language, or the placeholder.
  String text(const String& key) const;
};

}  // namespace kw

/*
 * Answers text and language queries from the KitState it shares, each through run, and holds one
 * handler for the language-change event. The state is read at each call, so a selector follows a
 * language switch even without a handler.
 */
#include "sim/sim_language_selector.h"

namespace kw {

SimLanguageSelector::SimLanguageSelector(std::shared_ptr<KitState> state) : state_(std::move(state)) {
  ++state_->created;
}

SimLanguageSelector::~SimLanguageSelector() {
  ++state_->released;
  // state_ is still held here, so the note works even when the kit is gone.
  state_->calls->note("release-selector");
}

Variant SimLanguageSelector::text(const String& key) {
  return state_->calls->run(SimOp::GetText, traceArgs(key), &key, [&] { return Variant::str(state_->text(key)); });
}

Variant SimLanguageSelector::GetText(String& key) { return text(key); }

Variant SimLanguageSelector::textById(const String& key) { return text(key); }

Variant SimLanguageSelector::CurrentLanguage() {
  return state_->calls->run(SimOp::CurrentLanguage, traceArgs(), nullptr,
                            [&] { return Variant::i4(state_->language); });
}

// Replaces the earlier handler; an empty function clears it.
void SimLanguageSelector::onLanguageChange(std::function<void(std::int32_t)> handler) {
  handler_ = std::move(handler);
}

void SimLanguageSelector::raiseLanguageChange(std::int32_t language) {
  if (!handler_) return;
  // A copy: the handler may replace or clear itself while it runs.
  auto handler = handler_;
  handler(language);
}

}  // namespace kw

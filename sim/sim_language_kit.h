#pragma once
// The simulated HMI language kit: selectors over one shared text database,
// a current language (1 at the start) and the switch that raises the
// language-change event on every selector.
#include <cstdint>
#include <memory>
#include <vector>

#include "outside/language_kit.h"
#include "sim/kit_state.h"
#include "sim/sim_language_selector.h"

namespace kw {

class SimLanguageKit : public ILanguageKit {
 public:
  // With the default texts unless other texts are given.
  explicit SimLanguageKit(std::shared_ptr<SimCalls> calls = std::make_shared<SimCalls>());
  SimLanguageKit(std::shared_ptr<SimCalls> calls, TextDatabase texts);

  // Never fails ("create-selector" in the history, not an op).
  std::shared_ptr<ILanguageSelector> createSelector() override;

  TextDatabase& texts() { return state_->texts; }
  void setText(std::int32_t language, const String& key, const String& text) {
    state_->texts.set(language, key, text);
  }
  // The text a selector would return now, without a call being counted.
  String text(const String& key) const { return state_->text(key); }
  std::int32_t language() const { return state_->language; }
  // Switches the language, then raises LanguageChange(language) on every
  // live selector that has a handler (also when the language stays the
  // same, as when an operator picks the current one again).
  void setLanguage(std::int32_t language);

  std::int64_t liveSelectors() const { return state_->created - state_->released; }
  std::vector<std::shared_ptr<SimLanguageSelector>> selectors() const;

 private:
  std::shared_ptr<KitState> state_;
};

}  // namespace kw

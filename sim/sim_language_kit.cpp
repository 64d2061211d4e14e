#include "sim/sim_language_kit.h"

#include <algorithm>

#include "sim/default_texts.h"

namespace kw {

SimLanguageKit::SimLanguageKit(std::shared_ptr<SimCalls> calls)
    : SimLanguageKit(std::move(calls), defaultTextDatabase()) {}

SimLanguageKit::SimLanguageKit(std::shared_ptr<SimCalls> calls, TextDatabase texts)
    : state_(std::make_shared<KitState>(std::move(calls), std::move(texts))) {}

std::shared_ptr<ILanguageSelector> SimLanguageKit::createSelector() {
  auto selector = std::make_shared<SimLanguageSelector>(state_);
  auto& list = state_->selectors;
  list.erase(std::remove_if(list.begin(), list.end(), [](const auto& w) { return w.expired(); }), list.end());
  list.push_back(selector);
  state_->calls->note("create-selector");
  return selector;
}

void SimLanguageKit::setLanguage(std::int32_t language) {
  state_->language = language;
  // Each selector is held for its event, so a handler that tears its
  // control down does not pull the selector away under the call.
  for (const auto& selector : selectors()) selector->raiseLanguageChange(language);
}

std::vector<std::shared_ptr<SimLanguageSelector>> SimLanguageKit::selectors() const {
  std::vector<std::shared_ptr<SimLanguageSelector>> live;
  for (const auto& w : state_->selectors)
    if (auto selector = w.lock()) live.push_back(std::move(selector));
  return live;
}

}  // namespace kw

#pragma once
// The language selector a control carries: texts of keys in the kit's
// current language and the language-change event.
#include <functional>
#include <memory>

#include "outside/language_kit.h"
#include "sim/kit_state.h"

namespace kw {

class SimLanguageSelector : public ILanguageSelector {
 public:
  explicit SimLanguageSelector(std::shared_ptr<KitState> state);
  ~SimLanguageSelector() override;
  SimLanguageSelector(const SimLanguageSelector&) = delete;
  SimLanguageSelector& operator=(const SimLanguageSelector&) = delete;

  // Op GetText.
  Variant GetText(String& key) override;
  // Member 34 is the same operation as GetText: counted, traced and failed as GetText.
  Variant textById(const String& key) override;
  // Op CurrentLanguage; a 32-bit integer.
  Variant CurrentLanguage() override;
  void onLanguageChange(std::function<void(std::int32_t)> handler) override;

  // Calls the handler, if one is set.
  void raiseLanguageChange(std::int32_t language);
  bool hasHandler() const { return static_cast<bool>(handler_); }

 private:
  Variant text(const String& key);

  std::shared_ptr<KitState> state_;
  std::function<void(std::int32_t)> handler_;
};

}  // namespace kw

#pragma once
// What the control asks of the HMI language kit: the language selector with
// its texts, current language and language-change event.
#include <cstdint>
#include <functional>
#include <memory>

#include "outside/text.h"
#include "outside/variant.h"

namespace kw {

class ILanguageSelector {
 public:
  virtual ~ILanguageSelector() = default;
  // By name.
  virtual Variant GetText(String& key) = 0;
  // By dispatch identifier 34.
  virtual Variant textById(const String& key) = 0;
  // By dispatch identifier 32.
  virtual Variant CurrentLanguage() = 0;
  // The LanguageChange event; an empty function detaches.
  virtual void onLanguageChange(std::function<void(std::int32_t)> handler) = 0;
};

class ILanguageKit {
 public:
  virtual ~ILanguageKit() = default;
  // The selector that a new control carries on its surface.
  virtual std::shared_ptr<ILanguageSelector> createSelector() = 0;
};

}  // namespace kw

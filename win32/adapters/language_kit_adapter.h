#pragma once
// The language kit as the control's ILanguageKit: the selector created by
// the ProgID that [Components] names (LanguageSelector), called by member
// name and by dispatch identifier, its LanguageChange event found from the
// selector itself. A selector that cannot be created answers every call with
// the failure of its creation, so that each use reports it by name.
#include <functional>
#include <memory>

#include "adapters/adapter_site.h"
#include "outside/language_kit.h"

namespace kw::win {

// The kit's classes unless [Components] names others (LanguageSelector, IndexLabel).
inline constexpr wchar_t kSelectorProgId[] = L"HmiLanguageLib.HmiLangSelect";
inline constexpr wchar_t kIndexLabelProgId[] = L"HmiLanguageLib.HmiIndex";

// The COM object behind a selector created here; null for one that could not be created.
IUnknown* selectorObject(const std::shared_ptr<ILanguageSelector>& selector);

class LanguageKitAdapter final : public ILanguageKit {
 public:
  explicit LanguageKitAdapter(AdapterSite& site) : site_(site) {}
  std::shared_ptr<ILanguageSelector> createSelector() override;

  // Called after the control's own handler of every LanguageChange event
  // of a selector created here: the surface's captions follow the kit.
  void setLanguageObserver(std::function<void()> observer) { *observer_ = std::move(observer); }

 private:
  AdapterSite& site_;
  std::shared_ptr<std::function<void()>> observer_ = std::make_shared<std::function<void()>>();
  bool missingEventNoted_ = false;
};

}  // namespace kw::win

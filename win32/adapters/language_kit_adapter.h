#pragma once
// The language kit as the control's ILanguageKit: the selector created by
// ProgID and called by member name and by dispatch identifier, its
// LanguageChange event received through a connection point.
#include <windows.h>
#include <unknwn.h>

#include "outside/language_kit.h"

namespace kw::win {

class LanguageKitAdapter final : public ILanguageKit {
 public:
  // lifeline: the control, held while a LanguageChange event runs.
  explicit LanguageKitAdapter(IUnknown* lifeline) : lifeline_(lifeline) {}
  std::shared_ptr<ILanguageSelector> createSelector() override;

 private:
  IUnknown* lifeline_;
};

}  // namespace kw::win

#pragma once
// The language kit as the control's ILanguageKit: the selector created by
// ProgID and called by member name and by dispatch identifier, its
// LanguageChange event received through a connection point.
#include <windows.h>
#include <unknwn.h>

#include <functional>
#include <memory>

#include "outside/language_kit.h"

namespace kw::win {

class LanguageKitAdapter final : public ILanguageKit {
 public:
  // lifeline: the control, held while a LanguageChange event runs.
  explicit LanguageKitAdapter(IUnknown* lifeline) : lifeline_(lifeline) {}
  std::shared_ptr<ILanguageSelector> createSelector() override;

  // Called after the control's own handler of every LanguageChange event
  // of a selector created here: the surface's captions follow the kit.
  void setLanguageObserver(std::function<void()> observer) { *observer_ = std::move(observer); }

 private:
  IUnknown* lifeline_;
  std::shared_ptr<std::function<void()>> observer_ = std::make_shared<std::function<void()>>();
};

}  // namespace kw::win

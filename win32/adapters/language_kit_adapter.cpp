#include "adapters/language_kit_adapter.h"

#include <wrl/client.h>

#include <memory>

#include "com/create.h"
#include "com/event_sink.h"
#include "com/late_bound.h"
#include "hmi_language.h"

namespace kw::win {

using Microsoft::WRL::ComPtr;

namespace {

const wchar_t kSelectorProgId[] = L"HmiLanguageLib.HmiLangSelect";
constexpr DISPID kCurrentLanguage = 32;
constexpr DISPID kIndexText = 34;
constexpr DISPID kLanguageChange = 1;

class SelectorAdapter final : public ILanguageSelector {
 public:
  SelectorAdapter(ComPtr<IDispatch> selector, IUnknown* lifeline, std::shared_ptr<std::function<void()>> observer)
      : selector_(std::move(selector)), lifeline_(lifeline), observer_(std::move(observer)) {}

  Variant GetText(String& key) override {
    Arguments args;
    args.refString(key);
    return invokeByName(selector_.Get(), L"GetText", DISPATCH_METHOD, args);
  }
  Variant textById(const String& key) override {
    Arguments args;
    args.value(key);
    return invoke(selector_.Get(), kIndexText, DISPATCH_METHOD, args);
  }
  Variant CurrentLanguage() override {
    Arguments none;
    return invoke(selector_.Get(), kCurrentLanguage, DISPATCH_PROPERTYGET, none);
  }
  void onLanguageChange(std::function<void(std::int32_t)> handler) override {
    connection_.reset();
    handler_ = std::move(handler);
    if (!handler_) return;
    connection_ = std::make_unique<EventConnection>(
        selector_.Get(), DIID__HmiLangSelectEvents,
        [this](DISPID id, const DISPPARAMS& params) {
          if (id != kLanguageChange || !handler_) return;
          std::int32_t language = params.cArgs >= 1 ? fromVariant(params.rgvarg[params.cArgs - 1]).toI4() : 0;
          auto handler = handler_;
          handler(language);
          if (*observer_) (*observer_)();
        },
        lifeline_);
  }

 private:
  ComPtr<IDispatch> selector_;
  IUnknown* lifeline_;
  std::function<void(std::int32_t)> handler_;
  std::shared_ptr<std::function<void()>> observer_;
  std::unique_ptr<EventConnection> connection_;
};

}  // namespace

std::shared_ptr<ILanguageSelector> LanguageKitAdapter::createSelector() {
  return std::make_shared<SelectorAdapter>(createByProgId<IDispatch>(kSelectorProgId), lifeline_, observer_);
}

}  // namespace kw::win

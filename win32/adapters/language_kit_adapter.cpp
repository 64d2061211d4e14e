#include "adapters/language_kit_adapter.h"

#include <memory>

#include "com/by_name.h"

namespace kw::win {

namespace {

// The kit's members that the control reaches by identifier, not by name.
constexpr DISPID kCurrentLanguage = 32;
constexpr DISPID kIndexText = 34;

class SelectorAdapter final : public ILanguageSelector {
 public:
  SelectorAdapter(Component selector, IUnknown* lifeline, std::shared_ptr<std::function<void()>> observer,
                  std::function<void()> noEvent)
      : selector_(std::move(selector)), lifeline_(lifeline), observer_(std::move(observer)), noEvent_(std::move(noEvent)) {}

  Variant GetText(String& key) override {
    Arguments args;
    args.refString(key);
    return selector_.value(L"GetText", args);
  }
  Variant textById(const String& key) override {
    Arguments args;
    args.value(key);
    return invoke(selector_.get(), kIndexText, kGetOrCall, args);
  }
  Variant CurrentLanguage() override {
    Arguments none;
    return invoke(selector_.get(), kCurrentLanguage, kGetOrCall, none);
  }
  IUnknown* object() const { return selector_.unknown(); }
  void onLanguageChange(std::function<void(std::int32_t)> handler) override {
    // The old connection goes before the handler it calls is replaced; an empty handler therefore
    // just detaches.
    connection_.reset();
    handler_ = std::move(handler);
    if (!handler_) return;
    connection_ = connectEvent(
        selector_.unknown(), L"LanguageChange",
        [this](const DISPPARAMS& params) {
          if (!handler_) return;
          // Event arguments arrive last first, so the first one has the highest index: with two
          // arguments it is rgvarg[1]. An event without arguments counts as language 0.
          std::int32_t language = params.cArgs >= 1 ? fromVariant(params.rgvarg[params.cArgs - 1]).toI4() : 0;
          // The call runs on a copy, since the handler may call onLanguageChange and replace
          // handler_ while it is still running.
          auto handler = handler_;
          handler(language);
          if (*observer_) (*observer_)();
        },
        lifeline_);
    if (!connection_) noEvent_();
  }

 private:
  BoundObject selector_;
  IUnknown* lifeline_;
  std::function<void(std::int32_t)> handler_;
  std::shared_ptr<std::function<void()>> observer_;
  std::function<void()> noEvent_;
  // Declared last, so it is destroyed first, while the handler and observer that its callback uses
  // still exist.
  std::unique_ptr<EventConnection> connection_;
};

// In place of a selector whose creation failed.
class MissingSelector final : public ILanguageSelector {
 public:
  explicit MissingSelector(ComError failure) : failure_(std::move(failure)) {}
  Variant GetText(String&) override { throw failure_; }
  Variant textById(const String&) override { throw failure_; }
  Variant CurrentLanguage() override { throw failure_; }
  // Nothing to detach from.
  void onLanguageChange(std::function<void(std::int32_t)>) override {}

 private:
  ComError failure_;
};

}  // namespace

IUnknown* selectorObject(const std::shared_ptr<ILanguageSelector>& selector) {
  // A null selector and a MissingSelector both fail this cast and give null.
  auto* made = dynamic_cast<SelectorAdapter*>(selector.get());
  return made ? made->object() : nullptr;
}

std::shared_ptr<ILanguageSelector> LanguageKitAdapter::createSelector() {
  auto noEvent = [this] {
    if (missingEventNoted_) return;
    // One flag for the whole adapter: further selectors without the event add no second note.
    missingEventNoted_ = true;
    site_.note(u"HmiLanguage: the selector names no event interface with LanguageChange; language changes are not received");
  };
  Component made;
  try {
    made = createComponent(site_, u"LanguageSelector", kSelectorProgId);
  } catch (const ComError& failure) {
    return std::make_shared<MissingSelector>(failure);
  }
  return std::make_shared<SelectorAdapter>(std::move(made), site_.lifeline(), observer_, noEvent);
}

}  // namespace kw::win

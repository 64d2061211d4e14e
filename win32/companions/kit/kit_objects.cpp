#include "companions/kit/kit_objects.h"

#include <exception>

#include "com/class_factory.h"
#include "com/errors.h"
#include "com/event_source.h"
#include "com/late_bound.h"
#include "com/module.h"
#include "com/strings.h"
#include "com/variants.h"
#include "companions/companion_server.h"
#include "companions/kit/kit_types.h"
#include "sim/sim_language_kit.h"
#include "sim/text_file.h"

namespace kw::win {

namespace {

// The embedded texts, and over them those of a text file beside this DLL
// with its name and the extension .txt (the format of the Linux host's --texts).
SimLanguageKit& simulatedKit() {
  static SimLanguageKit kit = [] {
    auto calls = std::make_shared<SimCalls>();
    limitHistory(calls->log());
    SimLanguageKit k(calls);
    std::wstring path = modulePath();
    std::size_t dot = path.find_last_of(L'.');
    if (dot != std::wstring::npos) path.erase(dot);
    path += L".txt";
    TextDatabase file;
    // The reader takes UTF-8: an ANSI name of a folder with an umlaut is no
    // valid UTF-8, and the conversion would throw out of every creation.
    try {
      if (!loadTextDatabaseFile(utf8(fromWide(path)), file)) k.texts().merge(file);
    } catch (const std::exception&) {
      // A text file that cannot be reached leaves the embedded texts.
    }
    return k;
  }();
  return kit;
}

class Selector final : public OneCallAtATime<EventSource<IHmiLangSelect>> {
 public:
  Selector()
      : OneCallAtATime(CLSID_HmiLangSelect, DIID__HmiLangSelectEvents),
        selector_(simulatedKit().createSelector()),
        languageChange_(eventId(L"LanguageChange")) {
    events().setHooks(
        [this] {
          std::lock_guard hold(companionLock());
          selector_->onLanguageChange([this](std::int32_t language) {
            Arguments args;
            args.value(Variant::i4(language));
            events().fire(languageChange_, args);
          });
        },
        [this] {
          std::lock_guard hold(companionLock());
          selector_->onLanguageChange(nullptr);
        });
  }
  ~Selector() override {
    events().disconnectAll();
    selector_->onLanguageChange(nullptr);
  }

  HRESULT STDMETHODCALLTYPE GetText(BSTR* key, VARIANT* text) override {
    return comMethod(IID_IHmiLangSelect, [&] {
      if (!key || !text) return E_POINTER;
      String k = fromBstr(*key);
      toVariant(selector_->GetText(k), *text);
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE get_CurrentLanguage(LONG* language) override {
    return comMethod(IID_IHmiLangSelect, [&] {
      if (!language) return E_POINTER;
      *language = selector_->CurrentLanguage().toI4();
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE put_CurrentLanguage(LONG language) override {
    return comMethod(IID_IHmiLangSelect, [&] {
      simulatedKit().setLanguage(language);
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE IndexText(BSTR key, VARIANT* text) override {
    return comMethod(IID_IHmiLangSelect, [&] {
      if (!text) return E_POINTER;
      toVariant(selector_->textById(fromBstr(key)), *text);
      return S_OK;
    });
  }

 private:
  std::shared_ptr<ILanguageSelector> selector_;
  DISPID languageChange_;
};

}  // namespace

HRESULT createSelector(REFIID iid, void** object) { return createOneAtATime<Selector>(iid, object); }

}  // namespace kw::win

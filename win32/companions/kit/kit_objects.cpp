/*
 * Serves COM clients the texts and the current language of one simulated kit per process. Each
 * Selector passes its calls to a selector object made by that kit, and that object's language
 * callback goes back out as a COM event. A new language is set on the shared kit and then
 * announced to the labels. Planned failures are sorted by name: operations the simulation knows go
 * to its faults, other names to a table that takeLabelFailure uses up.
 */
#include "companions/kit/kit_objects.h"

#include <exception>
#include <map>

#include "com/class_factory.h"
#include "com/errors.h"
#include "com/event_source.h"
#include "com/late_bound.h"
#include "com/module.h"
#include "com/strings.h"
#include "com/variants.h"
#include "companions/companion_server.h"
#include "companions/kit/kit_ole.h"
#include "companions/kit/kit_types.h"
#include "sim/sim_op.h"
#include "sim/text_file.h"

namespace kw::win {

// The embedded texts, and over them those of a text file beside this DLL
// with its name and the extension .txt (the format of the Linux host's --texts).
namespace {

// The kit is built on this same object, so failures planned through simulatedCalls() apply to the
// calls the kit itself works with.
const std::shared_ptr<SimCalls>& kitCalls() {
  static const std::shared_ptr<SimCalls> calls = [] {
    auto c = std::make_shared<SimCalls>();
    limitHistory(c->log());
    return c;
  }();
  return calls;
}

SimCalls& simulatedCalls() { return *kitCalls(); }

}  // namespace

SimLanguageKit& simulatedKit() {
  static SimLanguageKit kit = [] {
    SimLanguageKit k(kitCalls());
    std::wstring path = modulePath();
    // A DLL at C:\kit\lang.dll looks for C:\kit\lang.txt.
    std::size_t dot = path.find_last_of(L'.');
    if (dot != std::wstring::npos) path.erase(dot);
    path += L".txt";
    TextDatabase file;
    // The reader takes UTF-8: an ANSI name of a folder with an umlaut is no
    // valid UTF-8, and the conversion would throw out of every creation.
    try {
      // The texts are merged only when the loader's result tests as false; otherwise whatever was
      // read is dropped and the embedded texts stand.
      if (!loadTextDatabaseFile(utf8(fromWide(path)), file)) k.texts().merge(file);
    } catch (const std::exception&) {
      // A text file that cannot be reached leaves the embedded texts.
    }
    return k;
  }();
  return kit;
}

namespace {

std::map<std::wstring, long>& labelPlans() {
  static std::map<std::wstring, long> plans;
  return plans;
}

}  // namespace

// A new plan replaces the old count instead of adding to it. Zero removes the entry, so a stored
// count is never zero.
void planLabelFailure(const std::wstring& operation, long times) {
  if (times == 0) labelPlans().erase(operation);
  else labelPlans()[operation] = times;
}

bool takeLabelFailure(const wchar_t* operation) {
  auto plan = labelPlans().find(operation);
  if (plan == labelPlans().end()) return false;
  // A plan of 2 drops to 1 on the first call and is erased on the second; both return true, and
  // the third call returns false. A negative count is left as it is, so it fails until it is
  // replaced or erased.
  if (plan->second > 0 && --plan->second == 0) labelPlans().erase(plan);
  return true;
}

namespace {

// A control that its container sites but never shows: it only keeps the site.
class Selector final : public OneCallAtATime<EventSource<IHmiLangSelect>> {
 public:
  Selector()
      : OneCallAtATime(CLSID_HmiLangSelect, DIID__HmiLangSelectEvents),
        ole_(*this),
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
  // The callback holds a bare this, and the selector is shared and may outlive this object.
  // Clearing it keeps a later language change from calling into a destroyed control.
  ~Selector() override {
    events().disconnectAll();
    selector_->onLanguageChange(nullptr);
  }

  // The ComPtr releases the previous site and takes a reference on the new one; a null site just
  // clears it.
  HRESULT sited(IOleClientSite* site) {
    std::lock_guard hold(companionLock());
    site_ = site;
    return S_OK;
  }
  // Lent without a reference; KitOleObject::GetClientSite adds the one its caller owns.
  IOleClientSite* site() const { return site_.Get(); }
  // The accepted verbs do nothing, as there is no window to show. The answer for other verbs is
  // still a success code, so FAILED() does not catch it.
  HRESULT verb(LONG verb, IOleClientSite*, HWND, LPCRECT) {
    return verb == OLEIVERB_HIDE || verb == OLEIVERB_PRIMARY || verb == OLEIVERB_SHOW || verb == OLEIVERB_INPLACEACTIVATE
               ? S_OK
               : OLEOBJ_S_INVALIDVERB;
  }
  void closed() {}
  const CLSID& classId() const { return CLSID_HmiLangSelect; }
  DWORD miscStatus() const { return OLEMISC_INVISIBLEATRUNTIME | OLEMISC_SETCLIENTSITEFIRST; }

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
      // The kit changes first, so that a label which fetches its text on hearing of the change
      // finds the new language.
      simulatedKit().setLanguage(language);
      labelsLanguageChanged();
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
  HRESULT STDMETHODCALLTYPE SimFail(BSTR operation, LONG times) override {
    return comMethod(IID_IHmiLangSelect, [&] {
      std::wstring name = operation ? operation : L"";
      if (auto op = simOpFromName(utf8(fromWide(name)))) {
        if (times < 0) simulatedCalls().faults().fail(*op);
        else simulatedCalls().faults().fail(*op, std::int64_t{times});
      } else {
        planLabelFailure(name, times);
      }
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE SimHeal(BSTR operation) override {
    return comMethod(IID_IHmiLangSelect, [&] {
      std::wstring name = operation ? operation : L"";
      if (auto op = simOpFromName(utf8(fromWide(name)))) simulatedCalls().faults().heal(*op);
      else planLabelFailure(name, 0);
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE get_SimLiveLabels(LONG* count) override {
    if (!count) return E_POINTER;
    *count = liveLabels();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_SimLabelUserModes(BSTR* modes) override {
    if (!modes) return E_POINTER;
    *modes = SysAllocString(labelUserModes().c_str());
    return *modes ? S_OK : E_OUTOFMEMORY;
  }

 protected:
  void* queryExtra(REFIID iid) override {
    // ole_ is a member and not a base class, so the query has to be answered by hand with its
    // address.
    if (iid == IID_IOleObject) return static_cast<IOleObject*>(&ole_);
    return OneCallAtATime::queryExtra(iid);
  }

 private:
  KitOleObject<Selector> ole_;
  ComPtr<IOleClientSite> site_;
  std::shared_ptr<ILanguageSelector> selector_;
  DISPID languageChange_;
};

}  // namespace

HRESULT createSelector(REFIID iid, void** object) { return createOneAtATime<Selector>(iid, object); }

}  // namespace kw::win

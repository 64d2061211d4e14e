#include "companions/kit/kit_objects.h"

#include <ocidl.h>

#include "com/connection_point.h"
#include "com/dual_object.h"
#include "com/errors.h"
#include "com/late_bound.h"
#include "com/module.h"
#include "com/strings.h"
#include "com/variants.h"
#include "hmi_language.h"
#include "sim/sim_language_kit.h"
#include "sim/text_file.h"

namespace kw::win {

namespace {

// The embedded texts, and over them those of a text file beside this DLL
// with its name and the extension .txt (the format of the Linux host's --texts).
SimLanguageKit& simulatedKit() {
  static SimLanguageKit kit = [] {
    SimLanguageKit k;
    std::wstring path = modulePath();
    std::size_t dot = path.find_last_of(L'.');
    if (dot != std::wstring::npos) path.erase(dot);
    path += L".txt";
    TextDatabase file;
    if (!loadTextDatabaseFile(toAnsi(fromWide(path)), file)) k.texts().merge(file);
    return k;
  }();
  return kit;
}

class Selector final : public DualObject<IHmiLangSelect, IConnectionPointContainer, IProvideClassInfo2> {
 public:
  Selector() : selector_(simulatedKit().createSelector()), point_(*identity(), *this, DIID__HmiLangSelectEvents) {
    point_.setHooks(
        [this] {
          selector_->onLanguageChange([this](std::int32_t language) {
            Arguments args;
            args.value(Variant::i4(language));
            point_.fire(1, args);
          });
        },
        [this] { selector_->onLanguageChange(nullptr); });
  }
  ~Selector() override {
    point_.disconnectAll();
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

  HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** points) override {
    IConnectionPoint* list[] = {&point_};
    return enumerateConnectionPoints(list, 1, points);
  }
  HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint** point) override {
    ConnectionPoint* list[] = {&point_};
    return findConnectionPoint(list, 1, iid, point);
  }

  HRESULT STDMETHODCALLTYPE GetClassInfo(ITypeInfo** info) override {
    if (!info) return E_POINTER;
    return moduleTypeInfo(CLSID_HmiLangSelect, info);
  }
  HRESULT STDMETHODCALLTYPE GetGUID(DWORD kind, GUID* guid) override {
    if (!guid) return E_POINTER;
    if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) return E_INVALIDARG;
    *guid = DIID__HmiLangSelectEvents;
    return S_OK;
  }

 protected:
  void* queryExtra(REFIID iid) override {
    if (iid == IID_IConnectionPointContainer) return static_cast<IConnectionPointContainer*>(this);
    if (iid == IID_IProvideClassInfo || iid == IID_IProvideClassInfo2) return static_cast<IProvideClassInfo2*>(this);
    return nullptr;
  }

 private:
  std::shared_ptr<ILanguageSelector> selector_;
  ConnectionPoint point_;
};

}  // namespace

HRESULT createSelector(REFIID iid, void** object) {
  Selector* created = new Selector();
  HRESULT hr = created->QueryInterface(iid, object);
  created->Release();
  return hr;
}

}  // namespace kw::win

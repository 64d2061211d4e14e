// How the control finds an outside object's event interface (com/by_name.h):
// from IProvideClassInfo2, from the coclass that IProvideClassInfo gives, and
// from the object's type library, each tried on the stand-ins behind a
// wrapper that hides the ways before it. All three must find the same
// interface and the same dispatch identifier of the event by its name; an
// object whose class has no event interface gives none. Beside it, the
// BSTRs that the binding keeps for the names it passes again and again.
#include <windows.h>
#include <ocidl.h>

#include <wrl/client.h>

#include <string>

#include "check.h"
#include "com/bstr_cache.h"
#include "com/by_name.h"
#include "dispatch.h"

using Microsoft::WRL::ComPtr;
using kwtest::format;

namespace {

kwtest::Checks checks;

// The object's IDispatch, and IProvideClassInfo only when asked to keep it.
class Hiding final : public IDispatch, public IProvideClassInfo {
 public:
  Hiding(ComPtr<IDispatch> inner, bool classInfo) : inner_(std::move(inner)) {
    if (classInfo) inner_.As(&classInfo_);
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (iid == IID_IUnknown || iid == IID_IDispatch) {
      *object = static_cast<IDispatch*>(this);
    } else if (iid == IID_IProvideClassInfo && classInfo_) {
      *object = static_cast<IProvideClassInfo*>(this);
    } else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs_; }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override { return inner_->GetTypeInfoCount(count); }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT i, LCID lcid, ITypeInfo** info) override {
    return inner_->GetTypeInfo(i, lcid, info);
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT n, LCID lcid, DISPID* ids) override {
    return inner_->GetIDsOfNames(riid, names, n, lcid, ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* p, VARIANT* r,
                                   EXCEPINFO* e, UINT* a) override {
    return inner_->Invoke(id, riid, lcid, flags, p, r, e, a);
  }
  HRESULT STDMETHODCALLTYPE GetClassInfo(ITypeInfo** info) override { return classInfo_->GetClassInfo(info); }

 private:
  ComPtr<IDispatch> inner_;
  ComPtr<IProvideClassInfo> classInfo_;
  ULONG refs_ = 1;
};

std::u16string textOf(BSTR b) { return std::u16string(reinterpret_cast<const char16_t*>(b), SysStringLen(b)); }

// A name asked for again gets the BSTR made the first time; a full cache
// makes room by dropping its oldest name, which is made anew when asked for.
void bstrCache() {
  kw::win::BstrCache cache(2);
  BSTR a = cache.get(u"Ch-1.a");
  BSTR b = cache.get(u"b");
  checks.check(a != b && textOf(a) == u"Ch-1.a" && textOf(b) == u"b" && cache.get(u"Ch-1.a") == a,
               "a kept BSTR is handed out again");
  BSTR empty = cache.get(u"");
  checks.check(empty && SysStringLen(empty) == 0 && cache.get(u"b") == b, "a third name takes the oldest one's place");
  BSTR again = cache.get(u"Ch-1.a");
  checks.check(textOf(again) == u"Ch-1.a" && cache.get(u"") == empty && textOf(cache.get(u"b")) == u"b",
               "the dropped name is made anew, in the next oldest one's place");
}

std::string guidText(const GUID& g) {
  wchar_t text[64] = {};
  StringFromGUID2(g, text, 64);
  std::string out;
  for (wchar_t* c = text; *c; ++c) out += static_cast<char>(*c);
  return out;
}

}  // namespace

int wmain() {
  checks.check(SUCCEEDED(OleInitialize(nullptr)), "OleInitialize");
  bstrCache();
  struct Row {
    const wchar_t* progId;
    const wchar_t* event;
    const char* what;
  } rows[] = {{L"VSXServerLib.VSXDataAccess", L"Notify", "the data-access object's Notify"},
              {L"HmiLanguageLib.HmiLangSelect", L"LanguageChange", "the selector's LanguageChange"}};
  for (const Row& row : rows) {
    ComPtr<IDispatch> object = kwtest::createByName(row.progId);
    if (!checks.check(object != nullptr, std::string(row.what) + ": the stand-in is created")) continue;
    kw::win::EventInterface direct;
    bool found = kw::win::findEventInterface(object.Get(), direct);
    DISPID id = found ? kw::win::memberId(direct.info.Get(), row.event) : DISPID_UNKNOWN;
    checks.check(found && id != DISPID_UNKNOWN, std::string(row.what) + " through IProvideClassInfo2",
                 found ? guidText(direct.iid) : "none");
    for (bool classInfo : {true, false}) {
      Hiding hiding(object, classInfo);
      kw::win::EventInterface other;
      bool again = kw::win::findEventInterface(static_cast<IDispatch*>(&hiding), other);
      DISPID otherId = again ? kw::win::memberId(other.info.Get(), row.event) : DISPID_UNKNOWN;
      checks.check(again && other.iid == direct.iid && otherId == id,
                   std::string(row.what) + (classInfo ? " through IProvideClassInfo" : " through the type library"),
                   again ? guidText(other.iid) + format(" id %ld", otherId) : "none");
    }
  }
  ComPtr<IDispatch> plain = kwtest::createByName(L"ErrMessageLib.ErrMessage");
  kw::win::EventInterface none;
  checks.check(plain && !kw::win::findEventInterface(plain.Get(), none),
               "a class without an event interface gives none");
  OleUninitialize();
  return checks.exitCode();
}

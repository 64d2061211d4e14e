/*
 * Hosts a foreign ActiveX control (a kit control) in a window of ours and drives it through
 * late-bound properties. A KitControl is created from a ProgID or wrapped around an existing
 * object, then sited, and only afterwards activated, placed and deactivated; the destructor undoes
 * these steps in reverse. While it is active, the kit calls back into its KitSite for the parent
 * window, its rectangle and the ambient properties, so the site has to be up to date before each
 * call into the kit. A set window_ is the mark of an active control.
 */
#include "ocx/kit_controls.h"

#include <olectl.h>

#include <cmath>

#include "com/create.h"
#include "com/errors.h"
#include "com/late_bound.h"
#include "com/strings.h"

namespace kw::win {

namespace {

// The kit's member that sets a label's header text.
constexpr DISPID kHeaderText = 28;

}  // namespace

// One kit control's client site, in-place site and ambient properties. The
// kit may hold it past the control's teardown: detached, it answers as a
// site without a container.
class KitSite final : public IOleClientSite, public IOleInPlaceSite, public IDispatch {
 public:
  explicit KitSite(KitControl::Ambient ambient) : ambient_(std::move(ambient)) {}
  KitSite(const KitSite&) = delete;
  KitSite& operator=(const KitSite&) = delete;

  // Has to run before the kit is activated: CanInPlaceActivate, GetWindow and GetWindowContext
  // answer from these two fields, and without a parent the first says S_FALSE.
  void setPlace(HWND parent, const RECT& place) {
    parent_ = parent;
    place_ = place;
  }
  void detach() {
    parent_ = nullptr;
    // The callback may refer to objects that are about to go. With it cleared, a late question for
    // the user mode is answered with true and calls nothing.
    ambient_.userMode = nullptr;
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    void* found = nullptr;
    // IUnknown is taken from the IOleClientSite base every time. Each of the three bases has its
    // own IUnknown, and COM compares these pointers to tell whether two interfaces belong to one
    // object.
    if (iid == IID_IUnknown || iid == IID_IOleClientSite) found = static_cast<IOleClientSite*>(this);
    else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite) found = static_cast<IOleInPlaceSite*>(this);
    else if (iid == IID_IDispatch) found = static_cast<IDispatch*>(this);
    *object = found;
    if (!found) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // Kept in a local because refs_ is gone once the object has deleted itself.
    ULONG refs = --refs_;
    if (refs == 0) delete this;
    return refs;
  }

  // IOleClientSite: nothing to save, no container to name.
  HRESULT STDMETHODCALLTYPE SaveObject() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker** moniker) override {
    if (moniker) *moniker = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** container) override {
    if (container) *container = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }

  // IOleInPlaceSite: the surface window is the kit's parent, the label's
  // place is the control's to give.
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override {
    if (!window) return E_POINTER;
    *window = parent_;
    return parent_ ? S_OK : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override { return parent_ ? S_OK : S_FALSE; }
  HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnUIActivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, LPRECT place,
                                             LPRECT clip, LPOLEINPLACEFRAMEINFO info) override {
    // There is no frame or document window to negotiate with, so both come back null and the call
    // still succeeds.
    if (frame) *frame = nullptr;
    if (document) *document = nullptr;
    if (!place || !clip) return E_POINTER;
    *place = place_;
    *clip = place_;
    if (info) {
      info->fMDIApp = FALSE;
      // The parent window stands in for the frame; no accelerator table goes with it.
      info->hwndFrame = parent_;
      info->haccel = nullptr;
      info->cAccelEntries = 0;
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override { return S_OK; }
  // The surface keeps its layout: a kit control that asks for another place keeps its own.
  HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT) override { return S_OK; }

  // IDispatch: the ambient properties, by their standard identifiers only.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT count, LCID, DISPID* ids) override {
    // As COM expects of a failed lookup, each identifier is filled in, so that a caller that
    // ignores the result does not use a stray one.
    for (UINT i = 0; ids && i < count; ++i) ids[i] = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                                   UINT*) override {
    // The flags are a bit set: a caller that sends DISPATCH_METHOD | DISPATCH_PROPERTYGET (1 | 2 =
    // 3) passes, a pure property put (4) does not.
    if (!(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
    if (!result) return E_POINTER;
    // Initialized, not cleared: the caller's result may hold garbage. An unknown identifier or a
    // failed font thus leaves VT_EMPTY.
    VariantInit(result);
    switch (id) {
      case DISPID_AMBIENT_USERMODE:
        result->vt = VT_BOOL;
        // The condition is the whole "no callback or callback says yes"; without a callback the
        // kit is told that it runs in user mode.
        result->boolVal = !ambient_.userMode || ambient_.userMode() ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
      case DISPID_AMBIENT_BACKCOLOR:
        result->vt = VT_I4;
        result->lVal = ambient_.backColor;
        return S_OK;
      case DISPID_AMBIENT_FORECOLOR:
        result->vt = VT_I4;
        result->lVal = 0;
        return S_OK;
      case DISPID_AMBIENT_FONT:
        return font(result);
      case DISPID_AMBIENT_MESSAGEREFLECT:
      case DISPID_AMBIENT_SHOWGRABHANDLES:
      case DISPID_AMBIENT_SHOWHATCHING:
      case DISPID_AMBIENT_DISPLAYASDEFAULT:
      case DISPID_AMBIENT_UIDEAD:
        result->vt = VT_BOOL;
        result->boolVal = VARIANT_FALSE;
        return S_OK;
      default:
        return DISP_E_MEMBERNOTFOUND;
    }
  }

 private:
  // Private, so that a site can end only through Release and never lie on the stack or be deleted
  // directly.
  ~KitSite() = default;

  HRESULT font(VARIANT* result) {
    // A local that must live until the font is made, since the description only points into it.
    std::wstring face = wide(ambient_.font.name);
    FONTDESC description{};
    description.cbSizeofstruct = sizeof description;
    description.lpstrName = face.data();
    // The size is a CY, points times 10000: 8.25 becomes 82500. Rounding matters for sizes that
    // are not exact in binary: 8.6999998 gives 87000, where cutting off would give 86999.
    description.cySize.int64 = std::llround(static_cast<double>(ambient_.font.size) * 10000.0);
    description.sWeight = static_cast<SHORT>(ambient_.font.bold ? FW_BOLD : FW_NORMAL);
    description.sCharset = DEFAULT_CHARSET;
    IFontDisp* made = nullptr;
    HRESULT hr = OleCreateFontIndirect(&description, IID_IFontDisp, reinterpret_cast<void**>(&made));
    if (FAILED(hr)) return hr;
    result->vt = VT_DISPATCH;
    // The reference from the creation passes to the caller, who releases it by clearing the
    // variant.
    result->pdispVal = made;
    return S_OK;
  }

  // The first reference belongs to the KitControl that made the site; its destructor gives it
  // back.
  ULONG refs_ = 1;
  KitControl::Ambient ambient_;
  HWND parent_ = nullptr;
  RECT place_{};
};

// The object is copied, not moved, into object_, because the late-bound wrapper needs it too.
KitControl::KitControl(ComPtr<IUnknown> object, CLSID clsid, const std::wstring& progId, const char16_t* key,
                       Ambient ambient)
    : object_(object), site_(new KitSite(std::move(ambient))), bound_(Component{object, clsid}), progId_(progId),
      key_(key) {}

// Does not return: it throws the error anew with its number and source kept and the text extended,
// such as "cannot site 'A.B' ([Components] K): ..." for ProgID A.B and key K.
void KitControl::fail(const char16_t* step, const ComError& error) const {
  throw ComError(error.number(),
                 String(step) + u" '" + fromWide(progId_) + u"' ([Components] " + key_ + u"): " + error.description(),
                 error.source());
}

std::unique_ptr<KitControl> KitControl::create(const std::wstring& progId, const char16_t* key, Ambient ambient) {
  ComPtr<IUnknown> object;
  CLSID clsid = CLSID_NULL;
  try {
    createByProgId(progId.c_str(), IID_IUnknown, reinterpret_cast<void**>(object.GetAddressOf()), &clsid);
  } catch (const ComError& error) {
    // Built by hand because fail needs a KitControl, and none exists yet.
    throw ComError(error.number(),
                   u"cannot create '" + fromWide(progId) + u"' ([Components] " + key + u"): " + error.description(),
                   error.source());
  }
  std::unique_ptr<KitControl> made(new KitControl(object, clsid, progId, key, std::move(ambient)));
  // The pointer already owns the control here, so a failure to site it runs the destructor and
  // releases everything.
  made->siteIt();
  return made;
}

std::unique_ptr<KitControl> KitControl::site(IUnknown* object, const std::wstring& progId, const char16_t* key,
                                             Ambient ambient) {
  // The class of a finished object is not known here, so the late-bound wrapper gets CLSID_NULL.
  std::unique_ptr<KitControl> made(new KitControl(object, CLSID_NULL, progId, key, std::move(ambient)));
  made->siteIt();
  return made;
}

void KitControl::siteIt() {
  try {
    check(object_.As(&ole_));
    // The site comes before InitNew, so that the kit can already read its ambient properties while
    // it initializes.
    check(ole_->SetClientSite(static_cast<IOleClientSite*>(site_)), ole_.Get(), IID_IOleObject);
  } catch (const ComError& error) {
    // Not sited: the teardown has nothing to undo but the references.
    ole_.Reset();
    fail(u"cannot site", error);
  }
  ComPtr<IPersistStreamInit> persist;
  // Optional: a kit without this interface is used as it is, and a failing InitNew is not
  // reported.
  if (SUCCEEDED(object_.As(&persist))) persist->InitNew();
}

KitControl::~KitControl() {
  // The order matters: the window goes first, while the site still names its parent; then the
  // object is closed and loses its site. Only after that is the site detached and our references
  // dropped. If the kit has kept a reference, the site lives on in its detached state.
  deactivate();
  if (ole_) {
    ole_->Close(OLECLOSE_NOSAVE);
    ole_->SetClientSite(nullptr);
  }
  site_->detach();
  ole_.Reset();
  object_.Reset();
  site_->Release();
}

HWND KitControl::activate(HWND parent, const RECT& place) {
  // Already active: the window is returned and the new rectangle is ignored; moving is the task of
  // place.
  if (window_) return window_;
  try {
    if (!ole_) check(E_NOINTERFACE);
    // The kit asks the site for its parent and rectangle while DoVerb is still running.
    site_->setPlace(parent, place);
    RECT position = place;
    check(ole_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, static_cast<IOleClientSite*>(site_), 0, parent, &position),
          ole_.Get(), IID_IOleObject);
    ComPtr<IOleInPlaceObject> inPlace;
    check(object_.As(&inPlace));
    HWND window = nullptr;
    if (FAILED(inPlace->GetWindow(&window)) || !window) {
      // Activation without a usable window is taken back before the error is raised, so the kit
      // does not stay half active.
      inPlace->InPlaceDeactivate();
      check(E_FAIL);
    }
    // Set only once the window is known, so a failed attempt leaves the control inactive and
    // activate can be called again.
    window_ = window;
    inPlace->SetObjectRects(&position, &position);
    return window_;
  } catch (const ComError& error) {
    fail(u"cannot activate", error);
  }
}

void KitControl::place(const RECT& place) {
  // Nothing is remembered for an inactive control; activate brings its own rectangle.
  if (!window_) return;
  // The site is updated first, in case the kit asks for its window context from within
  // SetObjectRects.
  site_->setPlace(GetParent(window_), place);
  ComPtr<IOleInPlaceObject> inPlace;
  if (SUCCEEDED(object_.As(&inPlace))) inPlace->SetObjectRects(&place, &place);
}

void KitControl::deactivate() {
  if (!window_) return;
  // Cleared before the call out: if the kit's deactivation leads back here or into place, that
  // call returns at once.
  window_ = nullptr;
  ComPtr<IOleInPlaceObject> inPlace;
  if (SUCCEEDED(object_.As(&inPlace))) inPlace->InPlaceDeactivate();
}

void KitControl::ambientChanged(DISPID id) {
  ComPtr<IOleControl> control;
  // Only the identifier is sent; the kit fetches the new value through KitSite::Invoke. A kit
  // without IOleControl is not told.
  if (SUCCEEDED(object_.As(&control))) control->OnAmbientPropertyChange(id);
}

void KitControl::setIndexKey(const String& key) {
  try {
    Arguments args;
    args.value(key);
    bound_.put(L"IndexKey", args);
  } catch (const ComError& error) {
    // Errors here are extended with the ProgID and key; those of TextOff, setTextOff and
    // setHeaderText reach the caller as they are.
    fail(u"cannot give its text key to", error);
  }
}

String KitControl::TextOff() {
  Arguments none;
  return bound_.value(L"TextOff", none).toString();
}

void KitControl::setTextOff(const String& text) {
  Arguments args;
  args.value(text);
  bound_.put(L"TextOff", args);
}

void KitControl::setHeaderText(const String& text) {
  IDispatch* dispatch = bound_.get();
  // The header text is set by its number and not by name, which needs the bare dispatch pointer;
  // without one the call ends here.
  if (!dispatch) raise(438);
  Arguments args;
  args.value(text);
  invoke(dispatch, kHeaderText, DISPATCH_PROPERTYPUT, args);
}

}  // namespace kw::win

// IOleObject: the site, the verbs that activate the control in place, its
// extent and the advise sinks of the container.
#include "ocx/ocr_object.h"

#include <cstring>
#include <cwchar>
#include <new>

#include "com/module.h"

namespace kw::win {

HRESULT OleObject::SetClientSite(IOleClientSite* site) {
  owner_.setClientSite(site);
  return S_OK;
}

HRESULT OleObject::GetClientSite(IOleClientSite** site) {
  if (!site) return E_POINTER;
  *site = owner_.clientSite();
  // The caller gets a reference of its own and must release it; without a site it gets null, still
  // with S_OK.
  if (*site) (*site)->AddRef();
  return S_OK;
}

HRESULT OleObject::SetHostNames(LPCOLESTR, LPCOLESTR) { return S_OK; }

HRESULT OleObject::Close(DWORD) {
  owner_.close();
  return S_OK;
}

HRESULT OleObject::SetMoniker(DWORD, IMoniker*) { return E_NOTIMPL; }

HRESULT OleObject::GetMoniker(DWORD, DWORD, IMoniker** moniker) {
  if (moniker) *moniker = nullptr;
  return E_NOTIMPL;
}

HRESULT OleObject::InitFromData(IDataObject*, BOOL, DWORD) { return E_NOTIMPL; }

HRESULT OleObject::GetClipboardData(DWORD, IDataObject** data) {
  if (data) *data = nullptr;
  return E_NOTIMPL;
}

HRESULT OleObject::DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG, HWND parent, LPCRECT position) {
  switch (verb) {
    case OLEIVERB_PRIMARY:
    case OLEIVERB_UIACTIVATE:
      return owner_.uiActivate(site, parent, position);
    case OLEIVERB_SHOW:
    case OLEIVERB_INPLACEACTIVATE:
      return owner_.activateInPlace(site, parent, position);
    case OLEIVERB_HIDE:
      // The UI is deactivated before the window is hidden. The handle is read only afterwards and
      // tested, so hiding a control without a window still succeeds.
      owner_.uiDeactivate();
      if (owner_.window().hwnd()) ShowWindow(owner_.window().hwnd(), SW_HIDE);
      return S_OK;
    case OLEIVERB_DISCARDUNDOSTATE:
      return S_OK;
    default: {
      // The predefined verbs other than the primary one, which is 0, are negative. OLEIVERB_OPEN
      // (-2) has no case above and ends here, whereas a verb of 7 goes on to the activation.
      if (verb < 0) return E_NOTIMPL;
      // A positive verb the control does not know is its primary verb.
      HRESULT hr = owner_.uiActivate(site, parent, position);
      // OLEOBJ_S_INVALIDVERB is a success code: the container learns that the verb was unknown
      // although the activation succeeded. A failed activation keeps its own error.
      return FAILED(hr) ? hr : OLEOBJ_S_INVALIDVERB;
    }
  }
}

namespace {

// The verbs DoVerb carries out, for a container that lists them.
struct VerbEntry {
  LONG verb;
  const wchar_t* name;
  DWORD attributes;
};
// VerbEnumerator hands these out in this order, and its position is an index into them. Only the
// first asks for a place in the container's menu.
constexpr VerbEntry kVerbs[] = {{OLEIVERB_PRIMARY, L"&Activate", OLEVERBATTRIB_ONCONTAINERMENU},
                                {OLEIVERB_SHOW, L"Show", 0},
                                {OLEIVERB_INPLACEACTIVATE, L"Activate in place", 0},
                                {OLEIVERB_UIACTIVATE, L"Activate for input", 0},
                                {OLEIVERB_HIDE, L"Hide", 0}};
constexpr ULONG kVerbCount = sizeof kVerbs / sizeof kVerbs[0];

// Walks kVerbs for one caller. The table is constant and shared, so the position is all the state
// an enumeration has. The object begins with one reference, owned by whoever created it, and must
// live on the heap because the last Release deletes it.
class VerbEnumerator final : public IEnumOLEVERB {
 public:
  explicit VerbEnumerator(ULONG position = 0) : position_(position) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IEnumOLEVERB) {
      *object = static_cast<IEnumOLEVERB*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&refs_); }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG refs = InterlockedDecrement(&refs_);
    if (refs == 0) delete this;
    return refs;
  }
  HRESULT STDMETHODCALLTYPE Next(ULONG count, OLEVERB* verbs, ULONG* fetched) override {
    // fetched may be null for a count of one, where S_OK or S_FALSE already tells whether a verb
    // came.
    if (!verbs || (count > 1 && !fetched)) return E_POINTER;
    ULONG done = 0;
    // From position 3 a request for 4 fills two entries, stops at the table's end and returns
    // S_FALSE.
    for (; done < count && position_ < kVerbCount; ++done, ++position_) {
      const VerbEntry& entry = kVerbs[position_];
      std::size_t bytes = (wcslen(entry.name) + 1) * sizeof(wchar_t);
      // The caller frees each name with CoTaskMemFree.
      auto* name = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
      if (!name) {
        // The names made so far are freed here, because the caller frees nothing after a failure.
        for (ULONG i = 0; i < done; ++i) CoTaskMemFree(verbs[i].lpszVerbName);
        if (fetched) *fetched = 0;
        return E_OUTOFMEMORY;
      }
      memcpy(name, entry.name, bytes);
      verbs[done] = OLEVERB{entry.verb, name, 0, entry.attributes};
    }
    if (fetched) *fetched = done;
    return done == count ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
    // position_ never passes kVerbCount, so this cannot wrap. From position 3, Skip(4) finds 2
    // left, moves to 5 and returns S_FALSE.
    ULONG left = kVerbCount - position_;
    position_ += count < left ? count : left;
    return count <= left ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Reset() override {
    position_ = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(IEnumOLEVERB** copy) override {
    if (!copy) return E_POINTER;
    *copy = new (std::nothrow) VerbEnumerator(position_);
    return *copy ? S_OK : E_OUTOFMEMORY;
  }

 private:
  ModuleReference module_;
  LONG refs_ = 1;
  ULONG position_;
};

}  // namespace

HRESULT OleObject::EnumVerbs(IEnumOLEVERB** verbs) {
  if (!verbs) return E_POINTER;
  // Verb keys registered for the class take precedence; the control
  // registers none.
  if (OleRegEnumVerbs(CLSID_OCR, verbs) == S_OK) return S_OK;
  *verbs = new (std::nothrow) VerbEnumerator();
  return *verbs ? S_OK : E_OUTOFMEMORY;
}

HRESULT OleObject::Update() { return S_OK; }

HRESULT OleObject::IsUpToDate() { return S_OK; }

HRESULT OleObject::GetUserClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = CLSID_OCR;
  return S_OK;
}

HRESULT OleObject::GetUserType(DWORD form, LPOLESTR* type) { return OleRegGetUserType(CLSID_OCR, form, type); }

HRESULT OleObject::SetExtent(DWORD aspect, SIZEL* size) {
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  if (!size) return E_POINTER;
  // The same rule Persistence applies on loading, so an extent accepted here can be saved and read
  // back.
  if (size->cx <= 0 || size->cy <= 0) return E_INVALIDARG;
  owner_.setExtent(*size);
  // Makes Persistence::IsDirty answer S_OK until a load or a clearing save; set even when the size
  // is unchanged.
  owner_.setExtentDirty(true);
  return S_OK;
}

HRESULT OleObject::GetExtent(DWORD aspect, SIZEL* size) {
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  if (!size) return E_POINTER;
  *size = owner_.extent();
  return S_OK;
}

HRESULT OleObject::Advise(IAdviseSink* sink, DWORD* connection) { return owner_.oleAdvise(sink, connection); }

HRESULT OleObject::Unadvise(DWORD connection) { return owner_.oleUnadvise(connection); }

HRESULT OleObject::EnumAdvise(IEnumSTATDATA** advise) { return owner_.oleEnumAdvise(advise); }

// Another aspect is no error here, unlike in the extent methods: it gets a status of 0.
HRESULT OleObject::GetMiscStatus(DWORD aspect, DWORD* status) {
  if (!status) return E_POINTER;
  *status = aspect == DVASPECT_CONTENT ? kOcrMiscStatus : 0;
  return S_OK;
}

HRESULT OleObject::SetColorScheme(LOGPALETTE*) { return E_NOTIMPL; }

}  // namespace kw::win

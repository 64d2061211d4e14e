#pragma once
// A container of our own, the test host's and the Wine tests', written to
// the documented OLE control contract rather than to what Wine's ATL
// container happens to do: a client site, an in-place site whose clip may be
// smaller than the control, a frame that takes SetActiveObject, a control
// site with OnFocus and TranslateAccelerator, ambient properties, and a
// message loop that gives keyboard messages to the active object before its
// own dialog navigation. One per thread; nothing in
// it is shared between threads.
#include <windows.h>
#include <ole2.h>
#include <ocidl.h>
#include <olectl.h>

#include <wrl/client.h>

#include <functional>
#include <string>

namespace kwtest {

// A window's text, as the container tests compare a caption or a title.
inline std::wstring windowText(HWND window) {
  wchar_t buffer[256] = {};
  if (window) GetWindowTextW(window, buffer, 256);
  return buffer;
}

class OleContainer {
 public:
  struct Options {
    RECT position{10, 10, 759, 86};  // the control's natural size at 96 dpi
    RECT clip{0, 0, 0, 0};           // empty: the position
    bool userMode = true;
    bool inPlaceOnly = false;        // OLEIVERB_INPLACEACTIVATE instead of OLEIVERB_UIACTIVATE
    // A window of the caller's to place the control in, which stays the
    // caller's; none: a frame of the container's own with a button before
    // and one after the control.
    HWND frame = nullptr;
    // The caller's child window that the control follows in tab order.
    HWND tabAfter = nullptr;
  };
  struct Log {
    int onFocusTrue = 0;
    int onFocusFalse = 0;
    int onUIActivate = 0;
    int onUIDeactivate = 0;
    int onInPlaceActivate = 0;
    int onInPlaceDeactivate = 0;
    int setActiveObject = 0;      // with an object
    int setActiveObjectNull = 0;  // with none
    int siteTranslateAccelerator = 0;
    int activeTranslatedOk = 0;  // keyboard messages the control's TranslateAccelerator took (S_OK)
    int onPosRectChange = 0;
    int onControlInfoChanged = 0;
  };

  OleContainer() = default;
  OleContainer(const OleContainer&) = delete;
  OleContainer& operator=(const OleContainer&) = delete;
  ~OleContainer() { close(); }

  // The frame with the container's button before the control, the control
  // (created by ProgID, its site set, the verb carried out) and the button
  // after it, in that tab order. The thread must have called OleInitialize.
  HRESULT create(const wchar_t* progId, const Options& options) {
    options_ = options;
    if (IsRectEmpty(&options_.clip)) options_.clip = options_.position;
    if (options_.frame) {
      frame_ = options_.frame;
      ownsFrame_ = false;
    } else if (!makeFrame()) {
      return E_FAIL;
    }
    CLSID clsid;
    HRESULT hr = CLSIDFromProgID(progId, &clsid);
    if (FAILED(hr)) return hr;
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                          reinterpret_cast<void**>(object_.ReleaseAndGetAddressOf()));
    if (FAILED(hr)) return hr;
    object_.As(&unknown_);
    object_.As(&dispatch_);
    object_.As(&inPlace_);
    object_.As(&activeOfControl_);
    site_ = new Site(*this);
    DWORD status = 0;
    object_->GetMiscStatus(DVASPECT_CONTENT, &status);
    if (status & OLEMISC_SETCLIENTSITEFIRST) object_->SetClientSite(site_->client());
    ComPtr<IPersistStreamInit> persist;
    if (SUCCEEDED(object_.As(&persist))) persist->InitNew();
    if (!(status & OLEMISC_SETCLIENTSITEFIRST)) object_->SetClientSite(site_->client());
    object_->SetHostNames(L"KwOleContainer", L"KW_OCR1");
    hr = doVerb(options_.inPlaceOnly ? OLEIVERB_INPLACEACTIVATE : OLEIVERB_UIACTIVATE);
    placeControlInTabOrder();
    return hr;
  }

  IUnknown* control() { return unknown_.Get(); }
  IDispatch* dispatch() { return dispatch_.Get(); }
  HWND frame() const { return frame_; }
  HWND before() const { return before_; }
  HWND after() const { return after_; }
  HWND controlWindow() {
    HWND window = nullptr;
    if (inPlace_) inPlace_->GetWindow(&window);
    return window;
  }
  Log& log() { return log_; }
  const Options& options() const { return options_; }

  HRESULT doVerb(LONG verb) {
    if (!object_) return E_UNEXPECTED;
    RECT position = options_.position;
    HRESULT hr = object_->DoVerb(verb, nullptr, site_->client(), 0, frame_, &position);
    placeControlInTabOrder();
    return hr;
  }

  // A new position and clip, as a scrolling container gives them.
  HRESULT setRects(const RECT& position, const RECT& clip) {
    options_.position = position;
    options_.clip = clip;
    return inPlace_ ? inPlace_->SetObjectRects(&options_.position, &options_.clip) : E_UNEXPECTED;
  }

  void setUserMode(bool userMode) {
    options_.userMode = userMode;
    ComPtr<IOleControl> control;
    if (object_ && SUCCEEDED(object_.As(&control))) control->OnAmbientPropertyChange(DISPID_AMBIENT_USERMODE);
  }

  // The container's message loop.
  bool pumpUntil(const std::function<bool()>& done, DWORD milliseconds) {
    DWORD start = GetTickCount();
    for (;;) {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) dispatchMessage(msg);
      if (done && done()) return true;
      if (GetTickCount() - start >= milliseconds) return false;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
  }
  void pumpFor(DWORD milliseconds) { pumpUntil(nullptr, milliseconds); }

  // One message as the loop handles it: the active object first, then the
  // frame's dialog navigation, then the window it is for.
  void dispatchMessage(MSG& msg) {
    if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) {
      IOleInPlaceActiveObject* active = activeObject_.Get();
      // A form container also asks the control that holds the focus.
      if (!active && focusInControl()) active = activeOfControl_.Get();
      if (active) {
        ComPtr<IOleInPlaceActiveObject> hold(active);
        if (hold->TranslateAccelerator(&msg) == S_OK) {
          ++log_.activeTranslatedOk;
          return;
        }
      }
      if (frame_ && IsDialogMessageW(frame_, &msg)) return;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }

  // A key pressed and released on the window that has the focus; with shift,
  // Shift is held down in the thread's keyboard state meanwhile.
  void sendKey(UINT vk, bool shift = false) {
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    BYTE saved = keys[VK_SHIFT];
    if (shift) {
      keys[VK_SHIFT] = 0x80;
      SetKeyboardState(keys);
    }
    HWND target = GetFocus();
    if (!target) target = frame_;
    UINT scan = MapVirtualKeyW(vk, MAPVK_VK_TO_VSC);
    PostMessageW(target, WM_KEYDOWN, vk, 1 | (static_cast<LPARAM>(scan) << 16));
    pumpFor(30);
    target = GetFocus() ? GetFocus() : frame_;
    PostMessageW(target, WM_KEYUP, vk, 1 | (static_cast<LPARAM>(scan) << 16) | (1u << 30) | (1u << 31));
    pumpFor(30);
    if (shift) {
      GetKeyboardState(keys);
      keys[VK_SHIFT] = saved;
      SetKeyboardState(keys);
    }
  }

  bool focusInControl() {
    HWND focus = GetFocus();
    HWND window = controlWindow();
    return focus && window && (focus == window || IsChild(window, focus));
  }

  // Called from IOleControlSite::TranslateAccelerator; S_FALSE when unset.
  std::function<HRESULT(MSG*, DWORD)> siteTranslateAccelerator;
  // Called for every ambient property asked for, before it is answered.
  std::function<void(DISPID)> ambientAsked;
  // Called from IOleInPlaceSite::OnInPlaceActivate, for tests that act there.
  std::function<void()> onInPlaceActivate;

  // The frame destroyed, with the control's window inside, without
  // deactivating the control; a fresh frame takes its place (a frame of the
  // container's own only).
  void destroyWindowOnly() {
    if (!ownsFrame_) return;
    HWND old = frame_;
    frame_ = before_ = after_ = nullptr;
    if (old) DestroyWindow(old);
    makeFrame();
  }

  // Drops the container's references without any other call, as a
  // container does that lets go of a control inside one of its calls.
  void releaseReferences() {
    activeObject_.Reset();
    activeOfControl_.Reset();
    inPlace_.Reset();
    dispatch_.Reset();
    unknown_.Reset();
    object_.Reset();
  }

  // Deactivates, closes and lets go of the control, then the frame.
  void close() {
    if (object_) {
      ComPtr<IOleObject> object = object_;
      if (inPlace_) inPlace_->InPlaceDeactivate();
      object->Close(OLECLOSE_NOSAVE);
      object->SetClientSite(nullptr);
    }
    releaseReferences();
    if (site_) {
      site_->detach();
      site_->Release();
      site_ = nullptr;
    }
    if (frame_) {
      HWND old = frame_;
      frame_ = before_ = after_ = nullptr;
      if (ownsFrame_) DestroyWindow(old);
    }
  }

 private:
  template <class T>
  using ComPtr = Microsoft::WRL::ComPtr<T>;

  static constexpr wchar_t kFrameClass[] = L"KwOleContainerFrame";

  static LRESULT CALLBACK frameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
  }

  bool makeFrame() {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW wc{};
    if (!GetClassInfoW(instance, kFrameClass, &wc)) {
      wc = WNDCLASSW{};
      wc.lpfnWndProc = frameProc;
      wc.hInstance = instance;
      wc.lpszClassName = kFrameClass;
      wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
      wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
      RegisterClassW(&wc);
    }
    const RECT& p = options_.position;
    RECT r{0, 0, p.right + 20, p.bottom + 50};
    AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
    frame_ = CreateWindowExW(WS_EX_CONTROLPARENT, kFrameClass, L"KW_OCR OLE container",
                             WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, r.right - r.left, r.bottom - r.top, nullptr,
                             nullptr, instance, nullptr);
    if (!frame_) return false;
    before_ = CreateWindowExW(0, L"BUTTON", L"Before", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 10,
                              p.bottom + 10, 80, 24, frame_, reinterpret_cast<HMENU>(1), instance, nullptr);
    after_ = CreateWindowExW(0, L"BUTTON", L"After", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 100,
                             p.bottom + 10, 80, 24, frame_, reinterpret_cast<HMENU>(2), instance, nullptr);
    ownsFrame_ = true;
    ShowWindow(frame_, SW_SHOW);
    UpdateWindow(frame_);
    SetForegroundWindow(frame_);
    return before_ && after_;
  }

  // The control's window after the button before it (or the caller's
  // window) in the frame's z-order, which is the order of dialog navigation.
  void placeControlInTabOrder() {
    HWND window = controlWindow();
    HWND previous = options_.tabAfter ? options_.tabAfter : before_;
    if (window && previous && GetParent(window) == frame_)
      SetWindowPos(window, previous, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }

  // Every site interface on one object; the container holds one reference.
  class Site final : public IOleClientSite,
                     public IOleInPlaceSite,
                     public IOleInPlaceFrame,
                     public IOleControlSite,
                     public IDispatch {
   public:
    explicit Site(OleContainer& owner) : owner_(&owner) {}
    void detach() { owner_ = nullptr; }
    IOleClientSite* client() { return this; }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
      if (!object) return E_POINTER;
      *object = nullptr;
      if (iid == IID_IUnknown || iid == IID_IOleClientSite) *object = static_cast<IOleClientSite*>(this);
      else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite) *object = static_cast<IOleInPlaceSite*>(this);
      else if (iid == IID_IOleInPlaceFrame || iid == IID_IOleInPlaceUIWindow)
        *object = static_cast<IOleInPlaceFrame*>(this);
      else if (iid == IID_IOleControlSite) *object = static_cast<IOleControlSite*>(this);
      else if (iid == IID_IDispatch) *object = static_cast<IDispatch*>(this);
      if (!*object) return E_NOINTERFACE;
      AddRef();
      return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
      ULONG refs = --refs_;
      if (refs == 0) delete this;
      return refs;
    }

    // IOleClientSite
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

    // IOleWindow (for the site and the frame: both are the frame window)
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override {
      if (!window) return E_POINTER;
      *window = owner_ ? owner_->frame_ : nullptr;
      return *window ? S_OK : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

    // IOleInPlaceSite
    HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override { return owner_ ? S_OK : S_FALSE; }
    HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override {
      if (!owner_) return E_UNEXPECTED;
      ++owner_->log_.onInPlaceActivate;
      if (owner_->onInPlaceActivate) owner_->onInPlaceActivate();
      return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnUIActivate() override {
      if (owner_) ++owner_->log_.onUIActivate;
      return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                               LPRECT position, LPRECT clip, LPOLEINPLACEFRAMEINFO info) override {
      if (!frame || !document || !position || !clip || !info) return E_POINTER;
      *frame = static_cast<IOleInPlaceFrame*>(this);
      AddRef();
      *document = nullptr;
      if (!owner_) return E_UNEXPECTED;
      *position = owner_->options_.position;
      *clip = owner_->options_.clip;
      info->fMDIApp = FALSE;
      info->hwndFrame = owner_->frame_;
      info->haccel = nullptr;
      info->cAccelEntries = 0;
      return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override {
      if (owner_) ++owner_->log_.onUIDeactivate;
      return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override {
      if (owner_) ++owner_->log_.onInPlaceDeactivate;
      return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT position) override {
      if (!owner_ || !position) return E_UNEXPECTED;
      ++owner_->log_.onPosRectChange;
      owner_->options_.position = *position;
      if (owner_->inPlace_) owner_->inPlace_->SetObjectRects(&owner_->options_.position, &owner_->options_.clip);
      return S_OK;
    }

    // IOleInPlaceUIWindow, IOleInPlaceFrame: no tools, no menus.
    HRESULT STDMETHODCALLTYPE GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
    HRESULT STDMETHODCALLTYPE RequestBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
    HRESULT STDMETHODCALLTYPE SetBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject* object, LPCOLESTR) override {
      if (!owner_) return S_OK;
      if (object) {
        ++owner_->log_.setActiveObject;
      } else {
        ++owner_->log_.setActiveObjectNull;
      }
      owner_->activeObject_ = object;
      return S_OK;
    }
    HRESULT STDMETHODCALLTYPE InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RemoveMenus(HMENU) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

    // IOleControlSite
    HRESULT STDMETHODCALLTYPE OnControlInfoChanged() override {
      if (owner_) ++owner_->log_.onControlInfoChanged;
      return S_OK;
    }
    HRESULT STDMETHODCALLTYPE LockInPlaceActive(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetExtendedControl(IDispatch** control) override {
      if (control) *control = nullptr;
      return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE TransformCoords(POINTL*, POINTF*, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG* msg, DWORD modifiers) override {
      if (!owner_) return S_FALSE;
      ++owner_->log_.siteTranslateAccelerator;
      return owner_->siteTranslateAccelerator ? owner_->siteTranslateAccelerator(msg, modifiers) : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE OnFocus(BOOL focus) override {
      if (owner_) ++(focus ? owner_->log_.onFocusTrue : owner_->log_.onFocusFalse);
      return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ShowPropertyFrame() override { return E_NOTIMPL; }

    // IDispatch: the ambient properties.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
      if (count) *count = 0;
      return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
      if (info) *info = nullptr;
      return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
      return DISP_E_UNKNOWNNAME;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                                     UINT*) override {
      if (!owner_) return DISP_E_MEMBERNOTFOUND;
      if (owner_->ambientAsked) owner_->ambientAsked(id);
      if (!(flags & DISPATCH_PROPERTYGET) || !result) return DISP_E_MEMBERNOTFOUND;
      VariantInit(result);
      switch (id) {
        case DISPID_AMBIENT_USERMODE:
          result->vt = VT_BOOL;
          result->boolVal = owner_->options_.userMode ? VARIANT_TRUE : VARIANT_FALSE;
          return S_OK;
        case DISPID_AMBIENT_UIDEAD:
        case DISPID_AMBIENT_MESSAGEREFLECT:
          result->vt = VT_BOOL;
          result->boolVal = VARIANT_FALSE;
          return S_OK;
        case DISPID_AMBIENT_SUPPORTSMNEMONICS:
          result->vt = VT_BOOL;
          result->boolVal = VARIANT_TRUE;
          return S_OK;
        case DISPID_AMBIENT_LOCALEID:
          result->vt = VT_I4;
          result->lVal = static_cast<LONG>(GetUserDefaultLCID());
          return S_OK;
        case DISPID_AMBIENT_DISPLAYNAME:
          result->vt = VT_BSTR;
          result->bstrVal = SysAllocString(L"KW_OCR1");
          return S_OK;
        default:
          return DISP_E_MEMBERNOTFOUND;
      }
    }

   private:
    OleContainer* owner_;
    ULONG refs_ = 1;
  };

  Options options_;
  Log log_;
  HWND frame_ = nullptr;
  bool ownsFrame_ = true;
  HWND before_ = nullptr;
  HWND after_ = nullptr;
  Site* site_ = nullptr;
  ComPtr<IOleObject> object_;
  ComPtr<IUnknown> unknown_;
  ComPtr<IDispatch> dispatch_;
  ComPtr<IOleInPlaceObject> inPlace_;
  ComPtr<IOleInPlaceActiveObject> activeOfControl_;
  ComPtr<IOleInPlaceActiveObject> activeObject_;  // the one SetActiveObject named
};

}  // namespace kwtest

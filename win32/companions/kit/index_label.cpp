// The kit's label control: a window of this module that shows a text key's
// text in the kit's language, a header text or a text as it stands, in the
// font and on the colour that its container's ambient properties give.
#include <windows.h>
#include <ole2.h>
#include <olectl.h>

#include <cmath>
#include <mutex>
#include <set>

#include "com/class_factory.h"
#include "com/dual_object.h"
#include "com/errors.h"
#include "com/module.h"
#include "com/strings.h"
#include "companions/companion_server.h"
#include "sim/sim_calls.h"
#include "companions/kit/kit_objects.h"
#include "companions/kit/kit_ole.h"
#include "companions/kit/kit_types.h"

namespace kw::win {

namespace {

const wchar_t kWindowClass[] = L"HmiIndexLabel";
// Posted to a label's window: the kit's language changed (any thread may change it).
constexpr UINT kRelabel = WM_APP + 0x41;

class IndexLabel;

// Every living label, without owning any: the constructor adds it and the destructor removes it.
// Use it only under companionLock, because labels may live on several threads.
std::set<IndexLabel*>& labels() {
  static std::set<IndexLabel*> all;
  return all;
}

// Thrown inside the comMethod bodies of getText and putText when takeLabelFailure picks the
// operation, so that its name appears in the error text.
[[noreturn]] void planned(const wchar_t* operation) {
  throw ComError(hresult::Fail, u"HmiIndex: " + fromWide(std::wstring(operation)) + u" failed (planned)",
                 u"HmiLanguageLib");
}

// A variant's value as the ambient property gives it; false when the site has none.
bool ambient(IOleClientSite* site, DISPID id, VARIANT& value) {
  // On true the caller owns value and must clear it. On false it may not even have been
  // initialized, so it must not be read.
  ComPtr<IDispatch> properties;
  if (!site || FAILED(site->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(properties.GetAddressOf()))))
    return false;
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  VariantInit(&value);
  return SUCCEEDED(properties->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &value, nullptr,
                                      nullptr));
}

int windowDpi(HWND window) {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  // Looked up at run time, once, because older Windows lacks the function and a direct import
  // would keep the DLL from loading there.
  static const auto getDpiForWindow = reinterpret_cast<GetDpiForWindowFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  if (window && getDpiForWindow) {
    UINT dpi = getDpiForWindow(window);
    if (dpi > 0) return static_cast<int>(dpi);
  }
  // Without a window, or without that function, the screen's vertical DPI stands in, and 96 if
  // even that is not available.
  HDC screen = GetDC(nullptr);
  int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

// One COM object that is the label's dual interface, its in-place object and its control
// interface; IOleObject is served by the member ole_, which reaches the label through sited, verb,
// closed and the like. The container sets a site, then a verb creates the child window, and
// deactivate takes it down again. The texts and ambient values live in the object, not the window,
// so they can be set before activation and outlast it. Work that changes them runs under
// companionLock, which is recursive, so these methods may call each other while holding it.
class IndexLabel final : public OneCallAtATime<DualObject<IHmiIndex>>, public IOleInPlaceObject, public IOleControl {
 public:
  IndexLabel() : ole_(*this) {
    std::lock_guard hold(companionLock());
    labels().insert(this);
  }
  ~IndexLabel() override {
    // Held through the whole body, so that a thread walking labels() under the lock never meets a
    // half-destroyed label.
    std::lock_guard hold(companionLock());
    deactivate();
    labels().erase(this);
  }

  // IUnknown for the two interfaces beside the dual one.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    // Each interface base brings its own IUnknown. These three overrides serve all of them, so
    // that every pointer to the label shares one reference count.
    return OneCallAtATime::QueryInterface(iid, object);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return OneCallAtATime::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return OneCallAtATime::Release(); }

  HRESULT STDMETHODCALLTYPE get_TextOff(BSTR* text) override { return getText(L"TextOff-get", textOff_, text); }
  HRESULT STDMETHODCALLTYPE put_TextOff(BSTR text) override { return putText(L"TextOff-put", textOff_, text); }
  HRESULT STDMETHODCALLTYPE get_Text(BSTR* text) override { return getText(L"Text-get", header_, text); }
  HRESULT STDMETHODCALLTYPE put_Text(BSTR text) override { return putText(L"Text-put", header_, text); }
  HRESULT STDMETHODCALLTYPE get_IndexKey(BSTR* key) override { return getText(L"IndexKey-get", key_, key); }
  HRESULT STDMETHODCALLTYPE put_IndexKey(BSTR key) override { return putText(L"IndexKey-put", key_, key); }

  // IOleObject, through ole_.
  HRESULT sited(IOleClientSite* site) {
    std::lock_guard hold(companionLock());
    // Only setting a site can be made to fail; taking it away goes through, so a container can let
    // go of the label.
    if (site && takeLabelFailure(L"SetClientSite")) return E_FAIL;
    // Taking the site away ends the activation first, while the container's in-place site can
    // still be told.
    if (!site) deactivate();
    site_ = site;
    if (site_) readAmbients();
    return S_OK;
  }
  IOleClientSite* site() const { return site_.Get(); }
  HRESULT verb(LONG verb, IOleClientSite* site, HWND parent, LPCRECT place) {
    std::lock_guard hold(companionLock());
    switch (verb) {
      case OLEIVERB_PRIMARY:
      case OLEIVERB_SHOW:
      case OLEIVERB_INPLACEACTIVATE:
      // A window that already exists is only shown again. Without a site from the caller, the one
      // set earlier is used.
      case OLEIVERB_UIACTIVATE:
        // A label takes no focus: UI activation is in-place activation.
        return activate(site ? site : site_.Get(), parent, place);
      case OLEIVERB_HIDE:
        // The window is hidden but kept, so a later show verb brings it back without a new
        // activation.
        if (window_) ShowWindow(window_, SW_HIDE);
        return S_OK;
      default:
        return OLEOBJ_S_INVALIDVERB;
    }
  }
  void closed() {
    std::lock_guard hold(companionLock());
    // The site stays set, so a later verb can activate the label again.
    deactivate();
  }
  const CLSID& classId() const { return CLSID_HmiIndex; }
  DWORD miscStatus() const {
    return OLEMISC_SETCLIENTSITEFIRST | OLEMISC_ACTIVATEWHENVISIBLE | OLEMISC_INSIDEOUT | OLEMISC_NOUIACTIVATE;
  }

  // IOleInPlaceObject.
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override {
    if (!window) return E_POINTER;
    *window = window_;
    return window_ ? S_OK : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE InPlaceDeactivate() override {
    std::lock_guard hold(companionLock());
    deactivate();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE UIDeactivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetObjectRects(LPCRECT place, LPCRECT) override {
    if (!place) return E_POINTER;
    if (window_)
      MoveWindow(window_, place->left, place->top, place->right - place->left, place->bottom - place->top, TRUE);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ReactivateAndUndo() override { return INPLACE_E_NOTUNDOABLE; }

  // IOleControl.
  HRESULT STDMETHODCALLTYPE GetControlInfo(CONTROLINFO* info) override {
    if (!info) return E_POINTER;
    info->hAccel = nullptr;
    info->cAccel = 0;
    info->dwFlags = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnMnemonic(MSG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnAmbientPropertyChange(DISPID) override {
    std::lock_guard hold(companionLock());
    // The changed property's identifier is ignored and all three ambients are read again.
    readAmbients();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE FreezeEvents(BOOL) override { return S_OK; }

  // On the window's own thread, after a language change.
  void relabel() {
    std::lock_guard hold(companionLock());
    show();
  }

  static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null while the window is being created and again once deactivate has begun to destroy it;
    // messages in those phases must not touch the object.
    auto* self = reinterpret_cast<IndexLabel*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    try {
      switch (message) {
        case WM_ERASEBKGND:
          // Tells Windows the background is done: paint fills the whole client area itself, and
          // erasing first would flicker.
          return 1;
        case WM_PAINT:
          if (self) {
            self->paint(window);
            return 0;
          }
          break;
        case kRelabel:
          if (self) self->relabel();
          return 0;
        // Clicks go on to the container's window (a designer selects the
        // control with them); the label never takes the focus.
        case WM_NCHITTEST:
          return HTTRANSPARENT;
        case WM_MOUSEACTIVATE:
          return MA_NOACTIVATE;
        case WM_SETFOCUS:
          // wParam is the window that has just lost the focus; it gets it back.
          if (wParam) SetFocus(reinterpret_cast<HWND>(wParam));
          return 0;
        default:
          break;
      }
    } catch (...) {
      return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }

  HWND window() const { return window_; }
  bool userMode() const { return userMode_; }

 protected:
  void* queryExtra(REFIID iid) override {
    // The casts matter: each interface has its own table of functions, and IOleObject belongs to
    // another object, ole_.
    if (iid == IID_IOleObject) return static_cast<IOleObject*>(&ole_);
    if (iid == IID_IOleWindow || iid == IID_IOleInPlaceObject) return static_cast<IOleInPlaceObject*>(this);
    if (iid == IID_IOleControl) return static_cast<IOleControl*>(this);
    return nullptr;
  }

 private:
  HRESULT getText(const wchar_t* operation, const String& field, BSTR* text) {
    return comMethod(IID_IHmiIndex, [&] {
      if (!text) return E_POINTER;
      // Under the lock because another thread may be changing the field that is being copied.
      std::lock_guard hold(companionLock());
      if (takeLabelFailure(operation)) planned(operation);
      *text = Bstr(field).release();
      return S_OK;
    });
  }
  HRESULT putText(const wchar_t* operation, String& field, BSTR text) {
    return comMethod(IID_IHmiIndex, [&] {
      std::lock_guard hold(companionLock());
      if (takeLabelFailure(operation)) planned(operation);
      field = fromBstr(text);
      // Run after every text, even one that a stronger one hides: with a key set, a new TextOff is
      // stored but the label looks the same.
      show();
      return S_OK;
    });
  }

  // What the label shows: its key's text, else the header text, else TextOff.
  String shown() const {
    if (!key_.empty()) return simulatedKit().text(key_);
    if (!header_.empty()) return header_;
    return textOff_;
  }
  // The window's text is what it shows, for a reader of the window.
  void show() {
    // Before activation there is nothing to update; activate calls this once the window exists.
    if (!window_) return;
    std::wstring text = wide(shown());
    SetWindowTextW(window_, text.c_str());
    InvalidateRect(window_, nullptr, FALSE);
  }

  HRESULT activate(IOleClientSite* site, HWND parent, LPCRECT place) {
    if (window_) {
      ShowWindow(window_, SW_SHOWNA);
      return S_OK;
    }
    if (takeLabelFailure(L"DoVerb")) return E_FAIL;
    if (!site) return E_UNEXPECTED;
    ComPtr<IOleInPlaceSite> inPlace;
    if (FAILED(site->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(inPlace.GetAddressOf()))))
      return E_NOINTERFACE;
    if (inPlace->CanInPlaceActivate() != S_OK) return E_FAIL;
    HWND siteWindow = nullptr;
    // The site's own window is the parent if it names one; the verb's parent is the fallback, as
    // the verb's rectangle is for the position below.
    if (FAILED(inPlace->GetWindow(&siteWindow)) || !siteWindow) siteWindow = parent;
    RECT position{};
    RECT clip{};
    ComPtr<IOleInPlaceFrame> frame;
    ComPtr<IOleInPlaceUIWindow> document;
    OLEINPLACEFRAMEINFO frameInfo{};
    frameInfo.cb = sizeof frameInfo;
    if (FAILED(inPlace->GetWindowContext(&frame, &document, &position, &clip, &frameInfo))) {
      if (!place) return E_FAIL;
      position = *place;
    }
    if (!siteWindow || !registerClass()) return E_FAIL;
    // The site hears of the activation before the window exists, and each success here must be
    // matched by one OnInPlaceDeactivate: at once if the window cannot be created, otherwise from
    // deactivate.
    HRESULT hr = inPlace->OnInPlaceActivate();
    if (FAILED(hr)) return hr;
    window_ = CreateWindowExW(0, kWindowClass, L"", WS_CHILD | WS_CLIPSIBLINGS, position.left, position.top,
                              position.right - position.left, position.bottom - position.top, siteWindow, nullptr,
                              moduleInstance(), nullptr);
    if (!window_) {
      inPlace->OnInPlaceDeactivate();
      return E_FAIL;
    }
    // From here on windowProc finds the label; messages sent during the creation got the default
    // handling.
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // Kept only after success, because deactivate takes a set inPlace_ to mean that the site still
    // has to be told.
    inPlace_ = inPlace;
    // Read again although sited has done so: the font's height depends on the window's DPI, and
    // until now only the screen's was known.
    readAmbients();
    show();
    ShowWindow(window_, SW_SHOWNA);
    return S_OK;
  }

  // Ends the activation and may be called at any time, also twice. Each member is emptied before
  // the call that could lead back here, so a container that deactivates the label again from
  // within DestroyWindow or OnInPlaceDeactivate finds nothing left to do.
  void deactivate() {
    if (window_) {
      HWND w = window_;
      window_ = nullptr;
      // Cut before DestroyWindow, whose messages would otherwise still reach the label.
      SetWindowLongPtrW(w, GWLP_USERDATA, 0);
      DestroyWindow(w);
    }
    if (font_) DeleteObject(font_);
    font_ = nullptr;
    if (inPlace_) {
      ComPtr<IOleInPlaceSite> site = std::move(inPlace_);
      inPlace_.Reset();
      site->OnInPlaceDeactivate();
    }
  }

  static bool registerClass() {
    WNDCLASSW wc{};
    // The class is registered once per module and then shared by all labels. If another thread
    // registers it between this test and the call below, that counts as success too.
    if (GetClassInfoW(moduleInstance(), kWindowClass, &wc)) return true;
    wc = WNDCLASSW{};
    wc.lpfnWndProc = windowProc;
    wc.hInstance = moduleInstance();
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.lpszClassName = kWindowClass;
    return RegisterClassW(&wc) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }

  // The container's font (its face, size and weight at this window's DPI),
  // back colour and mode.
  void readAmbients() {
    VARIANT value;
    if (ambient(site_.Get(), DISPID_AMBIENT_BACKCOLOR, value)) {
      // Converted in place. If an ambient is missing or cannot be converted, the member keeps its
      // last value, at first the grey, user mode and no font set by the initializers.
      if (SUCCEEDED(VariantChangeType(&value, &value, 0, VT_I4))) back_ = static_cast<COLORREF>(value.lVal);
      VariantClear(&value);
    }
    if (ambient(site_.Get(), DISPID_AMBIENT_USERMODE, value)) {
      if (SUCCEEDED(VariantChangeType(&value, &value, 0, VT_BOOL))) userMode_ = value.boolVal != VARIANT_FALSE;
      VariantClear(&value);
    }
    if (ambient(site_.Get(), DISPID_AMBIENT_FONT, value)) {
      ComPtr<IFont> font;
      // The ambient font arrives as a dispatch object; the name, size and weight are read through
      // its IFont.
      if (value.vt == VT_DISPATCH && value.pdispVal &&
          SUCCEEDED(value.pdispVal->QueryInterface(IID_IFont, reinterpret_cast<void**>(font.GetAddressOf()))))
        useFont(font.Get());
      VariantClear(&value);
    }
    if (window_) InvalidateRect(window_, nullptr, FALSE);
  }

  void useFont(IFont* font) {
    BSTR name = nullptr;
    CY size{};
    BOOL bold = FALSE;
    if (FAILED(font->get_Name(&name)) || FAILED(font->get_Size(&size))) {
      // The name may have been delivered before the size failed; freeing a null string does
      // nothing.
      SysFreeString(name);
      return;
    }
    font->get_Bold(&bold);
    // IFont gives the size in ten-thousandths of a point: 82500 is 8.25 points, which at 96 DPI
    // makes 8.25 * 96 / 72 = 11 pixels. The minus sign in CreateFontW asks for that character
    // height instead of a cell height.
    double points = static_cast<double>(size.int64) / 10000.0;
    int height = static_cast<int>(std::lround(points * windowDpi(window_) / 72.0));
    HFONT made = CreateFontW(-height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, name);
    SysFreeString(name);
    // The old font goes only once the new one exists, so a failure leaves the label with a usable
    // font.
    if (!made) return;
    if (font_) DeleteObject(font_);
    font_ = made;
  }

  void paint(HWND window) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT client;
    GetClientRect(window, &client);
    HBRUSH brush = CreateSolidBrush(back_);
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    std::wstring text;
    {
      // Locked just for reading the text, which other threads may change; the drawing below works
      // on the copy.
      std::lock_guard hold(companionLock());
      text = wide(shown());
    }
    HGDIOBJ old = font_ ? SelectObject(dc, font_) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    // No prefix handling, so an ampersand is drawn as it stands; text too long for the label ends
    // in an ellipsis.
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &client,
              DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    // A font still selected into a device context cannot be deleted, so the old one goes back
    // before painting ends.
    if (old) SelectObject(dc, old);
    EndPaint(window, &ps);
  }

  KitOleObject<IndexLabel> ole_;
  ComPtr<IOleClientSite> site_;
  ComPtr<IOleInPlaceSite> inPlace_;
  HWND window_ = nullptr;
  HFONT font_ = nullptr;
  COLORREF back_ = RGB(0xC0, 0xC0, 0xC0);
  bool userMode_ = true;
  String textOff_;
  String header_;
  String key_;
};

}  // namespace

HRESULT createIndexLabel(REFIID iid, void** object) {
  {
    std::lock_guard hold(companionLock());
    if (takeLabelFailure(L"create")) return CLASS_E_NOTLICENSED;
  }
  return createOneAtATime<IndexLabel>(iid, object);
}

// Posts instead of calling relabel: setting the text of another thread's window waits for that
// thread, which could itself be waiting for the lock held here. Labels without a window need
// nothing, as activate fetches the text afresh.
void labelsLanguageChanged() {
  std::lock_guard hold(companionLock());
  for (IndexLabel* label : labels())
    if (HWND window = label->window()) PostMessageW(window, kRelabel, 0, 0);
}

long liveLabels() {
  std::lock_guard hold(companionLock());
  return static_cast<long>(labels().size());
}

// One digit per living label, 1 for user mode and 0 for design mode, as in "10" for two labels.
// The set is sorted by address, so the order says nothing about which was created first.
std::wstring labelUserModes() {
  std::lock_guard hold(companionLock());
  std::wstring modes;
  for (IndexLabel* label : labels()) modes += label->userMode() ? L'1' : L'0';
  return modes;
}

}  // namespace kw::win

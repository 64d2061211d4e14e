#include "ocx/ocr_object.h"

#include "com/class_factory.h"
#include "com/strings.h"
#include "messages/log_writer.h"
#include "support/components.h"
#include "surface/control_ids.h"

namespace kw::win {

namespace {

constexpr double kHimetricPerTwip = 2540.0 / 1440.0;

SIZEL himetric(std::int32_t widthTwips, std::int32_t heightTwips) {
  return {static_cast<LONG>(widthTwips * kHimetricPerTwip + 0.5), static_cast<LONG>(heightTwips * kHimetricPerTwip + 0.5)};
}

}  // namespace

// Never destroyed: the library may be unloaded without DllCanUnloadNow (at
// CoUninitialize, at the process's end), and outside objects must not be
// released from DllMain. What it holds then is left to the process.
kw::ModuleState& moduleState() {
  static kw::ModuleState* state = new kw::ModuleState();
  return *state;
}

void releaseModuleState() {
  // The old state goes only after the new one is in place: releasing an
  // outside object may run code that looks at it.
  kw::ModuleState fresh;
  std::swap(moduleState(), fresh);
}

OcrObject::OcrObject()
    : env_{host_, server_, kit_, errors_, moduleState()}, extent_(himetric(kw::Surface::kWidth, kw::Surface::kHeight)) {
  control_ = std::make_unique<kw::OCR>(env_);
  kit_.setLanguageObserver([this] {
    keyTexts_.clear();
    surfaceChanged();
  });
  SurfaceWindow::Handlers handlers;
  handlers.click = [this](int id) { click(id); };
  handlers.keyText = [this](const String& key) { return keyText(key); };
  handlers.lifeline = &identity();
  window_ = std::make_unique<SurfaceWindow>(control_->surface, std::move(handlers));
  control_->surface.setChangeHandler([this] { surfaceChanged(); });
}

OcrObject::~OcrObject() {
  control_->surface.setChangeHandler(nullptr);
  kit_.setLanguageObserver(nullptr);
  window_.reset();
  // UserControl_Terminate runs here.
  control_.reset();
  events_.disconnectAll();
}

HRESULT OcrObject::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  void* found = nullptr;
  if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID__OCR) {
    found = static_cast<_OCR*>(&automation_);
  } else if (iid == IID_IProvideClassInfo || iid == IID_IProvideClassInfo2) {
    found = static_cast<IProvideClassInfo2*>(&automation_);
  } else if (iid == IID_ISupportErrorInfo) {
    found = static_cast<ISupportErrorInfo*>(&automation_);
  } else if (iid == IID_IOleObject) {
    found = static_cast<IOleObject*>(&oleObject_);
  } else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceObject) {
    found = static_cast<IOleInPlaceObject*>(&inPlace_);
  } else if (iid == IID_IOleInPlaceActiveObject) {
    found = static_cast<IOleInPlaceActiveObject*>(&inPlace_);
  } else if (iid == IID_IOleControl) {
    found = static_cast<IOleControl*>(&oleControl_);
  } else if (iid == IID_IViewObject || iid == IID_IViewObject2) {
    found = static_cast<IViewObject2*>(&viewObject_);
  } else if (iid == IID_IPersist || iid == IID_IPersistStreamInit) {
    found = static_cast<IPersistStreamInit*>(&persistence_);
  } else if (iid == IID_IPersistPropertyBag) {
    found = static_cast<IPersistPropertyBag*>(&persistence_);
  } else if (iid == IID_IConnectionPointContainer) {
    found = static_cast<IConnectionPointContainer*>(&events_);
  }
  *object = found;
  if (!found) return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

ULONG OcrObject::AddRef() { return ++refs_; }

ULONG OcrObject::Release() {
  ULONG refs = --refs_;
  if (refs == 0) {
    // The teardown may call out (the variable server, the error component);
    // a reference taken and dropped meanwhile must not delete us twice.
    refs_ = 1;
    delete this;
  }
  return refs;
}

void OcrObject::setClientSite(IOleClientSite* site) {
  site_ = site;
}

HRESULT OcrObject::activateInPlace(IOleClientSite* site, HWND parent, const RECT* position) {
  forgetLostWindow();
  if (window_->hwnd()) {
    ShowWindow(window_->hwnd(), SW_SHOWNA);
    return S_OK;
  }
  if (!site) site = site_.Get();
  if (!site) return E_UNEXPECTED;
  ComPtr<IOleInPlaceSite> inPlaceSite;
  if (FAILED(site->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(inPlaceSite.GetAddressOf()))))
    return E_NOINTERFACE;
  if (inPlaceSite->CanInPlaceActivate() != S_OK) return E_FAIL;
  HRESULT hr = inPlaceSite->OnInPlaceActivate();
  if (FAILED(hr)) return hr;
  HWND siteWindow = nullptr;
  if (FAILED(inPlaceSite->GetWindow(&siteWindow)) || !siteWindow) siteWindow = parent;
  RECT place{};
  RECT clip{};
  ComPtr<IOleInPlaceFrame> frame;
  ComPtr<IOleInPlaceUIWindow> document;
  OLEINPLACEFRAMEINFO frameInfo{};
  frameInfo.cb = sizeof frameInfo;
  const RECT* visible = &clip;
  if (FAILED(inPlaceSite->GetWindowContext(&frame, &document, &place, &clip, &frameInfo))) {
    if (!position) {
      inPlaceSite->OnInPlaceDeactivate();
      return E_FAIL;
    }
    place = *position;
    visible = nullptr;
  }
  if (!siteWindow || !window_->create(siteWindow, place)) {
    inPlaceSite->OnInPlaceDeactivate();
    return E_FAIL;
  }
  inPlaceSite_ = inPlaceSite;
  host_.setOwnerWindow(window_->hwnd());
  setObjectRects(place, visible);
  return S_OK;
}

void OcrObject::forgetLostWindow() {
  // The site still counts the control as active: it hears of the end of
  // that activation before the next one begins.
  if (inPlaceSite_ && !window_->hwnd()) deactivateInPlace();
}

HRESULT OcrObject::deactivateInPlace() {
  if (!inPlaceSite_) return S_OK;
  window_->destroy();
  host_.setOwnerWindow(nullptr);
  ComPtr<IOleInPlaceSite> site = std::move(inPlaceSite_);
  inPlaceSite_.Reset();
  site->OnInPlaceDeactivate();
  return S_OK;
}

void OcrObject::setObjectRects(const RECT& position, const RECT* clip) {
  window_->move(position);
  applyClip(position, clip);
  // The control keeps its layout; only the height that Init takes follows the host.
  int dpi = window_->dpi();
  if (dpi > 0) control_->surface.setHeight(static_cast<float>((position.bottom - position.top) * 1440.0 / dpi));
}

void OcrObject::applyClip(const RECT& position, const RECT* clip) {
  HWND window = window_->hwnd();
  if (!window) return;
  RECT visible = position;
  if (clip && !IntersectRect(&visible, &position, clip)) SetRectEmpty(&visible);
  if (EqualRect(&visible, &position)) {
    SetWindowRgn(window, nullptr, TRUE);
    return;
  }
  // A window region is in the window's own coordinates.
  OffsetRect(&visible, -position.left, -position.top);
  HRGN region = CreateRectRgnIndirect(&visible);
  // The window owns the region once it is set.
  if (region && !SetWindowRgn(window, region, TRUE)) DeleteObject(region);
}

void OcrObject::setExtent(const SIZEL& size) {
  extent_ = size;
  control_->surface.setHeight(static_cast<float>(size.cy / kHimetricPerTwip));
}

HRESULT OcrObject::oleAdvise(IAdviseSink* sink, DWORD* connection) {
  if (!adviseHolder_) {
    HRESULT hr = CreateOleAdviseHolder(&adviseHolder_);
    if (FAILED(hr)) return hr;
  }
  return adviseHolder_->Advise(sink, connection);
}

HRESULT OcrObject::oleUnadvise(DWORD connection) {
  if (!adviseHolder_) return OLE_E_NOCONNECTION;
  return adviseHolder_->Unadvise(connection);
}

HRESULT OcrObject::oleEnumAdvise(IEnumSTATDATA** advise) {
  if (!advise) return E_POINTER;
  *advise = nullptr;
  // Never success without an enumerator: with nothing advised it is an
  // empty one, as after the last Unadvise.
  if (!adviseHolder_) {
    HRESULT hr = CreateOleAdviseHolder(&adviseHolder_);
    if (FAILED(hr)) return hr;
  }
  return adviseHolder_->EnumAdvise(advise);
}

void OcrObject::setViewAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink) {
  viewAspects_ = aspects;
  viewFlags_ = flags;
  viewSink_ = sink;
  if (sink && (flags & ADVF_PRIMEFIRST)) sink->OnViewChange(DVASPECT_CONTENT, -1);
}

void OcrObject::viewAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) const {
  if (aspects) *aspects = viewAspects_;
  if (flags) *flags = viewFlags_;
  if (sink) {
    *sink = viewSink_.Get();
    if (*sink) (*sink)->AddRef();
  }
}

void OcrObject::close() {
  if (closing_) return;
  closing_ = true;
  KeepAlive hold(identity());
  deactivateInPlace();
  if (adviseHolder_) adviseHolder_->SendOnClose();
  viewSink_.Reset();
  closing_ = false;
}

String OcrObject::keyText(const String& key) {
  auto known = keyTexts_.find(key);
  if (known != keyTexts_.end()) return known->second;
  String text = key;
  try {
    String k = key;
    if (control_->HmiLanguage) text = control_->HmiLanguage->GetText(k).toString(host_.regional());
    keyTexts_[key] = text;
  } catch (...) {
    // A kit that cannot answer leaves the key visible, and is asked again next time.
  }
  return text;
}

void OcrObject::Init(std::int16_t& nummer, std::int16_t& aktuelleMaschine, String& maschinenBezeichnung, bool value) {
  control_->Init(nummer, aktuelleMaschine, maschinenBezeichnung, value);
  std::vector<String> notes = std::move(pendingNotes_);
  pendingNotes_.clear();
  for (const String& text : notes) note(text);
}

std::wstring OcrObject::progId(const char16_t* key, const wchar_t* builtIn) {
  return wide(kw::LoadComponentProgId(key, fromWide(builtIn), env_));
}

void OcrObject::note(const String& text) {
  if (control_ && !control_->Daten.LogDatei.empty()) {
    kw::SchreibeLog(text, u"T", 0, control_->Daten);
  } else {
    pendingNotes_.push_back(text);
  }
}

void OcrObject::surfaceChanged() {
  window_->update();
  if (!inPlaceSite_ && viewSink_ && (viewAspects_ & DVASPECT_CONTENT)) viewSink_->OnViewChange(DVASPECT_CONTENT, -1);
}

void OcrObject::click(int id) {
  switch (id) {
    case ids::kCommandReset: control_->CommandReset_Click(); break;
    case ids::kCommandLevel: control_->CommandLevel_Click(); break;
    case ids::kCommandLogFile: control_->CommandLogFile_Click(); break;
    case ids::kCommandTest: control_->CommandTest_Click(); break;
    default: break;
  }
}

HRESULT createOcrObject(REFIID iid, void** object) { return createObject<OcrObject>(iid, object); }

}  // namespace kw::win

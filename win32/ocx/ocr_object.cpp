/*
 * Hosts the portable control as a COM object inside a container and carries calls between the two.
 * Interface calls arrive through facet members that share one reference count. Activation runs
 * from site to in-place window to UI activation, and deactivation undoes these in reverse, with
 * inPlaceSite_ and uiActive_ recording how far it has come. The ambient user mode decides whether
 * Init and clicks take effect or are held back or ignored. Notes and reports raised before the log
 * has a name wait in queues that Init empties. Calls into the container may come back in, so state
 * is often changed or copied before them.
 */
#include "ocx/ocr_object.h"

#include "com/class_factory.h"
#include "com/strings.h"
#include "messages/log_writer.h"
#include "support/error_report.h"
#include "ocx/module_state.h"
#include "support/components.h"
#include "surface/control_ids.h"

namespace kw::win {

namespace {

// An inch is 1440 twips and 2540 HIMETRIC units, so one twip is about 1.764 units. Multiplying
// goes to HIMETRIC; setExtent divides by the same factor to come back.
constexpr double kHimetricPerTwip = 2540.0 / 1440.0;

// The KEYMODIFIERS flags of IOleControlSite::TranslateAccelerator (not in
// the cross compiler's headers).
constexpr DWORD kKeyModShift = 0x1;
constexpr DWORD kKeyModControl = 0x2;
constexpr DWORD kKeyModAlt = 0x4;

// Adding 0.5 before the cast rounds sizes that are not negative to the nearest unit: 100 twips
// give 176.39, then 176.89, then 176.
SIZEL himetric(std::int32_t widthTwips, std::int32_t heightTwips) {
  return {static_cast<LONG>(widthTwips * kHimetricPerTwip + 0.5), static_cast<LONG>(heightTwips * kHimetricPerTwip + 0.5)};
}

}  // namespace

// env_ takes the host and the adapters, so these must stay declared before it in the class. The
// state from moduleState() belongs to the calling thread, which ties the object to the thread that
// creates it.
OcrObject::OcrObject()
    : env_{host_, server_, kit_, errors_, moduleState()}, extent_(himetric(kw::Surface::kWidth, kw::Surface::kHeight)) {
  // createKitControls reads the surface and HmiLanguage through control_, so the control has to
  // exist first.
  control_ = std::make_unique<kw::OCR>(env_);
  createKitControls();
  kit_.setLanguageObserver([this] {
    // The cached texts are in the former language. They go before the repaint, which would
    // otherwise show them again.
    keyTexts_.clear();
    surfaceChanged();
  });
  SurfaceWindow::Handlers handlers;
  handlers.click = [this](int id) { click(id); };
  handlers.keyText = [this](const String& key) { return keyText(key); };
  handlers.lifeline = &identity();
  handlers.focusChanged = [this](bool entered) { focusChanged(entered); };
  handlers.mouseActivate = [this] {
    if (!uiActive_) uiActivate(nullptr, nullptr, nullptr);
  };
  // The window gets plain pointers to the slots, which kitLabels_ goes on owning. The slots must
  // therefore outlive window_, as the destructor sees to.
  for (std::size_t i = 0; i < kitLabels_.size() && i < handlers.labelPeers.size(); ++i)
    handlers.labelPeers[i] = kitLabels_[i].get();
  window_ = std::make_unique<SurfaceWindow>(control_->surface, std::move(handlers));
  host_.setKeyboardFilter([this](MSG& msg) { return translateAccelerator(msg) == S_OK; });
  // surfaceChanged uses window_ without a check, so this handler is attached only after the window
  // object exists.
  control_->surface.setChangeHandler([this] { surfaceChanged(); });
}

OcrObject::~OcrObject() {
  // A container that lets go without Close still hears that the
  // activation ended (Release keeps a reference meanwhile).
  deactivateInPlace();
  // These callbacks capture this and reach window_ and control_. They are taken off before either
  // is destroyed, so that a late key message or surface change cannot run into a half-dismantled
  // object.
  host_.setKeyboardFilter(nullptr);
  control_->surface.setChangeHandler(nullptr);
  kit_.setLanguageObserver(nullptr);
  // The window goes before the label slots it points to, and the kit controls go before control_,
  // whose surface holds the labels they are bound to.
  window_.reset();
  destroyKitControls();
  // UserControl_Terminate runs here.
  control_.reset();
  // Event sinks stay connected through the control's own teardown and are let go last.
  events_.disconnectAll();
}

// Each interface is answered by the facet that implements it, and the cast picks the right base
// pointer. IUnknown must give the same pointer at every query, because COM compares identities by
// it; it is the _OCR pointer that identity() also returns. An unknown interface leaves null in
// *object and takes no reference.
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
    // With the count put back to 1, a nested AddRef and Release go 1, 2, 1 and never reach zero
    // again.
    delete this;
  }
  // The local copy is returned because refs_ no longer exists after the delete.
  return refs;
}

void OcrObject::setClientSite(IOleClientSite* site) {
  site_ = site;
  // A container letting go of its site keeps the mode it last gave.
  if (site_) setUserMode(readUserMode());
}

// An existing window is merely shown again. Otherwise the site is asked, told of the activation,
// and then queried for window and rectangles. Once OnInPlaceActivate has succeeded, every failing
// exit calls OnInPlaceDeactivate, so the container's view stays in balance. inPlaceSite_ is set
// only after the window has been created, and from then on deactivateInPlace owes the site that
// call.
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
  // Without a window context the caller's rectangle serves, unclipped; with neither, there is no
  // place for the window and the activation is taken back.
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
  // Kept for the activation: UI activation names the control to them.
  frame_ = frame;
  document_ = document;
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
  // Leaving the UI needs the frame, the document and the window, so it comes before they are
  // dropped.
  leaveUi();
  frame_.Reset();
  document_.Reset();
  window_->destroy();
  host_.setOwnerWindow(nullptr);
  // The member is emptied before the site is called: a deactivation that the container starts from
  // inside this call returns at the first check, and the site hears of the end once.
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
  // Pixels become twips through the window's DPI: 300 pixels at 96 DPI are 300 * 1440 / 96 = 4500
  // twips.
  if (dpi > 0) control_->surface.setHeight(static_cast<float>((position.bottom - position.top) * 1440.0 / dpi));
}

void OcrObject::applyClip(const RECT& position, const RECT* clip) {
  HWND window = window_->hwnd();
  if (!window) return;
  // For a position of (100,50)-(300,150) and a clip of (0,0)-(200,400), visible becomes
  // (100,50)-(200,150), and the region (0,0)-(100,100) in window coordinates. No overlap gives an
  // empty region, which hides the window; a null clip leaves the whole position visible.
  RECT visible = position;
  if (clip && !IntersectRect(&visible, &position, clip)) SetRectEmpty(&visible);
  // A fully visible window needs no region, and one left from an earlier clip has to be removed.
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
  // Only the height reaches the surface, in twips: 2540 HIMETRIC become 1440.
  control_->surface.setHeight(static_cast<float>(size.cy / kHimetricPerTwip));
}

HRESULT OcrObject::ensureAdviseHolder() {
  return adviseHolder_ ? S_OK : CreateOleAdviseHolder(&adviseHolder_);
}

HRESULT OcrObject::oleAdvise(IAdviseSink* sink, DWORD* connection) {
  HRESULT hr = ensureAdviseHolder();
  if (FAILED(hr)) return hr;
  return adviseHolder_->Advise(sink, connection);
}

HRESULT OcrObject::oleUnadvise(DWORD connection) {
  // The holder is made on first use, so without one no connection can have been given out.
  if (!adviseHolder_) return OLE_E_NOCONNECTION;
  return adviseHolder_->Unadvise(connection);
}

HRESULT OcrObject::oleEnumAdvise(IEnumSTATDATA** advise) {
  if (!advise) return E_POINTER;
  *advise = nullptr;
  // Never success without an enumerator: with nothing advised it is an
  // empty one, as after the last Unadvise.
  HRESULT hr = ensureAdviseHolder();
  if (FAILED(hr)) return hr;
  return adviseHolder_->EnumAdvise(advise);
}

// There is one view sink: a new call replaces the former one, and null removes it. With
// ADVF_PRIMEFIRST the sink is notified at once, without waiting for a change.
void OcrObject::setViewAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink) {
  viewAspects_ = aspects;
  viewFlags_ = flags;
  viewSink_ = sink;
  if (sink && (flags & ADVF_PRIMEFIRST)) sink->OnViewChange(DVASPECT_CONTENT, -1);
}

void OcrObject::viewAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) const {
  // Every out parameter may be null. A sink that is returned carries a reference for the caller to
  // release.
  if (aspects) *aspects = viewAspects_;
  if (flags) *flags = viewFlags_;
  if (sink) {
    *sink = viewSink_.Get();
    if (*sink) (*sink)->AddRef();
  }
}

void OcrObject::close() {
  // The container may call Close again from inside the notifications below; the flag makes that
  // inner call do nothing.
  if (closing_) return;
  closing_ = true;
  // Deactivating and SendOnClose may make the container drop its last reference, and members are
  // still used after them.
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
    // Reached only when GetText did not throw. Without a selector object the key itself is cached,
    // until the language observer clears the map.
    keyTexts_[key] = text;
  } catch (...) {
    // A kit that cannot answer leaves the key visible, and is asked again next time.
  }
  return text;
}

void OcrObject::Init(std::int16_t& nummer, std::int16_t& aktuelleMaschine, String& maschinenBezeichnung, bool value) {
  // A further Init at design time replaces the one held, so only the last is carried out.
  if (!userMode_) {
    // Init starts the cycle and writes the log: a form designer gets
    // neither, and the call is carried out when the container runs.
    deferredInit_ = InitCall{nummer, aktuelleMaschine, maschinenBezeichnung, value};
    return;
  }
  control_->Init(nummer, aktuelleMaschine, maschinenBezeichnung, value);
  // The queues are emptied into locals before the replay, because note() appends to pendingNotes_
  // again while the log still has no name, which would disturb a loop over the member itself.
  std::vector<String> notes = std::move(pendingNotes_);
  pendingNotes_.clear();
  for (const String& text : notes) note(text);
  std::vector<PendingReport> reports = std::move(pendingReports_);
  pendingReports_.clear();
  for (const PendingReport& r : reports)
    kw::ReportError(static_cast<double>(r.error.number()), r.error.description(), r.error.source(), r.location, env_);
}

KitControl::Ambient OcrObject::ambient(const kw::Font& font) {
  // The lambda reads userMode_ when it is asked, so a kit control gets the present mode rather
  // than the one at its creation.
  return {font, kw::Surface::kBackColor, [this] { return userMode_; }};
}

void OcrObject::createKitControls() {
  kw::Surface& s = control_->surface;
  if (IUnknown* selector = selectorObject(control_->HmiLanguage)) {
    std::wstring name = progId(u"LanguageSelector", kSelectorProgId);
    try {
      selector_ = KitControl::site(selector, name, u"LanguageSelector", ambient(s.KommText.font()));
    } catch (const ComError& error) {
      // Unsited, it still gives the texts and the event.
      kitFailure(name, error, u".UserControl_Initialize", false);
    }
  }
  const std::wstring labelClass = progId(u"IndexLabel", kIndexLabelProgId);
  for (kw::Label* label : {&s.Ueberschrift, &s.KommBeschriftung, &s.KommText, &s.FehlerBeschriftung, &s.FehlerText}) {
    auto slot = std::make_unique<KitLabel>(*this, *label, labelClass);
    try {
      slot->control = KitControl::create(labelClass, u"IndexLabel", ambient(label->font()));
      if (!label->textKey().empty()) slot->control->setIndexKey(label->textKey());
      label->bind(slot->control.get());
    } catch (const ComError& error) {
      slot->control.reset();
      kitFailure(labelClass, error, u".UserControl_Initialize", true);
    }
    // The slot is kept even when its control failed, so that index i still means the same label
    // when the constructor fills labelPeers. Its activate then returns null.
    kitLabels_.push_back(std::move(slot));
  }
}

void OcrObject::destroyKitControls() {
  // Each label is unbound before its control is destroyed, since the binding is a bare pointer.
  for (auto slot = kitLabels_.rbegin(); slot != kitLabels_.rend(); ++slot) {
    (*slot)->label.bind(nullptr);
    (*slot)->control.reset();
  }
  kitLabels_.clear();
  selector_.reset();
}

HWND OcrObject::KitLabel::activate(HWND parent, const RECT& place) {
  if (!control) return nullptr;
  try {
    return control->activate(parent, place);
  } catch (const ComError& error) {
    // Drawn by the surface from now on, its texts the model's.
    label.bind(nullptr);
    control.reset();
    owner.kitFailure(progId, error, u".UserControl_Show", true);
    return nullptr;
  }
}

void OcrObject::kitFailure(const std::wstring& progId, const ComError& error, const char16_t* procedure,
                           bool drawnHere) {
  // The five labels share one class, so a class that cannot be created yields one note and one
  // report, not five.
  for (const std::wstring& known : kitFailures_)
    if (known == progId) return;
  kitFailures_.push_back(progId);
  note(error.description() + (drawnHere ? u"; the control draws the label itself" : u""));
  String location = control_->Daten.OrtPraefix + procedure;
  if (control_->Daten.LogDatei.empty()) {
    pendingReports_.push_back({error, location});
  } else {
    kw::ReportError(static_cast<double>(error.number()), error.description(), error.source(), location, env_);
  }
}

void OcrObject::Terminate(bool value) {
  // A container that ends the control before it ran must not find it
  // starting when it switches to run mode, whatever the value says.
  deferredInit_.reset();
  control_->Terminate(value);
}

std::wstring OcrObject::progId(const char16_t* key, const wchar_t* builtIn) {
  return wide(kw::LoadComponentProgId(key, fromWide(builtIn), env_));
}

void OcrObject::note(const String& text) {
  // control_ is still null while the kw::OCR constructor runs, and a note from an adapter at that
  // time must go to the queue.
  if (control_ && !control_->Daten.LogDatei.empty()) {
    kw::SchreibeLog(text, u"T", 0, control_->Daten);
  } else {
    pendingNotes_.push_back(text);
  }
}

void OcrObject::surfaceChanged() {
  window_->update();
  // In place, the window shows the change itself; the view sink is told only while the control is
  // not active.
  if (!inPlaceSite_ && viewSink_ && (viewAspects_ & DVASPECT_CONTENT)) viewSink_->OnViewChange(DVASPECT_CONTENT, -1);
}

void OcrObject::click(int id) {
  // At design time a click selects the control in the designer, nothing more.
  if (!userMode_) return;
  switch (id) {
    case ids::kCommandReset: control_->CommandReset_Click(); break;
    case ids::kCommandLevel: control_->CommandLevel_Click(); break;
    case ids::kCommandLogFile: control_->CommandLogFile_Click(); break;
    case ids::kCommandTest: control_->CommandTest_Click(); break;
    default: break;
  }
}

HRESULT OcrObject::uiActivate(IOleClientSite* site, HWND parent, const RECT* position) {
  HRESULT hr = activateInPlace(site, parent, position);
  if (FAILED(hr)) return hr;
  if (!inPlaceSite_ || !window_->hwnd()) return E_UNEXPECTED;
  KeepAlive hold(identity());
  if (!uiActive_) {
    // The local copy keeps the site alive during the call and lets the check below notice that the
    // activation ended or was replaced meanwhile.
    ComPtr<IOleInPlaceSite> inPlaceSite = inPlaceSite_;
    hr = inPlaceSite->OnUIActivate();
    if (FAILED(hr)) return hr;
    // The container may have deactivated the control inside its call.
    if (inPlaceSite_ != inPlaceSite) return E_UNEXPECTED;
    // Set before the focus moves: focusChanged(true) would otherwise start a second UI activation.
    uiActive_ = true;
    auto* active = static_cast<IOleInPlaceActiveObject*>(&inPlace_);
    if (frame_) frame_->SetActiveObject(active, nullptr);
    if (document_) document_->SetActiveObject(active, nullptr);
  }
  // Focus already inside stays where it is, so a click on a later button is not pulled back to the
  // first.
  if (!window_->contains(GetFocus())) window_->focusFirst();
  return S_OK;
}

HRESULT OcrObject::uiDeactivate() {
  if (!uiActive_) return S_OK;
  KeepAlive hold(identity());
  // Cleared before the calls out, so that a nested uiDeactivate returns at once. The local
  // pointers keep frame and document alive should the members be reset meanwhile.
  uiActive_ = false;
  ComPtr<IOleInPlaceFrame> frame = frame_;
  ComPtr<IOleInPlaceUIWindow> document = document_;
  if (document) document->SetActiveObject(nullptr, nullptr);
  if (frame) frame->SetActiveObject(nullptr, nullptr);
  if (inPlaceSite_) inPlaceSite_->OnUIDeactivate(FALSE);
  return S_OK;
}

void OcrObject::leaveUi() {
  // The loss of focus is reported while the site still counts the control as active; uiDeactivate
  // then does nothing if the UI was not active.
  if (window_->focusInside()) focusChanged(false);
  uiDeactivate();
}

void OcrObject::focusChanged(bool entered) {
  KeepAlive hold(identity());
  // Focus that arrives by the container's own navigation makes the control
  // its active object, as a click does.
  if (entered && !uiActive_ && inPlaceSite_) uiActivate(nullptr, nullptr, nullptr);
  ComPtr<IOleControlSite> controlSite;
  if (site_ && SUCCEEDED(site_.As(&controlSite))) controlSite->OnFocus(entered ? TRUE : FALSE);
}

HRESULT OcrObject::translateAccelerator(MSG& msg) {
  KeepAlive hold(identity());
  if (window_->translateKey(msg)) return S_OK;
  // Past the last button the container's own navigation takes the focus
  // on: S_FALSE lets its loop go on to it.
  return siteTranslateAccelerator(msg);
}

HRESULT OcrObject::siteTranslateAccelerator(MSG& msg) {
  ComPtr<IOleControlSite> controlSite;
  if (!site_ || FAILED(site_.As(&controlSite))) return S_FALSE;
  DWORD modifiers = 0;
  // The high bit of GetKeyState means the key is down. Shift and Ctrl together give 0x1 | 0x2 =
  // 0x3.
  if (GetKeyState(VK_SHIFT) & 0x8000) modifiers |= kKeyModShift;
  if (GetKeyState(VK_CONTROL) & 0x8000) modifiers |= kKeyModControl;
  if (GetKeyState(VK_MENU) & 0x8000) modifiers |= kKeyModAlt;
  return controlSite->TranslateAccelerator(&msg, modifiers) == S_OK ? S_OK : S_FALSE;
}

// A site without IDispatch or without the property is a running container.
bool OcrObject::readUserMode() {
  ComPtr<IDispatch> ambient;
  if (!site_ || FAILED(site_.As(&ambient))) return true;
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  VARIANT value;
  VariantInit(&value);
  HRESULT hr = ambient->Invoke(DISPID_AMBIENT_USERMODE, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none,
                               &value, nullptr, nullptr);
  // True stands unless the site gives a value that converts to a Boolean, so a failed Invoke or
  // conversion also means run mode.
  bool userMode = true;
  if (SUCCEEDED(hr) && SUCCEEDED(VariantChangeType(&value, &value, 0, VT_BOOL))) userMode = value.boolVal != VARIANT_FALSE;
  VariantClear(&value);
  return userMode;
}

void OcrObject::setUserMode(bool userMode) {
  if (userMode == userMode_) return;
  userMode_ = userMode;
  control_->AmbientUserMode = userMode;
  if (selector_) selector_->ambientChanged(DISPID_AMBIENT_USERMODE);
  for (auto& slot : kitLabels_)
    if (slot->control) slot->control->ambientChanged(DISPID_AMBIENT_USERMODE);
  // Timers are released before the held Init runs below, and held again on the return to design
  // mode.
  host_.holdTimers(!userMode);
  if (userMode && deferredInit_) {
    KeepAlive hold(identity());
    // The call is moved out and the slot emptied first, so it runs once. userMode_ is already
    // true, so Init does not defer it again. What Init writes to its reference parameters stays in
    // this local copy.
    InitCall call = std::move(*deferredInit_);
    deferredInit_.reset();
    Init(call.nummer, call.aktuelleMaschine, call.maschinenBezeichnung, call.value);
  }
}

void OcrObject::ambientChanged(DISPID id) {
  // DISPID_UNKNOWN announces that several ambient properties may have changed, so the mode is read
  // again then too.
  if (id == DISPID_AMBIENT_USERMODE || id == DISPID_UNKNOWN) setUserMode(readUserMode());
}

HRESULT createOcrObject(REFIID iid, void** object) { return createObject<OcrObject>(iid, object); }

}  // namespace kw::win

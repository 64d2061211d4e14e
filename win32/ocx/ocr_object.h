#pragma once
// The COM object of the control class OCR: it owns the portable control
// kw::OCR with its environment, the surface window and the site, and
// answers for all its interface families (facets.h).
#include <windows.h>
#include <ocidl.h>

#include <wrl/client.h>

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "adapters/error_message_adapter.h"
#include "adapters/language_kit_adapter.h"
#include "adapters/variable_server_adapter.h"
#include "com/module.h"
#include "control/ocr.h"
#include "host/win32_host.h"
#include "ocx/facets.h"
#include "ocx/kit_controls.h"
#include "surface/surface_window.h"

namespace kw::win {

using Microsoft::WRL::ComPtr;

// How the control wants to be hosted: active whenever it is visible, in
// place, with its site set before anything else.
inline constexpr DWORD kOcrMiscStatus = OLEMISC_RECOMPOSEONRESIZE | OLEMISC_CANTLINKINSIDE | OLEMISC_INSIDEOUT |
                                        OLEMISC_ACTIVATEWHENVISIBLE | OLEMISC_SETCLIENTSITEFIRST;

class OcrObject final : private AdapterSite {
 public:
  OcrObject();
  OcrObject(const OcrObject&) = delete;
  OcrObject& operator=(const OcrObject&) = delete;
  ~OcrObject();

  HRESULT QueryInterface(REFIID iid, void** object);
  ULONG AddRef();
  ULONG Release();
  IUnknown& identity() { return *static_cast<_OCR*>(&automation_); }

  kw::OCR& control() { return *control_; }
  kw::Surface& surface() { return control_->surface; }

  // The site and in-place activation (IOleObject, IOleInPlaceObject).
  void setClientSite(IOleClientSite* site);
  IOleClientSite* clientSite() const { return site_.Get(); }
  HRESULT activateInPlace(IOleClientSite* site, HWND parent, const RECT* position);
  HRESULT deactivateInPlace();
  bool inPlaceActive() const { return inPlaceSite_ != nullptr; }
  SurfaceWindow& window() { return *window_; }
  // The control's place in the container's window; only the part inside
  // clip (null: all of it) is visible.
  void setObjectRects(const RECT& position, const RECT* clip);

  // UI activation: in place first, then the container's active object and
  // the focus on the first button (IOleInPlaceActiveObject).
  HRESULT uiActivate(IOleClientSite* site, HWND parent, const RECT* position);
  HRESULT uiDeactivate();
  // The keyboard message for the control's navigation, else for the
  // container's IOleControlSite::TranslateAccelerator.
  HRESULT translateAccelerator(MSG& msg);

  // The ambient UserMode: false in a form designer, where the surface shows
  // but no pass runs and the buttons start nothing.
  bool userMode() const { return userMode_; }
  void ambientChanged(DISPID id);

  // The size the container gives the control, in HIMETRIC (0.01 mm).
  SIZEL extent() const { return extent_; }
  void setExtent(const SIZEL& himetric);
  // Whether the extent changed since it was last saved or loaded.
  bool extentDirty() const { return extentDirty_; }
  void setExtentDirty(bool dirty) { extentDirty_ = dirty; }

  // Advise sinks of IOleObject and IViewObject.
  HRESULT oleAdvise(IAdviseSink* sink, DWORD* connection);
  HRESULT oleUnadvise(DWORD connection);
  HRESULT oleEnumAdvise(IEnumSTATDATA** advise);
  void setViewAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink);
  void viewAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) const;
  void close();

  // The text of a design-time key through the control's language selector.
  String keyText(const String& key);

  // Init, then the notes that came before the log had its name.
  void Init(std::int16_t& nummer, std::int16_t& aktuelleMaschine, String& maschinenBezeichnung, bool value);
  // Terminate; an Init held back at design time is dropped with it.
  void Terminate(bool value);

 private:
  void surfaceChanged();
  void click(int id);
  // The window region that shows only the part of position inside clip.
  void applyClip(const RECT& position, const RECT* clip);
  HRESULT ensureAdviseHolder();
  // The container destroyed the window without deactivating the control.
  void forgetLostWindow();
  void focusChanged(bool entered);
  // The focus leaves with the window: the container hears of it, and the UI goes.
  void leaveUi();
  HRESULT siteTranslateAccelerator(MSG& msg);
  bool readUserMode();
  void setUserMode(bool userMode);

  // The kit's controls on the surface: the selector sited, the five labels
  // created and sited; torn down in the reverse order.
  void createKitControls();
  void destroyKitControls();
  KitControl::Ambient ambient(const kw::Font& font);
  // A kit control that cannot be had: said once per class, in the log and
  // as a report (held until Init, like the notes).
  void kitFailure(const std::wstring& progId, const ComError& error, const char16_t* procedure, bool drawnHere);

  std::wstring progId(const char16_t* key, const wchar_t* builtIn) override;
  void note(const String& text) override;
  IUnknown* lifeline() override { return &identity(); }

  ULONG refs_ = 1;
  ModuleReference module_;

  Automation automation_{*this};
  OleObject oleObject_{*this};
  InPlaceObject inPlace_{*this};
  OleControl oleControl_{*this};
  ViewObject viewObject_{*this};
  Persistence persistence_{*this};
  Events events_{*this, identity()};

  Win32Host host_{&identity()};
  VariableServerAdapter server_{*this};
  LanguageKitAdapter kit_{*this};
  ErrorMessageAdapter errors_{*this};
  kw::Environment env_;
  std::unique_ptr<kw::OCR> control_;
  std::vector<String> pendingNotes_;
  struct KitLabel final : LabelPeer {
    KitLabel(OcrObject& o, kw::Label& l, std::wstring c) : owner(o), label(l), progId(std::move(c)) {}
    HWND activate(HWND parent, const RECT& place) override;
    void place(const RECT& place) override {
      if (!control) return;
      control->place(place);
      // A new layout may come with another DPI: the font's pixels follow.
      control->ambientChanged(DISPID_AMBIENT_FONT);
    }
    void deactivate() override {
      if (control) control->deactivate();
    }
    OcrObject& owner;
    kw::Label& label;
    std::wstring progId;
    std::unique_ptr<KitControl> control;
  };
  std::unique_ptr<KitControl> selector_;
  std::vector<std::unique_ptr<KitLabel>> kitLabels_;
  std::vector<std::wstring> kitFailures_;
  struct PendingReport {
    ComError error;
    String location;
  };
  std::vector<PendingReport> pendingReports_;
  std::unique_ptr<SurfaceWindow> window_;

  ComPtr<IOleClientSite> site_;
  ComPtr<IOleInPlaceSite> inPlaceSite_;
  ComPtr<IOleAdviseHolder> adviseHolder_;
  ComPtr<IAdviseSink> viewSink_;
  DWORD viewAspects_ = 0;
  DWORD viewFlags_ = 0;
  SIZEL extent_;
  bool closing_ = false;
  bool extentDirty_ = false;
  // The texts of the design-time keys in the kit's present language.
  std::map<String, String> keyTexts_;

  bool uiActive_ = false;
  ComPtr<IOleInPlaceFrame> frame_;
  ComPtr<IOleInPlaceUIWindow> document_;
  bool userMode_ = true;
  // Init asked for at design time, carried out when the container runs.
  struct InitCall {
    std::int16_t nummer;
    std::int16_t aktuelleMaschine;
    String maschinenBezeichnung;
    bool value;
  };
  std::optional<InitCall> deferredInit_;
};

HRESULT createOcrObject(REFIID iid, void** object);

}  // namespace kw::win

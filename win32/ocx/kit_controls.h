#pragma once
// The language kit's controls on the control's surface, with the control as
// their container: each one sited (client site, in-place site, ambient
// properties), placed in the surface window, and torn down in the reverse
// order of its making. A label's texts go to the kit's control behind it.
#include <windows.h>
#include <ole2.h>

#include <wrl/client.h>

#include <functional>
#include <memory>
#include <string>

#include "com/by_name.h"
#include "control/surface.h"
#include "outside/com_error.h"

namespace kw::win {

using Microsoft::WRL::ComPtr;

class KitSite;

class KitControl final : public kw::LabelBinding {
 public:
  // What the container tells its kit controls.
  struct Ambient {
    kw::Font font;
    std::int32_t backColor;
    std::function<bool()> userMode;
  };
  // Each throws ComError naming the step that failed, the class and the
  // [Components] key: "cannot create 'X' ([Components] IndexLabel): reason"
  // (also for a missing licence), "cannot site ...".
  static std::unique_ptr<KitControl> create(const std::wstring& progId, const char16_t* key, Ambient ambient);
  // An object made elsewhere (the selector, which the core holds), sited here.
  static std::unique_ptr<KitControl> site(IUnknown* object, const std::wstring& progId, const char16_t* key,
                                          Ambient ambient);
  KitControl(const KitControl&) = delete;
  KitControl& operator=(const KitControl&) = delete;
  // InPlaceDeactivate, Close, SetClientSite(nullptr), release.
  ~KitControl() override;

  // In place in parent at place; its window. Throws ComError ("cannot activate ...").
  HWND activate(HWND parent, const RECT& place);
  void place(const RECT& place);
  void deactivate();
  void ambientChanged(DISPID id);
  // The design-time text key, which the kit shows and re-translates itself.
  void setIndexKey(const String& key);

  String TextOff() override;
  void setTextOff(const String& text) override;
  void setHeaderText(const String& text) override;

 private:
  KitControl(ComPtr<IUnknown> object, CLSID clsid, const std::wstring& progId, const char16_t* key, Ambient ambient);
  void siteIt();
  [[noreturn]] void fail(const char16_t* step, const kw::ComError& error) const;

  ComPtr<IUnknown> object_;
  ComPtr<IOleObject> ole_;
  KitSite* site_ = nullptr;  // owned by its reference count
  BoundObject bound_;
  HWND window_ = nullptr;
  std::wstring progId_;
  const char16_t* key_;
};

}  // namespace kw::win

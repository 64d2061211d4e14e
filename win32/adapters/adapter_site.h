#pragma once
// What the adapters need of the control they serve: the ProgID that the
// host names for each outside class, a line in the control's log, and the
// object that is held while an outside object's event runs.
#include <windows.h>
#include <unknwn.h>

#include <wrl/client.h>

#include <string>

#include "com/by_name.h"
#include "com/create.h"
#include "outside/com_error.h"
#include "outside/text.h"

namespace kw::win {

class AdapterSite {
 public:
  virtual ~AdapterSite() = default;
  // The entry key of section Components in the control's INI file, read
  // anew; builtIn when the entry is missing or empty.
  virtual std::wstring progId(const char16_t* key, const wchar_t* builtIn) = 0;
  virtual void note(const String& text) = 0;
  virtual IUnknown* lifeline() = 0;
};

// CreateObject of the class that key names. A failure names the class and
// the key, so that the report says which entry to mend.
inline Component createComponent(AdapterSite& site, const char16_t* key, const wchar_t* builtIn) {
  std::wstring name = site.progId(key, builtIn);
  try {
    Component made;
    createByProgId(name.c_str(), IID_IUnknown, reinterpret_cast<void**>(made.object.GetAddressOf()), &made.clsid);
    return made;
  } catch (const ComError& error) {
    String named = u"cannot create '" + String(name.begin(), name.end()) + u"' ([Components] " + key + u"): ";
    throw ComError(error.number(), named + error.description(), error.source());
  }
}

}  // namespace kw::win

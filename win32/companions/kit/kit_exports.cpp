// The classes of HmiLanguage.dll (HmiLanguageAlt.dll: the same with other
// identifiers), the stand-in language kit, for the companions' entry
// points; the kit's identifiers are defined here.
#include <initguid.h>

#include <windows.h>

#include "com/class_factory.h"
#include "com/registry.h"
#include "companions/companion_server.h"
#include "companions/kit/kit_objects.h"
#include "companions/kit/kit_types.h"

namespace kw::win {

namespace {

const ClassEntry kClasses[] = {{&CLSID_HmiLangSelect, createSelector}, {&CLSID_HmiIndex, createIndexLabel}};

const ClassRegistration kRegistrations[] = {
    {&CLSID_HmiLangSelect, L"HMI language selector (stand-in)", L"" KW_KIT_PROGIDS ".HmiLangSelect",
     &LIBID_HmiLanguageLib, L"1.0"},
    {&CLSID_HmiIndex, L"HMI text label (stand-in)", L"" KW_KIT_PROGIDS ".HmiIndex", &LIBID_HmiLanguageLib, L"1.0"},
};

// The kit's language is the process's: it stays loaded.
constexpr CompanionServer kServer(kClasses, kRegistrations, true);

}  // namespace

const CompanionServer& companionServer() { return kServer; }

}  // namespace kw::win

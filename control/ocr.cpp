#include "control/ocr.h"

#include "support/error_report.h"
#include "support/ini.h"

namespace kw {

OCR::OCR(Environment environment) : env(environment) {
  Daten.env = &env;
  // The surface's timers exist from creation on and stay stopped until Init.
  silently([&] { Timer = env.host.createTimer(1000, [this] { Timer_Timer(); }); });
  silently([&] { TimerTest = env.host.createTimer(2000, [this] { TimerTest_Timer(); }); });
  // A kit that cannot give a selector leaves it nothing: every use is then error 91, reported.
  silently([&] { HmiLanguage = env.kit.createSelector(); });
  silently([&] {
    if (HmiLanguage) HmiLanguage->onLanguageChange([this](std::int32_t language) { HmiLanguage_LanguageChange(language); });
  });
  UserControl_Initialize();
}

OCR::~OCR() {
  UserControl_Terminate();
  // Nothing outside may call back into a control that is gone.
  silently([&] {
    if (HmiLanguage) HmiLanguage->onLanguageChange(nullptr);
  });
  silently([&] { setVSX_ObjDataAccess(nullptr); });
  Timer.reset();
  TimerTest.reset();
}

void OCR::UserControl_Initialize() { Daten.OrtPraefix = u"OCR"; }

void OCR::Start(bool) {}

void OCR::Refresh(bool&) {}

std::int32_t OCR::AbsoluteHoehe() {
  std::int32_t result = 0;
  Guard g(env, u"");
  g([&] { g.setLocation(Daten.OrtPraefix + u".AbsoluteHoeheGet"); });
  g([&] { result = Daten.Hoehe; });
  return result;
}

void OCR::VSX_ObjDataAccess_Notify(const String&) {
  Guard g(env, u"");
  g([&] { g.setLocation(Daten.OrtPraefix + u".VSX_ObjDataAccess_Notify"); });
}

void OCR::setVSX_ObjDataAccess(std::shared_ptr<IDataAccess> object) {
  // Detach from the old object before it may go away, attach to the new one.
  std::shared_ptr<IDataAccess> old = std::move(dataAccess_);
  dataAccess_.reset();
  if (old) silently([&] { old->unadvise(this); });
  old.reset();
  if (object) {
    object->advise(this);
    dataAccess_ = std::move(object);
  }
}

String OCR::iniFile() { return iniFileBesideModule(env.host); }

}  // namespace kw

#pragma once
// The control class OCR: its record, members, surface and procedures. The
// procedures are defined in the folders of their subsystems.
#include <cstdint>
#include <memory>

#include "control/environment.h"
#include "control/record.h"
#include "control/surface.h"
#include "outside/host_services.h"
#include "outside/language_kit.h"
#include "outside/variable_server.h"

namespace kw {

class OCR : private IDataAccessEvents {
 public:
  // Creation runs UserControl_Initialize; destruction runs UserControl_Terminate.
  explicit OCR(Environment env);
  ~OCR() override;
  OCR(const OCR&) = delete;
  OCR& operator=(const OCR&) = delete;

  // The interface _OCR.
  void Init(std::int16_t& Nummer, std::int16_t& AktuelleMaschine, String& MaschinenBezeichnung, bool VNewValue);
  void Start(bool VNewValue);
  std::int32_t AbsoluteHoehe();
  void Refresh(bool& NewValue);
  void Terminate(bool& NewValue);

  // Events.
  void VSX_ObjDataAccess_Notify(const String& strVarName);
  void CommandLevel_Click();
  void CommandLogFile_Click();
  void CommandReset_Click();
  void CommandTest_Click();
  void TimerTest_Timer();
  void Timer_Timer();
  void HmiLanguage_LanguageChange(std::int32_t language);
  void UserControl_Initialize();
  void UserControl_Terminate() noexcept;

  // Steps and transfers.
  void SchrittStart();
  void SchrittNeueVerbindung(const String& Ort);
  void SonderDatenVSXtoPLC(const String& auswahl, const std::shared_ptr<IDataAccess>& dataAccess,
                           const std::shared_ptr<ILanguageSelector>& hmiLanguage, const String& Ort);
  void SonderDatenPLCtoVSX(const std::shared_ptr<IDataAccess>& dataAccess,
                           const std::shared_ptr<ILanguageSelector>& hmiLanguage, const String& Ort);
  void StarteUndWarte(const CommandLine& befehl);

  // Steps 4 to 6 of the teardown, which the reset shares: removes the
  // registered variables and releases the three server objects when
  // connected, skipping failures silently; then Verbunden := 0.
  void releaseConnection() noexcept;
  // Stops the test timer and gives the test button its idle face.
  void stopTestMode() noexcept;

  // The event-receiving member: assigning attaches the control to the
  // object's Notify event, releasing detaches it.
  const std::shared_ptr<IDataAccess>& VSX_ObjDataAccess() const { return dataAccess_; }
  void setVSX_ObjDataAccess(std::shared_ptr<IDataAccess> object);

  // The INI file beside the library: its folder, a backslash, its base name and ".ini".
  String iniFile();

  Environment env;
  Surface surface;
  std::unique_ptr<ITimer> Timer;
  std::unique_ptr<ITimer> TimerTest;
  std::shared_ptr<ILanguageSelector> HmiLanguage;
  SchnittstellenDaten Daten;

  // Members outside the record.
  std::int16_t Nummer = 0;
  std::int16_t AktuelleMaschine = 0;
  String MaschinenBezeichnung;
  std::int16_t ZustandNeu = 0;
  std::int16_t Initialisiert = 0;
  std::int16_t ZustandAlt = 0;
  ServerVariablenTabelle ServerVariablen;

  // The container's ambient UserMode, kept here by the Windows object: false
  // in a form designer, where the teardown reaches nothing outside (a
  // designer closing a form must not reach, nor start, the plant's server).
  bool AmbientUserMode = true;

  // The test mode (offered when the INI key TestModeActive is true).
  std::int16_t TestModeActive = 0;
  double TestZaehler = 0;

 private:
  void Notify(const String& strVarName) override { VSX_ObjDataAccess_Notify(strVarName); }

  std::shared_ptr<IDataAccess> dataAccess_;
  // A pass asked for while one is under way runs when that one has ended.
  bool passRunning_ = false;
  bool passPending_ = false;
};

}  // namespace kw

#pragma once
// What the PLC sees of one machine, beside the control: the machine's PLC
// variables read by name through the variable server's global object, the
// station's code template read (never written), the two writes an engineer
// asks for, and the last failure of these calls. The outside objects are
// those that section Components of the control's KW_OCR.ini names, bound
// as the control binds them.
#include <windows.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "com/by_name.h"

namespace kw::testhost {

// The PLC variables of one machine, in the panel's order.
enum PlcVariable { kState, kSendFlag, kReadRequest, kText11, kText12, kText13, kText21, kText22, kText23 };
inline constexpr int kPlcVariables = 9;

struct Failure {
  HRESULT hr = S_OK;
  std::wstring text;
  std::wstring member;
  bool empty() const { return member.empty(); }
  // "member: 0x80020006 text"
  std::wstring line() const;
};

class Panel {
 public:
  // iniFile: the control's KW_OCR.ini (empty when the control is unknown).
  explicit Panel(std::wstring iniFile);

  // The machine whose variables are shown, as given to Init.
  void setMachine(std::int16_t number, const std::wstring& name);
  bool hasMachine() const { return hasMachine_; }
  const std::wstring& name(int variable) const { return names_[variable]; }
  const std::wstring& templateName() const { return templateName_; }

  // One reading of every value; a value that cannot be read keeps its last.
  void refresh();
  // "Read request": true to the read request.
  void requestRead();
  // "Send texts": the six texts, then true to the send flag; a failing text
  // write leaves the flag alone.
  bool sendTexts(const std::array<std::wstring, 6>& texts);
  // With the simulated server only: the station ready and, when the
  // station's template is empty, the sample template. False otherwise.
  bool makeSimulationReady();

  const std::wstring& value(int variable) const { return values_[variable]; }
  const std::wstring& templateBlock(int index) const { return blocks_[index]; }
  // "SimServerValue" or "data-access object" once the template has been read.
  const std::wstring& templateVia() const { return templateVia_; }

  // The global object: its ProgID, where it comes from, whether the
  // stand-in's Sim* members answer.
  bool haveGlobal() const { return global_ != nullptr; }
  const std::wstring& globalProgId() const { return globalProgId_; }
  bool globalNamedInIni() const { return globalNamed_; }
  bool simulated() const { return simulated_; }

  // The stand-in's live objects of a kind ("server", "station",
  // "dataaccess"); none without the stand-in.
  std::optional<long> liveObjects(const wchar_t* kind);
  // The reports the stand-in error component has received in this process;
  // none when the component is not the stand-in.
  std::optional<long> errorReports();
  const std::wstring& errorComponentProgId() const { return errorProgId_; }

  const Failure& lastFailure() const { return failure_; }
  void setFailure(Failure f) { failure_ = std::move(f); }

 private:
  std::wstring component(const wchar_t* key, const wchar_t* usual, bool* named = nullptr) const;
  // Creates what key names; null (and the failure noted) when it cannot.
  std::unique_ptr<win::BoundObject> create(const wchar_t* key, const wchar_t* usual, const std::wstring& progId);
  bool ensureGlobal();
  void readTemplate();
  void write(int variable, const Variant& value);
  void fail(const std::exception& e, const std::wstring& member);

  std::wstring ini_;
  bool hasMachine_ = false;
  std::array<std::wstring, kPlcVariables> names_;
  std::array<std::wstring, kPlcVariables> values_;
  std::wstring templateName_;
  std::array<std::wstring, 2> blocks_;
  std::wstring templateVia_;

  std::unique_ptr<win::BoundObject> global_;
  std::wstring globalProgId_;
  bool globalNamed_ = false;
  bool simulated_ = false;
  std::unique_ptr<win::BoundObject> access_;  // connected
  std::unique_ptr<win::BoundObject> errors_;
  bool errorsTried_ = false;
  std::wstring errorProgId_;
  Failure failure_;
};

}  // namespace kw::testhost

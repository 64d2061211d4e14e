#pragma once
// Everything a control reaches outside itself, handed in by its host, and the
// state that all controls loaded from one library share.
#include <cstdint>
#include <deque>
#include <memory>

#include "outside/error_message.h"
#include "outside/host_services.h"
#include "outside/language_kit.h"
#include "outside/variable_server.h"

namespace kw {

// A report raised while another one is under way, waiting for its turn with
// its text packed when it was raised; or, with dropped > 0, the notice of
// that many reports that found no room.
struct PendingReport {
  double number = 0;
  String description;
  String source;
  String text;
  std::int32_t dropped = 0;
};

// Module-wide state: one per loaded library, shared by all its controls.
struct ModuleState {
  // Error report (ReportError).
  std::shared_ptr<IErrorMessage> errorObject;
  std::int16_t reportCount = 0;
  String reportTitle;        // U
  std::int16_t reportFlag = 0;   // B
  std::int32_t reportNumber = 0; // F
  bool reporting = false;    // a report under way; reports from inside it wait in pending
  std::deque<PendingReport> pending;

  // The variable server's global object, created on first use.
  std::shared_ptr<IGlobalObject> global;
};

struct Environment {
  IHostServices& host;
  IVariableServer& server;
  ILanguageKit& kit;
  IErrorMessageFactory& errors;
  ModuleState& module;
};

// The global object, created on its first use.
IGlobalObject& globalObject(Environment& env);

}  // namespace kw

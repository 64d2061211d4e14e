#pragma once
// The simulated world around one control, as the host program drives and
// reads it: the variable server with its PLC and station, the language kit
// and the error-message component. A thin layer over sim/, so that the
// scenario runner and the live view speak the format's words.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "control/environment.h"
#include "host/scenario_parser.h"
#include "outside/text.h"
#include "outside/variant.h"

namespace kw {

class PlcStore;

class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  IVariableServer& server();
  ILanguageKit& kit();
  IErrorMessageFactory& errors();

  Variant plc(const String& name) const;
  void setPlc(const String& name, const Variant& value);
  // Where the server keeps the PLC's variables; none: back to memory (plc and setPlc).
  void setPlcStore(std::shared_ptr<PlcStore> store);
  Variant serverVariable(const String& name) const;
  void setServerVariable(const String& name, const Variant& value);
  std::int32_t stationStatus() const;
  void setStationStatus(std::int32_t status);

  // count: none until healed; variable: only calls for that variable.
  void fail(scenario::Op op, const std::optional<String>& variable, std::optional<std::int64_t> count);
  void heal(scenario::Op op, const std::optional<String>& variable);
  bool failing(scenario::Op op) const;
  std::int64_t calls(scenario::Op op, const std::optional<String>& variable) const;
  void resetCounts();

  // The kit's text database and its language.
  void setText(std::int32_t language, const String& key, const String& text);
  // Loads a text file; false and a reason when it cannot be read.
  bool loadTexts(const std::string& path, std::string& reason);
  String text(const String& key) const;  // in the current language, counting no call
  // The languages that hold at least one text, ascending.
  std::vector<std::int32_t> languages() const;
  std::int32_t language() const;
  // Switches and raises the language-change event of every selector.
  void switchLanguage(std::int32_t language);

  // The data-access objects raise Notify for the name.
  void notify(const String& name);

  struct Report {
    double number = 0;
    String description, source, text;
  };
  // Every report since the start, also those no longer kept.
  std::int64_t reports() const;
  std::optional<Report> lastReport() const;
  // The reports after the first count of them, as far as they are still kept.
  std::vector<Report> reportsSince(std::int64_t count) const;

  // The newest reports, those of one number and location as one line with their count; newest last.
  struct ReportLine {
    double number = 0;
    String location, description;
    std::int64_t count = 0;
  };
  std::vector<ReportLine> reportLines() const;

  // Every call of the control on the simulated components, one line each.
  void setTrace(std::function<void(const std::string&)> sink);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kw

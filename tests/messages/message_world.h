#pragma once
// A record in virtual time with a log file in a folder of the test's own,
// a language selector with a text map, and an error component that keeps
// every report: enough world for the message lines and the log writer.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/fake_components.h"
#include "common/temp_folder.h"
#include "control/environment.h"
#include "control/record.h"
#include "control/surface.h"
#include "outside/com_error.h"
#include "outside/regional.h"
#include "system/system.h"
#include "sim/virtual_host.h"

namespace kw::testing {

class FakeSelector : public ILanguageSelector {
 public:
  std::map<String, String> texts;
  int calls = 0;
  String lastKey;
  bool fails = false;

  Variant GetText(String& key) override {
    ++calls;
    lastKey = key;
    if (fails) throw ComError(-2147352567, u"Text database not open", u"HmiLangSelect");
    auto it = texts.find(key);
    return Variant::str(it == texts.end() ? u"?" + key : it->second);
  }
  Variant textById(const String& key) override {
    String k = key;
    return GetText(k);
  }
  Variant CurrentLanguage() override { return Variant::i4(1031); }
  void onLanguageChange(std::function<void(std::int32_t)>) override {}
};

class OneSelectorKit : public ILanguageKit {
 public:
  explicit OneSelectorKit(std::shared_ptr<ILanguageSelector> s) : s_(std::move(s)) {}
  std::shared_ptr<ILanguageSelector> createSelector() override { return s_; }

 private:
  std::shared_ptr<ILanguageSelector> s_;
};

struct MessageWorld {
  TempFolder folder;
  VirtualHost host{folder.path()};
  std::shared_ptr<FakeSelector> selector = std::make_shared<FakeSelector>();
  NoServer server;
  OneSelectorKit kit{selector};
  RecordingErrors errors;
  ModuleState module;
  Environment env{host, server, kit, errors, module};
  Surface surface;
  SchnittstellenDaten daten;

  MessageWorld() {
    // 3 February 2021, 14:03:22
    host.setNow(makeDate(2021, 2, 3, 14, 3, 22));
    daten.env = &env;
    daten.OrtPraefix = u"OCR";
    daten.LogDatei = u16(folder.path()) + u"\\OCR-M1_1.log";
    daten.LogfileSize = 100;
    daten.LogfileLevel = 2;
    daten.ObjCommandLogFile = &surface.CommandLogFile;
  }

  std::string logPath() const { return host.realPath(daten.LogDatei); }
  std::string tmpPath() const { return logPath() + ".tmp"; }
  // The log's bytes; empty when there is no log.
  std::string log() const { return os::read(logPath()).value_or(std::string()); }
  bool logExists() const { return os::exists(logPath()); }
  void setLog(const std::string& bytes) { os::write(logPath(), bytes); }
};

}  // namespace kw::testing

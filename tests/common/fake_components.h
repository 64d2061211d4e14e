#pragma once
// Outside components for tests that need an Environment but not the
// simulation: a server and a kit that are not there, and an error component
// that keeps every report.
#include <memory>
#include <vector>

#include "control/environment.h"
#include "outside/com_error.h"

namespace kw::testing {

// A variable server that is not installed: every creation fails. Where the
// code under test never reaches the server, any use of it is a fault.
class NoServer : public IVariableServer {
 public:
  std::shared_ptr<IGlobalObject> createGlobal() override { raise(rt::InvalidCall); }
  std::shared_ptr<IVSXServer> createServer() override { raise(rt::InvalidCall); }
  std::shared_ptr<IVSXStation> createStation() override { raise(rt::InvalidCall); }
  std::shared_ptr<IDataAccess> createDataAccess() override { raise(rt::InvalidCall); }
};

// A language kit that is not installed.
class NoKit : public ILanguageKit {
 public:
  std::shared_ptr<ILanguageSelector> createSelector() override { raise(rt::InvalidCall); }
};

struct Report {
  double number;
  String description;
  String source;
  String text;
  // The location text: what follows the report's last "###".
  String location() const { return text.substr(text.rfind(u"###") + 3); }
};

// Keeps every report it receives, oldest first.
class RecordingErrors : public IErrorMessageFactory {
 public:
  std::vector<Report> reports;

  std::shared_ptr<IErrorMessage> create() override { return std::make_shared<Sink>(reports); }

 private:
  class Sink : public IErrorMessage {
   public:
    explicit Sink(std::vector<Report>& out) : out_(out) {}
    void ErrMessage(double& number, String& description, String& source, const String& text, bool) override {
      out_.push_back({number, description, source, text});
    }

   private:
    std::vector<Report>& out_;
  };
};

}  // namespace kw::testing

#include "sim/sim_error_messages.h"

namespace kw {
namespace {

class SimErrorMessage : public IErrorMessage {
 public:
  explicit SimErrorMessage(std::shared_ptr<SimErrorMessages::Shared> shared)
      : shared_(std::move(shared)), serial_(++shared_->created) {}
  ~SimErrorMessage() override {
    ++shared_->released;
    shared_->calls->note("release-errmessage");
  }
  SimErrorMessage(const SimErrorMessage&) = delete;
  SimErrorMessage& operator=(const SimErrorMessage&) = delete;

  void ErrMessage(double& number, String& description, String& source, const String& reportText,
                  bool firstCall) override {
    shared_->calls->run(SimOp::ErrMessage,
                        {traceArg(Variant::r8(number)), traceArg(description), traceArg(source), traceArg(reportText),
                         traceArg(Variant::boolean(firstCall))},
                        nullptr, [&] {
                          shared_->reports.push_back(
                              ErrorReportRecord{number, description, source, reportText, firstCall, serial_});
                        });
  }

 private:
  std::shared_ptr<SimErrorMessages::Shared> shared_;
  std::int64_t serial_;
};

}  // namespace

SimErrorMessages::SimErrorMessages(std::shared_ptr<SimCalls> calls) : shared_(std::make_shared<Shared>()) {
  shared_->calls = std::move(calls);
}

std::shared_ptr<IErrorMessage> SimErrorMessages::create() {
  auto object = std::make_shared<SimErrorMessage>(shared_);
  shared_->calls->note("create-errmessage");
  return object;
}

std::optional<ErrorReportRecord> SimErrorMessages::lastReport() const {
  if (shared_->reports.empty()) return std::nullopt;
  return shared_->reports.back();
}

}  // namespace kw

#pragma once
// The simulated error-message component: every object it creates records
// each ErrMessage call in one list shared by all of them.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "outside/error_message.h"
#include "sim/sim_calls.h"

namespace kw {

struct ErrorReportRecord {
  double number = 0;
  String description;
  String source;
  String reportText;
  bool firstCall = false;
  // Which object took the report: 1 for the first one created, and so on.
  std::int64_t object = 0;
};

class SimErrorMessages : public IErrorMessageFactory {
 public:
  explicit SimErrorMessages(std::shared_ptr<SimCalls> calls = std::make_shared<SimCalls>());

  // Never fails ("create-errmessage" in the history, not an op).
  std::shared_ptr<IErrorMessage> create() override;

  // The reports that arrived, oldest first; a call that failed (op
  // ErrMessage) delivered nothing and is not among them.
  const std::vector<ErrorReportRecord>& reports() const { return shared_->reports; }
  std::optional<ErrorReportRecord> lastReport() const;
  void clearReports() { shared_->reports.clear(); }

  std::int64_t createdObjects() const { return shared_->created; }
  std::int64_t liveObjects() const { return shared_->created - shared_->released; }

  struct Shared {
    std::shared_ptr<SimCalls> calls;
    std::vector<ErrorReportRecord> reports;
    std::int64_t created = 0;
    std::int64_t released = 0;
  };

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace kw

#pragma once
// The simulated error-message component: every object it creates records
// each ErrMessage call in one list shared by all of them. The list keeps the
// newest reports within a budget of bytes (a host that runs for days with a
// fault in every pass would otherwise fill its memory); the count of reports
// stays exact.
#include <cstddef>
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

// Reports of one number and location, as a view lists them: a fault that
// comes back every pass is one line with its count.
struct ErrorReportGroup {
  double number = 0;
  String reportText;   // the location argument, as the control passed it
  String description;  // of the newest of them
  std::int64_t count = 0;
};

class SimErrorMessages : public IErrorMessageFactory {
 public:
  explicit SimErrorMessages(std::shared_ptr<SimCalls> calls = std::make_shared<SimCalls>());

  // Never fails ("create-errmessage" in the history, not an op).
  std::shared_ptr<IErrorMessage> create() override;

  // The reports that arrived, oldest first; a call that failed (op
  // ErrMessage) delivered nothing and is not among them.
  // The newest of them when older ones have given way to the budget.
  const std::vector<ErrorReportRecord>& reports() const { return shared_->reports; }
  std::optional<ErrorReportRecord> lastReport() const;
  // Every report that arrived since the start or the last clearReports().
  std::int64_t reportCount() const { return shared_->count; }
  void clearReports();

  // The newest kGroups groups of reports, the group of the newest report last.
  static constexpr std::size_t kGroups = 20;
  const std::vector<ErrorReportGroup>& groups() const { return shared_->groups; }

  static constexpr std::size_t kDefaultBudget = 1024 * 1024;
  // Bytes the kept reports may take (their texts and records); at least the newest is kept.
  void setBudget(std::size_t bytes);

  std::int64_t createdObjects() const { return shared_->created; }
  std::int64_t liveObjects() const { return shared_->created - shared_->released; }

  struct Shared {
    std::shared_ptr<SimCalls> calls;
    std::vector<ErrorReportRecord> reports;
    std::vector<ErrorReportGroup> groups;
    std::int64_t count = 0;
    std::size_t bytes = 0;
    std::size_t budget = kDefaultBudget;
    void add(ErrorReportRecord report);
    void group(const ErrorReportRecord& report);
    void trim();
    std::int64_t created = 0;
    std::int64_t released = 0;
  };

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace kw

/*
 * Creates error-message objects that store their reports in one Shared block, which they co-own
 * and so can use after the factory is gone. A report passes through run to add, which counts it,
 * updates its group, stores it and trims the list when its bytes exceed the budget. Trimming
 * touches neither the groups nor the count.
 */
#include "sim/sim_error_messages.h"

#include <algorithm>

namespace kw {
namespace {

class SimErrorMessage : public IErrorMessage {
 public:
  // serial_ reads shared_, so shared_ must stay declared before it; the members are initialized in
  // that order.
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
                        traceArgs(Variant::r8(number), description, source, reportText, Variant::boolean(firstCall)),
                        nullptr, [&] {
                          shared_->add(
                              ErrorReportRecord{number, description, source, reportText, firstCall, serial_});
                        });
  }

 private:
  std::shared_ptr<SimErrorMessages::Shared> shared_;
  std::int64_t serial_;
};

// Measures text by length, not capacity, so trim takes off exactly what add put on.
std::size_t bytesOf(const ErrorReportRecord& r) {
  return sizeof r + (r.description.size() + r.source.size() + r.reportText.size()) * sizeof(char16_t);
}

}  // namespace

void SimErrorMessages::Shared::add(ErrorReportRecord report) {
  ++count;
  // Grouping and measuring read the texts, so both come before the move.
  group(report);
  bytes += bytesOf(report);
  reports.push_back(std::move(report));
  if (bytes > budget) trim();
}

void SimErrorMessages::Shared::group(const ErrorReportRecord& report) {
  auto same = std::find_if(groups.begin(), groups.end(), [&](const ErrorReportGroup& g) {
    return g.number == report.number && g.reportText == report.reportText;
  });
  ErrorReportGroup g{report.number, report.reportText, report.description, 1};
  if (same != groups.end()) {
    // The old count is read before the erase, which invalidates the iterator. Appending the group
    // again keeps the one longest without a report in front.
    g.count = same->count + 1;
    groups.erase(same);
  } else if (groups.size() >= kGroups) {
    // A 21st group pushes out the front one; if that pair comes back, its count restarts at 1.
    groups.erase(groups.begin());
  }
  groups.push_back(std::move(g));
}

// Drops the oldest down to three quarters of the budget, so that the vector
// moves its elements once per many reports, not at every one.
void SimErrorMessages::Shared::trim() {
  std::size_t drop = 0;
  // Dividing first cannot overflow: the default 1048576 gives 786432. The loop below stops before
  // the last report, even if that one alone exceeds the target.
  const std::size_t target = budget / 4 * 3;
  while (drop + 1 < reports.size() && bytes > target) bytes -= bytesOf(reports[drop++]);
  reports.erase(reports.begin(), reports.begin() + static_cast<std::ptrdiff_t>(drop));
}

// Object counts and the budget stay, so later objects continue the numbering.
void SimErrorMessages::clearReports() {
  shared_->reports.clear();
  shared_->groups.clear();
  shared_->count = 0;
  shared_->bytes = 0;
}

void SimErrorMessages::setBudget(std::size_t bytes) {
  shared_->budget = bytes;
  // A smaller budget takes effect at once; 0 leaves just the newest report.
  if (shared_->bytes > bytes) shared_->trim();
}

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

/*
 * Counts calls per operation and subject and keeps a history limited by size. Counting and
 * recording are separate: record passes the line to the trace first, then stores the call only
 * while a reader is registered.
 */
#include "sim/call_log.h"

namespace kw {

std::string CallRecord::line() const {
  std::string out = name;
  for (const auto& a : args) out += " " + a;
  if (failed)
    out += " -> FAIL";
  else if (!result.empty())
    out += " -> " + result;
  return out;
}

void CallLog::count(SimOp op, const String* subject) {
  ++counts_[static_cast<std::size_t>(op)];
  if (subject) ++subjectCounts_[static_cast<std::size_t>(op)][*subject];
}

std::int64_t CallLog::calls(SimOp op) const { return counts_[static_cast<std::size_t>(op)]; }

std::int64_t CallLog::calls(SimOp op, const String& subject) const {
  const auto& counts = subjectCounts_[static_cast<std::size_t>(op)];
  // find, unlike operator[], adds no entry for a subject never counted.
  auto s = counts.find(subject);
  return s == counts.end() ? 0 : s->second;
}

void CallLog::resetCounts() {
  counts_.fill(0);
  for (auto& counts : subjectCounts_) counts.clear();
}

namespace {

// An estimate from text lengths. A record must give the same figure when added and when trimmed,
// or historyBytes_ would drift.
std::size_t bytesOf(const CallRecord& r) {
  std::size_t n = sizeof r + r.name.size() + r.result.size();
  for (const auto& a : r.args) n += sizeof a + a.size();
  return n;
}

}  // namespace

void CallLog::record(CallRecord call) {
  if (trace_) trace_(call.line());
  if (readers_ == 0) return;
  historyBytes_ += bytesOf(call);
  history_.push_back(std::move(call));
  trimHistory();
}

void CallLog::clearHistory() {
  history_.clear();
  historyBytes_ = 0;
}

void CallLog::setHistoryBytes(std::size_t bytes) {
  historyBudget_ = bytes;
  trimHistory();
}

void CallLog::trimHistory() {
  // A single record larger than the budget stays until the next one arrives.
  while (history_.size() > 1 && historyBytes_ > historyBudget_) {
    historyBytes_ -= bytesOf(history_.front());
    history_.pop_front();
  }
}

}  // namespace kw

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
  if (subject) ++subjectCounts_[op][*subject];
}

std::int64_t CallLog::calls(SimOp op) const { return counts_[static_cast<std::size_t>(op)]; }

std::int64_t CallLog::calls(SimOp op, const String& subject) const {
  auto it = subjectCounts_.find(op);
  if (it == subjectCounts_.end()) return 0;
  auto s = it->second.find(subject);
  return s == it->second.end() ? 0 : s->second;
}

void CallLog::resetCounts() {
  counts_.fill(0);
  subjectCounts_.clear();
}

void CallLog::record(CallRecord call) {
  if (trace_) trace_(call.line());
  if (historyLimit_ == 0) return;
  if (history_.size() >= historyLimit_) history_.pop_front();
  history_.push_back(std::move(call));
}

void CallLog::setHistoryLimit(std::size_t limit) {
  historyLimit_ = limit;
  while (history_.size() > historyLimit_) history_.pop_front();
}

}  // namespace kw

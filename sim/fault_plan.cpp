/*
 * Keeps planned failures per operation and subject and spends them as calls arrive. An operation's
 * entry is removed with its last plan.
 */
#include "sim/fault_plan.h"

namespace kw {
namespace {
const String kGeneral;
}  // namespace

void FaultPlan::fail(SimOp op, std::optional<std::int64_t> times) { fail(op, kGeneral, times); }

void FaultPlan::fail(SimOp op, const String& subject, std::optional<std::int64_t> times) {
  if (times && *times <= 0) {
    heal(op, subject);
    return;
  }
  // Replaces an earlier plan; counts do not add up.
  plans_[op][subject] = Plan{times ? *times : -1};
}

void FaultPlan::heal(SimOp op) { plans_.erase(op); }

void FaultPlan::heal(SimOp op, const String& subject) {
  auto it = plans_.find(op);
  if (it == plans_.end()) return;
  it->second.erase(subject);
  if (it->second.empty()) plans_.erase(it);
}

void FaultPlan::healAll() { plans_.clear(); }

bool FaultPlan::failing(SimOp op) const {
  auto it = plans_.find(op);
  return it != plans_.end() && !it->second.empty();
}

bool FaultPlan::use(std::map<String, Plan>& plans, const String& key) {
  auto it = plans.find(key);
  if (it == plans.end()) return false;
  // With 2 remaining, the first call leaves 1 and the second removes the plan; both fail. A
  // negative count is not lowered.
  if (it->second.remaining > 0 && --it->second.remaining == 0) plans.erase(it);
  return true;
}

bool FaultPlan::takeFailure(SimOp op, const String* subject) {
  auto it = plans_.find(op);
  if (it == plans_.end()) return false;
  // The || stops at a matching subject plan, leaving the general one unspent.
  bool fails = (subject && !subject->empty() && use(it->second, *subject)) || use(it->second, kGeneral);
  if (it->second.empty()) plans_.erase(it);
  return fails;
}

}  // namespace kw

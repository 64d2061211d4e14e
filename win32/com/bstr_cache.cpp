/*
 * Finds repeated texts by linear search and makes a BSTR only on a miss.
 */
#include "com/bstr_cache.h"

namespace kw::win {

BSTR BstrCache::get(StringView text) {
  for (const auto& entry : entries_)
    if (entry.first == text) return entry.second.get();
  Bstr made(text);
  BSTR value = made.get();
  if (entries_.size() < capacity_) {
    entries_.emplace_back(String(text), std::move(made));
  } else {
    entries_[oldest_] = {String(text), std::move(made)};
    // At capacity 32, slot 31 is followed by 0.
    oldest_ = (oldest_ + 1) % capacity_;
  }
  return value;
}

}  // namespace kw::win

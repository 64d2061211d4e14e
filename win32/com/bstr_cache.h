#pragma once
// BSTRs of the texts that a caller passes by value again and again (the
// variable names of every pass), made once each. A member may not free or
// change an argument passed by value, so one BSTR serves every call.
#include <cstddef>
#include <utility>
#include <vector>

#include "com/strings.h"
#include "outside/text.h"

namespace kw::win {

class BstrCache {
 public:
  explicit BstrCache(std::size_t capacity = 32) : capacity_(capacity ? capacity : 1) {}

  // The BSTR of text, kept by the cache until it is destroyed or the entry
  // is replaced (the oldest goes first once the cache is full): valid for
  // the call it is passed to.
  BSTR get(StringView text);

 private:
  std::size_t capacity_;
  std::size_t oldest_ = 0;
  std::vector<std::pair<String, Bstr>> entries_;
};

}  // namespace kw::win

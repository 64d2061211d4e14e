#pragma once
// Named, typed values: the PLC's variables or the server's. A name that was
// never set reads as empty, as a configured variable nobody has written yet.
#include <map>

#include "outside/text.h"
#include "outside/variant.h"

namespace kw {

class VariableStore {
 public:
  Variant get(const String& name) const;
  // Kept exactly as given, type included.
  void set(const String& name, Variant value);
  bool has(const String& name) const { return values_.count(name) != 0; }
  void erase(const String& name) { values_.erase(name); }
  void clear() { values_.clear(); }
  const std::map<String, Variant>& all() const { return values_; }

 private:
  std::map<String, Variant> values_;
};

}  // namespace kw

/*
 * Looks names up without inserting, so reading an unknown name leaves has() and all() unchanged.
 */
#include "sim/variable_store.h"

namespace kw {

Variant VariableStore::get(const String& name) const {
  auto it = values_.find(name);
  return it == values_.end() ? Variant() : it->second;
}

void VariableStore::set(const String& name, Variant value) { values_[name] = std::move(value); }

}  // namespace kw

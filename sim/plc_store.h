#pragma once
// Where the simulated server keeps the PLC's variables: in memory, as the
// tests and the scenario runner have them, or in a real PLC behind a link.
// The server asks its store on every call, so a link must not cache.
#include <memory>
#include <stdexcept>
#include <string>

#include "outside/text.h"
#include "outside/variant.h"
#include "sim/variable_store.h"

namespace kw {

// A call the store could not carry out: the reason, in the store's words,
// goes into the description of the server's error.
class PlcFailure : public std::runtime_error {
 public:
  explicit PlcFailure(const std::string& reason) : std::runtime_error(reason) {}
};

class PlcStore {
 public:
  virtual ~PlcStore() = default;
  // Raise PlcFailure when the variable cannot be read or written.
  virtual Variant read(const String& name) = 0;
  virtual void write(const String& name, const Variant& value) = 0;
};

// The PLC in memory: values kept exactly as written, type included; a name
// never written reads as empty.
class MemoryPlc : public PlcStore {
 public:
  explicit MemoryPlc(VariableStore& values) : values_(values) {}
  Variant read(const String& name) override { return values_.get(name); }
  void write(const String& name, const Variant& value) override { values_.set(name, value); }

 private:
  VariableStore& values_;
};

}  // namespace kw

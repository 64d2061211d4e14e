#pragma once
// The control's Variant and the COM VARIANT, both ways.
#include <windows.h>
#include <oaidl.h>
#include <oleauto.h>

#include "outside/variant.h"

namespace kw::win {

// Owns one VARIANT.
class VariantValue {
 public:
  VariantValue() { VariantInit(&value_); }
  VariantValue(const VariantValue&) = delete;
  VariantValue& operator=(const VariantValue&) = delete;
  ~VariantValue() { VariantClear(&value_); }
  VARIANT* get() { return &value_; }
  const VARIANT* get() const { return &value_; }
  VARIANT* out() {
    VariantClear(&value_);
    return &value_;
  }

 private:
  VARIANT value_;
};

// Writes a copy of value into out, which must hold nothing to free.
void toVariant(const Variant& value, VARIANT& out);
// A value from outside; references are followed. Null reads as Empty; an
// object or a type the control has no model for is error 13.
Variant fromVariant(const VARIANT& value);

}  // namespace kw::win

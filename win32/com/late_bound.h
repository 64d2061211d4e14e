#pragma once
// Calls through IDispatch by member name or dispatch identifier, with the
// arguments a classic late-bound caller passes: by value or as references
// to the caller's variables, which see what the member wrote into them.
#include <windows.h>
#include <oaidl.h>

#include <cstdint>
#include <list>
#include <vector>

#include "com/variants.h"
#include "outside/text.h"
#include "outside/variant.h"

namespace kw::win {

class Arguments {
 public:
  Arguments() = default;
  Arguments(const Arguments&) = delete;
  Arguments& operator=(const Arguments&) = delete;
  ~Arguments();

  Arguments& value(const Variant& v);
  Arguments& value(StringView text);
  // A text passed by value whose BSTR the caller keeps alive over the call.
  Arguments& borrowed(BSTR text);
  Arguments& boolean(bool v);
  Arguments& refString(String& text);
  Arguments& refI2(std::int16_t& v);
  Arguments& refI4(std::int32_t& v);
  Arguments& refDouble(double& v);
  Arguments& refBool(bool& v);
  Arguments& refVariant(const Variant& v);

  // In the order of the member's signature.
  const VARIANTARG* data() const { return argsMore_.empty() ? argsInline_ : argsMore_.data(); }
  std::size_t size() const { return count_; }
  // Copies what the member left in the references into the caller's variables.
  void writeBack();

 private:
  struct Slot {
    enum class Kind { Owned, String, I2, I4, Double, Bool } kind = Kind::Owned;
    VARIANT owned;  // the value, or the variant a reference points to
    BSTR text = nullptr;
    SHORT i2 = 0;
    LONG i4 = 0;
    DOUBLE r8 = 0;
    VARIANT_BOOL b = VARIANT_FALSE;
    void* target = nullptr;  // the caller's variable
    Slot() { VariantInit(&owned); }
  };
  // A new slot that writeBack copies into target.
  Slot& slot(Slot::Kind kind, void* target);
  Slot& newSlot();
  template <class F>
  void forEachSlot(F&& f) {
    for (std::size_t i = 0; i < inlineUsed_; ++i) f(inline_[i]);
    for (Slot& s : more_) f(s);
  }
  // Passes storage (inside a slot) by reference as type.
  Arguments& reference(VARTYPE type, void* storage);

  // A call's few arguments need no allocation of their own; a slot never
  // moves once made, since references point into it. A list, since an
  // empty deque allocates already.
  static constexpr std::size_t kInline = 6;
  void push(const VARIANTARG& arg);
  VARIANTARG argsInline_[kInline];
  std::vector<VARIANTARG> argsMore_;
  std::size_t count_ = 0;
  Slot inline_[kInline];
  std::size_t inlineUsed_ = 0;
  std::list<Slot> more_;
};

DISPID dispatchId(IDispatch* object, const wchar_t* name);

// flags: DISPATCH_METHOD, DISPATCH_PROPERTYGET or DISPATCH_PROPERTYPUT (the
// last argument is then the value assigned). A failure throws ComError.
Variant invoke(IDispatch* object, DISPID id, WORD flags, Arguments& args);
Variant invokeByName(IDispatch* object, const wchar_t* name, WORD flags, Arguments& args);
// The same through the type information of an automation interface, on
// the object's pointer to that interface.
Variant invokeTyped(ITypeInfo* info, IUnknown* instance, REFIID iid, DISPID id, WORD flags, Arguments& args);

}  // namespace kw::win

/*
 * Packs C++ values into VARIANTs, makes the Invoke call and unpacks what comes back. Arguments
 * gathers them in signature order: slots own the storage, while the argument array holds bitwise
 * copies of it or pointers into it. invoke and invokeTyped share invokeWith, which reverses the
 * array, throws on failure, calls writeBack and converts the result. The Arguments object and the
 * variables given to its ref methods must therefore outlive the call.
 */
#include "com/late_bound.h"

#include <algorithm>

#include "com/errors.h"
#include "com/strings.h"
#include "outside/com_error.h"

namespace kw::win {

Arguments::~Arguments() {
  // Only the slots are freed. The argument array merely repeats their pointers, and clearing it
  // too would free them twice; a borrowed text has no slot and stays the caller's.
  forEachSlot([](Slot& s) {
    VariantClear(&s.owned);
    SysFreeString(s.text);
  });
}

void Arguments::push(const VARIANTARG& arg) {
  if (count_ < kInline && argsMore_.empty()) {
    argsInline_[count_++] = arg;
    return;
  }
  // The seventh argument moves the six inline ones into the vector, which data() returns from then
  // on.
  if (argsMore_.empty()) argsMore_.assign(argsInline_, argsInline_ + count_);
  argsMore_.push_back(arg);
  ++count_;
}

Arguments::Slot& Arguments::newSlot() {
  // Counted apart from the arguments, since a borrowed text takes up an argument but no slot.
  if (inlineUsed_ < kInline) return inline_[inlineUsed_++];
  return more_.emplace_back();
}

Arguments& Arguments::value(const Variant& v) {
  Slot& s = newSlot();
  toVariant(v, s.owned);
  push(s.owned);
  return *this;
}

Arguments& Arguments::value(StringView text) {
  Slot& s = newSlot();
  s.owned.bstrVal = Bstr(text).release();
  // Set last: until the string is in place, the slot remains an empty variant that the destructor
  // can clear.
  s.owned.vt = VT_BSTR;
  push(s.owned);
  return *this;
}

Arguments& Arguments::borrowed(BSTR text) {
  VARIANTARG a;
  VariantInit(&a);
  a.vt = VT_BSTR;
  a.bstrVal = text;
  push(a);
  return *this;
}

Arguments& Arguments::boolean(bool v) { return value(Variant::boolean(v)); }

Arguments::Slot& Arguments::slot(Slot::Kind kind, void* target) {
  Slot& s = newSlot();
  s.kind = kind;
  s.target = target;
  return s;
}

Arguments& Arguments::reference(VARTYPE type, void* storage) {
  VARIANTARG a;
  VariantInit(&a);
  a.vt = VT_BYREF | type;
  a.byref = storage;
  push(a);
  return *this;
}

Arguments& Arguments::refString(String& text) {
  Slot& s = slot(Slot::Kind::String, &text);
  // The argument points at s.text itself, so if the member frees this string and stores another,
  // the slot owns the new one.
  s.text = Bstr(text).release();
  return reference(VT_BSTR, &s.text);
}

Arguments& Arguments::refI2(std::int16_t& v) {
  Slot& s = slot(Slot::Kind::I2, &v);
  s.i2 = v;
  return reference(VT_I2, &s.i2);
}

Arguments& Arguments::refI4(std::int32_t& v) {
  Slot& s = slot(Slot::Kind::I4, &v);
  s.i4 = v;
  return reference(VT_I4, &s.i4);
}

Arguments& Arguments::refDouble(double& v) {
  Slot& s = slot(Slot::Kind::Double, &v);
  s.r8 = v;
  return reference(VT_R8, &s.r8);
}

Arguments& Arguments::refBool(bool& v) {
  Slot& s = slot(Slot::Kind::Bool, &v);
  s.b = v ? VARIANT_TRUE : VARIANT_FALSE;
  return reference(VT_BOOL, &s.b);
}

Arguments& Arguments::refVariant(const Variant& v) {
  // With no target, whatever the member writes stays in the slot and is freed with it; the
  // caller's variant does not change.
  Slot& s = slot(Slot::Kind::Owned, nullptr);
  toVariant(v, s.owned);
  return reference(VT_VARIANT, &s.owned);
}

void Arguments::writeBack() {
  forEachSlot([](Slot& s) {
    switch (s.kind) {
      case Slot::Kind::String: {
        // Into the caller's own storage: no new string when the text fits it.
        auto text = reinterpret_cast<const char16_t*>(s.text);
        // A null BSTR counts as empty text, and the stored length keeps embedded null characters.
        static_cast<String*>(s.target)->assign(text ? text : u"", text ? SysStringLen(s.text) : 0);
        break;
      }
      case Slot::Kind::I2: *static_cast<std::int16_t*>(s.target) = s.i2; break;
      case Slot::Kind::I4: *static_cast<std::int32_t*>(s.target) = s.i4; break;
      case Slot::Kind::Double: *static_cast<double*>(s.target) = s.r8; break;
      // Any nonzero value counts as true, not just VARIANT_TRUE, which is -1.
      case Slot::Kind::Bool: *static_cast<bool*>(s.target) = s.b != VARIANT_FALSE; break;
      case Slot::Kind::Owned: break;
    }
  });
}

DISPID dispatchId(IDispatch* object, const wchar_t* name) {
  if (!object) raise(rt::ObjectNotSet);
  DISPID id = DISPID_UNKNOWN;
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  // The classic runtime's "Object doesn't support this property or method".
  if (hr == DISP_E_UNKNOWNNAME) raise(438);
  check(hr, object, IID_IDispatch);
  return id;
}

namespace {

// calls(params, result, exception, badArgument) is the call's Invoke.
template <class Calls>
Variant invokeWith(WORD flags, Arguments& args, IUnknown* object, REFIID iid, Calls&& calls) {
  // Invoke takes them last first.
  VARIANTARG few[8];
  std::vector<VARIANTARG> many;
  VARIANTARG* reversed = few;
  // Up to eight arguments are reversed on the stack; a ninth brings in the vector.
  if (args.size() > 8) {
    many.resize(args.size());
    reversed = many.data();
  }
  // For (a, b, c), rgvarg[0] is c. These are bitwise copies, so they are not cleared here.
  std::reverse_copy(args.data(), args.data() + args.size(), reversed);
  DISPPARAMS params{};
  params.rgvarg = args.size() == 0 ? nullptr : reversed;
  params.cArgs = static_cast<UINT>(args.size());
  DISPID putId = DISPID_PROPERTYPUT;
  // A property put must name its value argument. Named arguments come first in rgvarg, which is
  // where the reversal has put the value, given last.
  if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
    params.rgdispidNamedArgs = &putId;
    params.cNamedArgs = 1;
  }
  VariantValue result;
  EXCEPINFO exception{};
  UINT badArgument = 0;
  HRESULT hr = calls(&params, (flags & DISPATCH_PROPERTYPUT) ? nullptr : result.get(), &exception, &badArgument);
  // Tested before the general check, because the details are in exception and its strings must be
  // freed.
  if (hr == DISP_E_EXCEPTION) throwException(exception);
  if (hr == DISP_E_MEMBERNOTFOUND) raise(438);
  check(hr, object, iid);
  // Reached only on success, so a failed call leaves the caller's variables as they were.
  args.writeBack();
  return fromVariant(*result.get());
}

}  // namespace

Variant invoke(IDispatch* object, DISPID id, WORD flags, Arguments& args) {
  if (!object) raise(rt::ObjectNotSet);
  return invokeWith(flags, args, object, IID_IDispatch,
                    [&](DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception, UINT* badArgument) {
                      return object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, params, result, exception,
                                            badArgument);
                    });
}

Variant invokeTyped(ITypeInfo* info, IUnknown* instance, REFIID iid, DISPID id, WORD flags, Arguments& args) {
  if (!info || !instance) raise(rt::ObjectNotSet);
  return invokeWith(flags, args, instance, iid,
                    [&](DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception, UINT* badArgument) {
                      // The type information calls straight through instance, which must therefore
                      // point to the very interface that info describes.
                      return info->Invoke(instance, id, flags, params, result, exception, badArgument);
                    });
}

Variant invokeByName(IDispatch* object, const wchar_t* name, WORD flags, Arguments& args) {
  // Looks the name up on every call; a caller that repeats one can keep the identifier from
  // dispatchId and use invoke.
  return invoke(object, dispatchId(object, name), flags, args);
}

}  // namespace kw::win

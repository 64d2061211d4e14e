/*
 * Converts values between the control's Variant and COM's VARIANT, in both directions. toVariant
 * fills a fresh VARIANT whose string or array then belongs to the receiver; fromVariant resolves
 * references first, then sends arrays to fromSafeArray and maps the many scalar types onto the few
 * that Variant has. The array helpers call these two functions again for each element, so an array
 * held in a variant element is converted as well. Failures leave through raise or check, and the
 * array helpers end their access to the array data on the way out. No state is kept between calls.
 */
#include "com/variants.h"

#include <cstring>

#include "com/errors.h"
#include "com/strings.h"
#include "outside/com_error.h"

namespace kw::win {

namespace {

SAFEARRAY* toSafeArray(const ArrayData& data) {
  std::vector<SAFEARRAYBOUND> bounds;
  // COM takes an element count and a lower bound: 1 to 10 becomes 10 elements starting at 1, and 0
  // to -1 becomes none.
  for (const auto& b : data.bounds)
    bounds.push_back({static_cast<ULONG>(b.upper - b.lower + 1), static_cast<LONG>(b.lower)});
  SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, static_cast<UINT>(bounds.size()), bounds.data());
  if (!array) raise(rt::OutOfMemory);
  VARIANT* elements = nullptr;
  if (FAILED(SafeArrayAccessData(array, reinterpret_cast<void**>(&elements)))) {
    SafeArrayDestroy(array);
    raise(rt::OutOfMemory);
  }
  // Both keep the elements with the first index varying fastest.
  try {
    for (std::size_t i = 0; i < data.elements.size(); ++i) toVariant(data.elements[i], elements[i]);
  } catch (...) {
    // SafeArrayDestroy refuses an array whose data is still being accessed, so the access ends
    // first. Destroying also clears the elements already written; the others are still VT_EMPTY
    // from the creation.
    SafeArrayUnaccessData(array);
    SafeArrayDestroy(array);
    throw;
  }
  SafeArrayUnaccessData(array);
  return array;
}

Variant fromSafeArray(SAFEARRAY* array) {
  if (!array) raise(rt::ObjectNotSet);
  VARTYPE type = VT_EMPTY;
  check(SafeArrayGetVartype(array, &type));
  ArrayData data;
  UINT dims = SafeArrayGetDim(array);
  // Without dimensions there are no elements. Otherwise the extents multiply: 0 to 2 and 1 to 4
  // give 3 * 4 = 12, and a dimension with its upper bound below its lower one makes the count 0.
  std::size_t count = dims ? 1 : 0;
  for (UINT d = 1; d <= dims; ++d) {
    LONG lower = 0, upper = -1;
    check(SafeArrayGetLBound(array, d, &lower));
    check(SafeArrayGetUBound(array, d, &upper));
    data.bounds.push_back({static_cast<std::int32_t>(lower), static_cast<std::int32_t>(upper)});
    count *= static_cast<std::size_t>(upper >= lower ? upper - lower + 1 : 0);
  }
  std::size_t size = SafeArrayGetElemsize(array);
  char* bytes = nullptr;
  check(SafeArrayAccessData(array, reinterpret_cast<void**>(&bytes)));
  try {
    data.elements.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      const char* element = bytes + i * size;
      if (type == VT_VARIANT) {
        data.elements.push_back(fromVariant(*reinterpret_cast<const VARIANT*>(element)));
        continue;
      }
      // Elements of another type: a by-value variant that borrows them.
      VARIANT borrowed;
      VariantInit(&borrowed);
      // Apart from DECIMAL, which fills the VARIANT itself, only elements that fit the eight bytes
      // of llVal can be borrowed.
      if (size > sizeof(borrowed.llVal) && type != VT_DECIMAL) raise(rt::TypeMismatch);
      if (type == VT_DECIMAL) {
        std::memcpy(&borrowed.decVal, element, sizeof(DECIMAL));
      } else {
        std::memcpy(&borrowed.llVal, element, size);
      }
      // Set after the copy, because a DECIMAL's first bytes lie over vt. The variant is never
      // cleared: a string in it still belongs to the array.
      borrowed.vt = type;
      data.elements.push_back(fromVariant(borrowed));
    }
  } catch (...) {
    SafeArrayUnaccessData(array);
    throw;
  }
  SafeArrayUnaccessData(array);
  return Variant::array(std::move(data));
}

// Variant has no currency or decimal type, so these become doubles, and digits beyond a double's
// precision are lost.
Variant throughDouble(const VARIANT& value) {
  VariantValue converted;
  check(VariantChangeType(converted.get(), const_cast<VARIANT*>(&value), 0, VT_R8));
  return Variant::r8(converted.get()->dblVal);
}

// Keeps whole numbers as I4 while they fit: 2147483647 stays an I4, 2147483648 becomes an R8.
// Beyond 2^53 the double may round.
Variant fromWide64(long long v) {
  if (v >= INT32_MIN && v <= INT32_MAX) return Variant::i4(static_cast<std::int32_t>(v));
  return Variant::r8(static_cast<double>(v));
}

}  // namespace

void toVariant(const Variant& value, VARIANT& out) {
  VariantInit(&out);
  switch (value.type()) {
    case Variant::Type::Empty:
      break;
    case Variant::Type::I2:
      out.vt = VT_I2;
      out.iVal = value.rawI2();
      break;
    case Variant::Type::I4:
      out.vt = VT_I4;
      out.lVal = value.rawI4();
      break;
    case Variant::Type::R8:
      out.vt = VT_R8;
      out.dblVal = value.rawR8();
      break;
    case Variant::Type::Bool:
      out.vt = VT_BOOL;
      out.boolVal = value.rawBool() ? VARIANT_TRUE : VARIANT_FALSE;
      break;
    case Variant::Type::String:
      // The type is set only once the string exists; if making it throws, out is still a valid
      // empty VARIANT. The array case below keeps the same order.
      out.bstrVal = Bstr(value.rawString()).release();
      out.vt = VT_BSTR;
      break;
    case Variant::Type::Date:
      out.vt = VT_DATE;
      out.date = value.rawR8();
      break;
    case Variant::Type::Array:
      out.parray = toSafeArray(value.rawArray());
      out.vt = VT_ARRAY | VT_VARIANT;
      break;
  }
}

Variant fromVariant(const VARIANT& value) {
  VARTYPE type = value.vt;
  // VariantCopyInd follows a single reference to a variant, so this case recurses to reach the
  // value behind a chain of them.
  if (type == (VT_BYREF | VT_VARIANT)) {
    if (!value.pvarVal) raise(rt::ObjectNotSet);
    return fromVariant(*value.pvarVal);
  }
  if (type & VT_BYREF) {
    // The copy owns its string or array, and VariantValue frees it after the conversion, also when
    // that throws.
    VariantValue copy;
    check(VariantCopyInd(copy.get(), const_cast<VARIANT*>(&value)));
    return fromVariant(*copy.get());
  }
  if (type & VT_ARRAY) return fromSafeArray(value.parray);
  switch (type) {
    case VT_EMPTY:
    case VT_NULL:
      return Variant();
    case VT_I1:
      return Variant::i2(value.cVal);
    case VT_UI1:
      return Variant::i2(value.bVal);
    case VT_I2:
      return Variant::i2(value.iVal);
    // Unsigned 16-bit values reach 65535, which an I2 cannot hold.
    case VT_UI2:
      return Variant::i4(value.uiVal);
    case VT_I4:
    case VT_INT:
      return Variant::i4(value.lVal);
    case VT_UI4:
    case VT_UINT:
      return fromWide64(value.ulVal);
    case VT_I8:
      return fromWide64(value.llVal);
    case VT_UI8:
      // Not through fromWide64: as a signed number, a value of 2^63 or more would turn negative.
      return value.ullVal <= INT32_MAX ? Variant::i4(static_cast<std::int32_t>(value.ullVal))
                                       : Variant::r8(static_cast<double>(value.ullVal));
    case VT_R4:
      return Variant::r8(value.fltVal);
    case VT_R8:
      return Variant::r8(value.dblVal);
    case VT_CY:
    case VT_DECIMAL:
      return throughDouble(value);
    case VT_BOOL:
      return Variant::boolean(value.boolVal != VARIANT_FALSE);
    case VT_BSTR:
      return Variant::str(fromBstr(value.bstrVal));
    case VT_DATE:
      return Variant::date(value.date);
    default:
      raise(rt::TypeMismatch);
  }
}

}  // namespace kw::win

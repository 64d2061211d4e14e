/*
 * Implements a tagged value that holds a number, text, date or array and converts between these
 * forms. The type tag decides which member counts: I2, I4 and Bool share int_, R8 and Date share
 * real_, and the rest have members of their own. Conversions to whole numbers go through toR8
 * unless the value is already held as an integer, and text reaches toR8 through parseNumber.
 * Failures are raised as runtime errors, while parseNumber itself only reports false. Copies are
 * deep, so an array belongs to one variant alone.
 */
#include "outside/variant.h"

#include <cmath>
#include <sstream>

#include "outside/com_error.h"

namespace kw {

// Copying the ArrayData copies its elements through this same constructor, so nested arrays are
// duplicated as well.
Variant::Variant(const Variant& o)
    : type_(o.type_), int_(o.int_), real_(o.real_), string_(o.string_),
      array_(o.array_ ? std::make_unique<ArrayData>(*o.array_) : nullptr) {}

Variant& Variant::operator=(const Variant& o) {
  if (this != &o) {
    // The copy is complete before the old content goes. An array may thus be replaced by one of
    // its own elements, and a failed allocation leaves the target unchanged.
    Variant copy(o);
    *this = std::move(copy);
  }
  return *this;
}

Variant::~Variant() = default;

Variant Variant::i2(std::int16_t v) { Variant r; r.type_ = Type::I2; r.int_ = v; return r; }
Variant Variant::i4(std::int32_t v) { Variant r; r.type_ = Type::I4; r.int_ = v; return r; }
Variant Variant::r8(double v) { Variant r; r.type_ = Type::R8; r.real_ = v; return r; }
// True is stored as -1, the value that the numeric conversions return and equalsTrue compares
// with.
Variant Variant::boolean(bool v) { Variant r; r.type_ = Type::Bool; r.int_ = v ? -1 : 0; return r; }
Variant Variant::str(String v) { Variant r; r.type_ = Type::String; r.string_ = std::move(v); return r; }
Variant Variant::date(double d) { Variant r; r.type_ = Type::Date; r.real_ = d; return r; }

Variant Variant::array(std::vector<Variant> elements) {
  ArrayData data;
  // The size must be taken before the elements are moved out in the next step. An empty list gets
  // the bounds 0 to -1, so no index is valid.
  data.bounds.push_back({0, static_cast<std::int32_t>(elements.size()) - 1});
  data.elements = std::move(elements);
  return array(std::move(data));
}

// Takes the bounds as given without comparing them with the number of elements; element() checks
// both.
Variant Variant::array(ArrayData data) {
  Variant r;
  r.type_ = Type::Array;
  r.array_ = std::make_unique<ArrayData>(std::move(data));
  return r;
}

// Relies on the default floating-point rounding mode: 2.5 gives 2 and 3.5 gives 4.
double roundHalfEven(double value) { return std::nearbyint(value); }

// Rewrites the text in plain ASCII with a point as decimal separator, then lets a stream read it.
// Group separators are not accepted: with the German settings 1.234,5 fails at the point. On
// failure, out keeps its old value.
bool parseNumber(StringView text, const RegionalSettings& rs, double& out) {
  std::size_t i = 0, n = text.size();
  auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
  while (i < n && blank(text[i])) ++i;
  while (n > i && blank(text[n - 1])) --n;
  std::string ascii;
  if (i < n && (text[i] == u'+' || text[i] == u'-')) ascii.push_back(static_cast<char>(text[i++]));
  bool digits = false, point = false;
  while (i < n) {
    char16_t c = text[i];
    if (c >= u'0' && c <= u'9') { ascii.push_back(static_cast<char>(c)); digits = true; ++i; }
    else if (c == rs.decimalSeparator && !point) { ascii.push_back('.'); point = true; ++i; }
    else break;
  }
  // At least one digit is required before the exponent, on either side of the separator: ",5" and
  // "5," pass, a lone sign or separator does not.
  if (!digits) return false;
  if (i < n && (text[i] == u'e' || text[i] == u'E')) {
    std::size_t j = i + 1;
    std::string exp = "e";
    if (j < n && (text[j] == u'+' || text[j] == u'-')) exp.push_back(static_cast<char>(text[j++]));
    bool expDigits = false;
    while (j < n && text[j] >= u'0' && text[j] <= u'9') { exp.push_back(static_cast<char>(text[j++])); expDigits = true; }
    // An exponent mark without digits makes the whole text invalid, so "1e" is not read as 1.
    if (!expDigits) return false;
    ascii += exp;
    i = j;
  }
  // Anything left over, such as a unit or a second separator, rejects the text instead of being
  // ignored.
  if (i != n) return false;
  std::istringstream in(ascii);
  // The text now has a point whatever the settings say, so the stream must not follow the
  // program's global locale.
  in.imbue(std::locale::classic());
  double v = 0;
  in >> v;
  if (in.fail()) return false;
  out = v;
  return true;
}

// An empty value counts as 0, True as -1, and a date as its day number with the time as fraction.
// Only text depends on the settings.
double Variant::toR8(const RegionalSettings& rs) const {
  switch (type_) {
    case Type::Empty: return 0;
    case Type::I2:
    case Type::I4:
    case Type::Bool: return static_cast<double>(int_);
    case Type::R8:
    case Type::Date: return real_;
    case Type::String: {
      double v = 0;
      if (!parseNumber(string_, rs, v)) raise(rt::TypeMismatch);
      if (std::isinf(v)) raise(rt::Overflow);
      return v;
    }
    case Type::Array: break;
  }
  raise(rt::TypeMismatch);
}

std::int16_t Variant::toI2(const RegionalSettings& rs) const {
  if (type_ == Type::I2 || type_ == Type::Bool) return static_cast<std::int16_t>(int_);
  double v = roundHalfEven(toR8(rs));
  // The range is checked after rounding, so 32767.4 fits but 32767.5 becomes 32768 and overflows.
  // The negated form also catches NaN, which fails both comparisons.
  if (!(v >= -32768.0 && v <= 32767.0)) raise(rt::Overflow);
  return static_cast<std::int16_t>(v);
}

std::int32_t Variant::toI4(const RegionalSettings& rs) const {
  // Whole numbers skip the way through double and the range check, since their factories accept
  // nothing wider than 32 bits.
  if (type_ == Type::I2 || type_ == Type::I4 || type_ == Type::Bool) return static_cast<std::int32_t>(int_);
  double v = roundHalfEven(toR8(rs));
  if (!(v >= -2147483648.0 && v <= 2147483647.0)) raise(rt::Overflow);
  return static_cast<std::int32_t>(v);
}

// Numbers and dates follow the settings, while the Boolean words are fixed. An empty value gives
// empty text; an array has no text form and is a type mismatch.
String Variant::toString(const RegionalSettings& rs) const {
  switch (type_) {
    case Type::Empty: return {};
    case Type::I2:
    case Type::I4: return decimal(int_);
    case Type::R8: return formatNumber(real_, rs);
    case Type::Bool: return int_ ? u"True" : u"False";
    case Type::String: return string_;
    case Type::Date: return formatDateDefault(real_, rs);
    case Type::Array: break;
  }
  raise(rt::TypeMismatch);
}

namespace {
// Returns false when the value is a text, which no Boolean constant equals.
bool numericValue(const Variant& v, double& out) {
  switch (v.type()) {
    // An empty value counts as 0, so equalsFalse holds for it.
    case Variant::Type::Empty: out = 0; return true;
    case Variant::Type::I2:
    case Variant::Type::I4:
    case Variant::Type::Bool:
    case Variant::Type::R8:
    case Variant::Type::Date: out = v.toR8(); return true;
    case Variant::Type::String: return false;
    case Variant::Type::Array: break;
  }
  raise(rt::TypeMismatch);
}
}  // namespace

// Compares with -1 exactly, so the number 1 is not true; it is not false either.
bool Variant::equalsTrue() const {
  double v = 0;
  return numericValue(*this, v) && v == -1.0;
}

bool Variant::equalsFalse() const {
  double v = 0;
  return numericValue(*this, v) && v == 0.0;
}

// Dimensions count from 1 but the vector from 0, hence the shift after the check.
std::int32_t Variant::lowerBound(int dim) const {
  if (type_ != Type::Array) raise(rt::TypeMismatch);
  if (dim < 1 || dim > static_cast<int>(array_->bounds.size())) raise(rt::SubscriptOutOfRange);
  return array_->bounds[static_cast<std::size_t>(dim - 1)].lower;
}

std::int32_t Variant::upperBound(int dim) const {
  if (type_ != Type::Array) raise(rt::TypeMismatch);
  if (dim < 1 || dim > static_cast<int>(array_->bounds.size())) raise(rt::SubscriptOutOfRange);
  return array_->bounds[static_cast<std::size_t>(dim - 1)].upper;
}

// With bounds 1 to 3, index 2 leads to position 1. Arrays with several dimensions are refused as
// out of range.
const Variant& Variant::element(std::int32_t index) const {
  if (type_ != Type::Array) raise(rt::TypeMismatch);
  if (array_->bounds.size() != 1) raise(rt::SubscriptOutOfRange);
  const auto& b = array_->bounds[0];
  if (index < b.lower || index > b.upper) raise(rt::SubscriptOutOfRange);
  // The subtraction runs in 64 bits because an index far above a very low bound could overflow 32.
  auto pos = static_cast<std::size_t>(static_cast<std::int64_t>(index) - b.lower);
  // Needed because an array built from ArrayData may have fewer elements than its bounds promise.
  if (pos >= array_->elements.size()) raise(rt::SubscriptOutOfRange);
  return array_->elements[pos];
}

Variant& Variant::element(std::int32_t index) {
  // Reuses the checks of the const version. Casting const away is allowed because this object is
  // not const here.
  return const_cast<Variant&>(static_cast<const Variant&>(*this).element(index));
}

// No conversion takes place: an I2 of 5 differs from an I4 of 5. An R8 holding NaN differs even
// from itself.
bool Variant::operator==(const Variant& o) const {
  if (type_ != o.type_) return false;
  switch (type_) {
    case Type::Empty: return true;
    case Type::I2:
    case Type::I4:
    case Type::Bool: return int_ == o.int_;
    case Type::R8:
    case Type::Date: return real_ == o.real_;
    case Type::String: return string_ == o.string_;
    case Type::Array: {
      const auto& a = *array_;
      const auto& b = *o.array_;
      // Equal elements are not enough: the same three values under bounds 0 to 2 and 1 to 3 count
      // as different.
      if (a.bounds.size() != b.bounds.size()) return false;
      for (std::size_t i = 0; i < a.bounds.size(); ++i)
        if (a.bounds[i].lower != b.bounds[i].lower || a.bounds[i].upper != b.bounds[i].upper) return false;
      return a.elements == b.elements;
    }
  }
  return false;
}

namespace {
// Escapes quotes, backslashes and line breaks so that a text stays on one line of a trace and its
// end can be recognised.
std::string quoted(const String& s) {
  std::string out = "\"";
  for (char16_t c : s) {
    switch (c) {
      case u'"': out += "\\\""; break;
      case u'\\': out += "\\\\"; break;
      case u'\r': out += "\\r"; break;
      case u'\n': out += "\\n"; break;
      case u'\t': out += "\\t"; break;
      default: out += utf8(String(1, c)); break;
    }
  }
  return out + "\"";
}
}  // namespace

// The output does not depend on the regional settings, so traces look the same under each of them.
std::string Variant::describe() const {
  switch (type_) {
    case Type::Empty: return "empty";
    case Type::I2: return "i2:" + std::to_string(int_);
    case Type::I4: return "i4:" + std::to_string(int_);
    case Type::R8: {
      std::ostringstream o;
      o.imbue(std::locale::classic());
      // Seventeen digits are enough to tell any two doubles apart, at the price of noise: 0.1
      // shows as 0.10000000000000001.
      o.precision(17);
      o << real_;
      return "r8:" + o.str();
    }
    case Type::Bool: return int_ ? "true" : "false";
    case Type::String: return quoted(string_);
    case Type::Date: {
      auto p = splitDate(real_);
      char buf[40];
      std::snprintf(buf, sizeof buf, "date:%02d.%02d.%04d %02d:%02d:%02d", p.day, p.month, p.year, p.hour,
                    p.minute, p.second);
      return buf;
    }
    case Type::Array: {
      std::string out = "array";
      // Bounds appear only when they differ from the usual single dimension starting at 0. Two I2
      // values under bounds 1 to 2 read "array[1..2] i2:1 i2:2".
      if (array_->bounds.size() != 1 || array_->bounds[0].lower != 0) {
        out += "[";
        for (std::size_t i = 0; i < array_->bounds.size(); ++i)
          out += (i ? "," : "") + std::to_string(array_->bounds[i].lower) + ".." +
                 std::to_string(array_->bounds[i].upper);
        out += "]";
      }
      for (const auto& e : array_->elements) out += " " + e.describe();
      return out;
    }
  }
  return "?";
}

}  // namespace kw

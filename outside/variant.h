#pragma once
// Values as they travel to and from the outside components: a model of the
// COM variants the control meets, with the conversions the control relies on.
#include <cstdint>
#include <memory>
#include <vector>

#include "outside/regional.h"
#include "outside/text.h"

namespace kw {

class Variant;

// A safe array of variants: bounds per dimension, elements in column-major
// order as COM keeps them (the first index varies fastest).
struct ArrayData {
  struct Bound {
    std::int32_t lower;
    std::int32_t upper;
  };
  std::vector<Bound> bounds;
  std::vector<Variant> elements;
};

class Variant {
 public:
  enum class Type : std::uint8_t { Empty, I2, I4, R8, Bool, String, Date, Array };

  Variant() = default;
  Variant(const Variant& other);
  Variant(Variant&& other) noexcept = default;
  Variant& operator=(const Variant& other);
  Variant& operator=(Variant&& other) noexcept = default;
  ~Variant();

  static Variant i2(std::int16_t v);
  static Variant i4(std::int32_t v);
  static Variant r8(double v);
  static Variant boolean(bool v);
  static Variant str(String v);
  static Variant date(double oleDate);
  // One-dimensional array with lower bound 0.
  static Variant array(std::vector<Variant> elements);
  static Variant array(ArrayData data);

  Type type() const noexcept { return type_; }
  bool isEmpty() const noexcept { return type_ == Type::Empty; }
  bool isArray() const noexcept { return type_ == Type::Array; }

  // Raw access; the type must match.
  std::int16_t rawI2() const noexcept { return static_cast<std::int16_t>(int_); }
  std::int32_t rawI4() const noexcept { return static_cast<std::int32_t>(int_); }
  double rawR8() const noexcept { return real_; }
  bool rawBool() const noexcept { return int_ != 0; }
  const String& rawString() const noexcept { return string_; }
  const ArrayData& rawArray() const { return *array_; }

  // Conversions with the classic semantics: halves round to the even
  // neighbour, out-of-range is error 6, a value without a number is error 13.
  std::int16_t toI2(const RegionalSettings& rs = RegionalSettings::german()) const;
  std::int32_t toI4(const RegionalSettings& rs = RegionalSettings::german()) const;
  double toR8(const RegionalSettings& rs = RegionalSettings::german()) const;
  String toString(const RegionalSettings& rs = RegionalSettings::german()) const;

  // Comparison with the Boolean constants: only a number equal to -1 is true
  // and only 0 is false; texts are neither; an array is error 13.
  bool equalsTrue() const;
  bool equalsFalse() const;

  // Bounds of dimension dim (1-based); error 13 for no array, 9 for no such dimension.
  std::int32_t lowerBound(int dim = 1) const;
  std::int32_t upperBound(int dim = 1) const;
  // Element of a one-dimensional array; error 13 for no array, 9 out of range.
  const Variant& element(std::int32_t index) const;
  Variant& element(std::int32_t index);

  // Same type and same value (arrays element by element).
  bool operator==(const Variant& other) const;
  bool operator!=(const Variant& other) const { return !(*this == other); }

  // A readable form for traces and messages: i2:5, "text", array(...).
  std::string describe() const;

 private:
  Type type_ = Type::Empty;
  std::int64_t int_ = 0;
  double real_ = 0;
  String string_;
  std::unique_ptr<ArrayData> array_;
};

// Parses a number as the classic string-to-number conversion does (blanks
// around it, sign, digits, the locale's decimal separator, exponent);
// returns false when the text is no number.
bool parseNumber(StringView text, const RegionalSettings& rs, double& out);

// Rounds to the nearest whole number, halves to the even neighbour.
double roundHalfEven(double value);

}  // namespace kw

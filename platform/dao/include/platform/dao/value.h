// A field value as the engine holds it: NULL, a whole number, a real number (dates are
// OLE date numbers), text, or bytes. The DAO classes hand values out as VARIANTs; this
// is their inside form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::dao {

struct Value {
  enum class Kind { kNull, kInteger, kReal, kText, kBlob };
  Kind kind = Kind::kNull;
  int64_t i = 0;
  double d = 0;
  std::string s;  // text, or the bytes of a blob

  static Value null() { return {}; }
  static Value integer(int64_t v) {
    Value x;
    x.kind = Kind::kInteger;
    x.i = v;
    return x;
  }
  static Value real(double v) {
    Value x;
    x.kind = Kind::kReal;
    x.d = v;
    return x;
  }
  static Value text(std::string v) {
    Value x;
    x.kind = Kind::kText;
    x.s = std::move(v);
    return x;
  }
  static Value blob(std::string v) {
    Value x;
    x.kind = Kind::kBlob;
    x.s = std::move(v);
    return x;
  }

  bool is_null() const { return kind == Kind::kNull; }
  int64_t as_integer() const;
  double as_real() const;
  std::string as_text() const;  // NULL gives ""
  bool operator==(const Value& o) const;
};

// The column kinds of the schema, from the declared type of the column.
enum class FieldType {
  kUnknown,
  kBoolean,
  kByte,
  kInteger /*16-bit*/,
  kLong,
  kCurrency,
  kSingle,
  kDouble,
  kDate,
  kText,
  kBinary,
  kMemo
};

// DAO's type number (dbBoolean 1 ... dbMemo 12) of a field type.
short dao_type_number(FieldType t);

}  // namespace platform::dao

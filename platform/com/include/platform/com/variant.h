// VARIANT: a tagged value of one of the types below. The owner of a VARIANT clears it
// with VariantClear, which frees what it holds (a BSTR, an array, a reference on an
// object); a by-reference VARIANT (VT_BYREF) points at data it does not own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/bstr.h"
#include "platform/cstring.h"
#include "platform/types.h"

struct IUnknown;
struct IDispatch;
class COleDateTime;

using VARTYPE = uint16_t;
using VARIANT_BOOL = int16_t;
using DATE = double;
using SCODE = int32_t;
using FLOAT = float;
using DOUBLE = double;
using CHAR = char;

constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

enum : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_DATE = 7,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
  VT_I1 = 16,
  VT_UI1 = 17,
  VT_UI2 = 18,
  VT_UI4 = 19,
  VT_INT = 22,
  VT_UINT = 23,
  VT_ARRAY = 0x2000,
  VT_BYREF = 0x4000,
  VT_TYPEMASK = 0x0FFF,
};

// VariantChangeType flag: a boolean becomes "True"/"False" rather than "-1"/"0".
constexpr uint16_t VARIANT_ALPHABOOL = 0x2;

// One-dimensional arrays of fixed-size elements (byte arrays carry bookmarks).
struct SAFEARRAYBOUND {
  ULONG cElements;
  LONG lLbound;
};
struct SAFEARRAY {
  USHORT cDims;
  USHORT fFeatures;
  ULONG cbElements;
  ULONG cLocks;
  void* pvData;
  SAFEARRAYBOUND rgsabound[1];
  VARTYPE vt;  // element type
};

// A vector of `count` zeroed elements of type `vt` (VT_UI1, VT_I1, VT_I2, VT_UI2, VT_I4,
// VT_UI4, VT_R4, VT_R8, VT_BOOL, VT_DATE, VT_INT, VT_UINT); nullptr for other types.
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lower_bound, ULONG count);
// Frees the array; DISP_E_ARRAYISLOCKED while it is locked.
HRESULT SafeArrayDestroy(SAFEARRAY* a);
HRESULT SafeArrayCopy(const SAFEARRAY* a, SAFEARRAY** out);
HRESULT SafeArrayAccessData(SAFEARRAY* a, void** data);
HRESULT SafeArrayUnaccessData(SAFEARRAY* a);
HRESULT SafeArrayGetLBound(const SAFEARRAY* a, UINT dim, LONG* lower);
HRESULT SafeArrayGetUBound(const SAFEARRAY* a, UINT dim, LONG* upper);
HRESULT SafeArrayGetVartype(const SAFEARRAY* a, VARTYPE* vt);
UINT SafeArrayGetDim(const SAFEARRAY* a);

struct VARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    LONG lVal;
    BYTE bVal;
    SHORT iVal;
    FLOAT fltVal;
    DOUBLE dblVal;
    VARIANT_BOOL boolVal;
    SCODE scode;
    DATE date;
    BSTR bstrVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    SAFEARRAY* parray;
    CHAR cVal;
    USHORT uiVal;
    ULONG ulVal;
    INT intVal;
    UINT uintVal;
    BYTE* pbVal;
    SHORT* piVal;
    LONG* plVal;
    FLOAT* pfltVal;
    DOUBLE* pdblVal;
    VARIANT_BOOL* pboolVal;
    BSTR* pbstrVal;
    VARIANT* pvarVal;
    void* byref;
  };
};
using VARIANTARG = VARIANT;
using LPVARIANT = VARIANT*;
using LPCVARIANT = const VARIANT*;

// Sets the type to VT_EMPTY without looking at the old content.
void VariantInit(VARIANT* v);
// Frees what the variant owns and makes it VT_EMPTY; DISP_E_BADVARTYPE for an unknown
// type (the variant is then left as it was).
HRESULT VariantClear(VARIANT* v);
// Clears `dest`, then makes it a deep copy of `src` (strings and arrays copied, objects
// referenced again; a by-reference variant copies the pointer).
HRESULT VariantCopy(VARIANT* dest, const VARIANT* src);
// Converts `src` to type `vt` into `dest` (which is cleared first; dest may be src).
// Numbers, booleans, dates and strings convert among each other; VT_EMPTY becomes 0 or
// ""; DISP_E_TYPEMISMATCH when there is no conversion, DISP_E_OVERFLOW when the value
// does not fit.
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, uint16_t flags, VARTYPE vt);

namespace platform::com {
// A variant's value as text / as a number, through VariantChangeType; `fallback` when
// it has no such form (NULL, objects, arrays).
std::string variant_to_utf8(const VARIANT& v, std::string_view fallback = "");
double variant_to_double(const VARIANT& v, double fallback = 0.0);
}  // namespace platform::com

// The class library's owning variant: constructed from a value, cleared on
// destruction, copied deeply.
class COleVariant : public VARIANT {
 public:
  COleVariant() { VariantInit(this); }
  COleVariant(const VARIANT& src);
  COleVariant(const COleVariant& src) : COleVariant(static_cast<const VARIANT&>(src)) {}
  COleVariant(COleVariant&& src) noexcept;
  // VT_BSTR from UTF-8 text (nullptr gives an empty string).
  COleVariant(const char* text);
  COleVariant(const CString& text) : COleVariant(text.c_str()) {}
  COleVariant(std::string_view text);
  COleVariant(BYTE value);
  // VT_I2, or VT_BOOL when `vt` says so (nonzero is VARIANT_TRUE).
  COleVariant(SHORT value, VARTYPE vt = VT_I2);
  // VT_I4, or VT_BOOL / VT_ERROR when `vt` says so.
  COleVariant(LONG value, VARTYPE vt = VT_I4);
  COleVariant(FLOAT value);
  // VT_R8, or VT_DATE when `vt` says so.
  COleVariant(DOUBLE value, VARTYPE vt = VT_R8);
  COleVariant(const COleDateTime& value);
  // VT_UI1|VT_ARRAY holding a copy of the bytes.
  COleVariant(const BYTE* bytes, size_t count);
  ~COleVariant() { VariantClear(this); }

  COleVariant& operator=(const VARIANT& src);
  COleVariant& operator=(const COleVariant& src) {
    return *this = static_cast<const VARIANT&>(src);
  }
  COleVariant& operator=(COleVariant&& src) noexcept;

  // Deep equality of type and value.
  bool operator==(const VARIANT& other) const;
  bool operator==(const COleVariant& other) const {
    return *this == static_cast<const VARIANT&>(other);
  }

  void Clear() { VariantClear(this); }
  // Takes over `src` (which becomes VT_EMPTY) after clearing this.
  void Attach(VARIANT& src);
  // Hands the value over (this becomes VT_EMPTY); the receiver clears it.
  VARIANT Detach();
  // Converts in place (or from `src` when given); the HRESULT of VariantChangeType.
  HRESULT ChangeType(VARTYPE vt, const VARIANT* src = nullptr);
  // Makes this VT_BSTR holding `text`.
  void SetString(const char* text);

  operator LPVARIANT() { return this; }
  operator LPCVARIANT() const { return this; }
};

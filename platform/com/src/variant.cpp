/*
 * Implements tagged values: one-dimensional arrays with a lock count, the VARIANT operations, and
 * the COleVariant wrapper over them. Conversion is the centre: VariantChangeType reads a numeric
 * source through read_number into a Number, which is then narrowed to the target type or turned
 * into text. The result is built in a temporary and moved into the destination last. An array,
 * BSTR or interface pointer belongs to the variant that holds it unless VT_BYREF is set, so
 * copying duplicates it or adds a reference, and clearing releases it.
 */
#include "platform/com/variant.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "platform/com/datetime.h"
#include "platform/com/unknown.h"
#include "platform/text.h"

namespace {

// Gives 0 for types that cannot be array elements, which SafeArrayCreateVector and valid_type both
// test for. BSTR, VARIANT and interface types are among them, so elements own nothing and an array
// can be copied with memcpy and freed without visiting them.
ULONG element_size(VARTYPE vt) {
  switch (vt) {
    case VT_UI1:
    case VT_I1: return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL: return 2;
    case VT_I4:
    case VT_UI4:
    case VT_R4:
    case VT_INT:
    case VT_UINT: return 4;
    case VT_R8:
    case VT_DATE: return 8;
    default: return 0;
  }
}

bool known_base_type(VARTYPE t) {
  switch (t) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_DATE:
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_ERROR:
    case VT_BOOL:
    case VT_VARIANT:
    case VT_UNKNOWN:
    case VT_I1:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_INT:
    case VT_UINT: return true;
    default: return false;
  }
}

// Accepts a base type with optional VT_ARRAY and VT_BYREF flags. VT_ARRAY | VT_UI1 passes,
// VT_ARRAY | VT_BSTR fails because element_size gives 0, and VT_BYREF | VT_NULL fails because
// there is no value to point at.
bool valid_type(VARTYPE vt) {
  VARTYPE base = vt & VT_TYPEMASK;
  if ((vt & ~(VT_TYPEMASK | VT_ARRAY | VT_BYREF)) != 0) return false;
  if (!known_base_type(base)) return false;
  if ((vt & VT_ARRAY) && element_size(base) == 0) return false;
  if ((vt & VT_BYREF) && (base == VT_EMPTY || base == VT_NULL)) return false;
  return true;
}

// A value read from a variant as a number, with its kind.
struct Number {
  // Tells which field counts: i when true, d when false. The other one is not filled in, so test
  // this first.
  bool is_integer = true;
  int64_t i = 0;
  double d = 0.0;
};

// The integer cases set only i and rely on the caller passing a freshly constructed Number, whose
// is_integer is true. VT_NULL, arrays, interface pointers and by-reference values have no numeric
// reading and end in the default case.
HRESULT read_number(const VARIANT& v, Number& n) {
  switch (v.vt) {
    case VT_EMPTY: n = {}; return S_OK;
    case VT_I1: n.i = v.cVal; return S_OK;
    case VT_UI1: n.i = v.bVal; return S_OK;
    case VT_I2: n.i = v.iVal; return S_OK;
    case VT_UI2: n.i = v.uiVal; return S_OK;
    case VT_I4: n.i = v.lVal; return S_OK;
    case VT_INT: n.i = v.intVal; return S_OK;
    case VT_UI4: n.i = v.ulVal; return S_OK;
    case VT_UINT: n.i = v.uintVal; return S_OK;
    case VT_BOOL: n.i = v.boolVal ? -1 : 0; return S_OK;
    case VT_ERROR: n.i = v.scode; return S_OK;
    case VT_R4:
      n.is_integer = false;
      n.d = v.fltVal;
      return S_OK;
    case VT_R8:
      n.is_integer = false;
      n.d = v.dblVal;
      return S_OK;
    case VT_DATE:
      n.is_integer = false;
      n.d = v.date;
      return S_OK;
    case VT_BSTR: {
      std::string s = platform::com::utf8_from_bstr(v.bstrVal);
      size_t a = s.find_first_not_of(" \t");
      size_t b = s.find_last_not_of(" \t");
      // Blank text is not a number, whereas VT_EMPTY reads as 0.
      if (a == std::string::npos) return DISP_E_TYPEMISMATCH;
      s = s.substr(a, b - a + 1);
      if (platform::text::equal_nocase(s, "true")) {
        n.i = -1;
        return S_OK;
      }
      if (platform::text::equal_nocase(s, "false")) {
        n.i = 0;
        return S_OK;
      }
      // strtoll reports overflow only through errno and does not reset it on success. The integer
      // reading counts only if it consumes the whole text: "42" gives i = 42, while "1e3" stops at
      // the e and goes on to strtod, which gives 1000.0. Integers too long for 64 bits also go on
      // to the double.
      errno = 0;
      char* end = nullptr;
      long long ll = std::strtoll(s.c_str(), &end, 10);
      if (end && *end == '\0' && errno == 0) {
        n.i = ll;
        return S_OK;
      }
      errno = 0;
      double d = std::strtod(s.c_str(), &end);
      // strtod accepts "nan" and "inf" as words; the first is refused as a mismatch here, the
      // second as an overflow below.
      if (!end || *end != '\0' || std::isnan(d)) return DISP_E_TYPEMISMATCH;
      if (errno == ERANGE || std::isinf(d)) return DISP_E_OVERFLOW;
      n.is_integer = false;
      n.d = d;
      return S_OK;
    }
    default: return DISP_E_TYPEMISMATCH;
  }
}

// Rounds half to even, as the variant conversions do.
double round_even(double d) { return std::nearbyint(d); }

// Integers are range checked as int64_t, without a detour through double. Doubles are rounded
// first and checked afterwards: for a BYTE, 255.4 becomes 255 and fits, while 255.5 rounds to the
// even 256 and overflows.
template <typename T>
HRESULT to_integer(const Number& n, T& out) {
  double d = n.is_integer ? static_cast<double>(n.i) : round_even(n.d);
  if (n.is_integer) {
    if (n.i < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
        n.i > static_cast<int64_t>(std::numeric_limits<T>::max()))
      return DISP_E_OVERFLOW;
    out = static_cast<T>(n.i);
    return S_OK;
  }
  // Written as a negated in-range test so that NaN, which fails every comparison, is refused
  // before the cast, where it would be undefined behaviour.
  if (!(d >= static_cast<double>(std::numeric_limits<T>::min()) &&
        d <= static_cast<double>(std::numeric_limits<T>::max())))
    return DISP_E_OVERFLOW;
  out = static_cast<T>(d);
  return S_OK;
}

std::string number_text(double d) {
  char buf[64];
  // Fifteen significant digits keep 0.1 printing as 0.1, and 1e20 prints as 1E+20. A value widened
  // from float shows its lower precision: 0.1f prints as 0.100000001490116.
  std::snprintf(buf, sizeof buf, "%.15G", d);
  return buf;
}

}  // namespace

// ---- arrays ----

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lower_bound, ULONG count) {
  ULONG size = element_size(vt);
  if (size == 0) return nullptr;
  // Keeps header plus data within 32 bits. Dividing the limit instead of multiplying count by size
  // keeps the test itself from wrapping.
  if (count > (std::numeric_limits<uint32_t>::max() - sizeof(SAFEARRAY)) / size) return nullptr;
  auto* a = static_cast<SAFEARRAY*>(std::calloc(1, sizeof(SAFEARRAY)));
  if (!a) return nullptr;
  a->cDims = 1;
  a->cbElements = size;
  a->rgsabound[0] = {count, lower_bound};
  a->vt = vt;
  // An empty vector still gets room for one element, so a null pvData can only mean that the
  // allocation failed.
  a->pvData = std::calloc(count ? count : 1, size);
  if (!a->pvData) {
    std::free(a);
    return nullptr;
  }
  return a;
}

HRESULT SafeArrayDestroy(SAFEARRAY* a) {
  if (!a) return S_OK;
  // Someone may still hold the pointer from SafeArrayAccessData. VariantClear passes this failure
  // on and keeps the variant as it was.
  if (a->cLocks) return DISP_E_ARRAYISLOCKED;
  std::free(a->pvData);
  std::free(a);
  return S_OK;
}

HRESULT SafeArrayCopy(const SAFEARRAY* a, SAFEARRAY** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (!a) return S_OK;
  // The copy keeps the lower bound but starts unlocked, even when the source is locked.
  SAFEARRAY* c = SafeArrayCreateVector(a->vt, a->rgsabound[0].lLbound, a->rgsabound[0].cElements);
  if (!c) return E_OUTOFMEMORY;
  std::memcpy(c->pvData, a->pvData, size_t(a->cbElements) * a->rgsabound[0].cElements);
  *out = c;
  return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* a, void** data) {
  if (!a || !data) return E_INVALIDARG;
  // Each successful call must be paired with one SafeArrayUnaccessData, or the array can never be
  // destroyed.
  ++a->cLocks;
  *data = a->pvData;
  return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* a) {
  if (!a) return E_INVALIDARG;
  if (a->cLocks == 0) return E_UNEXPECTED;
  --a->cLocks;
  return S_OK;
}

HRESULT SafeArrayGetLBound(const SAFEARRAY* a, UINT dim, LONG* lower) {
  if (!a || !lower) return E_INVALIDARG;
  if (dim != 1) return DISP_E_BADINDEX;
  *lower = a->rgsabound[0].lLbound;
  return S_OK;
}

// The bound is inclusive: lower bound 0 with 5 elements gives 4, and with none gives -1. The sum
// is made in int64_t because LONG and ULONG together would be computed as unsigned.
HRESULT SafeArrayGetUBound(const SAFEARRAY* a, UINT dim, LONG* upper) {
  if (!a || !upper) return E_INVALIDARG;
  if (dim != 1) return DISP_E_BADINDEX;
  *upper = static_cast<LONG>(a->rgsabound[0].lLbound + int64_t(a->rgsabound[0].cElements) - 1);
  return S_OK;
}

HRESULT SafeArrayGetVartype(const SAFEARRAY* a, VARTYPE* vt) {
  if (!a || !vt) return E_INVALIDARG;
  *vt = a->vt;
  return S_OK;
}

UINT SafeArrayGetDim(const SAFEARRAY* a) { return a ? a->cDims : 0; }

// ---- variants ----

void VariantInit(VARIANT* v) {
  // Releases nothing, so it is meant for raw storage or for a variant whose value has been handed
  // on; a variant that still owns something needs VariantClear.
  if (!v) return;
  v->vt = VT_EMPTY;
  v->wReserved1 = v->wReserved2 = v->wReserved3 = 0;
}

HRESULT VariantClear(VARIANT* v) {
  if (!v) return E_INVALIDARG;
  if (!valid_type(v->vt)) return DISP_E_BADVARTYPE;
  // The target of a by-reference variant belongs to someone else, so the pointer is just
  // forgotten.
  if (!(v->vt & VT_BYREF)) {
    if (v->vt & VT_ARRAY) {
      HRESULT hr = SafeArrayDestroy(v->parray);
      if (FAILED(hr)) return hr;
    } else if (v->vt == VT_BSTR) {
      SysFreeString(v->bstrVal);
    } else if (v->vt == VT_UNKNOWN || v->vt == VT_DISPATCH) {
      if (v->punkVal) v->punkVal->Release();
    }
  }
  v->vt = VT_EMPTY;
  v->dblVal = 0;
  return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* src) {
  if (!dest || !src) return E_INVALIDARG;
  // Without this, clearing dest would release the very value about to be copied.
  if (dest == src) return S_OK;
  if (!valid_type(src->vt)) return DISP_E_BADVARTYPE;
  HRESULT hr = VariantClear(dest);
  if (FAILED(hr)) return hr;
  // The struct copy is enough for plain and by-reference values; the branches below deal with
  // owned ones. dest has already been cleared, so a failure from here on leaves it VT_EMPTY.
  VARIANT copy = *src;
  if (!(src->vt & VT_BYREF)) {
    if (src->vt & VT_ARRAY) {
      hr = SafeArrayCopy(src->parray, &copy.parray);
      if (FAILED(hr)) return hr;
    } else if (src->vt == VT_BSTR) {
      if (src->bstrVal) {
        copy.bstrVal = SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal));
        if (!copy.bstrVal) return E_OUTOFMEMORY;
      }
    } else if (src->vt == VT_UNKNOWN || src->vt == VT_DISPATCH) {
      if (src->punkVal) src->punkVal->AddRef();
    }
  }
  *dest = copy;
  return S_OK;
}

HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, uint16_t flags, VARTYPE vt) {
  if (!dest || !src) return E_INVALIDARG;
  if (!valid_type(src->vt) || !valid_type(vt)) return DISP_E_BADVARTYPE;
  // Building the result apart from dest lets dest and src be the same variant, as in
  // COleVariant::ChangeType, and leaves dest unchanged when the conversion fails.
  VARIANT result;
  VariantInit(&result);
  // Tested before the refusals below, so arrays, interface pointers, by-reference values and
  // VT_NULL still "convert" to their own type as a copy.
  if (src->vt == vt) {
    HRESULT hr = VariantCopy(&result, src);
    if (FAILED(hr)) return hr;
  } else if ((src->vt & (VT_ARRAY | VT_BYREF)) || (vt & (VT_ARRAY | VT_BYREF)) ||
             src->vt == VT_UNKNOWN || src->vt == VT_DISPATCH) {
    return DISP_E_TYPEMISMATCH;
  } else if (src->vt == VT_NULL) {
    return DISP_E_TYPEMISMATCH;
  } else if (vt == VT_EMPTY || vt == VT_NULL) {
    result.vt = vt;
  } else if (vt == VT_BSTR) {
    std::string text;
    Number n;
    switch (src->vt) {
      case VT_EMPTY: break;
      case VT_BOOL:
        text = (flags & VARIANT_ALPHABOOL) ? (src->boolVal ? "True" : "False")
                                           : (src->boolVal ? "-1" : "0");
        break;
      case VT_DATE: {
        COleDateTime dt(src->date);
        if (dt.GetStatus() != COleDateTime::valid) return DISP_E_TYPEMISMATCH;
        text = dt.Format();
        break;
      }
      default: {
        HRESULT hr = read_number(*src, n);
        if (FAILED(hr)) return hr;
        text = n.is_integer ? std::to_string(n.i) : number_text(n.d);
      }
    }
    result.vt = VT_BSTR;
    result.bstrVal = platform::com::bstr_from_utf8(text);
    if (!result.bstrVal) return E_OUTOFMEMORY;
  } else {
    Number n;
    HRESULT hr;
    if (src->vt == VT_BSTR && vt == VT_DATE) {
      hr = read_number(*src, n);
      if (FAILED(hr)) return hr;  // only numeric date text converts
    } else {
      hr = read_number(*src, n);
      if (FAILED(hr)) return hr;
    }
    double d = n.is_integer ? static_cast<double>(n.i) : n.d;
    switch (vt) {
      case VT_I1: hr = to_integer(n, result.cVal); break;
      case VT_UI1: hr = to_integer(n, result.bVal); break;
      case VT_I2: hr = to_integer(n, result.iVal); break;
      case VT_UI2: hr = to_integer(n, result.uiVal); break;
      case VT_I4: hr = to_integer(n, result.lVal); break;
      case VT_INT: hr = to_integer(n, result.intVal); break;
      case VT_UI4: hr = to_integer(n, result.ulVal); break;
      case VT_UINT: hr = to_integer(n, result.uintVal); break;
      case VT_ERROR: hr = to_integer(n, result.scode); break;
      // Any non-zero number is true and nothing is rounded: 0.4 gives true, although as an integer
      // it would become 0.
      case VT_BOOL: result.boolVal = d != 0 ? VARIANT_TRUE : VARIANT_FALSE; break;
      case VT_R4:
        if (std::fabs(d) > std::numeric_limits<float>::max()) hr = DISP_E_OVERFLOW;
        result.fltVal = static_cast<float>(d);
        break;
      case VT_R8: result.dblVal = d; break;
      case VT_DATE:
        // The upper end is exclusive so that fractions of the last day still pass: 2958465.75 is
        // accepted, 2958466.0 is not. The negated form also refuses NaN.
        if (!(d >= -657434.0 && d < 2958466.0)) hr = DISP_E_OVERFLOW;
        result.date = d;
        break;
      default: hr = DISP_E_TYPEMISMATCH;
    }
    if (FAILED(hr)) return hr;
    result.vt = vt;
  }
  // This can fail when dest holds a locked array; the finished result must then be released, or
  // its BSTR or array would leak.
  HRESULT hr = VariantClear(dest);
  if (FAILED(hr)) {
    VariantClear(&result);
    return hr;
  }
  *dest = result;
  return S_OK;
}

namespace platform::com {

// The fallback serves values that do not convert, such as VT_NULL, arrays and objects. VT_EMPTY
// does convert, to empty text, and a true VT_BOOL gives "-1" because VARIANT_ALPHABOOL is not
// passed.
std::string variant_to_utf8(const VARIANT& v, std::string_view fallback) {
  if (v.vt == VT_BSTR) return utf8_from_bstr(v.bstrVal);
  VARIANT t;
  VariantInit(&t);
  if (FAILED(VariantChangeType(&t, &v, 0, VT_BSTR))) return std::string(fallback);
  std::string s = utf8_from_bstr(t.bstrVal);
  VariantClear(&t);
  return s;
}

double variant_to_double(const VARIANT& v, double fallback) {
  VARIANT t;
  VariantInit(&t);
  if (FAILED(VariantChangeType(&t, &v, 0, VT_R8))) return fallback;
  // A VT_R8 owns nothing, so t needs no VariantClear.
  return t.dblVal;
}

}  // namespace platform::com

// ---- COleVariant ----

COleVariant::COleVariant(const VARIANT& src) {
  // VariantCopy clears its destination first, which would act on an indeterminate type without
  // this. If the copy fails, the new variant stays empty.
  VariantInit(this);
  VariantCopy(this, &src);
}

COleVariant::COleVariant(COleVariant&& src) noexcept {
  *static_cast<VARIANT*>(this) = src;
  // Both variants now hold the same pointers; emptying src leaves a single owner.
  VariantInit(&src);
}

COleVariant::COleVariant(const char* text) {
  VariantInit(this);
  SetString(text);
}

COleVariant::COleVariant(std::string_view text) {
  VariantInit(this);
  vt = VT_BSTR;
  bstrVal = platform::com::bstr_from_utf8(text);
}

COleVariant::COleVariant(BYTE value) {
  VariantInit(this);
  vt = VT_UI1;
  bVal = value;
}

COleVariant::COleVariant(SHORT value, VARTYPE type) {
  VariantInit(this);
  if (type == VT_BOOL) {
    vt = VT_BOOL;
    // Normalised to VARIANT_TRUE, so variants made from 1 and from -1 compare equal in operator==.
    boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
  } else {
    vt = VT_I2;
    iVal = value;
  }
}

COleVariant::COleVariant(LONG value, VARTYPE type) {
  VariantInit(this);
  if (type == VT_BOOL) {
    vt = VT_BOOL;
    boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
  } else if (type == VT_ERROR) {
    vt = VT_ERROR;
    scode = value;
  } else {
    vt = VT_I4;
    lVal = value;
  }
}

COleVariant::COleVariant(FLOAT value) {
  VariantInit(this);
  vt = VT_R4;
  fltVal = value;
}

COleVariant::COleVariant(DOUBLE value, VARTYPE type) {
  VariantInit(this);
  // VARIANT keeps date and dblVal in the same storage, so one assignment serves both types; any
  // type other than VT_DATE becomes VT_R8.
  vt = type == VT_DATE ? VT_DATE : VT_R8;
  dblVal = value;
}

COleVariant::COleVariant(const COleDateTime& value) {
  VariantInit(this);
  if (value.GetStatus() == COleDateTime::valid) {
    vt = VT_DATE;
    date = value.m_dt;
  } else if (value.GetStatus() == COleDateTime::null) {
    vt = VT_NULL;
  } else {
    vt = VT_ERROR;
    scode = DISP_E_TYPEMISMATCH;
  }
}

COleVariant::COleVariant(const BYTE* bytes, size_t count) {
  VariantInit(this);
  SAFEARRAY* a = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(count));
  // The type is set only once the array exists, so the variant is still VT_EMPTY when this throws.
  if (!a) throw std::bad_alloc();
  if (count) std::memcpy(a->pvData, bytes, count);
  vt = VT_UI1 | VT_ARRAY;
  parray = a;
}

COleVariant& COleVariant::operator=(const VARIANT& src) {
  if (&src != this) VariantCopy(this, &src);
  return *this;
}

COleVariant& COleVariant::operator=(COleVariant&& src) noexcept {
  if (&src != this) {
    VariantClear(this);
    *static_cast<VARIANT*>(this) = src;
    VariantInit(&src);
  }
  return *this;
}

bool COleVariant::operator==(const VARIANT& o) const {
  if (vt != o.vt) return false;
  // Compares the pointers, not the values they point at.
  if (vt & VT_BYREF) return byref == o.byref;
  if (vt & VT_ARRAY) {
    if (!parray || !o.parray) return parray == o.parray;
    if (parray->rgsabound[0].cElements != o.parray->rgsabound[0].cElements ||
        parray->rgsabound[0].lLbound != o.parray->rgsabound[0].lLbound)
      return false;
    // Elements are compared as bytes, so 0.0 and -0.0 differ inside an array although they are
    // equal as single VT_R8 values.
    return std::memcmp(parray->pvData, o.parray->pvData,
                       size_t(parray->cbElements) * parray->rgsabound[0].cElements) == 0;
  }
  switch (vt) {
    case VT_EMPTY:
    case VT_NULL: return true;
    case VT_I1: return cVal == o.cVal;
    case VT_UI1: return bVal == o.bVal;
    case VT_I2: return iVal == o.iVal;
    case VT_UI2: return uiVal == o.uiVal;
    case VT_BOOL: return boolVal == o.boolVal;
    case VT_I4:
    case VT_INT:
    case VT_UI4:
    case VT_UINT:
    // The 4-byte integer types overlap in the union, and the types are known to match, so
    // comparing lVal compares them all.
    case VT_ERROR: return lVal == o.lVal;
    case VT_R4: return fltVal == o.fltVal;
    case VT_R8:
    case VT_DATE: return dblVal == o.dblVal;
    case VT_BSTR:
      // A null BSTR equals an empty one. Comparing by length rather than up to a terminator takes
      // embedded NULs into account.
      return SysStringLen(bstrVal) == SysStringLen(o.bstrVal) &&
             (SysStringLen(bstrVal) == 0 ||
              std::memcmp(bstrVal, o.bstrVal, SysStringByteLen(bstrVal)) == 0);
    default: return punkVal == o.punkVal;
  }
}

void COleVariant::Attach(VARIANT& src) {
  VariantClear(this);
  *static_cast<VARIANT*>(this) = src;
  VariantInit(&src);
}

VARIANT COleVariant::Detach() {
  // Ownership goes to the caller, who must clear the returned variant.
  VARIANT v = *this;
  VariantInit(this);
  return v;
}

HRESULT COleVariant::ChangeType(VARTYPE type, const VARIANT* src) {
  return VariantChangeType(this, src ? src : this, 0, type);
}

void COleVariant::SetString(const char* text) {
  VariantClear(this);
  vt = VT_BSTR;
  bstrVal = platform::com::bstr_from_utf8(text ? text : "");
}

/*
 * Carries automation calls on both sides of IDispatch. DispArgs reads a received argument,
 * following references and converting to the wanted type. COleDispatchDriver holds an object and
 * calls it: InvokeHelperV turns each DispArg into a VARIANT with make_arg, calls Invoke, copies
 * by-reference text and booleans back, then either throws or passes the result to store_result.
 * CallArgs owns the temporary variants and strings, so they are freed when make_arg or the error
 * handling throws.
 */
#include "platform/com/dispatch.h"

#include <memory>

namespace platform::com {

// Converts argument `index` into a fresh variant that the caller must clear if it can own
// something. A failed conversion is reported as DISP_E_TYPEMISMATCH whatever its cause, so an
// overflow is not told apart.
HRESULT DispArgs::get_as(UINT index, VARTYPE vt, VARIANT* out) const {
  if (index >= count()) return DISP_E_PARAMNOTFOUND;
  const VARIANT& v = (*this)[index];
  VARIANT value;
  // `value` is a shallow view of the argument and must not be cleared, or a string that belongs to
  // the argument would be freed here.
  VariantInit(&value);
  if (v.vt & VT_BYREF) {
    if (!v.byref) return DISP_E_TYPEMISMATCH;
    switch (v.vt & ~VT_BYREF) {
      case VT_I2:
        value.vt = VT_I2;
        value.iVal = *v.piVal;
        break;
      case VT_I4:
        value.vt = VT_I4;
        value.lVal = *v.plVal;
        break;
      case VT_R4:
        value.vt = VT_R4;
        value.fltVal = *v.pfltVal;
        break;
      case VT_R8:
        value.vt = VT_R8;
        value.dblVal = *v.pdblVal;
        break;
      case VT_BOOL:
        value.vt = VT_BOOL;
        value.boolVal = *v.pboolVal;
        break;
      case VT_BSTR:
        value.vt = VT_BSTR;
        value.bstrVal = *v.pbstrVal;
        break;  // borrowed
      default: return DISP_E_TYPEMISMATCH;
    }
  } else {
    value = v;  // borrowed
  }
  VariantInit(out);
  HRESULT hr = VariantChangeType(out, &value, 0, vt);
  return FAILED(hr) ? DISP_E_TYPEMISMATCH : S_OK;
}

HRESULT DispArgs::get_long(UINT index, LONG* out) const {
  VARIANT v;
  HRESULT hr = get_as(index, VT_I4, &v);
  // `v` is read only on success, because get_as may return before it has initialised it. Numbers
  // own nothing, so no VariantClear is needed here or in the next three getters.
  if (SUCCEEDED(hr)) *out = v.lVal;
  return hr;
}

HRESULT DispArgs::get_short(UINT index, SHORT* out) const {
  VARIANT v;
  HRESULT hr = get_as(index, VT_I2, &v);
  if (SUCCEEDED(hr)) *out = v.iVal;
  return hr;
}

HRESULT DispArgs::get_float(UINT index, float* out) const {
  VARIANT v;
  HRESULT hr = get_as(index, VT_R4, &v);
  if (SUCCEEDED(hr)) *out = v.fltVal;
  return hr;
}

HRESULT DispArgs::get_bool(UINT index, bool* out) const {
  VARIANT v;
  HRESULT hr = get_as(index, VT_BOOL, &v);
  if (SUCCEEDED(hr)) *out = v.boolVal != VARIANT_FALSE;
  return hr;
}

HRESULT DispArgs::get_text(UINT index, std::string* out) const {
  VARIANT v;
  HRESULT hr = get_as(index, VT_BSTR, &v);
  if (SUCCEEDED(hr)) {
    *out = utf8_from_bstr(v.bstrVal);
    // The converted BSTR is a separate allocation, freed once its text has been copied.
    VariantClear(&v);
  }
  return hr;
}

HRESULT DispArgs::get_long_ref(UINT index, LONG** out) const {
  if (index >= count()) return DISP_E_PARAMNOTFOUND;
  const VARIANT& v = (*this)[index];
  // The type must match exactly: the caller receives a pointer to write through, and a converted
  // copy would not reach the original variable.
  if (v.vt != (VT_I4 | VT_BYREF) || !v.plVal) return DISP_E_TYPEMISMATCH;
  *out = v.plVal;
  return S_OK;
}

}  // namespace platform::com

using platform::com::DispArg;

namespace {

// Temporary storage behind by-reference arguments whose caller type differs from the
// variant's (text, booleans).
struct RefSlot {
  // Stays VT_EMPTY for arguments that need no copying back, which is how InvokeHelperV knows to
  // skip them.
  VARTYPE vt = VT_EMPTY;
  BSTR bstr = nullptr;
  VARIANT_BOOL b = 0;
  DispArg::Target target = DispArg::TLong;
  void* caller = nullptr;
};

[[noreturn]] void fail(HRESULT hr) { throw COleException(hr); }

// Builds the variant for one argument; the variant owns any BSTR it holds.
void make_arg(VARTYPE code, const DispArg& a, VARIANT& v, RefSlot& slot) {
  VariantInit(&v);
  bool byref = (code & VT_BYREF) != 0;
  VARTYPE base = code & VT_TYPEMASK;
  if (byref) {
    if (a.kind != DispArg::Pointer || !a.ptr) fail(DISP_E_TYPEMISMATCH);
    // Set before the target checks, so that if one of them throws, CallArgs sees VT_BYREF and does
    // not clear the variant.
    v.vt = code;
    switch (base) {
      case VT_I4:
        if (a.target != DispArg::TLong) fail(DISP_E_TYPEMISMATCH);
        // LONG, SHORT, float and double have the same layout on both sides, so the variant points
        // straight at the caller's variable and nothing is copied back.
        v.plVal = static_cast<LONG*>(a.ptr);
        return;
      case VT_I2:
        if (a.target != DispArg::TShort) fail(DISP_E_TYPEMISMATCH);
        v.piVal = static_cast<SHORT*>(a.ptr);
        return;
      case VT_R4:
        if (a.target != DispArg::TFloat) fail(DISP_E_TYPEMISMATCH);
        v.pfltVal = static_cast<float*>(a.ptr);
        return;
      case VT_R8:
        if (a.target != DispArg::TDouble) fail(DISP_E_TYPEMISMATCH);
        v.pdblVal = static_cast<double*>(a.ptr);
        return;
      case VT_BOOL:  // a BOOL (32-bit) variable behind a VARIANT_BOOL
        if (a.target != DispArg::TLong) fail(DISP_E_TYPEMISMATCH);
        slot.vt = VT_BOOL;
        slot.caller = a.ptr;
        // The two booleans differ in width and in their true value (1 against -1), so the callee
        // works on the slot's copy.
        slot.b = *static_cast<LONG*>(a.ptr) ? VARIANT_TRUE : VARIANT_FALSE;
        v.pboolVal = &slot.b;
        return;
      case VT_BSTR:
        if (a.target != DispArg::TString) fail(DISP_E_TYPEMISMATCH);
        slot.vt = VT_BSTR;
        slot.caller = a.ptr;
        // The callee may replace this BSTR through the pointer; the slot then holds the new one,
        // which is copied back and freed from there.
        slot.bstr = platform::com::bstr_from_utf8(*static_cast<CString*>(a.ptr));
        v.pbstrVal = &slot.bstr;
        return;
      default: fail(DISP_E_BADVARTYPE);
    }
  }
  switch (base) {
    case VT_I2:
    case VT_I4:
    case VT_UI1:
    case VT_BOOL:
      if (a.kind != DispArg::Integer) fail(DISP_E_TYPEMISMATCH);
      v.vt = base;
      if (base == VT_I2) v.iVal = static_cast<SHORT>(a.i);
      if (base == VT_I4) v.lVal = static_cast<LONG>(a.i);
      if (base == VT_UI1) v.bVal = static_cast<BYTE>(a.i);
      if (base == VT_BOOL) v.boolVal = a.i ? VARIANT_TRUE : VARIANT_FALSE;
      return;
    case VT_R4:
    case VT_R8:
    case VT_DATE:
      // Integers are accepted for floating types and widened through double, so a literal 5 can be
      // passed for a VT_R8 parameter.
      if (a.kind != DispArg::Integer && a.kind != DispArg::Floating) fail(DISP_E_TYPEMISMATCH);
      v.vt = base;
      if (base == VT_R4)
        v.fltVal = static_cast<float>(a.kind == DispArg::Integer ? double(a.i) : a.d);
      else
        v.dblVal = a.kind == DispArg::Integer ? double(a.i) : a.d;
      return;
    case VT_BSTR:
      if (a.kind != DispArg::Text) fail(DISP_E_TYPEMISMATCH);
      v.vt = VT_BSTR;
      v.bstrVal = platform::com::bstr_from_utf8(a.text);
      if (!v.bstrVal) fail(E_OUTOFMEMORY);
      return;
    case VT_VARIANT:
      if (a.kind != DispArg::Variant) fail(DISP_E_TYPEMISMATCH);
      // A deep copy, so that CallArgs can clear it without touching the caller's variant.
      if (FAILED(VariantCopy(&v, static_cast<const VARIANT*>(a.ptr)))) fail(DISP_E_TYPEMISMATCH);
      return;
    default: fail(DISP_E_BADVARTYPE);
  }
}

// Owns the argument variants of one call and frees them whatever happens.
struct CallArgs {
  std::vector<VARIANT> vars;
  std::vector<RefSlot> slots;
  ~CallArgs() {
    // By-reference variants only borrow their target. The strings behind VT_BSTR references are
    // freed through the slots instead.
    for (VARIANT& v : vars)
      if (!(v.vt & VT_BYREF)) VariantClear(&v);
    for (RefSlot& s : slots) SysFreeString(s.bstr);
  }
};

// Consumes `value`: its content is either moved to *out or cleared. `type` fixes what `out` must
// point to, for example a CString for VT_BSTR and a 32-bit BOOL for VT_BOOL.
void store_result(VARTYPE type, VARIANT& value, void* out) {
  if (type == VT_VARIANT) {
    VARIANT* dest = static_cast<VARIANT*>(out);
    // Does not free old content, so the caller's variant must own nothing on entry.
    VariantInit(dest);
    *dest = value;  // handed over
    VariantInit(&value);
    return;
  }
  VARIANT converted;
  VariantInit(&converted);
  HRESULT hr = VariantChangeType(&converted, &value, 0, type);
  // Cleared before the error check, so a failed conversion does not leak the original when fail
  // throws.
  VariantClear(&value);
  if (FAILED(hr)) fail(hr);
  switch (type) {
    case VT_I2: *static_cast<SHORT*>(out) = converted.iVal; break;
    case VT_I4: *static_cast<LONG*>(out) = converted.lVal; break;
    case VT_UI1: *static_cast<BYTE*>(out) = converted.bVal; break;
    case VT_R4: *static_cast<float*>(out) = converted.fltVal; break;
    case VT_R8:
    case VT_DATE: *static_cast<double*>(out) = converted.dblVal; break;
    case VT_BOOL: *static_cast<BOOL*>(out) = converted.boolVal != VARIANT_FALSE; break;
    case VT_BSTR:
      *static_cast<CString*>(out) = platform::com::utf8_from_bstr(converted.bstrVal);
      VariantClear(&converted);
      break;
    case VT_DISPATCH:
    case VT_UNKNOWN:
      *static_cast<IUnknown**>(out) = converted.punkVal;
      break;  // reference handed over
    default: VariantClear(&converted); fail(DISP_E_BADVARTYPE);
  }
}

}  // namespace

BOOL COleDispatchDriver::CreateDispatch(REFCLSID clsid, HRESULT* error) {
  // The held object is released first, so the driver is empty if creation fails.
  ReleaseDispatch();
  IUnknown* unknown = nullptr;
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown,
                                reinterpret_cast<void**>(&unknown));
  if (SUCCEEDED(hr)) {
    IDispatch* dispatch = nullptr;
    hr = unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
    // Dropped whether or not the query succeeded; on success `dispatch` carries its own reference.
    unknown->Release();
    if (SUCCEEDED(hr)) {
      m_lpDispatch = dispatch;
      m_bAutoRelease = TRUE;
    }
  }
  if (error) *error = hr;
  return SUCCEEDED(hr);
}

BOOL COleDispatchDriver::CreateDispatch(const char* progid, HRESULT* error) {
  CLSID clsid{};
  HRESULT hr = platform::com::clsid_from_progid(progid ? progid : "", &clsid);
  // An unknown ProgID returns before the other overload runs, so an object already held stays
  // attached.
  if (FAILED(hr)) {
    if (error) *error = hr;
    return FALSE;
  }
  return CreateDispatch(clsid, error);
}

// Adds no reference. With `auto_release` the driver takes over the caller's and releases it later;
// without it the caller must keep the object alive.
void COleDispatchDriver::AttachDispatch(IDispatch* dispatch, BOOL auto_release) {
  ReleaseDispatch();
  m_lpDispatch = dispatch;
  m_bAutoRelease = auto_release;
}

// Hands over the pointer without releasing it, so a reference the driver owned becomes the
// caller's to release.
IDispatch* COleDispatchDriver::DetachDispatch() {
  IDispatch* d = m_lpDispatch;
  m_lpDispatch = nullptr;
  return d;
}

void COleDispatchDriver::ReleaseDispatch() {
  if (m_lpDispatch && m_bAutoRelease) m_lpDispatch->Release();
  m_lpDispatch = nullptr;
}

void COleDispatchDriver::InvokeHelperV(DISPID id, WORD flags, VARTYPE result_type, void* result,
                                       const char* param_info, const DispArg* args, size_t count) {
  // Without an object the call does nothing and *result keeps its old value.
  if (!m_lpDispatch) return;
  std::string_view codes(param_info ? param_info : "");
  // `param_info` holds one character for each argument, so its length must equal `count`.
  if (codes.size() != count) throw COleException(DISP_E_BADPARAMCOUNT);

  CallArgs call;
  call.vars.resize(count);
  // Sized before any argument is built: the variants store addresses inside the slots, and growing
  // the vector later would leave them dangling.
  call.slots.resize(count);
  for (VARIANT& v : call.vars) VariantInit(&v);
  // The variants go last argument first.
  for (size_t n = 0; n < count; ++n) {
    auto raw = static_cast<uint8_t>(codes[n]);
    // The low six bits are the type and 0x40 marks a reference: 0x43 becomes VT_BYREF | VT_I4.
    VARTYPE code = static_cast<VARTYPE>((raw & 0x3F) | ((raw & 0x40) ? VT_BYREF : 0));
    // With three arguments, args[0] goes to vars[2] and args[2] to vars[0], while the slots keep
    // the caller's order.
    make_arg(code, args[n], call.vars[count - 1 - n], call.slots[n]);
  }

  DISPID put_id = DISPID_PROPERTYPUT;
  DISPPARAMS params{call.vars.empty() ? nullptr : call.vars.data(), nullptr,
                    static_cast<UINT>(count), 0};
  if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
    // A property put must name its new value DISPID_PROPERTYPUT. Named arguments come first in the
    // array, so the name applies to vars[0], the last argument passed.
    params.cNamedArgs = 1;
    params.rgdispidNamedArgs = &put_id;
  }
  VARIANT value;
  VariantInit(&value);
  EXCEPINFO excep{};
  UINT arg_err = 0;
  HRESULT hr = m_lpDispatch->Invoke(id, IID_NULL, 0, flags, &params,
                                    result_type != VT_EMPTY ? &value : nullptr, &excep, &arg_err);

  // By-reference text and booleans go back to the caller's variables.
  for (RefSlot& s : call.slots) {
    // Done before the result is checked, so the caller's variables are updated even when the call
    // fails.
    if (s.vt == VT_BSTR) *static_cast<CString*>(s.caller) = platform::com::utf8_from_bstr(s.bstr);
    if (s.vt == VT_BOOL) *static_cast<LONG*>(s.caller) = s.b != VARIANT_FALSE;
  }

  if (FAILED(hr)) {
    VariantClear(&value);
    if (hr == DISP_E_EXCEPTION) {
      // A server may postpone filling in the details; this has to run before the code and strings
      // are read.
      if (excep.pfnDeferredFillIn) excep.pfnDeferredFillIn(&excep);
      COleDispatchException e(excep.wCode, excep.scode ? excep.scode : hr,
                              platform::com::utf8_from_bstr(excep.bstrDescription),
                              platform::com::utf8_from_bstr(excep.bstrSource));
      e.m_strHelpFile = platform::com::utf8_from_bstr(excep.bstrHelpFile);
      e.m_dwHelpContext = excep.dwHelpContext;
      // The strings now belong to this side. The exception already has its own copies, so they are
      // freed before the throw.
      SysFreeString(excep.bstrSource);
      SysFreeString(excep.bstrDescription);
      SysFreeString(excep.bstrHelpFile);
      throw e;
    }
    throw COleException(hr);
  }
  // A result that was requested but has nowhere to go is cleared, which releases any string or
  // object in it.
  if (result_type != VT_EMPTY && result)
    store_result(result_type, value, result);
  else
    VariantClear(&value);
}

/*
 * Turns each stub into one late-bound method call. A stub picks a dispatch id and an argument type
 * string and hands its values to Call, which checks for an object, invokes it and turns a thrown
 * CException into -1. Stubs with the same id and types differ only in name; the object created in
 * the driver decides what the call reaches.
 */
#include "common/SkinDispatch.h"

// The VTS_ literals join into one type string by which InvokeHelper reads the variadic arguments,
// so its entries must match args in number, order and type; the compiler does not check this.
template <typename... Args>
LONG CSkinDispatch::Call(DISPID id, const char* types, Args... args) {
  if (!m_lpDispatch) return -1;
  LONG result = -1;
  try {
    InvokeHelper(id, DISPATCH_METHOD, VT_I4, &result, types, args...);
  } catch (const CException&) {
    return -1;
  }
  return result;
}

LONG CSkinDispatch::Invoke1Two(LONG a, LONG b, LPCSTR text) {
  return Call(1, VTS_I4 VTS_I4 VTS_BSTR, a, b, text ? text : "");
}

LONG CSkinDispatch::Invoke1Two(LONG a, LONG b) { return Call(1, VTS_I4 VTS_I4, a, b); }

LONG CSkinDispatch::Invoke1Text(LPCSTR text) { return Call(1, VTS_BSTR, text ? text : ""); }

LONG CSkinDispatch::Invoke1Five(LONG a, LONG b, LONG c, LONG d, LONG e, LONG* cookie) {
  return Call(1, VTS_I4 VTS_I4 VTS_I4 VTS_I4 VTS_I4 VTS_PI4, a, b, c, d, e, cookie);
}

LONG CSkinDispatch::Invoke1FiveB(LONG a, LONG b, LONG c, LONG d, LONG e, LONG* cookie) {
  return Call(1, VTS_I4 VTS_I4 VTS_I4 VTS_I4 VTS_I4 VTS_PI4, a, b, c, d, e, cookie);
}

LONG CSkinDispatch::Invoke1FiveC(LONG a, LONG b, LONG c, LONG d, LONG e, LONG* cookie) {
  return Call(1, VTS_I4 VTS_I4 VTS_I4 VTS_I4 VTS_I4 VTS_PI4, a, b, c, d, e, cookie);
}

LONG CSkinDispatch::Invoke2One(LONG cookie, LONG state) {
  return Call(2, VTS_I4 VTS_I4, cookie, state);
}

LONG CSkinDispatch::Invoke2OneB(LONG cookie, LONG state) {
  return Call(2, VTS_I4 VTS_I4, cookie, state);
}

LONG CSkinDispatch::Invoke1One(LONG index, LONG* value) {
  return Call(1, VTS_I4 VTS_PI4, index, value);
}

LONG CSkinDispatch::Invoke2Three(LONG a, LONG b, LONG c, LONG* value) {
  return Call(2, VTS_I4 VTS_I4 VTS_I4 VTS_PI4, a, b, c, value);
}

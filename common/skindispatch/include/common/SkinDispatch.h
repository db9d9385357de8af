// CSkinDispatch: the dispatch driver through which a program calls one of the UI
// library's automation objects. The owner creates the object with CreateDispatch (by
// class id or ProgID), calls the stubs and releases it at the end (the destructor does
// too). Each stub is a method call by dispatch id returning a 32-bit result.
//
// A stub returns -1 when the driver holds no object or the call fails (the object
// refuses it, or it is not there); it never lets the failure escape to the caller,
// whose code treats any nonzero answer as "not done". Out values are left as they were
// unless the object wrote them.
#pragma once

#include "platform/com/dispatch.h"
#include "platform/types.h"

class CSkinDispatch : public COleDispatchDriver {
 public:
  CSkinDispatch() = default;
  explicit CSkinDispatch(IDispatch* dispatch) : COleDispatchDriver(dispatch) {}

  // Dispatch id 1 (I4, I4, text): start-up registration with the UI library (instance
  // handle, application value, product word).
  LONG Invoke1Two(LONG a, LONG b, LPCSTR text);
  // The same call under the name some programs use.
  LONG Invoke1Three(LONG a, LONG b, LPCSTR text) { return Invoke1Two(a, b, text); }
  // Dispatch id 1 (I4, I4): a library module announces itself to the start-up object.
  LONG Invoke1Two(LONG a, LONG b);
  // Dispatch id 1 (text): hands the window-class object a registered class name.
  LONG Invoke1Text(LPCSTR text);
  // Dispatch id 1 (I4 x5, PI4): attaches a skin to a control; the object writes the
  // control's cookie. B and C are the same call on the second and third button object.
  LONG Invoke1Five(LONG a, LONG b, LONG c, LONG d, LONG e, LONG* cookie);
  LONG Invoke1FiveB(LONG a, LONG b, LONG c, LONG d, LONG e, LONG* cookie);
  LONG Invoke1FiveC(LONG a, LONG b, LONG c, LONG d, LONG e, LONG* cookie);
  // Dispatch id 2 (I4 cookie, I4 state): sets a skinned control's state.
  LONG Invoke2One(LONG cookie, LONG state);
  LONG Invoke2OneB(LONG cookie, LONG state);
  // Dispatch id 1 (I4, PI4): a value of the colour scheme by index.
  LONG Invoke1One(LONG index, LONG* value);
  // Dispatch id 2 (I4, I4, I4, PI4): a colour of the scheme; 0 when written.
  LONG Invoke2Three(LONG a, LONG b, LONG c, LONG* value);

 private:
  template <typename... Args>
  LONG Call(DISPID id, const char* types, Args... args);
};

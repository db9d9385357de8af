// Automation: IDispatch (late-bound calls by dispatch id), the caller's dispatch driver
// COleDispatchDriver with InvokeHelper, and a base for objects that serve dispatch
// calls.
//
// Argument passing: the caller owns what it passes. InvokeHelper makes a BSTR for each
// text argument and frees it after the call; by-reference arguments point at the
// caller's variables. A result BSTR or object belongs to the caller.
//
// A failed call raises an exception in the caller, as the class library does:
// COleDispatchException when the object reported an exception (DISP_E_EXCEPTION, with
// its code and description), COleException for every other failure (unknown dispatch
// id, wrong argument count or type, a result that does not convert). A driver without
// an object does nothing and raises nothing.
#pragma once

#include <array>
#include <cstring>
#include <exception>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/com/bstr.h"
#include "platform/com/com.h"
#include "platform/com/object.h"
#include "platform/com/variant.h"
#include "platform/cstring.h"
#include "platform/text.h"

using DISPID = LONG;
using LCID = DWORD;

constexpr DISPID DISPID_UNKNOWN = -1;
constexpr DISPID DISPID_VALUE = 0;
constexpr DISPID DISPID_PROPERTYPUT = -3;

constexpr WORD DISPATCH_METHOD = 0x1;
constexpr WORD DISPATCH_PROPERTYGET = 0x2;
constexpr WORD DISPATCH_PROPERTYPUT = 0x4;
constexpr WORD DISPATCH_PROPERTYPUTREF = 0x8;

struct DISPPARAMS {
  VARIANTARG* rgvarg;         // arguments, last first
  DISPID* rgdispidNamedArgs;  // ids of the named arguments (the first cNamedArgs)
  UINT cArgs;
  UINT cNamedArgs;
};

struct EXCEPINFO {
  WORD wCode;
  WORD wReserved;
  BSTR bstrSource;
  BSTR bstrDescription;
  BSTR bstrHelpFile;
  DWORD dwHelpContext;
  void* pvReserved;
  HRESULT (*pfnDeferredFillIn)(EXCEPINFO*);
  SCODE scode;
};

struct ITypeInfo;  // no type libraries: GetTypeInfo answers E_NOTIMPL

struct IDispatch : IUnknown {
  static constexpr IID kIID = platform::com::guid("{00020400-0000-0000-C000-000000000046}");
  virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
  virtual HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) = 0;
  virtual HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid,
                                DISPID* ids) = 0;
  virtual HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                         VARIANT* result, EXCEPINFO* excep, UINT* arg_err) = 0;

 protected:
  ~IDispatch() = default;
};
using LPDISPATCH = IDispatch*;
inline constexpr IID IID_IDispatch = IDispatch::kIID;

// Parameter type strings for InvokeHelper, concatenated: VTS_I4 VTS_I4 VTS_BSTR.
#define VTS_NONE ""
#define VTS_I2 "\x02"
#define VTS_I4 "\x03"
#define VTS_R4 "\x04"
#define VTS_R8 "\x05"
#define VTS_DATE "\x07"
#define VTS_BSTR "\x08"
#define VTS_BOOL "\x0B"
#define VTS_VARIANT "\x0C"
#define VTS_UI1 "\x11"
#define VTS_PI2 "\x42"
#define VTS_PI4 "\x43"
#define VTS_PR4 "\x44"
#define VTS_PR8 "\x45"
#define VTS_PBSTR "\x48"
#define VTS_PBOOL "\x4B"

// The class library's exceptions.
class CException : public std::exception {
 public:
  const char* what() const noexcept override { return "exception"; }
};

class COleException : public CException {
 public:
  explicit COleException(SCODE sc) : m_sc(sc) {}
  const char* what() const noexcept override { return "OLE error"; }
  SCODE m_sc;
};

class COleDispatchException : public CException {
 public:
  COleDispatchException(WORD code, SCODE error, CString description, CString source = {})
      : m_wCode(code),
        m_scError(error),
        m_strDescription(std::move(description)),
        m_strSource(std::move(source)) {}
  const char* what() const noexcept override { return m_strDescription.c_str(); }
  WORD m_wCode;
  SCODE m_scError;
  CString m_strDescription;
  CString m_strSource;
  CString m_strHelpFile;
  DWORD m_dwHelpContext = 0;
};

namespace platform::com {

// One argument of InvokeHelper, as the caller gave it.
struct DispArg {
  enum Kind { Integer, Floating, Text, Pointer, Variant } kind;
  int64_t i = 0;
  double d = 0;
  std::string text;
  void* ptr = nullptr;
  enum Target { TLong, TShort, TFloat, TDouble, TString, TVariant, TBool } target = TLong;

  template <typename T>
  requires std::is_integral_v<T> DispArg(T v) : kind(Integer), i(static_cast<int64_t>(v)) {}
  DispArg(float v) : kind(Floating), d(v) {}
  DispArg(double v) : kind(Floating), d(v) {}
  DispArg(const char* s) : kind(Text), text(s ? s : "") {}
  DispArg(const std::string& s) : kind(Text), text(s) {}
  DispArg(const CString& s) : kind(Text), text(s) {}
  DispArg(std::string_view s) : kind(Text), text(s) {}
  DispArg(LONG* p) : kind(Pointer), ptr(p), target(TLong) {}
  DispArg(SHORT* p) : kind(Pointer), ptr(p), target(TShort) {}
  DispArg(float* p) : kind(Pointer), ptr(p), target(TFloat) {}
  DispArg(double* p) : kind(Pointer), ptr(p), target(TDouble) {}
  DispArg(CString* p) : kind(Pointer), ptr(p), target(TString) {}
  DispArg(const VARIANT& v) : kind(Variant), ptr(const_cast<VARIANT*>(&v)), target(TVariant) {}
};

// Arguments of a dispatch call as the object sees them, first argument first.
class DispArgs {
 public:
  explicit DispArgs(const DISPPARAMS* params) : p_(params) {}
  UINT count() const { return p_ ? p_->cArgs : 0; }
  // Positional argument `index` (0 = first).
  const VARIANT& operator[](UINT index) const { return p_->rgvarg[p_->cArgs - 1 - index]; }
  // By-value argument converted to the type (through VariantChangeType, following one
  // by-reference level); DISP_E_TYPEMISMATCH / DISP_E_PARAMNOTFOUND otherwise.
  HRESULT get_long(UINT index, LONG* out) const;
  HRESULT get_short(UINT index, SHORT* out) const;
  HRESULT get_float(UINT index, float* out) const;
  HRESULT get_bool(UINT index, bool* out) const;
  HRESULT get_text(UINT index, std::string* out) const;
  // A by-reference 32-bit integer (VT_I4|VT_BYREF).
  HRESULT get_long_ref(UINT index, LONG** out) const;

 private:
  HRESULT get_as(UINT index, VARTYPE vt, VARIANT* out) const;
  const DISPPARAMS* p_;
};

// Base for an object whose interface list includes IDispatch (or a dual interface
// derived from it): answers GetTypeInfoCount 0, names from a table, and hands each
// Invoke to InvokeMember with the arguments in natural order.
template <typename... Interfaces>
class DispatchObject : public ComObject<Interfaces...> {
 public:
  struct Name {
    const char* name;
    DISPID id;
  };

  HRESULT GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    if (!names || !ids) return E_POINTER;
    HRESULT hr = S_OK;
    for (UINT n = 0; n < count; ++n) {
      ids[n] = DISPID_UNKNOWN;
      if (n > 0) {
        hr = DISP_E_UNKNOWNNAME;  // named arguments are not served
        continue;
      }
      std::string name = utf8_from_olestr(names[n]);
      bool found = false;
      for (const Name& e : DispatchNames())
        if (platform::text::equal_nocase(name, e.name)) {
          ids[n] = e.id;
          found = true;
        }
      if (!found) hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
  }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excep, UINT* arg_err) override {
    if (params && params->cNamedArgs > 0 &&
        !(flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF) && params->cNamedArgs == 1 &&
          params->rgdispidNamedArgs && params->rgdispidNamedArgs[0] == DISPID_PROPERTYPUT))
      return DISP_E_NONAMEDARGS;
    if (result) VariantInit(result);
    return InvokeMember(id, flags, DispArgs(params), result, excep);
  }

 protected:
  using ComObject<Interfaces...>::ComObject;
  // The names GetIDsOfNames knows.
  virtual std::span<const Name> DispatchNames() { return {}; }
  // Serves one call; `result` may be null when the caller wants none.
  virtual HRESULT InvokeMember(DISPID id, WORD flags, const DispArgs& args, VARIANT* result,
                               EXCEPINFO* excep) = 0;
  IUnknown* FindInterface(REFIID iid) override {
    if (iid == IID_IDispatch)
      return static_cast<IUnknown*>(static_cast<IDispatch*>(FirstDispatch()));
    return nullptr;
  }
  // Fills `excep` for DISP_E_EXCEPTION.
  static HRESULT RaiseException(EXCEPINFO* excep, WORD code, std::string_view description) {
    if (excep) {
      std::memset(excep, 0, sizeof *excep);
      excep->wCode = code;
      excep->bstrDescription = bstr_from_utf8(description);
    }
    return DISP_E_EXCEPTION;
  }

 private:
  IDispatch* FirstDispatch() {
    IDispatch* d = nullptr;
    ((d == nullptr && std::is_base_of_v<IDispatch, Interfaces> ? (d = DispatchOf<Interfaces>())
                                                               : d),
     ...);
    return d;
  }
  template <typename I>
  IDispatch* DispatchOf() {
    if constexpr (std::is_base_of_v<IDispatch, I>)
      return static_cast<IDispatch*>(static_cast<I*>(this));
    else
      return nullptr;
  }
};

}  // namespace platform::com

// The caller's side: holds one IDispatch and calls it by dispatch id.
class COleDispatchDriver {
 public:
  COleDispatchDriver() = default;
  // Takes `dispatch` (and releases it at the end when auto_release).
  explicit COleDispatchDriver(IDispatch* dispatch, BOOL auto_release = TRUE)
      : m_lpDispatch(dispatch), m_bAutoRelease(auto_release) {}
  COleDispatchDriver(const COleDispatchDriver&) = delete;
  COleDispatchDriver& operator=(const COleDispatchDriver&) = delete;
  virtual ~COleDispatchDriver() { ReleaseDispatch(); }

  // Creates the object in process and keeps its IDispatch; FALSE (and no object)
  // when it cannot be created. `error` receives the HRESULT when given.
  BOOL CreateDispatch(REFCLSID clsid, HRESULT* error = nullptr);
  // The same by ProgID.
  BOOL CreateDispatch(const char* progid, HRESULT* error = nullptr);
  void AttachDispatch(IDispatch* dispatch, BOOL auto_release = TRUE);
  IDispatch* DetachDispatch();
  void ReleaseDispatch();

  // Calls member `id`. `param_info` is a VTS_ string with one code per argument.
  // The result is converted to `result_type` and stored at `result`: VT_I2 SHORT,
  // VT_I4 LONG, VT_R4 float, VT_R8/VT_DATE double, VT_BOOL BOOL, VT_BSTR CString,
  // VT_VARIANT VARIANT (caller clears), VT_DISPATCH IDispatch* (caller releases);
  // VT_EMPTY: none.
  template <typename... Args>
  void InvokeHelper(DISPID id, WORD flags, VARTYPE result_type, void* result,
                    const char* param_info, Args&&... args) {
    std::array<platform::com::DispArg, sizeof...(Args)> list{
        platform::com::DispArg(std::forward<Args>(args))...};
    InvokeHelperV(id, flags, result_type, result, param_info, list.data(), list.size());
  }
  void InvokeHelperV(DISPID id, WORD flags, VARTYPE result_type, void* result,
                     const char* param_info, const platform::com::DispArg* args, size_t count);

  void GetProperty(DISPID id, VARTYPE type, void* value) {
    InvokeHelper(id, DISPATCH_PROPERTYGET, type, value, VTS_NONE);
  }
  template <typename T>
  void SetProperty(DISPID id, VARTYPE type, T value) {
    char info[2] = {static_cast<char>(type), 0};
    InvokeHelper(id, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, info, value);
  }

  IDispatch* m_lpDispatch = nullptr;
  BOOL m_bAutoRelease = TRUE;
};

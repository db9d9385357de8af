// An in-process server for the runtime tests: a plain object and an automation object.
#include <string>

#include "platform/com/dispatch.h"
#include "platform/com/server.h"
#include "platform/com/taskmem.h"
#include "test_server.h"

namespace {

using platform::com::ComObject;
using platform::com::DispArgs;
using platform::com::DispatchObject;

// Keeps a number and a text that callers set and read back. Reference counting and interface
// lookup come from ComObject, so only the interface's own methods are written here.
class TestWidget final : public ComObject<ITestWidget> {
 public:
  // Passing the outer object on to ComObject is what allows a widget to be aggregated.
  explicit TestWidget(IUnknown* outer) : ComObject(outer) {}
  HRESULT SetValue(LONG value) override {
    value_ = value;
    return S_OK;
  }
  HRESULT GetValue(LONG* value) override {
    if (!value) return E_POINTER;
    *value = value_;
    return S_OK;
  }
  HRESULT GetName(BSTR* name) override {
    if (!name) return E_POINTER;
    *name = platform::com::bstr_from_utf8(name_);
    return S_OK;
  }
  HRESULT SetName(BSTR name) override {
    // The text is converted into the widget's own UTF-8 string, so the caller may free its BSTR
    // right after the call. A null BSTR is an empty text and clears the name.
    name_ = platform::com::utf8_from_bstr(name);
    return S_OK;
  }
  HRESULT GetNote(char** note) override {
    if (!note) return E_POINTER;
    *note = platform::com::task_strdup("note of " + name_);
    // On a failed allocation the caller gets E_OUTOFMEMORY and a null note.
    return *note ? S_OK : E_OUTOFMEMORY;
  }

 private:
  LONG value_ = 0;
  std::string name_ = "widget";
};

// A caller turns a member name into its id through the name table, and InvokeMember then acts on
// the id. A new member needs an entry in the table and a case in the switch.
class TestAutomation final : public DispatchObject<IDispatch> {
 public:
  explicit TestAutomation(IUnknown* outer) : DispatchObject(outer) {}

 protected:
  // The array is static because the returned span only points at it; a local array would be gone
  // by the time the caller reads it.
  std::span<const Name> DispatchNames() override {
    static const Name names[] = {{"Add", kDispAdd},     {"Fill", kDispFill},   {"Fail", kDispFail},
                                 {"Level", kDispLevel}, {"Scale", kDispScale}, {"Name", kDispName}};
    return names;
  }
  // A null result means the caller does not want the value, so each case checks before writing.
  // Where arguments are taken, their count is checked before their types.
  HRESULT InvokeMember(DISPID id, WORD flags, const DispArgs& args, VARIANT* result,
                       EXCEPINFO* excep) override {
    switch (id) {
      case kDispAdd: {
        LONG a, b;
        std::string s;
        if (args.count() != 3) return DISP_E_BADPARAMCOUNT;
        if (FAILED(args.get_long(0, &a)) || FAILED(args.get_long(1, &b)) ||
            FAILED(args.get_text(2, &s)))
          return DISP_E_TYPEMISMATCH;
        if (result) {
          result->vt = VT_I4;
          // Length is counted in UTF-16 units: 1, 2 and "ab" give 5, and a character outside the
          // BMP adds 2.
          result->lVal = a + b + static_cast<LONG>(platform::text::utf8_to_utf16(s).size());
        }
        return S_OK;
      }
      case kDispFill: {
        LONG* out = nullptr;
        if (args.count() != 1) return DISP_E_BADPARAMCOUNT;
        // The argument is a pointer to the caller's own LONG, and the value is written straight
        // through it.
        if (FAILED(args.get_long_ref(0, &out))) return DISP_E_TYPEMISMATCH;
        *out = 1234;
        if (result) {
          result->vt = VT_I4;
          result->lVal = 0;
        }
        return S_OK;
      }
      case kDispFail: return RaiseException(excep, 7, "refused");
      case kDispLevel:
        // The flags tell a write from a read of the same id. Without the property-put flag the
        // call is taken as a read.
        if (flags & DISPATCH_PROPERTYPUT) {
          if (args.count() != 1) return DISP_E_BADPARAMCOUNT;
          return args.get_short(0, &level_);
        }
        if (result) {
          result->vt = VT_I2;
          result->iVal = level_;
        }
        return S_OK;
      case kDispScale: {
        float x;
        bool negate;
        if (args.count() != 2) return DISP_E_BADPARAMCOUNT;
        if (FAILED(args.get_float(0, &x)) || FAILED(args.get_bool(1, &negate)))
          return DISP_E_TYPEMISMATCH;
        if (result) {
          result->vt = VT_R4;
          // An x of 1.5 gives 3, or -3 when negate is set.
          result->fltVal = negate ? -2 * x : 2 * x;
        }
        return S_OK;
      }
      case kDispName:
        if (result) {
          result->vt = VT_BSTR;
          // The new BSTR passes to the caller, who frees it by clearing the variant.
          result->bstrVal = platform::com::bstr_from_utf8("automation");
        }
        return S_OK;
      default: return DISP_E_MEMBERNOTFOUND;
    }
  }

 private:
  SHORT level_ = 0;
};

// Each entry ties a class id to its ProgID, a description and the factory that makes it. A class
// id without an entry here is refused with CLASS_E_CLASSNOTAVAILABLE.
const platform::com::ClassEntry kClasses[] = {
    {CLSID_TestWidget, "ZentaroTest.Widget.1", "Test widget",
     &platform::com::make_factory<TestWidget>},
    {CLSID_TestAutomation, "ZentaroTest.Automation.1", "Test automation object",
     &platform::com::make_factory<TestAutomation>},
};

}  // namespace

ZENTARO_COM_SERVER_EXPORTS(kClasses)

// Lets the tests watch the server's own lock count.
extern "C" __attribute__((visibility("default"))) LONG ComTestServerLockCount() {
  return platform::com::module_lock_count();
}

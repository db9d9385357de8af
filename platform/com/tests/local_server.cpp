// A program that serves the class CLSID_TestLocal to other processes, as it is started
// for a caller: "local_server single|multi|refuse /Embedding". "refuse" ends at once
// without serving. Otherwise it serves until the last object it made has been released
// (or 30 s pass with none made), then stops serving and ends.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <span>
#include <string>
#include <thread>

#include "local_server.h"
#include "platform/com/dispatch.h"
#include "platform/com/object.h"

namespace {

// Objects created so far. It only grows, which lets main tell "none made yet" from "all released".
std::atomic<int> g_made{0};
// Objects that exist now; main stops serving when this returns to 0 after a first creation.
std::atomic<int> g_alive{0};

class Local final : public platform::com::DispatchObject<IDispatch> {
 public:
  explicit Local(IUnknown* outer) : DispatchObject(outer) {
    ++g_made;
    ++g_alive;
  }
  ~Local() override { --g_alive; }

 protected:
  std::span<const Name> DispatchNames() override {
    static const Name names[] = {
        {"Add", kLocalAdd}, {"Echo", kLocalEcho}, {"Pid", kLocalPid}, {"Fail", kLocalFail}};
    return names;
  }
  HRESULT InvokeMember(DISPID id, WORD, const platform::com::DispArgs& args, VARIANT* result,
                       EXCEPINFO* excep) override {
    switch (id) {
      case kLocalAdd: {
        LONG a = 0, b = 0;
        // A wrong count and a wrong type get different codes here, whereas Echo answers
        // DISP_E_TYPEMISMATCH for both.
        if (args.count() != 2) return DISP_E_BADPARAMCOUNT;
        if (FAILED(args.get_long(0, &a)) || FAILED(args.get_long(1, &b)))
          return DISP_E_TYPEMISMATCH;
        // A caller may pass no result, so it is tested before being written.
        if (result) {
          result->vt = VT_I4;
          result->lVal = a + b;
        }
        return S_OK;
      }
      case kLocalEcho: {
        std::string text;
        if (args.count() != 1 || FAILED(args.get_text(0, &text))) return DISP_E_TYPEMISMATCH;
        if (result) {
          result->vt = VT_BSTR;
          result->bstrVal = platform::com::bstr_from_utf8(text + text);
        }
        return S_OK;
      }
      case kLocalPid:
        if (result) {
          result->vt = VT_I4;
          result->lVal = static_cast<LONG>(::getpid());
        }
        return S_OK;
      case kLocalFail: return RaiseException(excep, 7, "refused");
      default: return DISP_E_MEMBERNOTFOUND;
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  // Ends before any class is registered, so a waiting caller sees the program exit without ever
  // serving.
  if (mode == "refuse") return 3;
  if (CoInitialize(nullptr) != S_OK) return 1;
  platform::com::ClassFactory<Local>* factory = new platform::com::ClassFactory<Local>();
  DWORD cookie = 0;
  HRESULT hr =
      CoRegisterClassObject(CLSID_TestLocal, factory, CLSCTX_LOCAL_SERVER,
                            mode == "single" ? REGCLS_SINGLEUSE : REGCLS_MULTIPLEUSE, &cookie);
  // The registration holds its own reference, so the one from new is dropped whether or not
  // registering succeeded.
  factory->Release();
  if (FAILED(hr)) return 2;
  const auto start = std::chrono::steady_clock::now();
  // The 30 s limit applies only until the first object is made; after that the loop lasts as long
  // as objects are alive, checking every 10 ms.
  while (g_made == 0 ? std::chrono::steady_clock::now() - start < std::chrono::seconds(30)
                     : g_alive > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The class is withdrawn while the runtime is still initialised.
  CoRevokeClassObject(cookie);
  CoUninitialize();
  return 0;
}

// Objects of another program: the caller starts the registered program, calls its object
// through the proxy, and the program's object goes with the caller's last release.
#include <signal.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "com_fixture.h"
#include "local_server.h"
#include "platform/com/dispatch.h"
#include "platform/com/server.h"
#include "platform/com/variant.h"
#include "test_server.h"

namespace {

using platform::com::ComPtr;

std::string server_program() { return (testkit::bin_dir() / "com_test_local_server").string(); }

// Registering again replaces the command stored for the class, so a test can switch modes as it
// goes.
void register_server(const std::string& mode) {
  ASSERT_EQ(platform::com::register_local_server(CLSID_TestLocal, "ZentaroTest.Local", "Local test",
                                                 {server_program(), mode}),
            S_OK);
}

// A process that has not ended (a zombie counts as ended).
bool alive(LONG pid) {
  // The line reads "pid (name) state ...". The name may itself contain spaces or parentheses, so
  // the search is for the last ')', and the state letter stands two places after it. No file means
  // the process is gone.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  auto close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

// Polls every 10 ms, so 10000 allows about 1000 looks, and looks once more after the last sleep.
bool ends_within(LONG pid, int ms) {
  for (int waited = 0; waited < ms; waited += 10) {
    if (!alive(pid)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return !alive(pid);
}

DISPID id_of(IDispatch* d, const char16_t* name, HRESULT* hr = nullptr) {
  DISPID id = 0;
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  HRESULT got = d->GetIDsOfNames(GUID{}, names, 1, 0, &id);
  if (hr) *hr = got;
  return id;
}

// Arguments are given last first, the order DISPPARAMS requires: {40, 2} calls Add with a = 2 and
// b = 40. The vector holds bitwise copies and frees nothing, so any BSTR in them stays the
// property of the caller's variant.
HRESULT call(IDispatch* d, DISPID id, std::vector<VARIANT> args_last_first, VARIANT* result,
             EXCEPINFO* excep = nullptr) {
  DISPPARAMS params{args_last_first.data(), nullptr, static_cast<UINT>(args_last_first.size()), 0};
  UINT err = 0;
  return d->Invoke(id, GUID{}, 0, DISPATCH_METHOD, &params, result, excep, &err);
}

VARIANT long_value(LONG v) {
  VARIANT x;
  VariantInit(&x);
  x.vt = VT_I4;
  x.lVal = v;
  return x;
}

// Gives 0 when the call did not return a VT_I4, after recording the failed expectation.
LONG pid_of(IDispatch* d) {
  COleVariant pid;
  EXPECT_EQ(call(d, kLocalPid, {}, &pid), S_OK);
  return pid.vt == VT_I4 ? pid.lVal : 0;
}

// The base fixture does not register CLSID_TestLocal; each test does so with the mode it needs.
class LocalServer : public ComTest {};

TEST_F(LocalServer, ACreationStartsTheProgramAndItsObjectAnswersItsCalls) {
  register_server("multi");
  CLSID clsid{};
  // Follows the ProgID entry that register_local_server has just written.
  ASSERT_EQ(CLSIDFromProgID(u"ZentaroTest.Local", &clsid), S_OK);
  ComPtr<IDispatch> d;
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                             reinterpret_cast<void**>(d.out())),
            S_OK);
  const LONG pid = pid_of(d.get());
  EXPECT_NE(pid, 0);
  EXPECT_NE(pid, static_cast<LONG>(::getpid())) << "the object lives in the started program";

  HRESULT hr = S_OK;
  // The name is declared as "Add", so this also shows that case is ignored.
  EXPECT_EQ(id_of(d.get(), u"add", &hr), kLocalAdd);
  EXPECT_EQ(hr, S_OK);
  EXPECT_EQ(id_of(d.get(), u"Nothing", &hr), DISPID_UNKNOWN);
  EXPECT_EQ(hr, DISP_E_UNKNOWNNAME);

  COleVariant sum;
  ASSERT_EQ(call(d.get(), kLocalAdd, {long_value(40), long_value(2)}, &sum), S_OK);
  EXPECT_EQ(sum.vt, VT_I4);
  EXPECT_EQ(sum.lVal, 42);

  // A character outside ASCII shows that text survives the trip in both directions.
  COleVariant text("あa"), twice;
  ASSERT_EQ(call(d.get(), kLocalEcho, {text}, &twice), S_OK);
  ASSERT_EQ(twice.vt, VT_BSTR);
  EXPECT_EQ(platform::com::utf8_from_bstr(twice.bstrVal), "あaあa");

  EXCEPINFO excep{};
  COleVariant none;
  EXPECT_EQ(call(d.get(), kLocalFail, {}, &none, &excep), DISP_E_EXCEPTION);
  EXPECT_EQ(excep.wCode, 7);
  EXPECT_EQ(platform::com::utf8_from_bstr(excep.bstrDescription), "refused");
  // The description was handed to the caller, who has to free it.
  SysFreeString(excep.bstrDescription);
  // 99 is none of the declared ids, so the object's default case answers.
  EXPECT_EQ(call(d.get(), 99, {}, &none), DISP_E_MEMBERNOTFOUND);

  // A reference cannot reach another process: refused here, the object never sees it.
  LONG target = 0;
  VARIANT ref;
  VariantInit(&ref);
  ref.vt = VT_I4 | VT_BYREF;
  ref.plVal = &target;
  EXPECT_EQ(call(d.get(), kLocalAdd, {ref, long_value(1)}, &none), DISP_E_TYPEMISMATCH);

  // This is the last reference, and the program's loop ends when its only object is gone.
  d.reset();
  EXPECT_TRUE(ends_within(pid, 10000)) << "the program ends once its object is released";
}

TEST_F(LocalServer, ASingleUseClassStartsAProgramPerObjectAMultipleUseOneServesAll) {
  struct Case {
    const char* mode;
    bool same_process;
  };
  for (const Case& c : {Case{"single", false}, Case{"multi", true}}) {
    SCOPED_TRACE(c.mode);
    register_server(c.mode);
    ComPtr<IDispatch> first, second;
    ASSERT_EQ(CoCreateInstance(CLSID_TestLocal, nullptr, CLSCTX_ALL, IID_IDispatch,
                               reinterpret_cast<void**>(first.out())),
              S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_TestLocal, nullptr, CLSCTX_ALL, IID_IDispatch,
                               reinterpret_cast<void**>(second.out())),
              S_OK);
    const LONG a = pid_of(first.get()), b = pid_of(second.get());
    // Equal process ids mean one program made both objects, which is expected for "multi" only.
    EXPECT_EQ(a == b, c.same_process) << a << " " << b;
    // Both go before the waiting starts, since a shared program lives until its last object is
    // released.
    first.reset();
    second.reset();
    EXPECT_TRUE(ends_within(a, 10000));
    EXPECT_TRUE(ends_within(b, 10000));
  }
}

TEST_F(LocalServer, CreationsThatCannotBeServedSaySoWithoutWaitingTheTimeOut) {
  // A non-null start value, so that the check below proves the failed call cleared the pointer.
  void* p = reinterpret_cast<void*>(1);
  EXPECT_EQ(CoCreateInstance(CLSID_Unregistered, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch, &p),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(p, nullptr);

  struct Case {
    std::vector<std::string> command;
    IID iid;
    HRESULT hr;
  };
  const Case cases[] = {
      {{server_program(), "refuse"}, IID_IDispatch, CO_E_SERVER_EXEC_FAILURE},  // ends unserved
      {{(testkit::bin_dir() / "no-such-program").string()},
       IID_IDispatch,
       CO_E_SERVER_EXEC_FAILURE},
      {{server_program(), "multi"}, IID_IClassFactory, E_NOINTERFACE},  // cannot travel
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command.front() + " " + (c.command.size() > 1 ? c.command[1] : ""));
    // Each case overwrites the command of the same class; with a null ProgID, only the CLSID
    // entries are written.
    ASSERT_EQ(platform::com::register_local_server(CLSID_TestLocal, nullptr, "x", c.command), S_OK);
    const auto start = std::chrono::steady_clock::now();
    p = reinterpret_cast<void*>(1);
    EXPECT_EQ(CoCreateInstance(CLSID_TestLocal, nullptr, CLSCTX_LOCAL_SERVER, c.iid, &p), c.hr);
    EXPECT_EQ(p, nullptr);
    // Staying under the start limit shows that the failure was noticed as such and not by waiting
    // until time ran out.
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              std::chrono::milliseconds(kLocalServerStartMs));
  }
  register_server("multi");
  // &p is not a real object, just a non-null outer pointer; the call has to refuse it without
  // using it.
  EXPECT_EQ(CoCreateInstance(CLSID_TestLocal, reinterpret_cast<IUnknown*>(&p), CLSCTX_LOCAL_SERVER,
                             IID_IUnknown, &p),
            CLASS_E_NOAGGREGATION);
}

TEST_F(LocalServer, ACallerWhoseProgramHasGoneIsToldSoAndANewCreationStartsAnother) {
  register_server("multi");
  ComPtr<IDispatch> d;
  ASSERT_EQ(CoCreateInstance(CLSID_TestLocal, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                             reinterpret_cast<void**>(d.out())),
            S_OK);
  const LONG pid = pid_of(d.get());
  // SIGKILL cannot be caught, so the program gets no chance to withdraw its class or tidy up.
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  // Waiting first ensures that the call below meets a dead program and not one still about to die.
  ASSERT_TRUE(ends_within(pid, 10000));
  COleVariant sum;
  EXPECT_EQ(call(d.get(), kLocalAdd, {long_value(1), long_value(2)}, &sum), RPC_E_DISCONNECTED);
  EXPECT_EQ(id_of(d.get(), u"Add"), DISPID_UNKNOWN);
  // The proxy of the dead program is released before its pointer is reused for the new object.
  d.reset();

  // The killed program's rendezvous is left behind; it does not stand in the way.
  ASSERT_EQ(CoCreateInstance(CLSID_TestLocal, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                             reinterpret_cast<void**>(d.out())),
            S_OK);
  // A different process id shows that a fresh program was started.
  EXPECT_NE(pid_of(d.get()), pid);
}

}  // namespace

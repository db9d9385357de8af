// The object runtime: registration, creation by class id and ProgID, interfaces,
// reference counts and module locks, aggregation, and what goes wrong with the class
// store.
#include <dlfcn.h>

#include <atomic>
#include <fstream>
#include <thread>
#include <vector>

#include "com_fixture.h"
#include "platform/clock.h"
#include "platform/com/object.h"
#include "platform/com/taskmem.h"
#include "platform/registry.h"
#include "test_server.h"

using platform::com::ComPtr;
using platform::com::guid_to_string;

namespace {

// Reads the default value of a key under HKEY_CLASSES_ROOT. It reports failure as a marker text,
// so a test can compare the result directly: "<missing>" when the key cannot be opened, "<no
// value>" when the key is there but the query fails.
std::string read_hkcr(const std::string& path) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return "<missing>";
  // The buffer starts zeroed and the size passed is one byte less than its length, so a zero
  // always ends the text, even for stored data without a terminator.
  char buf[1024] = {};
  DWORD size = sizeof buf - 1, type = 0;
  LONG rc = RegQueryValueExA(key, "", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? std::string(buf) : "<no value>";
}

// Creates the key if needed and sets its default value. A failed ASSERT_EQ leaves only this
// helper, not the calling test.
void write_hkcr(const std::string& path, const std::string& value) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  // REG_SZ data counts its terminating zero, hence the extra byte.
  RegSetValueExA(key, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 DWORD(value.size() + 1));
  RegCloseKey(key);
}

// The server's own lock count, read through its test export (the library is loaded
// already once an object was made).
LONG server_locks() {
  // RTLD_NOLOAD yields a handle only for a library already in the process, so asking cannot load
  // the server. The handle still adds a reference, which dlclose has to give back.
  void* lib = dlopen(test_library("com_test_server").c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!lib) return -1;
  auto fn = reinterpret_cast<LONG (*)()>(dlsym(lib, "ComTestServerLockCount"));
  // The result -1 covers both an unloaded library and a missing export, so neither can pass for a
  // lock count of 0.
  LONG n = fn ? fn() : -1;
  dlclose(lib);
  return n;
}

// The probe handle is closed before returning. If it were kept, the server could never leave the
// process and the unload tests would fail.
bool server_loaded() {
  void* lib = dlopen(test_library("com_test_server").c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (lib) dlclose(lib);
  return lib != nullptr;
}

}  // namespace

TEST_F(ComTest, ServerRegistersItsClassesInTheClassStore) {
  std::string id = guid_to_string(CLSID_TestWidget);
  // The class store holds the path in resolved form, so the expected path goes through canonical()
  // before the comparison.
  EXPECT_EQ(read_hkcr("CLSID\\" + id + "\\InprocServer32"),
            std::filesystem::canonical(test_library("com_test_server")).string());
  EXPECT_EQ(read_hkcr("CLSID\\" + id + "\\ProgID"), "ZentaroTest.Widget.1");
  EXPECT_EQ(read_hkcr("ZentaroTest.Widget.1\\CLSID"), id);

  CLSID found{};
  EXPECT_EQ(CLSIDFromProgID(u"ZentaroTest.Widget.1", &found), S_OK);
  EXPECT_EQ(found, CLSID_TestWidget);
  // CLSIDFromString is given a ProgID here rather than a braced id, and it is looked up just the
  // same.
  EXPECT_EQ(CLSIDFromString(u"zentarotest.automation.1", &found), S_OK)
      << "ProgIDs match without case";
  EXPECT_EQ(found, CLSID_TestAutomation);
  EXPECT_EQ(CLSIDFromProgID(u"ZentaroTest.Nothing.1", &found), CO_E_CLASSSTRING);

  LPOLESTR progid = nullptr;
  ASSERT_EQ(ProgIDFromCLSID(CLSID_TestAutomation, &progid), S_OK);
  EXPECT_EQ(platform::com::utf8_from_olestr(progid), "ZentaroTest.Automation.1");
  // The text comes from the task allocator and belongs to the caller.
  CoTaskMemFree(progid);

  // Unregistering removes the entries again.
  ASSERT_EQ(run_regsvr({"/u", test_library("com_test_server")}), 0u);
  EXPECT_EQ(read_hkcr("CLSID\\" + id + "\\InprocServer32"), "<missing>");
  EXPECT_EQ(read_hkcr("ZentaroTest.Widget.1\\CLSID"), "<missing>");
  ComPtr<ITestWidget> w;
  EXPECT_EQ(
      CoCreateInstance(CLSID_TestWidget, nullptr, CLSCTX_INPROC_SERVER, ITestWidget::kIID, w.out()),
      REGDB_E_CLASSNOTREG);
}

TEST_F(ComTest, CreatesByClassIdAndByProgIdAndHandsValuesAcross) {
  ComPtr<ITestWidget> a;
  ASSERT_EQ(
      CoCreateInstance(CLSID_TestWidget, nullptr, CLSCTX_INPROC_SERVER, ITestWidget::kIID, a.out()),
      S_OK);
  CLSID clsid{};
  ASSERT_EQ(platform::com::clsid_from_progid("ZentaroTest.Widget.1", &clsid), S_OK);
  ComPtr<ITestWidget> b;
  // Several contexts may be combined as long as the in-process server is among them; a request for
  // the local server alone is refused, as a later test shows.
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                             ITestWidget::kIID, b.out()),
            S_OK);
  EXPECT_NE(a.get(), b.get()) << "a new object each time";

  a->SetValue(41);
  LONG v = 0;
  a->GetValue(&v);
  EXPECT_EQ(v, 41);
  // The second widget still has its initial 0 after the first was set to 41, so the two share no
  // state.
  b->GetValue(&v);
  EXPECT_EQ(v, 0);

  // Strings go both ways; each side frees what the rules give it.
  platform::com::CComBSTR name("名前");
  EXPECT_EQ(a->SetName(name), S_OK);
  BSTR back = nullptr;
  ASSERT_EQ(a->GetName(&back), S_OK);
  EXPECT_EQ(platform::com::utf8_from_bstr(back), "名前");
  SysFreeString(back);
  char* note = nullptr;
  ASSERT_EQ(a->GetNote(&note), S_OK);
  EXPECT_STREQ(note, "note of 名前");
  CoTaskMemFree(note);
}

TEST_F(ComTest, QueryInterfaceKeepsIdentityAndRefusesUnknownInterfaces) {
  ComPtr<IUnknown> unknown;
  ASSERT_EQ(CoCreateInstance(CLSID_TestWidget, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             unknown.out()),
            S_OK);
  ComPtr<ITestWidget> widget;
  ASSERT_EQ(unknown->QueryInterface(ITestWidget::kIID, widget.out()), S_OK);
  ComPtr<IUnknown> again;
  ASSERT_EQ(widget->QueryInterface(IID_IUnknown, again.out()), S_OK);
  // Object identity in COM rests on IID_IUnknown: whichever interface is asked, the answer must be
  // the same pointer. Other interface pointers carry no such promise.
  EXPECT_EQ(again.get(), unknown.get());

  // The pointer starts out non-null, so the null check afterwards proves that the failing call
  // cleared it.
  void* p = reinterpret_cast<void*>(1);
  EXPECT_EQ(unknown->QueryInterface(IID_NotImplemented, &p), E_NOINTERFACE);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(
      CoCreateInstance(CLSID_TestWidget, nullptr, CLSCTX_INPROC_SERVER, IID_NotImplemented, &p),
      E_NOINTERFACE);
  EXPECT_EQ(p, nullptr);
}

TEST_F(ComTest, UnregisteredClassesAndContextsAreRefused) {
  void* p = reinterpret_cast<void*>(1);
  EXPECT_EQ(CoCreateInstance(CLSID_Unregistered, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &p),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(p, nullptr);
  // The class is registered, but only as an in-process server, so asking for a local server finds
  // nothing.
  EXPECT_EQ(CoCreateInstance(CLSID_TestWidget, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, &p),
            REGDB_E_CLASSNOTREG);
  // A class the registered library does not serve.
  write_hkcr("CLSID\\" + guid_to_string(CLSID_Unregistered) + "\\InprocServer32",
             test_library("com_test_server"));
  // Now the store lookup and the load succeed, and the refusal comes from the library, whose class
  // table lacks this id. That is why the error differs from the first one.
  EXPECT_EQ(CoCreateInstance(CLSID_Unregistered, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &p),
            CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(p, nullptr);
}

TEST_F(ComTest, BrokenRegistrationsGiveAnErrorNotACrash) {
  std::string key = "CLSID\\" + guid_to_string(CLSID_Unregistered) + "\\InprocServer32";
  auto dir = testkit::make_temp_dir("com-broken");
  // The temporary stream closes at the end of this statement, so the file is complete before
  // anything tries to load it.
  std::ofstream(dir / "garbage.so") << "not a library";
  struct Case {
    std::string path;
    HRESULT hr;
  };
  // The first three cases fail at loading: no such file, a file that is no library, and an empty
  // path. The last one loads but has no server entry points, which gives a different error.
  const Case cases[] = {
      {(dir / "missing.so").string(), CO_E_DLLNOTFOUND},
      {(dir / "garbage.so").string(), CO_E_DLLNOTFOUND},
      {"", CO_E_DLLNOTFOUND},
      {test_library("com_test_noexports"), CO_E_ERRORINDLL},
  };
  for (const Case& c : cases) {
    // Each pass overwrites the same key, so a result kept from an earlier path would show up as a
    // wrong error code.
    write_hkcr(key, c.path);
    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(CoCreateInstance(CLSID_Unregistered, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &p),
              c.hr)
        << c.path;
    EXPECT_EQ(p, nullptr);
  }
  // The registration program says so too.
  EXPECT_EQ(platform::com::register_server_library(test_library("com_test_noexports")),
            CO_E_ERRORINDLL);
  EXPECT_EQ(platform::com::register_server_library((dir / "missing.so").string()),
            CO_E_DLLNOTFOUND);
  // The exit code is 1 when a registration fails and 2 when no library is named.
  EXPECT_EQ(run_regsvr({(dir / "missing.so").string()}), 1u);
  EXPECT_EQ(run_regsvr({}), 2u);
  std::filesystem::remove_all(dir);
}

TEST_F(ComTest, ServerStaysLoadedWhileAnObjectLives) {
  // Asks the server itself whether it could go. Call this only while the server is loaded, because
  // the handle and the function pointer are used unchecked.
  auto can_unload = [] {
    void* lib = dlopen(test_library("com_test_server").c_str(), RTLD_NOW | RTLD_NOLOAD);
    auto fn = reinterpret_cast<HRESULT (*)()>(dlsym(lib, "DllCanUnloadNow"));
    HRESULT hr = fn();
    dlclose(lib);
    return hr;
  };
  ComPtr<ITestWidget> w;
  ASSERT_EQ(
      CoCreateInstance(CLSID_TestWidget, nullptr, CLSCTX_INPROC_SERVER, ITestWidget::kIID, w.out()),
      S_OK);
  EXPECT_EQ(server_locks(), 1) << "the factory is gone, the object holds the lock";
  EXPECT_EQ(can_unload(), S_FALSE);
  // The server answers S_FALSE while the widget lives, so this sweep has to leave it in place.
  CoFreeUnusedLibraries();
  EXPECT_TRUE(server_loaded());
  LONG v = 0;
  EXPECT_EQ(w->GetValue(&v), S_OK) << "still callable";

  // A locked factory keeps it too.
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(CoGetClassObject(CLSID_TestWidget, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                             factory.out()),
            S_OK);
  // The lock is taken before both the factory and the widget are released, so from there on it
  // alone keeps the server in use.
  factory->LockServer(TRUE);
  factory.reset();
  w.reset();
  EXPECT_EQ(can_unload(), S_FALSE);
  // The lock count belongs to the module, not to one factory object, so a newly made factory can
  // undo the lock taken through the earlier one.
  ASSERT_EQ(CoGetClassObject(CLSID_TestWidget, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                             factory.out()),
            S_OK);
  factory->LockServer(FALSE);
  factory.reset();
  EXPECT_EQ(can_unload(), S_OK);
  {
    platform::ScopedVirtualClock clock;
    // This first sweep only marks the library as unused, and the delay runs from here. At one
    // millisecond short of it the library must stay; at exactly the delay it goes.
    CoFreeUnusedLibraries();
    clock->advance(kDefaultUnloadDelayMs - 1);
    CoFreeUnusedLibraries();
    EXPECT_TRUE(server_loaded()) << "a library found unused waits out the unload delay";
    clock->advance(1);
    CoFreeUnusedLibraries();
    EXPECT_FALSE(server_loaded()) << "unloaded once unused for the delay";
  }
  // And loaded again on demand.
  ASSERT_EQ(
      CoCreateInstance(CLSID_TestWidget, nullptr, CLSCTX_INPROC_SERVER, ITestWidget::kIID, w.out()),
      S_OK);
}

// The sweeps use a delay of 1000 ms. The library is marked at 0, used again at 600 and swept at
// 1200, when only 600 ms have passed since that use, so it stays. The sweep at 2200 unloads it.
TEST_F(ComTest, AUseDuringTheUnloadDelayStartsItOver) {
  platform::ScopedVirtualClock clock;
  {
    // The inner scope releases the widget before the sweep; a live object would keep the library
    // from being marked.
    ComPtr<ITestWidget> w;
    ASSERT_EQ(CoCreateInstance(CLSID_TestWidget, nullptr, CLSCTX_INPROC_SERVER, ITestWidget::kIID,
                               w.out()),
              S_OK);
  }
  CoFreeUnusedLibrariesEx(1000, 0);  // found unused: marked
  clock->advance(600);
  {
    ComPtr<ITestWidget> w;  // used again within the delay
    ASSERT_EQ(CoCreateInstance(CLSID_TestWidget, nullptr, CLSCTX_INPROC_SERVER, ITestWidget::kIID,
                               w.out()),
              S_OK);
  }
  clock->advance(600);
  CoFreeUnusedLibrariesEx(1000, 0);
  EXPECT_TRUE(server_loaded()) << "the delay counts from the last use, not the first mark";
  clock->advance(1000);
  CoFreeUnusedLibrariesEx(1000, 0);
  EXPECT_FALSE(server_loaded());
  CoFreeUnusedLibrariesEx(0, 0);  // nothing left to unload
}

// This is a plain TEST without the ComTest fixture, because the first check needs a thread on
// which COM has not been initialised.
TEST(ComInit, CreationNeedsAnInitialisedThread) {
  void* p = reinterpret_cast<void*>(1);
  EXPECT_EQ(CoCreateInstance(CLSID_Unregistered, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &p),
            CO_E_NOTINITIALIZED);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  // S_FALSE still counts as a successful initialisation and needs its own CoUninitialize. The
  // refused mode change does not, so two calls below balance the three attempts.
  EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
  CoUninitialize();
  CoUninitialize();
  EXPECT_EQ(CoCreateInstance(CLSID_Unregistered, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &p),
            CO_E_NOTINITIALIZED);
}

namespace {

// An object that aggregates a test widget: the widget's interface speaks for it.
struct IOuterThing : IUnknown {
  static constexpr IID kIID = platform::com::guid("{5E2A1C10-7B3D-4F10-9A61-2C1D0E4B7A01}");
  virtual HRESULT Ping(LONG* out) = 0;
};

// Owns the inner widget through inner_ and offers the widget's interface as one of its own.
// References taken on that interface count on this object, so both live and die together.
class Outer final : public platform::com::ComObject<IOuterThing> {
 public:
  Outer() {
    // With an outer object given, creation must ask for IID_IUnknown. The pointer returned is the
    // inner object's own IUnknown, which does not delegate to the outer.
    EXPECT_EQ(CoCreateInstance(CLSID_TestWidget, GetControllingUnknown(), CLSCTX_INPROC_SERVER,
                               IID_IUnknown, reinterpret_cast<void**>(&inner_)),
              S_OK);
  }
  ~Outer() override {
    // This reference is counted by the inner object itself, so holding it makes no cycle, and
    // dropping it lets the widget go.
    if (inner_) inner_->Release();
  }
  HRESULT Ping(LONG* out) override {
    *out = 7;
    return S_OK;
  }
  static int destroyed;

 protected:
  // Supplies the interfaces that this class does not implement itself. The pointer it returns
  // carries no reference of its own, and null means the interface is not offered here.
  IUnknown* FindInterface(REFIID iid) override {
    if (iid == ITestWidget::kIID && inner_) {
      IUnknown* p = nullptr;
      // The inner object's interface; its AddRef goes to this outer object.
      if (SUCCEEDED(inner_->QueryInterface(iid, reinterpret_cast<void**>(&p)))) {
        // QueryInterface added a reference to this outer object, and it is given back here. The
        // widget stays alive through inner_, so the pointer remains valid.
        p->Release();
        return p;
      }
    }
    return nullptr;
  }
  // Counts the destruction before deleting, so the test can tell exactly when the last reference
  // went.
  void OnFinalRelease() override {
    ++destroyed;
    delete this;
  }

 private:
  IUnknown* inner_ = nullptr;
};
int Outer::destroyed = 0;

}  // namespace

TEST_F(ComTest, AggregatedObjectDelegatesToItsOuterObject) {
  // The new object starts with one reference that belongs to the creator and is released by hand
  // further down.
  auto* outer = new Outer();
  ComPtr<ITestWidget> widget;
  ASSERT_EQ(outer->QueryInterface(ITestWidget::kIID, widget.out()), S_OK);
  ComPtr<IUnknown> identity;
  ASSERT_EQ(widget->QueryInterface(IID_IUnknown, identity.out()), S_OK);
  EXPECT_EQ(identity.get(), outer->GetControllingUnknown()) << "one identity";
  ComPtr<IOuterThing> thing;
  ASSERT_EQ(widget->QueryInterface(IOuterThing::kIID, thing.out()), S_OK) << "inner asks the outer";
  LONG v = 0;
  thing->Ping(&v);
  EXPECT_EQ(v, 7);
  // These two references count on the outer object as well. They have to go first, so that the
  // widget pointer is the only one left after the creator's release.
  identity.reset();
  thing.reset();
  outer->Release();  // the creator's reference
  EXPECT_EQ(Outer::destroyed, 0) << "the widget pointer holds the outer object";
  widget->SetValue(3);
  widget.reset();
  EXPECT_EQ(Outer::destroyed, 1);
  // The widget was destroyed along with its outer object and gave up its module lock. An unloaded
  // server would have given -1 instead.
  EXPECT_EQ(server_locks(), 0);

  // Asking for anything but IUnknown with an outer object is refused.
  void* p = reinterpret_cast<void*>(1);
  // This is no real object, only a non-null pointer. The call has to refuse because of the
  // requested interface, before it uses the outer object.
  IUnknown* some_outer = reinterpret_cast<IUnknown*>(&p);
  EXPECT_EQ(
      CoCreateInstance(CLSID_TestWidget, some_outer, CLSCTX_INPROC_SERVER, ITestWidget::kIID, &p),
      CLASS_E_NOAGGREGATION);
  EXPECT_EQ(p, nullptr);
}

// Four threads make 200 widgets each while another sweeps without pause, so 800 creations race
// with unloading. A library dropped between its lookup and the creation of the object would show
// up as a failure or a crash.
TEST_F(ComTest, ThreadsCreateWhileUnusedLibrariesAreFreed) {
  std::atomic<bool> stop{false};
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      // Initialisation is per thread, so each worker does its own and undoes it at the end.
      CoInitializeEx(nullptr, COINIT_MULTITHREADED);
      for (int i = 0; i < 200; ++i) {
        // The widget is released at the end of every pass, which leaves moments when the library
        // may be unused, and before CoUninitialize runs.
        ComPtr<ITestWidget> w;
        if (CoCreateInstance(CLSID_TestWidget, nullptr, CLSCTX_INPROC_SERVER, ITestWidget::kIID,
                             w.out()) != S_OK ||
            w->SetValue(i) != S_OK)
          ++failures;
      }
      CoUninitialize();
    });
  std::thread sweeper([&] {
    while (!stop) CoFreeUnusedLibraries();
  });
  // The workers are joined first so that sweeping covers their whole run. The flag must be set
  // before the sweeper is joined, or that join would never return.
  for (auto& t : threads) t.join();
  stop = true;
  sweeper.join();
  EXPECT_EQ(failures, 0);
}

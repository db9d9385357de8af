// Stand-in for the outside device-status object. Each object serves one device, the
// one it registered; devices and their state records live in the shared store, so a
// state set in one program is read in another. Every call is logged.
//
// The meanings chosen here (results are the out values):
//   7  RegisterDevice(name, a, b, c): the object's device becomes `name` (a record is
//      made for it when it has none); a nonzero `a` is an event handle of the caller,
//      set on every later change of that device's state. 0, or -1 for an empty name.
//   8  Call8: ends the registration (stops setting the event). 0.
//   9  Call9(value), 12 Call12, 16 Call16(value): recorded only. 0.
//   10 GetState(record): the device's record. 0, or -1 without a registration.
//   11 Call11(value*): the device's state code. 0, or -1 without a registration.
//   13 Call13(value): recorded. 0, or -1 without a registration.
//   14 Call14: recorded. 0.
//   15 SetState(record): stores the record as the device's state; a change sets the
//      events of every registration of that device, in any process. 0, or -1 without
//      a registration.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include <unistd.h>

#include "devicestatus/device_status.h"
#include "devicestatus/store.h"
#include "platform/com/server.h"
#include "platform/guard.h"
#include "platform/kernel/objects.h"

namespace {

using outside::devicestatus::log_call;

std::string record_text(const DeviceStateRecord& r) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "{%d, %u, %u, \"", r.code, r.one, r.flag);
  std::string s = buf;
  s.append(r.text, strnlen(r.text, sizeof r.text));
  return s + "\"}";
}

std::atomic<int> g_next_watch{1};

class DeviceStatus final : public platform::com::DispatchObject<IDeviceStatus> {
 public:
  explicit DeviceStatus(IUnknown* outer) : DispatchObject(outer) {}
  ~DeviceStatus() override { StopWatching(); }

  HRESULT RegisterDevice(BSTR name, DWORD a, DWORD b, DWORD c, LONG* result) override {
    std::string device = platform::com::utf8_from_bstr(name);
    LONG r = -1;
    if (!device.empty() && Guard([&] { return outside::devicestatus::ensure_device(device); })) {
      StopWatching();
      std::lock_guard lock(mu_);
      device_ = device;
      r = 0;
      if (a != 0) r = StartWatching(a) ? 0 : -1;
    }
    Log("RegisterDevice \"" + device + "\" " + std::to_string(a) + " " + std::to_string(b) + " " +
            std::to_string(c),
        r);
    return Out(result, r);
  }
  HRESULT Call8(LONG* result) override {
    StopWatching();
    Log("Call8", 0);
    return Out(result, 0);
  }
  HRESULT Call9(DWORD value, LONG* result) override {
    Log("Call9 " + std::to_string(value), 0);
    return Out(result, 0);
  }
  HRESULT GetState(DeviceStateRecord* state, LONG* result) override {
    std::string device = Device();
    LONG r = -1;
    DeviceStateRecord record{};
    if (state && !device.empty() &&
        Guard([&] { return outside::devicestatus::read_state(device, &record); })) {
      *state = record;
      r = 0;
    }
    Log("GetState " + record_text(record), r);
    return Out(result, r);
  }
  HRESULT Call11(DWORD* value, LONG* result) override {
    std::string device = Device();
    LONG r = -1;
    DeviceStateRecord record{};
    if (value && !device.empty() &&
        Guard([&] { return outside::devicestatus::read_state(device, &record); })) {
      *value = static_cast<DWORD>(record.code);
      r = 0;
    }
    Log("Call11 " + std::to_string(record.code), r);
    return Out(result, r);
  }
  HRESULT Call12(LONG* result) override {
    Log("Call12", 0);
    return Out(result, 0);
  }
  HRESULT Call13(DWORD value, LONG* result) override {
    LONG r = Device().empty() ? -1 : 0;
    Log("Call13 " + std::to_string(value), r);
    return Out(result, r);
  }
  HRESULT Call14(LONG* result) override {
    Log("Call14", 0);
    return Out(result, 0);
  }
  HRESULT SetState(DeviceStateRecord state, LONG* result) override {
    std::string device = Device();
    LONG r = -1;
    if (!device.empty() && Guard([&] { return outside::devicestatus::write_state(device, state); }))
      r = 0;
    Log("SetState " + record_text(state), r);
    return Out(result, r);
  }
  HRESULT Call16(DWORD value, LONG* result) override {
    Log("Call16 " + std::to_string(value), 0);
    return Out(result, 0);
  }

 protected:
  HRESULT InvokeMember(DISPID, WORD, const platform::com::DispArgs&, VARIANT*,
                       EXCEPINFO*) override {
    return DISP_E_MEMBERNOTFOUND;  // called through its table only
  }

 private:
  static HRESULT Out(LONG* result, LONG value) {
    if (result) *result = value;
    return S_OK;
  }
  // The store's answer; false also when the store cannot be reached.
  template <typename F>
  static bool Guard(F&& f) {
    bool ok = false;
    platform::quietly("using the device status store", [&] { ok = f(); });
    return ok;
  }
  void Log(const std::string& call, LONG result) {
    platform::quietly("writing the call log",
                      [&] { log_call(call + " = " + std::to_string(result)); });
  }
  std::string Device() {
    std::lock_guard lock(mu_);
    return device_;
  }

  // Sets the caller's event whenever the store reports a change of the device.
  bool StartWatching(DWORD handle) {
    watch_name_ =
        "zentaro.devicestatus." + std::to_string(::getpid()) + "." + std::to_string(g_next_watch++);
    notify_ = CreateEventA(nullptr, FALSE, FALSE, watch_name_.c_str());
    stop_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!notify_ || !stop_ ||
        !Guard([&] { return outside::devicestatus::add_watcher(device_, watch_name_); })) {
      CloseWatch();
      return false;
    }
    watched_device_ = device_;
    void* target = reinterpret_cast<void*>(static_cast<uintptr_t>(handle));
    thread_ = std::thread([this, target] {
      HANDLE waits[2] = {stop_, notify_};
      while (WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
        SetEvent(target);  // the caller's event: one handle table per process
      }
    });
    return true;
  }
  void StopWatching() {
    std::lock_guard lock(mu_);
    if (thread_.joinable()) {
      SetEvent(stop_);
      thread_.join();
      Guard([&] {
        outside::devicestatus::remove_watcher(watched_device_, watch_name_);
        return true;
      });
    }
    CloseWatch();
  }
  void CloseWatch() {
    if (notify_) CloseHandle(notify_);
    if (stop_) CloseHandle(stop_);
    notify_ = stop_ = nullptr;
  }

  std::mutex mu_;
  std::string device_;
  std::string watched_device_;
  std::string watch_name_;
  HANDLE notify_ = nullptr;
  HANDLE stop_ = nullptr;
  std::thread thread_;
};

const platform::com::ClassEntry kClasses[] = {
    {CLSID_DeviceStatus, nullptr, "Device status (stand-in)",
     &platform::com::make_factory<DeviceStatus>},
};

}  // namespace

ZENTARO_COM_SERVER_EXPORTS(kClasses)

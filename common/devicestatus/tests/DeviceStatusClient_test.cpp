// The device-status client against the recording stand-in object: the calling orders
// of the launcher bar, the serial port server and the MD player, and the client
// without an object.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "common/DeviceStatusClient.h"
#include "devicestatus/store.h"
#include "install/install.h"
#include "platform/com/com.h"
#include "platform/kernel/objects.h"
#include "platform/kernel/process.h"
#include "testkit/home.h"

namespace ds = outside::devicestatus;
using testing::ElementsAre;

namespace {

// The libraries sit in a sibling of the program directory: /x/bin gives /x/lib.
std::string lib_dir() { return (testkit::bin_dir().parent_path() / "lib").string(); }

// Enters COM and registers the server library for each test. Clients are locals of the test body,
// so they release their object before TearDown leaves COM.
class DeviceStatusTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    ASSERT_EQ(platform::com::register_server_library(lib_dir() + "/libDeviceStatus.so"), S_OK);
  }
  void TearDown() override { CoUninitialize(); }
};

// Changes a device's state from a second process and returns that process's exit code. A peer that
// does not start, or does not end within 20 seconds, gives 0xFFFFFFFF, so callers can simply
// compare with 0.
DWORD run_peer(const std::string& device, int code, int flag) {
  platform::kernel::LaunchRequest request;
  request.program = (testkit::bin_dir() / "devicestatus_peer").string();
  request.args = {"devicestatus_peer", device, std::to_string(code), std::to_string(flag)};
  auto p = platform::kernel::start_process(request);
  if (!p || !p->wait(20000)) return 0xFFFFFFFF;
  return p->exit_code();
}

}  // namespace

TEST(DeviceStatusClientAlone, WithoutTheObjectEveryCallReturnsMinusOne) {
  ASSERT_EQ(CoInitialize(nullptr), S_OK);  // nothing registered in this home
  {
    // The inner block destroys the client before CoUninitialize runs.
    CDeviceStatusClient client;
    EXPECT_EQ(client.Create(), -1);
    DeviceStateRecord r{};
    DWORD v = 7;
    EXPECT_EQ(client.RegisterDevice("ZQInstalledCd1", 0, 0, 0), -1);
    EXPECT_EQ(client.Call8(), -1);
    EXPECT_EQ(client.Call9(1), -1);
    EXPECT_EQ(client.GetState(&r), -1);
    EXPECT_EQ(client.Call11(&v), -1);
    // The client returns before it touches the pointer, so the caller's value survives.
    EXPECT_EQ(v, 7u);
    EXPECT_EQ(client.Call12(), -1);
    EXPECT_EQ(client.Call13(0), -1);
    EXPECT_EQ(client.Call14(), -1);
    EXPECT_EQ(client.SetState(r), -1);
    EXPECT_EQ(client.SetCdRomState(4, 2), -1);
    EXPECT_EQ(client.Call16(1), -1);
  }
  EXPECT_TRUE(ds::read_log().empty());
  CoUninitialize();
}

TEST_F(DeviceStatusTest, LauncherBarRegistersItsDriveAndReportsEachState) {
  const std::pair<DWORD, BYTE> states[] = {{4, 2},   {257, 1}, {258, 1},
                                           {259, 1}, {261, 1}, {262, 1}};
  {
    // The block ends before the log is read, so that the destructor's calls are in it.
    CDeviceStatusClient bar;
    ASSERT_EQ(bar.Create(), 0);
    EXPECT_EQ(bar.Create(), -1) << "one object per client";
    ASSERT_EQ(bar.RegisterDevice("ZQInstalledCd1", 0, 0, 0), 0);
    bar.Call13(0);
    for (auto [code, flag] : states) EXPECT_EQ(bar.SetCdRomState(code, flag), 0);
    EXPECT_EQ(bar.ReportEvent(0, 2), 0);
    bar.Call14();
    bar.Call8();
  }
  EXPECT_THAT(ds::read_log(),
              ElementsAre("RegisterDevice \"ZQInstalledCd1\" 0 0 0 = 0", "Call13 0 = 0",
                          "SetState {4, 1, 2, \"CD-ROM Drive\"} = 0",
                          "SetState {257, 1, 1, \"CD-ROM Drive\"} = 0",
                          "SetState {258, 1, 1, \"CD-ROM Drive\"} = 0",
                          "SetState {259, 1, 1, \"CD-ROM Drive\"} = 0",
                          "SetState {261, 1, 1, \"CD-ROM Drive\"} = 0",
                          "SetState {262, 1, 1, \"CD-ROM Drive\"} = 0",
                          "SetState {0, 1, 2, \"CD-ROM Drive\"} = 0", "Call14 = 0", "Call8 = 0",
                          // the destructor's closing calls
                          "Call14 = 0", "Call8 = 0"));
  DeviceStateRecord r;
  ASSERT_TRUE(ds::read_state("ZQInstalledCd1", &r));
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.one, 1);
  EXPECT_EQ(r.flag, 2);
  EXPECT_STREQ(r.text, "CD-ROM Drive");
  // "CD-ROM Drive" takes 12 characters and a terminator, so the padding to check starts at offset
  // 13.
  char rest[sizeof r.text - 13];
  std::memset(rest, 0, sizeof rest);
  EXPECT_EQ(std::memcmp(r.text + 13, rest, sizeof rest), 0) << "bytes after the text are zero";
}

TEST_F(DeviceStatusTest, PortServerKeepsOneRecordPerChanger) {
  {
    CDeviceStatusClient changers[3];
    const char* names[] = {"Tesslink_CD1", "Tesslink_CD2", "Tesslink_CD3"};
    for (int i = 0; i < 3; ++i) {
      ASSERT_EQ(changers[i].Create(), 0);
      int reg = changers[i].RegisterDevice(names[i], 0, 0, 0);
      ASSERT_GE(reg, 0);
      EXPECT_EQ(changers[i].Call13(1), 0);
    }
    for (int i = 0; i < 3; ++i) {
      DeviceStateRecord r;
      // Filling the record with 0xAB first proves that the zeros come from the object and not from
      // the variable.
      std::memset(&r, 0xAB, sizeof r);
      ASSERT_EQ(changers[i].GetState(&r), 0);
      EXPECT_EQ(r.code, 0) << "a new device starts zeroed";
      // Each changer gets its own values, so a shared record would show up below: i = 1 writes
      // code 514 and flag 2, i = 2 writes 515 and 1.
      r.code = 513 + i;
      r.flag = static_cast<uint8_t>(1 + i % 2);
      std::strcpy(r.text, names[i]);
      EXPECT_EQ(changers[i].SetState(r), 0);
    }
    for (auto& c : changers) {
      c.Call14();
      c.Call8();
    }
  }
  for (int i = 0; i < 3; ++i) {
    DeviceStateRecord r;
    ASSERT_TRUE(ds::read_state(std::string("Tesslink_CD") + char('1' + i), &r));
    EXPECT_EQ(r.code, 513 + i);
    EXPECT_EQ(r.flag, 1 + i % 2);
  }
  std::vector<std::string> log = ds::read_log();
  // Four rounds of two calls for three changers make 24 entries: register and Call13 at 0 to 5,
  // GetState and SetState at 6 to 11, the explicit closing calls at 12 to 17, and the destructors'
  // at 18 to 23.
  ASSERT_EQ(log.size(), 3u * 2 + 3u * 2 + 3u * 2 + 3u * 2);
  EXPECT_EQ(log[0], "RegisterDevice \"Tesslink_CD1\" 0 0 0 = 0");
  EXPECT_EQ(log[1], "Call13 1 = 0");
  EXPECT_EQ(log[6], "GetState {0, 0, 0, \"\"} = 0");
  EXPECT_EQ(log[7], "SetState {513, 0, 1, \"Tesslink_CD1\"} = 0");
}

TEST_F(DeviceStatusTest, MdPlayerIsToldOfChangesThroughItsEvent) {
  // Both events are manual-reset and start unsignalled, so a signal stays until ResetEvent clears
  // it.
  HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE notify = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ASSERT_TRUE(stop && notify);
  // RegisterDevice takes DWORDs, so the handle is narrowed; the next check makes sure no bits were
  // lost.
  auto value = static_cast<DWORD>(reinterpret_cast<uintptr_t>(notify));
  ASSERT_EQ(uintptr_t(value), reinterpret_cast<uintptr_t>(notify)) << "a handle fits in 32 bits";

  CDeviceStatusClient player;
  ASSERT_EQ(player.Create(), 0);
  ASSERT_EQ(player.RegisterDevice("ZQSelector", value, value, value), 0);

  // The player's thread: the stop event ends it; the notification event is reset and
  // the window is told (here: the code read with Call11 is kept).
  std::mutex mu;
  std::condition_variable cv;
  std::vector<DWORD> seen;
  std::thread watcher([&] {
    HANDLE waits[2] = {stop, notify};
    // The result WAIT_OBJECT_0 + 1 means notify. The stop event, which wins when both are set
    // because it has the lower index, or a 20 second timeout ends the loop.
    while (WaitForMultipleObjects(2, waits, FALSE, 20000) == WAIT_OBJECT_0 + 1) {
      // The reset comes before the read, so a change arriving after the read signals again;
      // resetting afterwards could wipe out a change not yet read.
      ResetEvent(notify);
      DWORD code = 0;
      if (player.Call11(&code) != 0) continue;
      std::lock_guard lock(mu);
      seen.push_back(code);
      cv.notify_all();
      if (seen.size() == 2) break;
    }
  });
  auto await_seen = [&](size_t n) {
    std::unique_lock lock(mu);
    // The predicate is tested before sleeping, so a code stored before this call still counts;
    // false means that 20 seconds passed.
    return cv.wait_for(lock, std::chrono::seconds(20), [&] { return seen.size() >= n; });
  };
  // Another program changes the device's state, spelling its name as it likes.
  ASSERT_EQ(run_peer("ZqSelector", 768, 1), 0u);
  // The first code must be read before the next change is made, otherwise one signal could cover
  // both and 768 would be missed.
  ASSERT_TRUE(await_seen(1));
  // A change made through another object in this process is told the same way.
  {
    CDeviceStatusClient other;
    ASSERT_EQ(other.Create(), 0);
    ASSERT_EQ(other.RegisterDevice("ZQSelector", 0, 0, 0), 0);
    DeviceStateRecord r{};
    other.GetState(&r);
    // Registering a known name again keeps its record, so the new object reads the state the peer
    // left.
    EXPECT_EQ(r.code, 768);
    r.code = 769;
    EXPECT_EQ(other.SetState(r), 0);
  }
  // After the join, seen can be read without the lock, and no thread is left to reset notify, so
  // any later signal would still be visible to the checks below.
  watcher.join();
  EXPECT_THAT(seen, ElementsAre(768u, 769u));

  // Writing the same state again is no change.
  {
    CDeviceStatusClient other;
    ASSERT_EQ(other.Create(), 0);
    ASSERT_EQ(other.RegisterDevice("ZQSelector", 0, 0, 0), 0);
    DeviceStateRecord r{};
    other.GetState(&r);
    // The write is accepted with 0 even though nothing changes; only the notification is absent.
    EXPECT_EQ(other.SetState(r), 0);
  }
  // A zero timeout merely polls the event. The second client's registration and closing calls have
  // run by now too, so they do not signal it either.
  EXPECT_EQ(WaitForSingleObject(notify, 0), static_cast<DWORD>(WAIT_TIMEOUT));

  // After the player's closing call it is told nothing more.
  SetEvent(stop);
  EXPECT_EQ(player.Call8(), 0);
  // 770 differs from the stored 769, so this is a real change and the silence comes from the
  // player's Call8.
  ASSERT_EQ(run_peer("ZQSelector", 770, 1), 0u);
  EXPECT_EQ(WaitForSingleObject(notify, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  CloseHandle(stop);
  CloseHandle(notify);

  // Entries read this way start with the writer's process id, which tells this process's calls
  // from the peer's.
  std::vector<std::string> log = ds::read_log(true);
  const std::string me = std::to_string(GetCurrentProcessId()) + " ";
  EXPECT_EQ(log.front(), me + "RegisterDevice \"ZQSelector\" " + std::to_string(value) + " " +
                             std::to_string(value) + " " + std::to_string(value) + " = 0");
}

// The object exists here, so each -1 comes from a forwarded call and not from the client's null
// check.
TEST_F(DeviceStatusTest, StateCallsNeedARegistration) {
  CDeviceStatusClient client;
  ASSERT_EQ(client.Create(), 0);
  DeviceStateRecord r{};
  DWORD v = 0;
  EXPECT_EQ(client.GetState(&r), -1);
  EXPECT_EQ(client.SetState(r), -1);
  EXPECT_EQ(client.SetCdRomState(4, 2), -1);
  EXPECT_EQ(client.Call11(&v), -1);
  EXPECT_EQ(client.Call13(1), -1);
  // An empty name is refused, so the client is still unregistered when Call9, Call12 and Call16
  // succeed below.
  EXPECT_EQ(client.RegisterDevice("", 0, 0, 0), -1);
  EXPECT_EQ(client.Call9(5), 0);
  EXPECT_EQ(client.Call12(), 0);
  EXPECT_EQ(client.Call16(6), 0);
}

TEST(DeviceStatusInstalled, TheInstallationStepRegistersTheObject) {
  // This test does not use the fixture and registers no library itself, so Create depends on what
  // the installation step registered.
  install::install();
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  {
    CDeviceStatusClient client;
    EXPECT_EQ(client.Create(), 0);
  }
  CoUninitialize();
}

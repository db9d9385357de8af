// The remote-control receiver binding over the receiver library, its port a pty; and over
// libraries it must not use.
#include "common/RemoteControlDriver.h"

#include <gtest/gtest.h>

#include <string>

#include "common/DriverLibrary.h"
#include "common/RegistryKey.h"
#include "platform/kernel.h"
#include "platform/registry.h"
#include "platform/ui.h"
#include "testkit/home.h"
#include "testkit/pty.h"

namespace {

// Builds the full path of a library in the "lib" directory beside the test binaries' directory;
// the driver refuses anything shorter than a complete path.
std::string Lib(const char* file) {
  return (testkit::bin_dir().parent_path() / "lib" / file).string();
}

// Must run before a CRemoteControlDriver is constructed, since the path is read only there. A
// failed ASSERT leaves just this helper, not the calling test.
void SetPath(const std::string& path) {
  ASSERT_TRUE(
      CRegistryKey(kZentaroMaker, "NerithZQ", "Shared Dlls").WriteString("DeviceGate.dll", path));
}

// The receiver's port, as the library reads it.
void SetPort(const char* port) {
  ASSERT_EQ(platform::registry::Key::create(HKEY_CURRENT_USER,
                                            "Software\\Kova Corporation\\NerithZQ\\DeviceGate")
                .set_string("port", port),
            ERROR_SUCCESS);
}

class Window {
 public:
  Window() {
    WNDCLASS wc;
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "RemoteControlTest";
    // The result is not looked at: when both tests run in one process the name is already
    // registered the second time, and creating the window needs only that the class exists.
    RegisterClass(&wc);
    hwnd_ = CreateWindowEx(0, "RemoteControlTest", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr);
  }
  ~Window() { DestroyWindow(hwnd_); }
  HWND hwnd() const { return hwnd_; }

 private:
  HWND hwnd_;
};

TEST(RemoteControlDriver, WithoutAUsableLibraryTheProgramRunsWithoutIt) {
  testkit::TempHome home;
  Window w;
  {
    CRemoteControlDriver none;  // no setting
    EXPECT_FALSE(none.IsLoaded());
    EXPECT_FALSE(none.Open(w.hwnd(), 1, 1000));
    EXPECT_FALSE(none.Close());
  }
  // The first two paths fail IsAbsoluteLibraryPath and are never loaded. The partial library loads
  // but has no QelRCGetLastErrorCode, so the constructor unloads it again. The last path is
  // complete but names no file, so LoadLibraryA fails.
  for (const std::string& path :
       {std::string("libDeviceGate.so"), std::string("lib/libDeviceGate.so"),
        Lib("partial_devicegate.so"), Lib("missing.so")}) {
    SetPath(path);
    CRemoteControlDriver driver;
    EXPECT_FALSE(driver.IsLoaded()) << path;
    EXPECT_FALSE(driver.Open(w.hwnd(), 1, 1000)) << path;
  }
}

TEST(RemoteControlDriver, OpensAndClosesThroughTheLibrary) {
  testkit::TempHome home;
  Window w;
  SetPath(Lib("libDeviceGate.so"));
  CRemoteControlDriver driver;
  ASSERT_TRUE(driver.IsLoaded());
  // Refused before the library is asked: its error code is not read.
  EXPECT_FALSE(driver.Open(nullptr, 1, 1000));
  // 5 and 0 lie just outside the accepted types 1 to 4.
  EXPECT_FALSE(driver.Open(w.hwnd(), 5, 1000));
  EXPECT_FALSE(driver.Open(w.hwnd(), 0, 1000));
  EXPECT_EQ(driver.LastErrorCode(), kDeviceGateNoError);

  // These arguments pass the driver's own checks, so the library is called; it answers handle 0
  // and its error code is fetched.
  EXPECT_FALSE(driver.Open(w.hwnd(), 1, 1000)) << "no receiver port is set";
  EXPECT_EQ(driver.LastErrorCode(), kDeviceGateNoReceiver);
  EXPECT_FALSE(driver.IsOpen());

  testkit::PtyPair receiver;
  // The port name is tied to the pty before the setting names it. The same driver object then
  // opens, so the library can stay loaded while the port setting changes.
  ASSERT_TRUE(platform::kernel::set_serial_device_path("COM7", receiver.slave_path()));
  SetPort("COM7");
  EXPECT_TRUE(driver.Open(w.hwnd(), 1, 1000));
  EXPECT_TRUE(driver.IsOpen());
  EXPECT_TRUE(driver.Close());
  EXPECT_FALSE(driver.IsOpen());
  // The handle is already 0, so Close answers without calling the library.
  EXPECT_FALSE(driver.Close()) << "not open any more";
  driver.Unload();
  EXPECT_FALSE(driver.IsLoaded());
}

TEST(RemoteControlDriver, OnlyCompletePathsCountAsLibraryPaths) {
  EXPECT_TRUE(IsAbsoluteLibraryPath("/usr/lib/libDeviceGate.so"));
  EXPECT_TRUE(IsAbsoluteLibraryPath("C:\\Drivers\\DeviceGate.dll"));
  EXPECT_TRUE(IsAbsoluteLibraryPath("\\\\server\\share\\DeviceGate.dll"));
  EXPECT_FALSE(IsAbsoluteLibraryPath("DeviceGate.dll"));
  // A drive without a backslash after the colon is relative to that drive's current directory: the
  // third character is 'D', not '\'.
  EXPECT_FALSE(IsAbsoluteLibraryPath("C:DeviceGate.dll"));
  // A single leading backslash names no drive, and the second character is not another backslash
  // as in a share path.
  EXPECT_FALSE(IsAbsoluteLibraryPath("\\DeviceGate.dll"));
  EXPECT_FALSE(IsAbsoluteLibraryPath("drivers/DeviceGate.dll"));
  EXPECT_FALSE(IsAbsoluteLibraryPath(""));
}

}  // namespace

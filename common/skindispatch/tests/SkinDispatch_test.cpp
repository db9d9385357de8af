// The UI library dispatch wrappers against the recording stand-in objects: dispatch
// ids and argument lists as the programs pass them, answers, and failures.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/SkinDispatch.h"
#include "install/install.h"
#include "platform/registry.h"
#include "testkit/home.h"
#include "uilibrary/calls.h"
#include "uilibrary/uilibrary.h"

using namespace outside::uilibrary;
using testing::ElementsAre;

namespace {

class SkinDispatchTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    std::string lib = (testkit::bin_dir().parent_path() / "lib" / "libUILibrary.so").string();
    ASSERT_EQ(platform::com::register_server_library(lib), S_OK);
  }
  void TearDown() override { CoUninitialize(); }

  static void set_switch(const char* name, DWORD value) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Zentaro\\Outside\\UILibrary", 0,
                              nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
  }
};

}  // namespace

TEST_F(SkinDispatchTest, LauncherBarSkinsItsControlsAndReadsItsColours) {
  {
    // The inner block releases all five objects before the recorded calls are read.
    CSkinDispatch ui, button, text, bitmap, colours;
    ASSERT_TRUE(ui.CreateDispatch(CLSID_UILibrary));
    EXPECT_EQ(ui.Invoke1Two(0x400000, 4242, "Orvex"), 0);

    ASSERT_TRUE(button.CreateDispatch(CLSID_UIButtonSkin));
    LONG cookie = 0;
    EXPECT_EQ(button.Invoke1Five(0x1234, 1536, 1024, 1, 0x10001, &cookie), 0);
    EXPECT_NE(cookie, 0);
    EXPECT_EQ(button.Invoke2One(cookie, 2), 0);
    LONG cookie2 = 0;
    // The cast keeps the bit pattern: 0x80000000 becomes -2147483648 as a LONG, which is how the
    // record below shows it.
    EXPECT_EQ(
        button.Invoke1Five(0x1235, 0x1040000, 1024, 1, static_cast<LONG>(0x80000000u), &cookie2),
        0);
    // Each attached control needs a cookie of its own, because the state call identifies the
    // control by cookie alone.
    EXPECT_NE(cookie2, cookie);

    ASSERT_TRUE(text.CreateDispatch(CLSID_UITextButton));
    LONG cookie3 = 0;
    EXPECT_EQ(text.Invoke1FiveB(0x1236, 1540, 1, 0x50001, 255, &cookie3), 0);

    ASSERT_TRUE(bitmap.CreateDispatch(CLSID_UIBitmapButton));
    LONG cookie4 = 0;
    EXPECT_EQ(bitmap.Invoke1FiveC(0x1237, 0x400000, 380, 1792, 0x10000, &cookie4), 0);
    EXPECT_EQ(bitmap.Invoke2OneB(cookie4, 1), 0);

    ASSERT_TRUE(colours.CreateDispatch(CLSID_UIColourScheme));
    LONG value = 0;
    EXPECT_EQ(colours.Invoke1One(16, &value), 0);
    EXPECT_EQ(value, 0x808080);
    // A start value to compare with: any other value afterwards proves that the object wrote
    // through the pointer.
    LONG colour = 0x2000000;
    EXPECT_EQ(colours.Invoke2Three(0x30001, 2, 0, &colour), 0);
    EXPECT_NE(colour, 0x2000000);
  }
  // The record is decimal, so 0x400000 appears as 4194304 and 0x1234 as 4660. An "&" marks an out
  // value after the call: the cookies run 4097 to 4100 across all three button objects, and
  // 8421504 is 0x808080. The last entry is matched by prefix because its colour is not fixed here.
  EXPECT_THAT(read_calls(),
              ElementsAre("UILibrary 1(4194304, 4242, \"Orvex\") = 0",
                          "UIButtonSkin 1(4660, 1536, 1024, 1, 65537, &4097) = 0",  //
                          "UIButtonSkin 2(4097, 2) = 0",
                          "UIButtonSkin 1(4661, 17039360, 1024, 1, -2147483648, &4098) = 0",
                          "UITextButton 1(4662, 1540, 1, 327681, 255, &4099) = 0",
                          "UIBitmapButton 1(4663, 4194304, 380, 1792, 65536, &4100) = 0",
                          "UIBitmapButton 2(4100, 1) = 0",  //
                          "UIColourScheme 1(16, &8421504) = 0",
                          testing::StartsWith("UIColourScheme 2(196609, 2, 0, &")));
}

// Covers the stubs the launcher bar test leaves out, and creation by ProgID instead of class id.
// Both forms of the start-up call go out as dispatch id 1 and differ only in their argument list.
TEST_F(SkinDispatchTest, OtherProgramsCallsAndObjectsByProgId) {
  CSkinDispatch startup, window_class, skin, text;
  ASSERT_TRUE(startup.CreateDispatch(CLSID_UIStartup));
  EXPECT_EQ(startup.Invoke1Two(0x400000, 7), 0);
  // Invoke1Three forwards to the three-argument Invoke1Two, so the record shows an ordinary call
  // of id 1.
  EXPECT_EQ(startup.Invoke1Three(0x400000, 8, ""), 0);
  ASSERT_TRUE(window_class.CreateDispatch(CLSID_UIWindowClass));
  EXPECT_EQ(window_class.Invoke1Text("Afx:400000:8"), 0);
  ASSERT_TRUE(skin.CreateDispatch(kProgIdButtonSkin));
  LONG cookie = 0;
  EXPECT_EQ(skin.Invoke1Five(0x99, 16909829, 1024, 128, 393220, &cookie), 0);
  ASSERT_TRUE(text.CreateDispatch(kProgIdTextButton));
  EXPECT_EQ(text.Invoke1FiveB(0x98, 1538, 0x20000, 0x50001, 255, &cookie), 0);
  // The skin calls are matched up to the "&", which leaves the cookie values open.
  EXPECT_THAT(read_calls(),
              ElementsAre("UIStartup 1(4194304, 7) = 0", "UIStartup 1(4194304, 8, \"\") = 0",
                          "UIWindowClass 1(\"Afx:400000:8\") = 0",
                          testing::StartsWith("UIButtonSkin 1(153, 16909829, 1024, 128, 393220, &"),
                          testing::StartsWith("UITextButton 1(152, 1538, 131072, 327681, 255, &")));
}

// Separates the two kinds of failure: an object's own nonzero answer comes back unchanged, while a
// call that cannot be carried out, or has no object, gives -1.
TEST_F(SkinDispatchTest, RefusalsAndFailuresReturnMinusOneNeverThrow) {
  // Answers the objects give.
  set_switch("StartupResult", 5);
  // With this nonzero answer the colour object leaves the out value alone, so the caller's default
  // 34628599 survives.
  set_switch("ColourResult", 1);
  CSkinDispatch ui, colours, button;
  ASSERT_TRUE(ui.CreateDispatch(CLSID_UILibrary));
  EXPECT_EQ(ui.Invoke1Two(1, 2, "Orvex"), 5) << "the start-up answer is passed on";
  ASSERT_TRUE(colours.CreateDispatch(CLSID_UIColourScheme));
  LONG colour = 34628599;
  EXPECT_NE(colours.Invoke2Three(0x40001, 1, 0, &colour), 0);
  EXPECT_EQ(colour, 34628599) << "the caller keeps its default";

  // Calls the object does not serve: the class library's exception stays inside.
  LONG value = 11;
  // The object behind ui serves id 1 with three arguments; id 2 here, and id 1 with two arguments
  // next, make InvokeHelper throw, and Call turns that into -1.
  EXPECT_EQ(ui.Invoke2Three(1, 2, 3, &value), -1);
  EXPECT_EQ(ui.Invoke1One(16, &value), -1) << "wrong argument count";
  EXPECT_EQ(value, 11);
  ASSERT_TRUE(button.CreateDispatch(CLSID_UIButtonSkin));
  EXPECT_EQ(button.Invoke1Five(1, 2, 3, 4, 5, nullptr), -1) << "no place for the cookie";
  // The answer 1 comes from the object itself, so the call did arrive; -1 would mean that it had
  // failed.
  EXPECT_EQ(button.Invoke2One(0x7777, 1), 1) << "an unknown cookie is refused by the object";

  // Without an object nothing happens.
  CSkinDispatch none;
  // No server is registered for this class id, so the driver stays empty and Call returns -1
  // before it invokes anything.
  EXPECT_FALSE(none.CreateDispatch(platform::com::guid("{00000000-1111-2222-3333-444444444444}")));
  LONG cookie = 3;
  EXPECT_EQ(none.Invoke1Two(1, 2, "Orvex"), -1);
  EXPECT_EQ(none.Invoke1Five(1, 2, 3, 4, 5, &cookie), -1);
  EXPECT_EQ(cookie, 3);
  EXPECT_EQ(none.Invoke2One(1, 2), -1);
}

// Runs without the fixture, so the registration can come only from install::install() and not from
// SetUp.
TEST(SkinDispatchInstalled, TheInstallationStepRegistersTheObjects) {
  install::install();
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  {
    // Both drivers must go out of scope before CoUninitialize below, since their destructors
    // release COM objects.
    CSkinDispatch ui, skin;
    EXPECT_TRUE(ui.CreateDispatch(CLSID_UILibrary));
    EXPECT_TRUE(skin.CreateDispatch(kProgIdButtonSkin));
  }
  CoUninitialize();
}

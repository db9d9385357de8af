/*
 * Checks which commands ComposeMenu leaves in the popups of menu 331, and which it ticks, under
 * different registry values and window states. The fixture loads the menu, composes one popup and
 * flattens it to a string such as "32988* 32989* ", so one comparison covers presence, order and
 * check marks. The readers of the topmost, letterbox and marker settings are tested beside it.
 */
#include <string>

#include <gtest/gtest.h>

#include "platform/controls/menu.h"
#include "platform/registry.h"
#include "testkit/home.h"
#include "video/MovieLayout.h"

using namespace moviepane;
using platform::registry::Key;

namespace {

// The commands of a menu and its popups, in order, "*" after a checked one.
std::string Layout(HMENU menu) {
  std::string out;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    // A popup has no command id of its own to print, so its items are written in brackets instead.
    if (HMENU sub = GetSubMenu(menu, i)) {
      out += "[" + Layout(sub) + "]";
      continue;
    }
    const UINT id = GetMenuItemID(menu, i);
    out += std::to_string(id);
    if (GetMenuState(menu, id, MF_BYCOMMAND) & MF_CHECKED) out += "*";
    out += " ";
  }
  return out;
}

// Only byte 12 varies, the byte on which the topmost answer turns in these tests.
std::string Geometry(BYTE byte12) {
  std::string g(48, '\0');
  g[12] = static_cast<char>(byte12);
  return g;
}

class MovieMenu : public ::testing::Test {
 protected:
  // Each call loads a fresh menu, so changes from an earlier composing cannot show. The text is
  // taken before DestroyMenu, which frees the popup too.
  std::string Compose(int which, MenuState state) {
    HMENU menu = LoadMenu(kModule, 331);
    HMENU sub = GetSubMenu(menu, which);
    ComposeMenu(sub, which, state);
    std::string layout = Layout(sub);
    DestroyMenu(menu);
    return layout;
  }
  Key User() { return Key::create(HKEY_CURRENT_USER, kBarKey); }

  testkit::TempHome home_;
};

}  // namespace

TEST_F(MovieMenu, WithoutSettingsTheSizeItemsFollowTheModeAndQuorvelStays) {
  // The template's inner popup also holds 33180 and 32983; composing leaves them out.
  EXPECT_EQ(Compose(0, {}), "32971 32973 32974 [33179 33182 ]");
  EXPECT_EQ(Compose(0, {.full_screen = true, .at_natural_size = true}), "33184 [33179 33182 ]");
  EXPECT_EQ(Compose(1, {}), "32988 32989 ");
}

TEST_F(MovieMenu, CheckMarksComeFromGeometryIwlxAndTheMachinesQuorvelSwitch) {
  User().set("Geometry", REG_BINARY, Geometry(1));
  User().set_dword("iWLX", 1);
  EXPECT_EQ(Compose(0, {}), "32971 32973 32974 [33179* 33182* ]");
  EXPECT_EQ(Compose(1, {}), "32988* 32989* ");

  User().set("Geometry", REG_BINARY, Geometry(2));  // only 1 keeps the window on top
  User().set_dword("iWLX", 0);
  // Only a stored 0 removes the item: it stays with 1, and with no value at all.
  Key::create(HKEY_LOCAL_MACHINE, kGeneralKey).set_dword("EnableQuorvel", 0);
  EXPECT_EQ(Compose(1, {}), "32989 ");
  EXPECT_FALSE(GeometryTopmost());
  Key::create(HKEY_LOCAL_MACHINE, kGeneralKey).set_dword("EnableQuorvel", 1);
  EXPECT_EQ(Compose(1, {}), "32988 32989 ");
}

TEST_F(MovieMenu, AMissingUserGeometryIsCopiedFromTheMachineAs48Bytes) {
  std::string machine(20, '\0');
  machine[12] = 1;
  Key::create(HKEY_LOCAL_MACHINE, kBarKey).set("Geometry", REG_BINARY, machine);
  // Asking does not copy the machine's value, so the answer is still false. The copy is made by
  // the composing on the next line, which already ticks 33182.
  EXPECT_FALSE(GeometryTopmost());
  EXPECT_EQ(Compose(0, {}), "32971 32973 32974 [33179 33182* ]");
  auto copied = Key::open(HKEY_CURRENT_USER, kBarKey).get("Geometry");
  ASSERT_TRUE(copied);
  EXPECT_EQ(copied->type, static_cast<DWORD>(REG_BINARY));
  EXPECT_EQ(copied->data.size(), 48u);
  EXPECT_TRUE(GeometryTopmost());
  // a user value that exists is kept
  User().set("Geometry", REG_BINARY, Geometry(0));
  Compose(1, {});
  EXPECT_FALSE(GeometryTopmost());
}

TEST_F(MovieMenu, LetterBoxAndTheMarkerSwitchReadTheirValues) {
  EXPECT_FALSE(LetterBoxOn());
  EXPECT_FALSE(MarkerEnabled());
  Key::create(HKEY_LOCAL_MACHINE, kBarKey).set_dword("LetterBox", 2);
  // The letterbox needs exactly 1, so 2 is off, whereas the marker switch below accepts 7.
  EXPECT_FALSE(LetterBoxOn());
  Key::create(HKEY_LOCAL_MACHINE, kBarKey).set_dword("LetterBox", 1);
  EXPECT_TRUE(LetterBoxOn());
  User().set_dword("iWLX", 7);
  EXPECT_TRUE(MarkerEnabled());
}

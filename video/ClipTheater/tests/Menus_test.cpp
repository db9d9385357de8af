// The player's popup menus as the window's state and the settings compose them.
#include "PlayerMenus.h"

#include <gtest/gtest.h>

#include <set>

#include "ClipTheaterDlg.h"
#include "common/RegistryKey.h"
#include "platform/controls/menu.h"
#include "platform/registry.h"
#include "testkit/home.h"

using namespace cliptheater;

namespace {

// Collects the command ids of the top level only. Separators report 0 and submenus UINT(-1), so
// both are left out, and the items inside a submenu are not looked at.
std::set<UINT> Ids(HMENU m) {
  std::set<UINT> ids;
  for (int i = 0; i < GetMenuItemCount(m); ++i)
    if (UINT id = GetMenuItemID(m, i); id != 0 && id != UINT(-1)) ids.insert(id);
  return ids;
}
bool Checked(HMENU m, UINT id) { return GetMenuState(m, id, MF_BYCOMMAND) & MF_CHECKED; }
bool Grayed(HMENU m, UINT id) { return GetMenuState(m, id, MF_BYCOMMAND) & MF_GRAYED; }

TEST(PlayerMenus, TheContextMenuOffersWhatTheWindowStateAllows) {
  testkit::TempHome home;
  struct Case {
    MenuState state;
    std::set<UINT> present, absent;
  };
  // Each case names only the ids that matter to it; other items may be in the menu without failing
  // the test. Standard size is not offered to a window that already has it, full and simple mode
  // each offer the other, and a zoomed window loses both the mode and the aspect commands.
  const Case cases[] = {
      {{.standard_size = true, .full_mode = true},
       {kCmdSimpleMode, kCmdAspect43, kCmdAspect169},
       {kCmdStandardSize, 32772, kCmdFullMode}},
      {{.standard_size = false, .full_mode = false},
       {kCmdStandardSize, kCmdFullMode},
       {kCmdSimpleMode, 32772}},
      {{.zoomed = true}, {32772}, {kCmdAspect43, kCmdAspect169, kCmdFullMode, kCmdSimpleMode}},
  };
  for (const Case& c : cases) {
    HMENU m = ComposePlayerMenu(PlayerMenu::Window, c.state);
    const std::set<UINT> ids = Ids(m);
    for (UINT id : c.present) EXPECT_TRUE(ids.count(id)) << id;
    for (UINT id : c.absent) EXPECT_FALSE(ids.count(id)) << id;
    // The menu belongs to the caller, so each one composed here is destroyed before the next is
    // made.
    DestroyMenu(m);
  }

  // Prev and Next follow the engine; Effects is grayed without a picture and checked from
  // the setting; the marker item is checked from "iWLX" and goes when the suite says so
  CRegistryKey(kZentaroMaker, "Zentaro", "Orvex").WriteDword("iWLX", 1);
  // Both settings are written before the menu is composed, because an existing menu does not
  // follow later changes.
  CRegistryKey(kZentaroMaker, "Zentaro", "Orvex\\VideoWindow").WriteDword("enable_effects", 1);
  HMENU m = ComposePlayerMenu(
      PlayerMenu::Window,
      {.audio_only_or_no_player = false, .can_previous = false, .can_next = true});
  EXPECT_TRUE(Grayed(m, kCmdPrevious));
  EXPECT_FALSE(Grayed(m, kCmdNext));
  EXPECT_FALSE(Grayed(m, 32776));
  EXPECT_TRUE(Checked(m, 32776));
  EXPECT_TRUE(Checked(m, kCmdMarker));
  DestroyMenu(m);
  // Machine-wide keys must be made writable before the key below can be created.
  platform::registry::set_machine_writable(true);
  HKEY key = nullptr;
  RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Kova Corporation\\Zentaro\\general", 0, nullptr, 0,
                  KEY_ALL_ACCESS, nullptr, &key, nullptr);
  const DWORD zero = 0;
  RegSetValueExA(key, "EnableQuorvel", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zero), 4);
  RegCloseKey(key);
  // "iWLX" is still 1 here, so the suite's zero overrides the player's own setting and the item is
  // left out altogether. The empty state has no player, which grays the effects item although
  // "enable_effects" is still 1.
  m = ComposePlayerMenu(PlayerMenu::Config, {});
  EXPECT_FALSE(Ids(m).count(kCmdMarker2));
  EXPECT_TRUE(Grayed(m, 32780)) << "no player: no effects";
  DestroyMenu(m);

  // The two time items exclude each other: the one flag checks one and clears the other.
  m = ComposePlayerMenu(PlayerMenu::Time, {.remaining_time = true});
  EXPECT_FALSE(Checked(m, kCmdElapsed));
  EXPECT_TRUE(Checked(m, kCmdRemaining));
  DestroyMenu(m);
}

}  // namespace

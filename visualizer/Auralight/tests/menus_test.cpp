// The visualizer window's menus: the image types with the current one checked, the items
// each mode disables, and skins past the tenth.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AuralightMenus.h"
#include "platform/controls/common_controls.h"
#include "platform/controls/menu.h"
#include "platform/resources.h"

namespace {

using namespace auralight;

// The items of a menu as "text" (or "-" for a separator), with "[x]" when checked and
// "(off)" when disabled.
std::vector<std::string> Items(HMENU menu) {
  std::vector<std::string> items;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    const UINT state = GetMenuState(menu, UINT(i), MF_BYPOSITION);
    // Separators are settled first, since the text and the other flags mean nothing for them.
    if (state & MF_SEPARATOR) {
      items.push_back("-");
      continue;
    }
    char text[128] = {};
    GetMenuString(menu, UINT(i), text, sizeof text, MF_BYPOSITION);
    std::string item = text;
    if (state & MF_CHECKED) item += " [x]";
    if (state & (MF_GRAYED | MF_DISABLED)) item += " (off)";
    items.push_back(item);
  }
  return items;
}

SkinList Skins(int n) {
  SkinList s;
  for (int i = 0; i < n; ++i) s.titles.push_back(CString::Formatted("Skin %d", i + 1));
  return s;
}

TEST(AuralightMenus, TheContextMenuFollowsTheModeAndChecksTheShownImageType) {
  const SkinList two = Skins(2);
  // The second value 0 checks Random, and the third, here 1, is then ignored. With 1 in second
  // place, as in the other menu below, the third is the skin counted from 0, so 1 checks Skin 2.
  HMENU window = BuildContextMenu({&two, 0, 1, false});
  EXPECT_EQ(Items(window),
            (std::vector<std::string>{"&Maximize", "&Restore (off)", "&Image type", "&Settings...",
                                      "Auralight &Help\tF1", "&About", "E&xit"}));
  // The image types hang on the third entry. Their popup is destroyed together with its parent, so
  // DestroyMenu is called for the outer menu alone.
  EXPECT_EQ(Items(GetSubMenu(window, 2)),
            (std::vector<std::string>{"Random [x]", "Skin 1", "Skin 2"}));
  DestroyMenu(window);

  HMENU full = BuildContextMenu({&two, 1, 1, true});
  EXPECT_EQ(Items(full), (std::vector<std::string>{
                             "&Maximize (off)", "&Restore", "&Image type", "&Settings... (off)",
                             "Auralight &Help\tF1 (off)", "&About (off)", "E&xit"}));
  EXPECT_EQ(Items(GetSubMenu(full, 2)),
            (std::vector<std::string>{"Random", "Skin 1", "Skin 2 [x]"}));
  DestroyMenu(full);
}

TEST(AuralightMenus, TheButtonMenuListsEverySkinButOnlyTenHaveCommands) {
  const SkinList twelve = Skins(12);
  HMENU menu = BuildButtonMenu({&twelve, 1, 0, false});
  const std::vector<std::string> items = Items(menu);
  // Random and 12 skins make 13; three separators and three commands make the 6.
  ASSERT_EQ(items.size(), 13u + 6u);
  EXPECT_EQ(items[0], "Random");
  EXPECT_EQ(items[1], "Skin 1 [x]");
  EXPECT_EQ(items[12], "Skin 12");
  EXPECT_EQ(
      std::vector<std::string>(items.begin() + 13, items.end()),
      (std::vector<std::string>{"-", "&Settings...", "-", "Auralight &Help\tF1", "-", "&About"}));
  // the eleventh skin's item carries an id past the skin commands
  EXPECT_GT(GetMenuItemID(menu, 11), kCmdLastSkin);
  // Random sits at position 0, so position 10 is the tenth skin, the last one with a skin command
  // of its own.
  EXPECT_EQ(GetMenuItemID(menu, 10), kCmdLastSkin);
  DestroyMenu(menu);

  // Without a list of skins the menu still offers Random, checked.
  HMENU none = BuildButtonMenu({nullptr, 0, 0, false});
  EXPECT_EQ(Items(none).front(), "Random [x]");
  DestroyMenu(none);
}

TEST(AuralightMenus, InJapaneseTheImageTypesComeFromTheJapaneseStrings) {
  platform::res::set_language(LANGID_JAPANESE);
  const SkinList one = Skins(1);
  HMENU window = BuildContextMenu({&one, 0, 0, false});
  HMENU button = BuildButtonMenu({&one, 0, 0, false});
  // The language is put back before anything is read: the strings are taken while the menus are
  // built, so these stay Japanese while later tests find English again. Skin titles come from the
  // list and are not translated.
  platform::res::set_language(LANGID_ENGLISH_US);
  char popup[64] = {};
  GetMenuString(window, 2, popup, sizeof popup, MF_BYPOSITION);
  EXPECT_EQ(std::string(popup), "イメージの種類(&I)");
  EXPECT_EQ(Items(GetSubMenu(window, 2)), (std::vector<std::string>{"ランダム [x]", "Skin 1"}));
  EXPECT_EQ(Items(button).front(), "ランダム [x]");
  DestroyMenu(window);
  DestroyMenu(button);
}

TEST(AuralightKeys, EnterAndSpaceForceAChangeOnceAndEscapeNeverCloses) {
  // In a key message's data, bit 29 is set while Alt is down and bit 30 when the key was down
  // already. The plain 1 in the table is the repeat count in the low bits.
  constexpr LPARAM kAlt = LPARAM(1) << 29, kRepeat = LPARAM(1) << 30;
  struct Case {
    UINT message;
    WPARAM key;
    LPARAM data;
    bool shift;
    KeyAction want;
  } cases[] = {
      {WM_KEYDOWN, VK_SPACE, 1, false, KeyAction::ForceChange},
      {WM_KEYDOWN, VK_RETURN, 1, false, KeyAction::ForceChange},
      {WM_KEYDOWN, VK_SPACE, 1 | kRepeat, false, KeyAction::Swallow},   // held down
      {WM_SYSKEYDOWN, VK_RETURN, 1 | kAlt, false, KeyAction::Swallow},  // Alt+Enter
      {WM_KEYDOWN, VK_ESCAPE, 1, false, KeyAction::Swallow},
      {WM_KEYDOWN, VK_F10, 1, true, KeyAction::ContextMenu},
      {WM_SYSKEYDOWN, VK_F10, 1, true, KeyAction::ContextMenu},
      {WM_SYSKEYDOWN, VK_F10, 1, false, KeyAction::Dispatch},  // F10 alone: the menu key
      {WM_KEYUP, VK_SPACE, 1, false, KeyAction::Dispatch},
      {WM_CHAR, ' ', 1, false, KeyAction::Dispatch},
      {WM_KEYDOWN, 'A', 1, true, KeyAction::Dispatch},
  };
  // Shift matters for F10, where it asks for the context menu; Shift with A is passed on. One
  // press of Space forces one change, because its key-down acts while its WM_CHAR and its key-up
  // go on to dispatch.
  for (const Case& c : cases)
    EXPECT_EQ(KeyBeforeDispatch(c.message, c.key, c.data, c.shift), c.want)
        << "message " << c.message << " key " << c.key << " data " << c.data;
}

}  // namespace

/*
 * Builds the window's two popup menus and decides what a key message means before it is
 * dispatched. Both menus get their image types from one helper, which reads the MenuState and
 * checks the current entry. The key function only returns a decision; carrying it out is left to
 * its caller. A finished menu is handed over as a bare handle that nothing here destroys.
 */
#include "AuralightMenus.h"

#include "AuralightResources.h"
#include "platform/controls/common_controls.h"
#include "platform/controls/menu.h"

namespace auralight {

namespace {

// "Random" and the skins, with the current one checked. A skin past the tenth is listed
// under an id no command answers.
void AddImageTypes(HMENU menu, const MenuState& s) {
  AppendMenu(menu, MF_STRING, kCmdRandom, String(kRandomString).c_str());
  if (s.skins)
    for (size_t i = 0; i < s.skins->titles.size(); ++i)
      AppendMenu(menu, MF_STRING, kCmdFirstSkin + i, s.skins->titles[i]);
  // Skin ids run on from kCmdFirstSkin in list order, so in nMode 1 an index of 2 checks 10001 + 2
  // = 10003, the third skin; other modes check "Random".
  const UINT checked = s.nMode == 1 ? kCmdFirstSkin + UINT(s.nLayer3Index) : kCmdRandom;
  CheckMenuItem(menu, checked, MF_BYCOMMAND | MF_CHECKED);
}

}  // namespace

HMENU BuildContextMenu(const MenuState& s) {
  HMENU menu = CreatePopupMenu();
  AppendMenu(menu, MF_STRING, kCmdMaximize, "&Maximize");
  AppendMenu(menu, MF_STRING, kCmdRestore, "&Restore");
  HMENU types = CreatePopupMenu();
  AddImageTypes(types, s);
  // MF_POPUP passes the submenu's handle in place of an id and ties it to this menu, so destroying
  // the menu destroys both.
  AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(types), String(kImageTypeString).c_str());
  AppendMenu(menu, MF_STRING, kCmdSettings, "&Settings...");
  AppendMenu(menu, MF_STRING, kCmdHelp, "Auralight &Help\tF1");
  AppendMenu(menu, MF_STRING, kCmdAbout, "&About");
  AppendMenu(menu, MF_STRING, kCmdExit, "E&xit");
  if (s.fullScreen) {
    for (UINT id : {kCmdMaximize, kCmdSettings, kCmdHelp, kCmdAbout})
      EnableMenuItem(menu, id, MF_BYCOMMAND | MF_GRAYED);
  } else {
    EnableMenuItem(menu, kCmdRestore, MF_BYCOMMAND | MF_GRAYED);
  }
  return menu;
}

HMENU BuildButtonMenu(const MenuState& s) {
  HMENU menu = CreatePopupMenu();
  AddImageTypes(menu, s);
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenu(menu, MF_STRING, kCmdSettings, "&Settings...");
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenu(menu, MF_STRING, kCmdHelp, "Auralight &Help\tF1");
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenu(menu, MF_STRING, kCmdAbout, "&About");
  return menu;
}

KeyAction KeyBeforeDispatch(UINT message, WPARAM key, LPARAM data, bool shift) {
  // Windows reports F10 and keys typed with Alt as WM_SYSKEYDOWN, so both messages must pass here.
  if (message != WM_KEYDOWN && message != WM_SYSKEYDOWN) return KeyAction::Dispatch;
  switch (key) {
    case VK_ESCAPE: return KeyAction::Swallow;
    case VK_RETURN:
    case VK_SPACE: {
      constexpr LPARAM kAltDown = LPARAM(1) << 29, kRepeat = LPARAM(1) << 30;
      return (data & (kAltDown | kRepeat)) ? KeyAction::Swallow : KeyAction::ForceChange;
    }
    case VK_F10: return shift ? KeyAction::ContextMenu : KeyAction::Dispatch;
    default: return KeyAction::Dispatch;
  }
}

}  // namespace auralight

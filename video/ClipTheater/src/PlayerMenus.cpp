/*
 * Composes the player's popup menus afresh from the menu resource, the window's MenuState and
 * settings in the registry. ComposePlayerMenu takes the popup out with Load, removes the commands
 * that do not apply and sets checks and greying. The popup returned belongs to no other menu, so
 * the caller has to destroy it.
 */
#include "PlayerMenus.h"

#include "ClipTheaterDlg.h"
#include "PlayerLook.h"
#include "common/RegistryKey.h"
#include "platform/controls/menu.h"
#include "platform/ui.h"

namespace cliptheater {

namespace {

// Popup `which` of menu 132, taken out of the menu that holds it.
HMENU Load(PlayerMenu which) {
  HMENU bar = LoadMenu(kModule, kMenus);
  if (!bar) return CreatePopupMenu();
  HMENU popup = GetSubMenu(bar, static_cast<int>(which));
  // RemoveMenu detaches the popup without destroying it; otherwise DestroyMenu on the bar would
  // take it along. Where nothing could be loaded an empty popup is returned.
  RemoveMenu(bar, static_cast<UINT>(which), MF_BYPOSITION);
  DestroyMenu(bar);
  return popup ? popup : CreatePopupMenu();
}

bool Topmost() {
  BYTE geometry[48] = {};
  CRegistryKey orvex(kZentaroMaker, "Zentaro", "Orvex");
  if (!orvex.ReadBinary("Geometry", geometry, 48)) return false;
  // Only the value 1 in byte 12 counts as topmost; a block that cannot be read counts as not
  // topmost.
  return geometry[12] == 1;
}

void Check(HMENU m, UINT id, bool on) {
  CheckMenuItem(m, id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}
void Gray(HMENU m, UINT id, bool gray) {
  EnableMenuItem(m, id, MF_BYCOMMAND | (gray ? MF_GRAYED : MF_ENABLED));
}

// The items both the context and the CONFIG menu carry, by their ids in that menu.
void ComposeSettings(HMENU m, UINT options, UINT topmost, UINT marker, UINT effects,
                     const MenuState& s) {
  Check(m, options, false);
  Check(m, topmost, Topmost());
  DWORD v = 0;
  CRegistryKey orvex(kZentaroMaker, "Zentaro", "Orvex");
  // A missing value leaves the item unchecked, just like 0.
  Check(m, marker, orvex.ReadDword("iWLX", v) && v != 0);
  DWORD effects_on = 0;
  CRegistryKey(kZentaroMaker, "Zentaro", "Orvex\\VideoWindow")
      .ReadDword("enable_effects", effects_on);
  Gray(m, effects, s.audio_only_or_no_player);
  Check(m, effects, effects_on == 1);
  // The item goes only when the value was read and is not 1; a missing value keeps it.
  DWORD quorvel = 0;
  if (CRegistryKey(kZentaroMaker, "Zentaro", "general")
          .ReadMachineDword("EnableQuorvel", quorvel) &&
      quorvel != 1)
    RemoveMenu(m, marker, MF_BYCOMMAND);
}

}  // namespace

HMENU ComposePlayerMenu(PlayerMenu which, const MenuState& s) {
  HMENU m = Load(which);
  if (which == PlayerMenu::Time) {
    Check(m, kCmdElapsed, !s.remaining_time);
    Check(m, kCmdRemaining, s.remaining_time);
    return m;
  }
  if (which == PlayerMenu::Config) {
    ComposeSettings(m, kCmdOptions2, kCmdTopmost2, kCmdMarker2, kCmdEffects2, s);
    return m;
  }
  // Removal is by command id, so the order does not matter and the positions of the rest may
  // shift.
  if (s.standard_size) RemoveMenu(m, kCmdStandardSize, MF_BYCOMMAND);
  if (s.zoomed) {
    for (UINT id :
         {UINT(kCmdAspect43), UINT(kCmdAspect169), UINT(kCmdFullMode), UINT(kCmdSimpleMode)})
      RemoveMenu(m, id, MF_BYCOMMAND);
  } else {
    RemoveMenu(m, kCmdRestore, MF_BYCOMMAND);
    // Only the mode not in force is offered: in full mode the full mode command goes and the
    // simple one stays.
    RemoveMenu(m, s.full_mode ? kCmdFullMode : kCmdSimpleMode, MF_BYCOMMAND);
  }
  ComposeSettings(m, kCmdOptions, kCmdTopmost, kCmdMarker, kCmdEffects, s);
  Gray(m, kCmdPrevious, !s.can_previous);
  Gray(m, kCmdNext, !s.can_next);
  return m;
}

}  // namespace cliptheater

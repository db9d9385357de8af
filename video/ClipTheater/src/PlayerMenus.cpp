#include "PlayerMenus.h"

#include "ClipTheaterDlg.h"
#include "common/RegistryKey.h"
#include "platform/controls/menu.h"
#include "platform/ui.h"

namespace cliptheater {

namespace {

constexpr UINT kCmdOptions = 32775, kCmdEffects = 32776, kCmdTopmost = 32778, kCmdRestore = 32772;
constexpr UINT kCmdOptions2 = 32779, kCmdEffects2 = 32780, kCmdTopmost2 = 32782;

struct Entry {
  UINT id;
  const char* text;
};

HMENU Build(std::initializer_list<Entry> entries) {
  HMENU menu = CreatePopupMenu();
  for (const Entry& e : entries)
    AppendMenu(menu, e.id ? MF_STRING : MF_SEPARATOR, e.id, e.id ? e.text : nullptr);
  return menu;
}

bool Topmost() {
  BYTE geometry[48] = {};
  CRegistryKey orvex(kZentaroMaker, "Zentaro", "Orvex");
  if (!orvex.ReadBinary("Geometry", geometry, 48)) return false;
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
  Check(m, marker, orvex.ReadDword("iWLX", v) && v != 0);
  DWORD effects_on = 0;
  CRegistryKey(kZentaroMaker, "Zentaro", "Orvex\\VideoWindow")
      .ReadDword("enable_effects", effects_on);
  Gray(m, effects, s.audio_only_or_no_player);
  Check(m, effects, effects_on == 1);
  DWORD quorvel = 0;
  if (CRegistryKey(kZentaroMaker, "Zentaro", "general")
          .ReadMachineDword("EnableQuorvel", quorvel) &&
      quorvel != 1)
    RemoveMenu(m, marker, MF_BYCOMMAND);
}

}  // namespace

HMENU ComposePlayerMenu(PlayerMenu which, const MenuState& s) {
  if (which == PlayerMenu::Time) {
    HMENU m = Build({{kCmdElapsed, "Track Time Elapsed"}, {kCmdRemaining, "Track Time Remaining"}});
    Check(m, kCmdElapsed, !s.remaining_time);
    Check(m, kCmdRemaining, s.remaining_time);
    return m;
  }
  if (which == PlayerMenu::Config) {
    HMENU m = Build({{kCmdOptions2, "Image Quality Adjustme&nt..."},
                     {kCmdEffects2, "&Effects..."},
                     {kCmdMarker2, "&Quorvel"},
                     {kCmdTopmost2, "Always on &Top"},
                     {0, nullptr},
                     {kCmdDrive2, "VIDEO CD &Drive..."}});
    ComposeSettings(m, kCmdOptions2, kCmdTopmost2, kCmdMarker2, kCmdEffects2, s);
    return m;
  }
  HMENU m = Build({{kCmdPlay, "&Play\tCtrl+R"},
                   {kCmdPause, "P&ause\tCtrl+P"},
                   {kCmdStop, "&Stop\tCtrl+T"},
                   {kCmdPrevious, "Pre&v"},
                   {kCmdNext, "Nex&t"},
                   {0, nullptr},
                   {kCmdStandardSize, "&Standard Size"},
                   {kCmdRestore, "&Restore"},
                   {kCmdAspect43, "&4:3"},
                   {kCmdAspect169, "&16:9"},
                   {kCmdFullMode, "Switch to &Full Mode"},
                   {kCmdSimpleMode, "S&witch to Simple Mode"},
                   {0, nullptr},
                   {kCmdOptions, "Image Quality Adjustme&nt..."},
                   {kCmdEffects, "&Effects..."},
                   {kCmdMarker, "&Quorvel"},
                   {kCmdTopmost, "Always on &Top"},
                   {0, nullptr},
                   {kCmdDrive, "VIDEO CD &Drive..."},
                   {kCmdProperty, "Disk &Property..."},
                   {kCmdHelp, "&Help"},
                   {kCmdAbout, "&About VIDEO CD Player..."},
                   {0, nullptr},
                   {kCmdExit, "E&xit"}});
  if (s.standard_size) RemoveMenu(m, kCmdStandardSize, MF_BYCOMMAND);
  if (s.zoomed) {
    for (UINT id :
         {UINT(kCmdAspect43), UINT(kCmdAspect169), UINT(kCmdFullMode), UINT(kCmdSimpleMode)})
      RemoveMenu(m, id, MF_BYCOMMAND);
  } else {
    RemoveMenu(m, kCmdRestore, MF_BYCOMMAND);
    RemoveMenu(m, s.full_mode ? kCmdFullMode : kCmdSimpleMode, MF_BYCOMMAND);
  }
  ComposeSettings(m, kCmdOptions, kCmdTopmost, kCmdMarker, kCmdEffects, s);
  Gray(m, kCmdPrevious, !s.can_previous);
  Gray(m, kCmdNext, !s.can_next);
  return m;
}

}  // namespace cliptheater

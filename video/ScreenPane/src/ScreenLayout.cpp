// The Video CD window's arithmetic and the composition of its menus.
#include "video/ScreenLayout.h"

#include "platform/controls/menu.h"
#include "video/MovieLayout.h"

namespace screenpane {

// Rounds down to a whole unit: 61500 ms is 1 minute, 1 second and 500 / 13 = 38 units, packed as
// 0x26010101. Converting back gives 61494.
DWORD MsToTMSF(unsigned long ms) {
  const DWORD units = static_cast<DWORD>(ms % 1000 / 13);
  const DWORD seconds = static_cast<DWORD>(ms % 60000 / 1000);
  const DWORD minutes = static_cast<DWORD>(ms / 60000 % 65536);
  return units << 24 | seconds << 16 | minutes << 8 | 1;
}

long TMSFToMs(DWORD packed) {
  // Tested before unpacking, since the end mark would otherwise decode as an ordinary large time.
  if (packed == 0xFFFFFFFF) return -1;
  return static_cast<long>((packed >> 24) * 13 + (packed >> 16 & 0xFF) * 1000 +
                           (packed >> 8 & 0xFF) * 60000);
}

std::vector<PlacedControl> PanelLayout(int width, int bottom, int client_width) {
  const bool scene = width >= 250, audio = width >= 339, back = width > 378;
  // A hidden control keeps its place in the list with an empty rectangle, so the caller gets an
  // entry for every control at any width. At width 300, for example, the Scene pair has a size
  // while the Audio pair and RETURN2 do not.
  auto at = [](bool shown, int left, int top, int w, int h) {
    return shown ? CRect(left, top, left + w, top + h) : CRect(left, top, left, top);
  };
  return {
      {kCfgButton, at(true, 4, bottom - 25, 20, 20)},
      {kConfigLabel, at(true, 25, bottom - 20, 45, 15)},
      {kMenuLabel, at(true, 70, bottom - 20, 42, 15)},
      {kMenuCombo, at(true, 113, bottom - 26, 36, 21)},
      {kSceneLabel, at(scene, 150, bottom - 20, 32, 15)},
      {kSceneCombo, at(scene, 183, bottom - 26, 45, 21)},
      {kAudioLabel, at(audio, 229, bottom - 20, 27, 15)},
      {kAudioCombo, at(audio, 257, bottom - 26, 58, 21)},
      {kReturnButton, at(back, client_width - 61, bottom - 26, 40, 21)},
  };
}

CSize AspectPictureSize(int num, int den, int height, int min_track_width, int max_track_width) {
  return moviepane::FitAspect(num, den, height, min_track_width - 32, max_track_width - 32);
}

void ApplySizing(RECT* rect, bool keep_proportion, const RECT& reference, bool panel_open) {
  const int ref_width = reference.right - reference.left,
            ref_height = reference.bottom - reference.top;
  if (keep_proportion) {
    // A reference without picture area has no proportion to keep.
    if (ref_width <= 32 || ref_height <= 57) return;
    const int width = rect->right - rect->left;
    // With a 384 by 297 reference the picture is 352 by 240, so a drag to width 736 gives 57 + 704
    // * 240 / 352 = 537 rows, plus 24 with the panel open. Multiplying before dividing keeps the
    // integer result accurate.
    rect->bottom = rect->top + 57 + (width - 32) * (ref_height - 57) / (ref_width - 32) +
                   (panel_open ? kPanelHeight : 0);
    return;
  }
  if (rect->bottom - rect->top < 78) rect->bottom = rect->top + 78;
}

LRESULT HitTest(POINT p, const RECT& saved, bool panel_open) {
  CRect area(saved);
  if (panel_open) area.bottom += kPanelHeight;
  if (!area.PtInRect(p)) return 0;
  // Must come before the inner test: the corner lies within the 16 pixel frame and would otherwise
  // be answered as caption. For a saved rectangle of 384 by 297 at the origin, the corner starts
  // at 372, 285.
  if (p.x >= area.right - 12 && p.y >= area.bottom - 12) return HTBOTTOMRIGHT;
  const CRect inner(area.left + 16, area.top + 14, area.right - 16, area.bottom - 43);
  return inner.PtInRect(p) ? 0 : HTCAPTION;
}

bool ToAreaSpace(POINT p, int client_width, int client_height, bool full_screen, POINT* out) {
  const int w = full_screen ? client_width : client_width - 20;
  const int h = full_screen ? client_height : client_height - 41;
  // On failure the output point is left unwritten.
  if (w <= 0 || h <= 0) return false;
  *out = {p.x * 256 / w, p.y * 256 / h};
  return true;
}

CRect VideoRect(int client_width, int client_height, bool full_screen) {
  if (full_screen) return {0, 1, client_width, 1 + client_height - 3};
  // Leaves 13 pixels on each side, 7 above and 34 below: a client area of 366 by 268 gives 13, 7,
  // 353, 234.
  return {13, 7, 13 + client_width - 26, 7 + client_height - 41};
}

// Items are removed from the menu itself and not put back here, so each call needs a freshly
// loaded menu.
void ComposeMenu(HMENU menu, int which, const MenuState& state) {
  // The two submenus carry the same three entries under different commands; picking the ids first
  // lets the code at the end serve both.
  UINT top = kCmdTop2, quorvel = kCmdQuorvel2, effects = kCmdEffects2;
  if (which == 0) {
    top = kCmdTop;
    quorvel = kCmdQuorvel;
    effects = kCmdEffects;
    if (state.at_natural_size) RemoveMenu(menu, kCmdOriginalSize, MF_BYCOMMAND);
    if (state.full_screen) {
      RemoveMenu(menu, kCmdNormalSize, MF_BYCOMMAND);
      RemoveMenu(menu, kCmdWideSize, MF_BYCOMMAND);
    } else {
      RemoveMenu(menu, kCmdRestore, MF_BYCOMMAND);
    }
  }
  moviepane::EnsureUserGeometry();
  auto check = [&](UINT id, bool on) {
    CheckMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
  };
  check(top, moviepane::GeometryTopmost());
  check(quorvel, moviepane::MarkerEnabled());
  check(effects, moviepane::EffectsChecked());
  if (!moviepane::QuorvelAllowed()) RemoveMenu(menu, quorvel, MF_BYCOMMAND);
}

}  // namespace screenpane

// The settings the movie window reads and the composition of its two menus from them.
#include <string>

#include "MoviePaneResources.h"
#include "platform/controls/menu.h"
#include "platform/registry.h"
#include "video/MovieLayout.h"

namespace moviepane {

namespace {

using platform::registry::Key;
using platform::registry::read_value;
using platform::registry::Value;

// Puts the first four bytes together, lowest first, without checking the value's type. When it
// returns false, `out` is untouched, so the default set by the caller stands.
bool ReadDword(HKEY root, const char* path, const char* name, DWORD* out) {
  Value v;
  if (read_value(root, path, name, v) != ERROR_SUCCESS || v.data.size() < 4) return false;
  *out = static_cast<BYTE>(v.data[0]) | static_cast<BYTE>(v.data[1]) << 8 |
         static_cast<BYTE>(v.data[2]) << 16 |
         static_cast<DWORD>(static_cast<BYTE>(v.data[3])) << 24;
  return true;
}

// Byte 12 of a "Geometry" value (up to 64 bytes read), or -1 when it cannot be read.
int GeometryByte12(HKEY root) {
  Value v;
  if (read_value(root, kBarKey, "Geometry", v) != ERROR_SUCCESS) return -1;
  if (v.data.size() > 64) v.data.resize(64);
  // A value that is too short counts as 0, while an unreadable one gave -1 above; GeometryTopmost
  // takes both as not topmost.
  return v.data.size() > 12 ? static_cast<BYTE>(v.data[12]) : 0;
}

// Both menus hold the same entries under different command ids. One set of ids per menu lets
// ComposeMenu treat them alike.
struct Ids {
  UINT config, effects, quorvel, top;
};
constexpr Ids kContextIds{kConfig, kEffects, kQuorvel, kTop};
constexpr Ids kConfigIds{kConfig2, kEffects2, kQuorvel2, kTop2};

}  // namespace

bool GeometryTopmost() { return GeometryByte12(HKEY_CURRENT_USER) == 1; }

// Any nonzero value turns this on, whereas LetterBoxOn and EffectsChecked want exactly 1.
bool MarkerEnabled() {
  DWORD v = 0;
  return ReadDword(HKEY_CURRENT_USER, kBarKey, "iWLX", &v) && v != 0;
}

bool LetterBoxOn() {
  DWORD v = 0;
  return ReadDword(HKEY_LOCAL_MACHINE, kBarKey, "LetterBox", &v) && v == 1;
}

bool EffectsChecked() {
  DWORD v = 0;
  return ReadDword(HKEY_CURRENT_USER, kVideoWindowKey, "enable_effects", &v) && v == 1;
}

// A missing value allows it; only a value that is present and not 1 forbids it.
bool QuorvelAllowed() {
  DWORD v = 0;
  return !ReadDword(HKEY_LOCAL_MACHINE, kGeneralKey, "EnableQuorvel", &v) || v == 1;
}

// Gives a user without a "Geometry" value the machine's one, cut or padded with zeros to 48 bytes.
// An existing user value is never overwritten, and when neither exists nothing is written.
void EnsureUserGeometry() {
  Value v;
  if (read_value(HKEY_CURRENT_USER, kBarKey, "Geometry", v) == ERROR_SUCCESS) return;
  if (read_value(HKEY_LOCAL_MACHINE, kBarKey, "Geometry", v) != ERROR_SUCCESS) return;
  std::string data = v.data;
  data.resize(48, '\0');
  if (Key key = Key::create(HKEY_CURRENT_USER, kBarKey)) key.set("Geometry", REG_BINARY, data);
}

// Changes the loaded menu in place, so each showing needs a freshly loaded one: a removed entry
// does not come back.
void ComposeMenu(HMENU menu, int which, const MenuState& state) {
  const Ids& ids = which == 0 ? kContextIds : kConfigIds;
  if (which == 0) {
    if (state.at_natural_size) RemoveMenu(menu, kOriginalSize, MF_BYCOMMAND);
    // Full screen offers the way back instead of the two sizes, and a normal window the reverse.
    if (state.full_screen) {
      RemoveMenu(menu, kNormalSize, MF_BYCOMMAND);
      RemoveMenu(menu, kWideSize, MF_BYCOMMAND);
    } else {
      RemoveMenu(menu, kRestore, MF_BYCOMMAND);
    }
  }
  // Has to come before the topmost check below, which reads the user's value only.
  EnsureUserGeometry();
  CheckMenuItem(menu, ids.top, MF_BYCOMMAND | (GeometryTopmost() ? MF_CHECKED : MF_UNCHECKED));
  CheckMenuItem(menu, ids.quorvel, MF_BYCOMMAND | (MarkerEnabled() ? MF_CHECKED : MF_UNCHECKED));
  CheckMenuItem(menu, ids.effects, MF_BYCOMMAND | (EffectsChecked() ? MF_CHECKED : MF_UNCHECKED));
  if (!QuorvelAllowed()) RemoveMenu(menu, ids.quorvel, MF_BYCOMMAND);
  RemoveMenu(menu, ids.config, MF_BYCOMMAND);
  RemoveMenu(menu, ids.effects, MF_BYCOMMAND);
}

}  // namespace moviepane

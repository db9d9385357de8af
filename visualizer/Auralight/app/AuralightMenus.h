// The visualizer window's two menus: the context menu and the MENU button's menu, each
// with the image types ("Random" and one item per skin) and the current one checked.
#pragma once

#include "AuralightResources.h"
#include "SkinLayer.h"
#include "platform/ui.h"

namespace auralight {

// What the menus show: the skins' titles, whether a skin is shown (nMode 1) and which.
struct MenuState {
  const SkinList* skins = nullptr;
  int nMode = 0;
  int nLayer3Index = 0;
  bool fullScreen = false;
};

// The context menu: Maximize, Restore, the image types, Settings..., Help, About, Exit; in
// full-screen mode Maximize, Settings..., Help and About are disabled, otherwise Restore.
HMENU BuildContextMenu(const MenuState& state);
// The MENU button's menu: the image types and a separator, Settings..., Help, About.
HMENU BuildButtonMenu(const MenuState& state);

// What the window does with a key message before it is dispatched.
enum class KeyAction {
  Dispatch,     // not the window's: dispatched as usual
  Swallow,      // dropped
  ForceChange,  // a change of pictures in the next frame, then dropped
  ContextMenu,  // the context menu at the client area's top-left corner
};
// Escape is dropped; Enter and Space force a change unless repeated or typed with Alt (bits
// 30 and 29 of the key data), and are dropped either way; Shift+F10 opens the context menu.
KeyAction KeyBeforeDispatch(UINT message, WPARAM key, LPARAM data, bool shift);

}  // namespace auralight

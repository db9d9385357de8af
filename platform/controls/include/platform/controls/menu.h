// Menus and accelerators: menu objects built at run time or loaded from a module's menu
// templates (platform/resources.h), popups tracked in a modal loop, the menu bar drawn in
// a top-level window's frame, each window's system menu, and accelerator tables that turn
// keys into WM_COMMAND.
//
// Menu handles are valid in the process that made them, from any of its threads; a
// destroyed menu's handle is refused by every call. A popup appended to a menu belongs to
// it: destroying the menu destroys its popups too (RemoveMenu takes one out without).
#pragma once

#include "platform/resources.h"
#include "platform/ui.h"

// Item flags (AppendMenu, InsertMenu, ModifyMenu, GetMenuState) and how an item is named.
constexpr UINT MF_BYCOMMAND = 0x0000, MF_BYPOSITION = 0x0400;
constexpr UINT MF_STRING = 0x0000, MF_ENABLED = 0x0000, MF_UNCHECKED = 0x0000, MF_GRAYED = 0x0001,
               MF_DISABLED = 0x0002, MF_CHECKED = 0x0008, MF_POPUP = 0x0010,
               MF_MENUBARBREAK = 0x0020, MF_MENUBREAK = 0x0040, MF_HILITE = 0x0080,
               MF_OWNERDRAW = 0x0100, MF_SEPARATOR = 0x0800, MF_DEFAULT = 0x1000,
               MF_RIGHTJUSTIFY = 0x4000;
// The check mark of an item drawn as a dot (CheckMenuRadioItem sets it).
constexpr UINT MFT_RADIOCHECK = 0x0200;

// TrackPopupMenu: which button picks, where the popup goes relative to the point, and
// whether the command is returned instead of posted.
constexpr UINT TPM_LEFTBUTTON = 0x0000, TPM_RIGHTBUTTON = 0x0002, TPM_LEFTALIGN = 0x0000,
               TPM_CENTERALIGN = 0x0004, TPM_RIGHTALIGN = 0x0008, TPM_TOPALIGN = 0x0000,
               TPM_VCENTERALIGN = 0x0010, TPM_BOTTOMALIGN = 0x0020, TPM_HORIZONTAL = 0x0000,
               TPM_VERTICAL = 0x0040, TPM_NONOTIFY = 0x0080, TPM_RETURNCMD = 0x0100;

// The messages of menus, beside WM_INITMENU and WM_INITMENUPOPUP.
constexpr UINT WM_SYSCHAR = 0x0106, WM_MENUSELECT = 0x011F, WM_MENUCHAR = 0x0120,
               WM_UNINITMENUPOPUP = 0x0125, WM_ENTERMENULOOP = 0x0211, WM_EXITMENULOOP = 0x0212;
// System commands of the menus themselves; VK_APPS is the context-menu key.
constexpr WPARAM SC_MOUSEMENU = 0xF090, SC_KEYMENU = 0xF100;
constexpr UINT VK_APPS = 0x5D;
constexpr DWORD ERROR_INVALID_MENU_HANDLE = 1401, ERROR_MENU_ITEM_NOT_FOUND = 1456;

// TrackPopupMenuEx's extra: a screen rectangle the popup must not cover.
struct TPMPARAMS {
  UINT cbSize = sizeof(TPMPARAMS);
  RECT rcExclude;
};

// ---- Menu objects -------------------------------------------------------------------
HMENU CreateMenu();       // a menu bar
HMENU CreatePopupMenu();  // a popup
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
// Menu `id` of `module` (nullptr: the current module) in the current language, else in
// English; NULL with ERROR_RESOURCE_NAME_NOT_FOUND when there is none. The result is a
// menu bar whose items are the template's top level.
HMENU LoadMenu(const char* module, UINT id);
HMENU LoadMenuIndirect(const MenuTemplate* tmpl);

// `item` is a command id (MF_BYCOMMAND, also searched for in the popups) or a position
// (MF_BYPOSITION). For MF_POPUP, `id_or_popup` is the popup's handle.
BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR id_or_popup, const char* text);
BOOL InsertMenu(HMENU menu, UINT item, UINT flags, UINT_PTR id_or_popup, const char* text);
BOOL ModifyMenu(HMENU menu, UINT item, UINT flags, UINT_PTR id_or_popup, const char* text);
BOOL RemoveMenu(HMENU menu, UINT item, UINT flags);  // a popup item's popup stays alive
BOOL DeleteMenu(HMENU menu, UINT item, UINT flags);  // a popup item's popup is destroyed

// The previous state (MF_CHECKED or MF_UNCHECKED; MF_ENABLED, MF_GRAYED or MF_DISABLED),
// or -1 (as a DWORD) when there is no such item.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags);
DWORD EnableMenuItem(HMENU menu, UINT item, UINT flags);
// Checks `check` with a dot and clears the other items from `first` to `last` (command
// ids or positions as `flags` says).
BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags);

int GetMenuItemCount(HMENU menu);  // -1 for no menu
// The command id at `pos`; -1 (as a UINT) for a popup item or no item; 0 for a separator.
UINT GetMenuItemID(HMENU menu, int pos);
HMENU GetSubMenu(HMENU menu, int pos);
// Copies the item's text (cut on a character boundary); its length, 0 when there is none.
// With a null buffer, the length.
int GetMenuString(HMENU menu, UINT item, char* buffer, int max_count, UINT flags);
// The item's MF_* flags (a popup's: its item count in the high byte); -1 for no item.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);

// ---- Menu bars --------------------------------------------------------------------------
// A top-level window's menu bar (NULL: none); the frame makes room for it under the
// caption. A bar replaced by another stays alive (its maker destroys it); the bar still
// set when the window is destroyed goes with it.
BOOL SetMenu(HWND hwnd, HMENU menu);
HMENU GetMenu(HWND hwnd);
BOOL DrawMenuBar(HWND hwnd);

// ---- The system menu -----------------------------------------------------------------
// The window's own copy of the standard system menu (Restore, Move, Size, Minimize,
// Maximize, a separator, Close), made when first asked for; `revert` drops the copy and
// returns NULL. Before it is shown the items follow the window's state: Restore only when
// minimised or maximised, Move and Size only when normal, and so on. A command chosen
// from it reaches the window as WM_SYSCOMMAND.
HMENU GetSystemMenu(HWND hwnd, BOOL revert);

// ---- Popups ---------------------------------------------------------------------------
// Shows `menu` at screen point (x, y) placed as the TPM_* flags say (kept on the monitor)
// and runs a modal loop until the user chooses a command or cancels: the owner gets
// WM_INITMENU and WM_INITMENUPOPUP first (unless TPM_NONOTIFY) and each submenu's
// WM_INITMENUPOPUP when it opens. Keys: Up/Down move over the enabled items (skipping
// separators and grey items), Right opens a submenu, Left or Escape closes one, Enter
// chooses, a mnemonic letter chooses its item. A press outside every popup cancels.
// Returns the chosen command with TPM_RETURNCMD (0 when cancelled); otherwise posts
// WM_COMMAND (or WM_SYSCOMMAND for a system menu) to the owner and returns TRUE when a
// command was chosen.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner,
                    const RECT* reserved_rect);
BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, const TPMPARAMS* params);
// Closes the menu being tracked by this thread, as Escape would.
BOOL EndMenu();

// ---- Accelerators -------------------------------------------------------------------------
struct HACCEL__;
using HACCEL = HACCEL__*;
constexpr BYTE FVIRTKEY = 0x01, FNOINVERT = 0x02, FSHIFT = 0x04, FCONTROL = 0x08, FALT = 0x10;
using ACCEL = AcceleratorEntry;

HACCEL LoadAccelerators(const char* module, UINT id);
HACCEL CreateAcceleratorTable(const ACCEL* entries, int count);
BOOL DestroyAcceleratorTable(HACCEL table);
int CopyAcceleratorTable(HACCEL table, ACCEL* out,
                         int count);  // the entry count when `out` is null
// A key message matching an entry (the key with exactly its modifiers down) becomes
// WM_COMMAND (HIWORD 1, the command in LOWORD) sent to `hwnd`, or WM_SYSCOMMAND when the
// command is one of the window's system menu's; TRUE then, and the caller does not
// dispatch the message. An entry whose command is a grey item of the window's menu is
// taken without a command.
int TranslateAccelerator(HWND hwnd, HACCEL table, MSG* msg);

// The same calls under the names of their multibyte forms.
inline constexpr auto& AppendMenuA = AppendMenu;
inline constexpr auto& InsertMenuA = InsertMenu;
inline constexpr auto& ModifyMenuA = ModifyMenu;
inline constexpr auto& GetMenuStringA = GetMenuString;
inline constexpr auto& LoadMenuA = LoadMenu;
inline constexpr auto& LoadAcceleratorsA = LoadAccelerators;
inline constexpr auto& TranslateAcceleratorA = TranslateAccelerator;

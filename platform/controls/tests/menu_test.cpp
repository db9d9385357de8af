// Menu objects built at run time and from a module's templates, and accelerator tables
// turning keys into commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/controls/menu.h"
#include "platform/ui.h"

namespace {

// Exercises menus and accelerator tables purely through calls and their results, with no popup
// opened on the screen. The menu tests build a tree of menu handles, by hand or from registered
// templates, change it, and compare one level at a time as a comma-separated string. The
// accelerator tests queue key strokes for a window, run them through a message loop and look at
// what its window procedure recorded. That record travels through a global pointer to a vector
// local to the test, so both accelerator tests set it after creating the window and clear it
// before the vector goes out of scope.
std::string text_of(HMENU m, UINT item, UINT flags) {
  // Room for 63 bytes and the terminating zero. Longer texts come back cut, so the names compared
  // in these tests have to stay shorter.
  char buf[64];
  GetMenuString(m, item, buf, sizeof buf, flags);
  return buf;
}

// The texts of a menu's items in order ("-" for a separator, "name>" for a popup).
std::string layout(HMENU m) {
  std::string out;
  // A destroyed menu counts -1 items, so the loop does not run and the result is "", the same as
  // for an empty menu.
  for (int i = 0; i < GetMenuItemCount(m); ++i) {
    if (!out.empty()) out += ",";
    UINT state = GetMenuState(m, static_cast<UINT>(i), MF_BYPOSITION);
    if (state & MF_SEPARATOR)
      out += "-";
    else
      out += text_of(m, static_cast<UINT>(i), MF_BYPOSITION) + (GetSubMenu(m, i) ? ">" : "");
  }
  return out;
}

TEST(MenuObjects, ItemsAreInsertedModifiedAndRemovedByCommandAndByPosition) {
  HMENU bar = CreateMenu();
  HMENU file = CreatePopupMenu();
  ASSERT_TRUE(AppendMenu(file, MF_STRING, 100, "&Open"));
  ASSERT_TRUE(AppendMenu(file, MF_STRING, 101, "&Save\tCtrl+S"));
  // With MF_POPUP the id argument carries the submenu's handle. From here on the popup belongs to
  // the bar's tree.
  ASSERT_TRUE(AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File"));
  ASSERT_TRUE(AppendMenu(bar, MF_STRING, 200, "&Help"));

  // by command the popups are searched too: a separator goes in before "Save"
  EXPECT_TRUE(InsertMenu(bar, 101, MF_BYCOMMAND | MF_SEPARATOR, 0, nullptr));
  // By position only the bar's own items count: index 1 lies between "File" and "Help", whatever
  // the popup under "File" holds.
  EXPECT_TRUE(InsertMenu(bar, 1, MF_BYPOSITION | MF_STRING, 300, "&Edit"));
  EXPECT_TRUE(InsertMenu(file, 0xFFFFFFFF, MF_BYPOSITION | MF_STRING, 102,
                         "E&xit"));  // past the end: appended
  EXPECT_EQ(layout(bar), "&File>,&Edit,&Help");
  EXPECT_EQ(layout(file), "&Open,-,&Save\tCtrl+S,E&xit");
  EXPECT_FALSE(InsertMenu(bar, 999, MF_BYCOMMAND, 1, "x"));  // no such command

  // Item 100 sits in the popup, not in the bar. The call succeeds because a search by command goes
  // down into submenus.
  EXPECT_TRUE(ModifyMenu(bar, 100, MF_BYCOMMAND | MF_STRING, 100, "&Open..."));
  EXPECT_EQ(text_of(bar, 100, MF_BYCOMMAND), "&Open...");
  EXPECT_EQ(GetMenuItemID(file, 0), 100u);
  EXPECT_EQ(GetMenuItemID(file, 1), 0u);                    // a separator
  EXPECT_EQ(GetMenuItemID(bar, 0), 0xFFFFFFFFu);            // a popup
  EXPECT_EQ(GetMenuItemID(bar, 9), 0xFFFFFFFFu);            // no item
  // The popup holds four items by now: Open, the separator, Save and Exit.
  EXPECT_EQ(GetMenuState(bar, 0, MF_BYPOSITION) >> 8, 4u);  // a popup's count in the high byte

  EXPECT_TRUE(RemoveMenu(bar, 1, MF_BYPOSITION));
  EXPECT_TRUE(DeleteMenu(bar, 102, MF_BYCOMMAND));
  EXPECT_EQ(layout(bar), "&File>,&Help");
  EXPECT_EQ(layout(file), "&Open...,-,&Save\tCtrl+S");

  // RemoveMenu leaves a popup alive, DeleteMenu destroys it, DestroyMenu takes the tree
  EXPECT_TRUE(RemoveMenu(bar, 0, MF_BYPOSITION));
  EXPECT_TRUE(IsMenu(file));
  AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
  // After RemoveMenu the bar held only "Help", so the popup appended again landed at position 1,
  // not at its old position 0.
  EXPECT_TRUE(DeleteMenu(bar, 1, MF_BYPOSITION));
  EXPECT_FALSE(IsMenu(file));
  HMENU sub = CreatePopupMenu();
  AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "&View");
  EXPECT_TRUE(DestroyMenu(bar));
  EXPECT_FALSE(IsMenu(sub));
  // a destroyed menu's handle is refused everywhere
  EXPECT_FALSE(AppendMenu(bar, MF_STRING, 1, "x"));
  EXPECT_EQ(GetMenuItemCount(bar), -1);
  EXPECT_FALSE(DestroyMenu(bar));
}

TEST(MenuObjects, APopupCannotHangInsideItself) {
  HMENU a = CreatePopupMenu(), b = CreatePopupMenu();
  ASSERT_TRUE(AppendMenu(a, MF_POPUP, reinterpret_cast<UINT_PTR>(b), "b"));
  // b already hangs in a. Accepting a into b would close a loop, and a search by command that
  // descends into popups would never end.
  EXPECT_FALSE(AppendMenu(b, MF_POPUP, reinterpret_cast<UINT_PTR>(a), "a"));
  EXPECT_FALSE(AppendMenu(a, MF_POPUP, reinterpret_cast<UINT_PTR>(a), "a"));
  EXPECT_FALSE(ModifyMenu(b, 0, MF_BYPOSITION, 0, "x"));  // b is empty
  EXPECT_EQ(CheckMenuItem(a, 42, MF_BYCOMMAND | MF_CHECKED),
            0xFFFFFFFFu);  // no item, no endless search
  // Takes b along, since b still hangs in a.
  DestroyMenu(a);
}

TEST(MenuObjects, ChecksRadioMarksAndGreyAnswerTheStateBefore) {
  HMENU m = CreatePopupMenu();
  for (UINT id = 10; id < 14; ++id) AppendMenu(m, MF_STRING, id, "item");
  EXPECT_EQ(CheckMenuItem(m, 10, MF_BYCOMMAND | MF_CHECKED), static_cast<DWORD>(MF_UNCHECKED));
  EXPECT_EQ(CheckMenuItem(m, 10, MF_BYCOMMAND | MF_UNCHECKED), static_cast<DWORD>(MF_CHECKED));
  // Position 1 is the item with command 11, so the next call, by command, reaches the same item
  // and gets MF_GRAYED back as its earlier state.
  EXPECT_EQ(EnableMenuItem(m, 1, MF_BYPOSITION | MF_GRAYED), static_cast<DWORD>(MF_ENABLED));
  EXPECT_EQ(EnableMenuItem(m, 11, MF_BYCOMMAND | MF_ENABLED), static_cast<DWORD>(MF_GRAYED));
  EXPECT_EQ(EnableMenuItem(m, 99, MF_BYCOMMAND | MF_GRAYED), 0xFFFFFFFFu);

  // Item 13 is checked ahead of the radio calls, whose range is 10 to 12, to show that they clear
  // marks only inside their range.
  CheckMenuItem(m, 13, MF_BYCOMMAND | MF_CHECKED);
  ASSERT_TRUE(CheckMenuRadioItem(m, 10, 12, 11, MF_BYCOMMAND));
  EXPECT_EQ(GetMenuState(m, 11, MF_BYCOMMAND) & (MF_CHECKED | MFT_RADIOCHECK),
            MF_CHECKED | MFT_RADIOCHECK);
  // Positions 0 to 2 are commands 10 to 12, the same group as before. Checking position 2 moves
  // the mark from 11 to 12.
  ASSERT_TRUE(CheckMenuRadioItem(m, 0, 2, 2, MF_BYPOSITION));
  EXPECT_FALSE(GetMenuState(m, 11, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_TRUE(GetMenuState(m, 12, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_TRUE(GetMenuState(m, 13, MF_BYCOMMAND) & MF_CHECKED);    // outside the range: untouched
  EXPECT_FALSE(CheckMenuRadioItem(m, 10, 11, 13, MF_BYCOMMAND));  // the item to check lies outside
  DestroyMenu(m);
}

TEST(MenuObjects, TextsAreCutOnACharacterBoundary) {
  HMENU m = CreatePopupMenu();
  AppendMenu(m, MF_STRING, 1, "再生する");  // three bytes a character
  char buf[8];
  // Without a buffer the call answers the full length in bytes, zero not counted: four characters
  // of three bytes make 12.
  EXPECT_EQ(GetMenuString(m, 1, nullptr, 0, MF_BYCOMMAND), 12);
  // Eight bytes leave seven for text. Two characters take six and a third would need nine, so the
  // cut falls at six and the odd byte stays unused.
  EXPECT_EQ(GetMenuString(m, 1, buf, sizeof buf, MF_BYCOMMAND), 6);
  EXPECT_STREQ(buf, "再生");
  EXPECT_EQ(GetMenuString(m, 2, buf, sizeof buf, MF_BYCOMMAND), 0);
  EXPECT_STREQ(buf, "");
  DestroyMenu(m);
}

TEST(MenuResources, MenusLoadFromTheModuleInItsLanguageWithEnglishBehind) {
  // Each entry gives command, text, flags and children. An entry with children becomes a popup,
  // and its command is left 0.
  MenuTemplate english{{{0,
                         "&Window",
                         0,
                         {{32971, "Ori&ginal Size", 0, {}},
                          {0, "", MF_SEPARATOR, {}},
                          {32975, "Always &top", MF_CHECKED, {}},
                          {0, "&Config", 0, {{33180, "CONFIG...", MF_GRAYED, {}}}}}}}};
  // Only the top text differs in the Japanese copy, so the items below it are still expected in
  // English.
  MenuTemplate japanese = english;
  japanese.items[0].text = "ウィンドウ";
  platform::res::add_menu("MenuTestModule", LANGID_ENGLISH_US, 331, english);
  platform::res::add_menu("MenuTestModule", LANGID_JAPANESE, 331, japanese);
  // Menu 332 exists in English only, which makes the Japanese load below fall back.
  platform::res::add_menu("MenuTestModule", LANGID_ENGLISH_US, 332, english);

  platform::res::set_language(LANGID_JAPANESE);
  HMENU ja = LoadMenu("MenuTestModule", 331);
  HMENU fallback = LoadMenu("MenuTestModule", 332);
  // The language is shared state. It is put back before the ASSERTs, because a failing ASSERT
  // leaves the test at once and later tests would run in Japanese.
  platform::res::set_language(LANGID_ENGLISH_US);
  ASSERT_NE(ja, nullptr);
  ASSERT_NE(fallback, nullptr);
  EXPECT_EQ(layout(ja), "ウィンドウ>");
  EXPECT_EQ(layout(fallback), "&Window>");
  HMENU window = GetSubMenu(ja, 0);
  EXPECT_EQ(layout(window), "Ori&ginal Size,-,Always &top,&Config>");
  EXPECT_TRUE(GetMenuState(window, 32975, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_TRUE(GetMenuState(ja, 33180, MF_BYCOMMAND) & MF_GRAYED);  // found three levels down
  // each load is a menu of its own
  HMENU again = LoadMenu("MenuTestModule", 331);
  DeleteMenu(again, 32971, MF_BYCOMMAND);
  EXPECT_EQ(GetMenuItemCount(window), 4);

  // Clears any older error, so that the code read below can only come from this LoadMenu.
  SetLastError(0);
  EXPECT_EQ(LoadMenu("MenuTestModule", 999), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  DestroyMenu(ja);
  DestroyMenu(fallback);
  DestroyMenu(again);
}

// ---- Accelerators ----

struct Received {
  UINT msg;
  WPARAM w;
};
// Null means that nothing is recorded. The window procedure has no other way to reach a test's
// local vector.
std::vector<Received>* g_received;

LRESULT command_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if ((msg == WM_COMMAND || msg == WM_SYSCOMMAND || msg == WM_INITMENU) && g_received)
    g_received->push_back({msg, w});
  // System commands are recorded but kept from DefWindowProc, which would otherwise carry them
  // out.
  if (msg == WM_SYSCOMMAND) return 0;
  return DefWindowProc(h, msg, w, l);
}

// Both accelerator tests call this, so the class may already be registered. The result of
// RegisterClass is not looked at, and the window is created by class name either way.
HWND command_window() {
  WNDCLASS wc;
  wc.lpfnWndProc = command_proc;
  wc.lpszClassName = "MenuTestCommands";
  RegisterClass(&wc);
  return CreateWindow("MenuTestCommands", "", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                      nullptr);
}

// Takes the window's keys as a program's loop does, offering each to the table.
std::vector<UINT> translate_keys(HWND hwnd, HACCEL table, std::initializer_list<UINT> keys) {
  platform::ui::user_keys(hwnd, keys);
  std::vector<UINT> consumed;
  MSG m;
  // PeekMessage returns false once the queue is empty, which ends the loop. GetMessage would wait
  // there for more input.
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    // A true answer means the key has been dealt with, so it must not be dispatched as well. It
    // does not prove that a command was sent: a greyed one is also taken.
    if (TranslateAccelerator(hwnd, table, &m)) {
      consumed.push_back(static_cast<UINT>(m.wParam));
      continue;
    }
    DispatchMessage(&m);
  }
  return consumed;
}

TEST(Accelerators, KeysWithExactlyTheirModifiersBecomeCommandsMarkedAsAccelerators) {
  platform::res::add_accelerators("MenuTestModule", LANGID_ENGLISH_US, 220,
                                  {{FVIRTKEY | FCONTROL, 'R', 32845},
                                   {FVIRTKEY | FCONTROL, 'D', 32846},
                                   {FVIRTKEY, VK_LEFT, 1003}});
  HACCEL table = LoadAccelerators("MenuTestModule", 220);
  ASSERT_NE(table, nullptr);
  // With no destination the call only counts the entries.
  EXPECT_EQ(CopyAcceleratorTable(table, nullptr, 0), 3);
  HWND hwnd = command_window();
  std::vector<Received> got;
  g_received = &got;

  struct Case {
    std::initializer_list<UINT> keys;
    int command;  // -1: none
  };
  const Case cases[] = {{{VK_CONTROL, 'R'}, 32845},
                        {{VK_CONTROL, 'D'}, 32846},
                        {{'R'}, -1},                        // without Ctrl
                        {{VK_CONTROL, VK_SHIFT, 'R'}, -1},  // with more than Ctrl
                        {{VK_LEFT}, 1003},
                        {{VK_CONTROL, VK_LEFT}, -1}};
  for (const Case& c : cases) {
    got.clear();
    translate_keys(hwnd, table, c.keys);
    std::vector<Received> commands;
    // The record can hold other messages than WM_COMMAND, so the commands are picked out before
    // they are counted.
    for (auto& r : got)
      if (r.msg == WM_COMMAND) commands.push_back(r);
    if (c.command < 0) {
      EXPECT_TRUE(commands.empty()) << "keys ending in " << *(c.keys.end() - 1);
    } else {
      ASSERT_EQ(commands.size(), 1u) << c.command;
      EXPECT_EQ(LOWORD(commands[0].w), c.command);
      EXPECT_EQ(HIWORD(commands[0].w), 1);  // from an accelerator
    }
  }
  // Cleared while the vector still exists. Messages sent during DestroyWindow then go unrecorded.
  g_received = nullptr;
  DestroyWindow(hwnd);
  EXPECT_TRUE(DestroyAcceleratorTable(table));
  EXPECT_FALSE(DestroyAcceleratorTable(table));
}

TEST(Accelerators, ACommandGreyInTheWindowsMenuIsSwallowedAndATableBuiltAtRunTimeWorks) {
  ACCEL entries[] = {{FVIRTKEY | FCONTROL, 'P', 1001}, {FVIRTKEY | FCONTROL, 'T', 1002}};
  HACCEL table = CreateAcceleratorTable(entries, 2);
  HWND hwnd = command_window();
  HMENU bar = CreateMenu();
  HMENU play = CreatePopupMenu();
  AppendMenu(play, MF_STRING | MF_GRAYED, 1001, "&Play\tCtrl+P");
  AppendMenu(play, MF_STRING, 1002, "S&top\tCtrl+T");
  AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(play), "&Play");
  // The menu has to be on the window for the greyed item to matter, since the accelerator table
  // itself knows nothing of item states.
  SetMenu(hwnd, bar);
  std::vector<Received> got;
  g_received = &got;
  EXPECT_EQ(translate_keys(hwnd, table, {VK_CONTROL, 'P'}), std::vector<UINT>{'P'});  // taken...
  for (auto& r : got) EXPECT_NE(r.msg, WM_COMMAND);  // ...without a command
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got[0].msg, WM_INITMENU);  // the program could bring its items up to date first
  got.clear();
  translate_keys(hwnd, table, {VK_CONTROL, 'T'});
  // Exactly WM_INITMENU and then WM_COMMAND. Item 1002 is enabled, so here the command follows.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1].msg, WM_COMMAND);
  EXPECT_EQ(got[1].w, MAKEWPARAM(1002, 1));
  g_received = nullptr;
  DestroyWindow(hwnd);
  EXPECT_FALSE(IsMenu(bar));  // the bar went with its window
  DestroyAcceleratorTable(table);
}

}  // namespace

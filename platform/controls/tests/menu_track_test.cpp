// Menus on the screen: popups tracked by keys and by the mouse, their placement, nested
// popups, the system menu, the menu bar, the context-menu keys, and their pictures.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/controls/menu.h"
#include "platform/gdi.h"
#include "platform/ui.h"
#include "testkit/golden.h"

using platform::ui::user_key;
using platform::ui::user_keys;
using platform::ui::user_mouse;

namespace {

constexpr UINT kProbe = WM_APP + 1;  // posted before a popup opens: handled inside its loop

struct Logged {
  UINT msg;
  WPARAM w;
  LPARAM l;
};

// The owner of the menus: logs what menus tell it and lets a test act on a message.
struct Owner {
  std::vector<Logged> log;
  std::function<void(HWND, UINT, WPARAM, LPARAM)> on;
  std::vector<Logged> of(UINT msg) const {
    std::vector<Logged> out;
    for (auto& e : log)
      if (e.msg == msg) out.push_back(e);
    return out;
  }
};
Owner* g_owner;

LRESULT owner_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (g_owner) {
    switch (msg) {
      case WM_INITMENU:
      case WM_INITMENUPOPUP:
      case WM_UNINITMENUPOPUP:
      case WM_COMMAND:
      case WM_SYSCOMMAND:
      case WM_CONTEXTMENU:
      case WM_MENUSELECT:
      case WM_SIZE:
      case kProbe:
        g_owner->log.push_back({msg, w, l});
        if (g_owner->on) g_owner->on(h, msg, w, l);
    }
  }
  if (msg == kProbe) return 0;
  return DefWindowProc(h, msg, w, l);
}

void pump() {
  MSG m;
  for (int n = 0; n < 10000 && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE); ++n) DispatchMessage(&m);
}

class Menus : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASS wc;
    wc.lpfnWndProc = owner_proc;
    wc.lpszClassName = "MenuTestOwner";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    RegisterClass(&wc);
    g_owner = &owner;
    hwnd = CreateWindow("MenuTestOwner", "Menus", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300,
                        200, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    SetForegroundWindow(hwnd);
    pump();
  }
  void TearDown() override {
    if (IsWindow(hwnd)) DestroyWindow(hwnd);
    pump();
    g_owner = nullptr;
  }
  static HWND popup() { return FindWindow("#32768", nullptr); }
  // The middle of item `i` of an open popup of `n` items of one height.
  static POINT item_point(HWND popup, int i, int n) {
    RECT r;
    GetWindowRect(popup, &r);
    int row = (r.bottom - r.top - 6) / n;
    return POINT{(r.left + r.right) / 2, r.top + 3 + row * i + row / 2};
  }
  static void click(POINT pt) {
    user_mouse(pt, WM_LBUTTONDOWN);
    user_mouse(pt, WM_LBUTTONUP);
  }
  Owner owner;
  HWND hwnd = nullptr;
};

// Open (grey), Play, a separator, Stop (grey), Eject.
HMENU transport_menu() {
  HMENU m = CreatePopupMenu();
  AppendMenu(m, MF_STRING | MF_GRAYED, 1, "&Open");
  AppendMenu(m, MF_STRING, 2, "&Play");
  AppendMenu(m, MF_SEPARATOR, 0, nullptr);
  AppendMenu(m, MF_STRING | MF_GRAYED, 3, "&Stop");
  AppendMenu(m, MF_STRING, 4, "&Eject");
  return m;
}

TEST_F(Menus, DownDownEnterChoosesTheSecondEnabledItemAndPostsItsCommand) {
  HMENU m = transport_menu();
  RECT placed{};
  owner.on = [&](HWND, UINT msg, WPARAM, LPARAM) {
    if (msg == WM_MENUSELECT && popup()) GetWindowRect(popup(), &placed);
  };
  user_key(hwnd, VK_DOWN);
  user_key(hwnd, VK_DOWN);
  user_key(hwnd, VK_RETURN);
  EXPECT_TRUE(TrackPopupMenu(m, TPM_LEFTALIGN | TPM_RIGHTBUTTON, 5, 5, 0, hwnd, nullptr));
  EXPECT_EQ(placed.left, 5);
  EXPECT_EQ(placed.top, 5);
  EXPECT_EQ(popup(), nullptr);  // closed again
  // the owner heard of the menu before it showed, then of the choice by a post
  ASSERT_GE(owner.log.size(), 2u);
  EXPECT_EQ(owner.log[0].msg, WM_INITMENU);
  EXPECT_EQ(owner.log[1].msg, WM_INITMENUPOPUP);
  EXPECT_EQ(owner.log[1].w, reinterpret_cast<WPARAM>(m));
  EXPECT_TRUE(owner.of(WM_COMMAND).empty());
  pump();
  auto commands = owner.of(WM_COMMAND);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].w, 4u);  // Eject: Play, then past the separator and grey Stop

  // with TPM_RETURNCMD the command is the answer and nothing is posted
  owner.log.clear();
  user_key(hwnd, VK_UP);  // from nothing selected, Up goes to the last enabled item
  user_key(hwnd, VK_UP);
  user_key(hwnd, VK_RETURN);
  EXPECT_EQ(TrackPopupMenu(m, TPM_RETURNCMD, 5, 5, 0, hwnd, nullptr), 2);
  pump();
  EXPECT_TRUE(owner.of(WM_COMMAND).empty());
  // Escape cancels; a mnemonic chooses its item at once; a grey item's does nothing
  user_key(hwnd, 'S');
  user_key(hwnd, VK_ESCAPE);
  EXPECT_EQ(TrackPopupMenu(m, TPM_RETURNCMD, 5, 5, 0, hwnd, nullptr), 0);
  user_key(hwnd, 'E');
  EXPECT_EQ(TrackPopupMenu(m, TPM_RETURNCMD, 5, 5, 0, hwnd, nullptr), 4);
  DestroyMenu(m);
}

TEST_F(Menus, ThePopupIsPlacedAsTheFlagsSayAndStaysOnTheScreen) {
  HMENU m = transport_menu();
  RECT work;
  SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  RECT placed{};
  owner.on = [&](HWND, UINT msg, WPARAM, LPARAM) {
    if (msg == kProbe) GetWindowRect(popup(), &placed);
  };
  auto place = [&](UINT flags, POINT at) {
    PostMessage(hwnd, kProbe, 0, 0);
    user_key(hwnd, VK_ESCAPE);
    TrackPopupMenu(m, flags | TPM_RETURNCMD, at.x, at.y, 0, hwnd, nullptr);
    return placed;
  };
  RECT r = place(TPM_LEFTALIGN | TPM_TOPALIGN, POINT{200, 150});
  const int w = r.right - r.left, h = r.bottom - r.top;
  EXPECT_EQ(r.left, 200);
  EXPECT_EQ(r.top, 150);
  struct Case {
    UINT flags;
    POINT at;
    POINT want;  // the popup's top-left corner
  } cases[] = {
      {TPM_CENTERALIGN | TPM_RIGHTBUTTON, {200, 150}, {200 - w / 2, 150}},
      {TPM_RIGHTALIGN | TPM_BOTTOMALIGN, {200, 150}, {200 - w, 150 - h}},
      {TPM_VCENTERALIGN, {200, 150}, {200, 150 - h / 2}},
      // at the work area's far corner it opens to the point's left and above it
      {TPM_LEFTALIGN, {work.right - 2, work.bottom - 2}, {work.right - 2 - w, work.bottom - 2 - h}},
      // centred at the left edge it is pushed back onto the screen
      {TPM_CENTERALIGN, {work.left, 150}, {work.left, 150}},
  };
  for (const Case& c : cases) {
    r = place(c.flags, c.at);
    EXPECT_EQ(r.left, c.want.x) << std::hex << c.flags;
    EXPECT_EQ(r.top, c.want.y) << std::hex << c.flags;
  }
  DestroyMenu(m);
}

// Five popups, each holding "&Next" (the next level) and a command; the deepest holds
// "&Deepest" (5000).
HMENU five_levels() {
  HMENU inner = CreatePopupMenu();
  AppendMenu(inner, MF_STRING, 5000, "&Deepest");
  for (int level = 4; level >= 1; --level) {
    HMENU outer = CreatePopupMenu();
    AppendMenu(outer, MF_POPUP, reinterpret_cast<UINT_PTR>(inner), "&Next");
    AppendMenu(outer, MF_STRING, static_cast<UINT_PTR>(4000 + level), "Level");
    inner = outer;
  }
  return inner;
}

TEST_F(Menus, AFiveLevelPopupBuiltAtRunTimeOpensToItsDeepestItem) {
  HMENU m = five_levels();
  user_key(hwnd, VK_DOWN);
  for (int i = 0; i < 4; ++i) user_key(hwnd, VK_RIGHT);
  user_key(hwnd, VK_RETURN);
  EXPECT_EQ(TrackPopupMenu(m, TPM_RETURNCMD, 20, 20, 0, hwnd, nullptr), 5000);
  auto opened = owner.of(WM_INITMENUPOPUP);
  ASSERT_EQ(opened.size(), 5u);
  HMENU level = m;
  for (const auto& e : opened) {
    EXPECT_EQ(e.w, reinterpret_cast<WPARAM>(level));
    EXPECT_EQ(LOWORD(e.l), 0);  // the item it hangs from
    EXPECT_EQ(HIWORD(e.l), 0);  // not a system menu
    level = GetSubMenu(level, 0);
  }
  EXPECT_EQ(owner.of(WM_UNINITMENUPOPUP).size(), 5u);

  // Left and Escape close one level each; the last Escape cancels
  owner.log.clear();
  user_key(hwnd, VK_DOWN);
  for (int i = 0; i < 4; ++i) user_key(hwnd, VK_RIGHT);
  user_key(hwnd, VK_LEFT);
  for (int i = 0; i < 3; ++i) user_key(hwnd, VK_ESCAPE);
  user_key(hwnd, VK_DOWN);  // on level 1 again: from "Next" to "Level"
  user_key(hwnd, VK_RETURN);
  EXPECT_EQ(TrackPopupMenu(m, TPM_RETURNCMD, 20, 20, 0, hwnd, nullptr), 4001);
  DestroyMenu(m);
}

TEST_F(Menus, TheMouseChoosesAnItemAndAPressOutsideCancels) {
  HMENU m = transport_menu();
  owner.on = [&](HWND, UINT msg, WPARAM w, LPARAM) {
    if (msg != kProbe) return;
    HWND p = popup();
    if (w == 0)
      click(item_point(p, 1, 4));  // Play (the separator is shorter: use the rows above it)
    if (w == 1) click(item_point(p, 0, 4));  // Open is grey: nothing, then a press outside
    if (w == 1) click(POINT{600, 500});
  };
  PostMessage(hwnd, kProbe, 0, 0);
  EXPECT_EQ(TrackPopupMenu(m, TPM_RETURNCMD, 50, 50, 0, hwnd, nullptr), 2);
  PostMessage(hwnd, kProbe, 1, 0);
  EXPECT_EQ(TrackPopupMenu(m, TPM_RETURNCMD, 50, 50, 0, hwnd, nullptr), 0);
  EXPECT_EQ(popup(), nullptr);
  DestroyMenu(m);
}

TEST_F(Menus, AnOpenPopupWithACheckAGreyItemASeparatorAndASubmenuArrow) {
  HMENU sub = CreatePopupMenu();
  AppendMenu(sub, MF_STRING, 20, "Random");
  HMENU m = CreatePopupMenu();
  AppendMenu(m, MF_STRING, 10, "&Original Size");
  AppendMenu(m, MF_STRING | MF_CHECKED, 11, "Always &on Top");
  AppendMenu(m, MF_STRING | MF_GRAYED, 12, "&Full Screen\tAlt+Enter");
  AppendMenu(m, MF_SEPARATOR, 0, nullptr);
  AppendMenu(m, MF_STRING, 13, "&Normal");
  AppendMenu(m, MF_STRING, 14, "&Wide");
  CheckMenuRadioItem(m, 13, 14, 14, MF_BYCOMMAND);
  AppendMenu(m, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "&Image type");
  platform::gdi::Surface shot;
  bool taken = false;
  owner.on = [&](HWND h, UINT msg, WPARAM, LPARAM) {
    if (msg == WM_MENUSELECT && !taken) PostMessage(h, kProbe, 0, 0);
    if (msg == kProbe && !taken) {
      UpdateWindow(popup());
      taken = platform::ui::capture_window(popup(), shot);
    }
  };
  user_key(hwnd, VK_DOWN);  // the first item lit
  user_key(hwnd, VK_ESCAPE);
  TrackPopupMenu(m, TPM_RETURNCMD, 30, 30, 0, hwnd, nullptr);
  ASSERT_TRUE(taken);
  // the lit first row and the menu's face beside the grey item's text
  auto rgb = [](COLORREF c) {
    return static_cast<uint32_t>(GetRValue(c)) << 16 | GetGValue(c) << 8 | GetBValue(c);
  };
  EXPECT_EQ(shot.at(6, 6) & 0xFFFFFF, rgb(GetSysColor(COLOR_HIGHLIGHT)));
  EXPECT_EQ(shot.at(static_cast<int32_t>(shot.width) - 5, 6) & 0xFFFFFF,
            rgb(GetSysColor(COLOR_HIGHLIGHT)));
  testkit::expect_golden(shot, std::filesystem::path(ZENTARO_CONTROLS_GOLDENS) / "menu_popup.png");
  DestroyMenu(m);
}

TEST_F(Menus, AnItemAddedToTheSystemMenuReachesTheWindowAsASystemCommand) {
  HMENU sys = GetSystemMenu(hwnd, FALSE);
  ASSERT_NE(sys, nullptr);
  EXPECT_EQ(GetSystemMenu(hwnd, FALSE), sys);  // one copy per window
  AppendMenu(sys, MF_SEPARATOR, 0, nullptr);
  AppendMenu(sys, MF_STRING, 0x10, "&About");
  UINT restore_state = 0, size_state = 0;
  WORD system_flag = 0;
  owner.on = [&](HWND, UINT msg, WPARAM w, LPARAM l) {
    if (msg != WM_INITMENUPOPUP) return;
    system_flag = HIWORD(l);
    restore_state = GetMenuState(reinterpret_cast<HMENU>(w), SC_RESTORE, MF_BYCOMMAND);
    size_state = GetMenuState(reinterpret_cast<HMENU>(w), SC_SIZE, MF_BYCOMMAND);
  };
  // a click on the icon box of the caption opens it; "A" chooses About
  RECT wr;
  GetWindowRect(hwnd, &wr);
  POINT box{wr.left + GetSystemMetrics(SM_CXFRAME) + 5, wr.top + GetSystemMetrics(SM_CYFRAME) + 5};
  ASSERT_EQ(SendMessage(hwnd, WM_NCHITTEST, 0,
                        MAKELPARAM(static_cast<WORD>(box.x), static_cast<WORD>(box.y))),
            HTSYSMENU);
  click(box);
  user_key(hwnd, 'A');
  pump();
  auto sc = owner.of(WM_SYSCOMMAND);
  ASSERT_EQ(sc.size(), 1u);
  EXPECT_EQ(sc[0].w & 0xFFF0, 0x10u);
  EXPECT_EQ(system_flag, 1);
  EXPECT_TRUE(restore_state & MF_GRAYED);  // a normal window: nothing to restore
  EXPECT_FALSE(size_state & MF_GRAYED);

  // Alt+Space opens it too; minimised, Restore is offered and Size is not; Escape cancels
  ShowWindow(hwnd, SW_MINIMIZE);
  owner.log.clear();
  user_keys(hwnd, {VK_MENU, ' '});
  user_key(hwnd, VK_ESCAPE);
  pump();
  EXPECT_EQ(system_flag, 1);
  EXPECT_FALSE(restore_state & MF_GRAYED);
  EXPECT_TRUE(size_state & MF_GRAYED);
  for (auto& e : owner.of(WM_SYSCOMMAND))
    EXPECT_EQ(e.w & 0xFFF0, SC_KEYMENU);  // only the key that opened it
  // the window's default procedure carries out the standard commands chosen from it
  ShowWindow(hwnd, SW_RESTORE);
  user_keys(hwnd, {VK_MENU, ' '});
  user_key(hwnd, 'X');  // Ma&ximize
  pump();
  EXPECT_TRUE(IsZoomed(hwnd));
  EXPECT_EQ(GetSystemMenu(hwnd, TRUE), nullptr);
  EXPECT_FALSE(IsMenu(sys));
}

HMENU player_bar() {
  HMENU file = CreatePopupMenu();
  AppendMenu(file, MF_STRING, 100, "&Open");
  AppendMenu(file, MF_STRING, 101, "&Close");
  HMENU play = CreatePopupMenu();
  AppendMenu(play, MF_STRING, 200, "&Play\tCtrl+R");
  AppendMenu(play, MF_STRING, 201, "&Stop");
  HMENU bar = CreateMenu();
  AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
  AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(play), "&Operation");
  AppendMenu(bar, MF_STRING, 300, "&Help");
  return bar;
}

TEST_F(Menus, TheMenuBarTakesItsRoomUnderTheCaptionAndIsDrivenByMouseAndKeys) {
  RECT before, after;
  GetClientRect(hwnd, &before);
  HMENU bar = player_bar();
  ASSERT_TRUE(SetMenu(hwnd, bar));
  EXPECT_EQ(GetMenu(hwnd), bar);
  GetClientRect(hwnd, &after);
  EXPECT_EQ(after.bottom, before.bottom - GetSystemMetrics(SM_CYMENU));
  auto sizes = owner.of(WM_SIZE);
  ASSERT_FALSE(sizes.empty());
  EXPECT_EQ(HIWORD(sizes.back().l), after.bottom);
  // the bar lies right above the client area
  POINT client{0, 0};
  ClientToScreen(hwnd, &client);
  POINT on_file{client.x + 10, client.y - GetSystemMetrics(SM_CYMENU) / 2};
  EXPECT_EQ(SendMessage(hwnd, WM_NCHITTEST, 0,
                        MAKELPARAM(static_cast<WORD>(on_file.x), static_cast<WORD>(on_file.y))),
            HTMENU);

  platform::gdi::Surface shot;
  UpdateWindow(hwnd);
  ASSERT_TRUE(platform::ui::capture_window(hwnd, shot));
  testkit::expect_golden(shot, std::filesystem::path(ZENTARO_CONTROLS_GOLDENS) / "menu_bar.png");

  // a press on "File" drops its popup; a click on its second item gives the command
  owner.on = [&](HWND h, UINT msg, WPARAM, LPARAM) {
    if (msg == WM_INITMENUPOPUP) PostMessage(h, kProbe, 0, 0);
    if (msg == kProbe) click(item_point(popup(), 1, 2));
  };
  click(on_file);
  pump();
  auto commands = owner.of(WM_COMMAND);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].w, 101u);
  EXPECT_EQ(owner.of(WM_INITMENU)[0].w, reinterpret_cast<WPARAM>(bar));
  owner.on = nullptr;

  struct Case {
    std::vector<std::vector<UINT>> strokes;  // each pressed together
    WPARAM command;
  } cases[] = {
      {{{VK_MENU, 'O'}, {VK_DOWN}, {VK_RETURN}},
       201},                                      // Alt+O drops "Operation" with its first item lit
      {{{VK_F10}, {VK_DOWN}, {VK_RETURN}}, 100},  // F10 lights "File"; Down drops it
      {{{VK_MENU}, {VK_RIGHT}, {VK_RETURN}, {VK_RETURN}}, 200},  // Alt alone, then across the bar
      {{{VK_F10}, {VK_DOWN}, {VK_RIGHT}, {VK_RETURN}},
       200},                                      // Right from a popup moves to the next
      {{{VK_F10}, {VK_LEFT}, {VK_RETURN}}, 300},  // a command on the bar itself
      {{{VK_MENU, 'H'}}, 300},
  };
  for (const Case& c : cases) {
    owner.log.clear();
    for (const auto& keys : c.strokes) {
      if (keys.size() == 1)
        user_key(hwnd, keys[0]);
      else
        user_keys(hwnd, {keys[0], keys[1]});
    }
    pump();
    commands = owner.of(WM_COMMAND);
    ASSERT_EQ(commands.size(), 1u) << c.command;
    EXPECT_EQ(commands[0].w, c.command);
  }
  // Escape from a dropped popup goes back to the bar, a second leaves it
  owner.log.clear();
  for (UINT vk : {VK_F10, VK_DOWN, VK_ESCAPE, VK_ESCAPE}) user_key(hwnd, vk);
  user_key(hwnd, 'X');  // no longer in the menu: an ordinary key
  pump();
  EXPECT_TRUE(owner.of(WM_COMMAND).empty());
  EXPECT_EQ(popup(), nullptr);

  EXPECT_TRUE(SetMenu(hwnd, nullptr));
  GetClientRect(hwnd, &after);
  EXPECT_EQ(after.bottom, before.bottom);
  EXPECT_TRUE(IsMenu(bar));  // taken off, not destroyed
  DestroyMenu(bar);
}

TEST_F(Menus, AWindowCreatedWithAMenuHasItAsItsBarAndItsFrameFitsAdjustWindowRect) {
  HMENU bar = player_bar();
  const DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
  HWND framed =
      CreateWindow("MenuTestOwner", "With a bar", style, 40, 40, 320, 240, nullptr, bar, nullptr);
  ASSERT_NE(framed, nullptr);
  EXPECT_EQ(GetMenu(framed), bar);
  RECT client, wr;
  GetClientRect(framed, &client);
  GetWindowRect(framed, &wr);
  AdjustWindowRect(&client, style, TRUE);
  EXPECT_EQ(client.right - client.left, wr.right - wr.left);
  EXPECT_EQ(client.bottom - client.top, wr.bottom - wr.top);
  DestroyWindow(framed);
  EXPECT_FALSE(IsMenu(bar));
}

TEST_F(Menus, AGreyCloseItemKeepsTheCloseBoxAndAltF4FromClosingTheWindow) {
  EnableMenuItem(GetSystemMenu(hwnd, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
  RECT wr;
  GetWindowRect(hwnd, &wr);
  POINT close_box{0, wr.top + GetSystemMetrics(SM_CYFRAME) + 8};
  for (int x = wr.right - 1; x > wr.left && !close_box.x; --x)
    if (SendMessage(hwnd, WM_NCHITTEST, 0,
                    MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(close_box.y))) == HTCLOSE)
      close_box.x = x - 3;
  ASSERT_NE(close_box.x, 0);
  click(close_box);
  user_keys(hwnd, {VK_MENU, 0x73});  // Alt+F4
  pump();
  EXPECT_TRUE(IsWindow(hwnd));
  EnableMenuItem(GetSystemMenu(hwnd, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_ENABLED);
  user_keys(hwnd, {VK_MENU, 0x73});
  pump();
  EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(Menus, TheContextMenuKeysAndTheRightButtonAskForAContextMenu) {
  HWND child = CreateWindow("MenuTestOwner", "", WS_CHILD | WS_VISIBLE, 10, 10, 50, 30, hwnd,
                            nullptr, nullptr);
  pump();
  owner.log.clear();
  user_keys(child, {VK_SHIFT, VK_F10});
  user_key(child, VK_APPS);
  pump();
  // the child asks first and, not answering, its parent is asked with the same words
  auto asked = owner.of(WM_CONTEXTMENU);
  ASSERT_EQ(asked.size(), 4u);
  for (const auto& e : asked) {
    EXPECT_EQ(e.w, reinterpret_cast<WPARAM>(child));
    EXPECT_EQ(GET_X_LPARAM(e.l), -1);
    EXPECT_EQ(GET_Y_LPARAM(e.l), -1);
  }
  owner.log.clear();
  POINT at{100, 40};
  ClientToScreen(hwnd, &at);
  user_mouse(at, WM_RBUTTONDOWN);
  user_mouse(at, WM_RBUTTONUP);
  pump();
  asked = owner.of(WM_CONTEXTMENU);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].w, reinterpret_cast<WPARAM>(hwnd));
  EXPECT_EQ(GET_X_LPARAM(asked[0].l), at.x);  // screen coordinates
  EXPECT_EQ(GET_Y_LPARAM(asked[0].l), at.y);
}

}  // namespace

// Dialogs from templates, the control models and their notifications, message boxes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/controls/button.h"
#include "platform/controls/combobox.h"
#include "platform/controls/dialog.h"
#include "platform/controls/edit.h"
#include "platform/controls/input.h"
#include "platform/controls/listbox.h"
#include "platform/controls/message_box.h"
#include "platform/ui.h"
#include "sample_dialog.h"

using platform::ui::user_click;
using platform::ui::user_key;
using platform::ui::user_select;
using platform::ui::user_type;

namespace {

// A dialog procedure that records the notifications and lets each test act once the
// dialog is up.
struct Script {
  std::vector<std::pair<int, int>> commands;  // (id, code)
  std::function<void(HWND)> on_init;
  bool focus_set_by_init = false;
  int owner_enabled_inside = -1;
  HWND owner = nullptr;
};
Script* g_script;

INT_PTR script_proc(HWND dlg, UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case WM_INITDIALOG:
      if (g_script->owner) g_script->owner_enabled_inside = IsWindowEnabled(g_script->owner);
      if (g_script->on_init) g_script->on_init(dlg);
      return g_script->focus_set_by_init ? FALSE : TRUE;
    case WM_COMMAND:
      g_script->commands.emplace_back(LOWORD(w), HIWORD(w));
      if (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL) EndDialog(dlg, LOWORD(w));
      return TRUE;
  }
  return FALSE;
}

class Dialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    g_script = &script;
    platform::ui::clear_message_box_calls();
  }
  void TearDown() override {
    g_script = nullptr;
    platform::ui::set_message_box_hook(nullptr);
  }
  Script script;
};

TEST_F(Dialogs, ControlsKeepStateAndNotifyTheirDialog) {
  DialogTemplate t = sample();
  HWND seen = nullptr;
  script.on_init = [&](HWND dlg) {
    seen = dlg;
    // the dialog manager already made every control; geometry is in dialog units
    RECT r;
    GetWindowRect(GetDlgItem(dlg, kEdit), &r);
    POINT client{0, 0};
    ClientToScreen(dlg, &client);
    EXPECT_EQ(r.left - client.x, 50 * 6 / 4);
    EXPECT_EQ(r.bottom - r.top, 12 * 13 / 8);
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(dlg, kLabel)) || !IsWindowVisible(dlg));
    EXPECT_FALSE(GetWindowLong(GetDlgItem(dlg, kHidden), GWL_STYLE) & WS_VISIBLE);
    // check box and radio group
    user_click(GetDlgItem(dlg, kCheck));
    EXPECT_EQ(IsDlgButtonChecked(dlg, kCheck), BST_CHECKED);
    user_click(GetDlgItem(dlg, kRadio2));
    user_click(GetDlgItem(dlg, kRadio3));
    EXPECT_EQ(IsDlgButtonChecked(dlg, kRadio2), BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dlg, kRadio3), BST_CHECKED);
    CheckRadioButton(dlg, kRadio1, kRadio3, kRadio1);
    EXPECT_EQ(IsDlgButtonChecked(dlg, kRadio3), BST_UNCHECKED);
    EnableWindow(GetDlgItem(dlg, kCheck), FALSE);
    user_click(GetDlgItem(dlg, kCheck));  // a disabled button does nothing
    EXPECT_EQ(IsDlgButtonChecked(dlg, kCheck), BST_CHECKED);
    // edit with a limit in multibyte bytes: "日本" takes 4 of 5
    SendDlgItemMessage(dlg, kEdit, EM_LIMITTEXT, 5, 0);
    user_type(GetDlgItem(dlg, kEdit), "日本語a");
    char buf[32];
    GetDlgItemText(dlg, kEdit, buf, sizeof buf);
    EXPECT_STREQ(buf, "日本a");
    SetDlgItemInt(dlg, kEdit, static_cast<UINT>(-42), TRUE);
    BOOL ok = FALSE;
    EXPECT_EQ(static_cast<int>(GetDlgItemInt(dlg, kEdit, &ok, TRUE)), -42);
    EXPECT_TRUE(ok);
    GetDlgItemInt(dlg, kEdit, &ok, FALSE);
    EXPECT_FALSE(ok);
    // sorted list box; a program's selection does not notify, the user's does
    HWND list = GetDlgItem(dlg, kList);
    for (const char* s : {"cherry", "Apple", "banana"})
      SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    SendMessage(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(buf));
    EXPECT_STREQ(buf, "Apple");
    EXPECT_EQ(
        SendMessage(list, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("BAN")),
        1);
    EXPECT_EQ(SendMessage(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                          reinterpret_cast<LPARAM>("ban")),
              LB_ERR);
    SendMessage(list, LB_SETITEMDATA, 2, 77);
    SendMessage(list, LB_SETCURSEL, 1, 0);
    user_select(list, 2);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(SendMessage(list, LB_GETITEMDATA, 2, 0), 77);
    EXPECT_EQ(SendMessage(list, LB_SETCURSEL, 9, 0), LB_ERR);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), -1);
    SendMessage(list, LB_DELETESTRING, 0, 0);
    EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 2);
    // combo box: selection sets the edit text; typing notifies an edit change
    HWND combo = GetDlgItem(dlg, kCombo);
    SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Tokyo"));
    SendMessage(combo, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("Osaka"));
    user_select(combo, 1);
    GetWindowText(combo, buf, sizeof buf);
    EXPECT_STREQ(buf, "Tokyo");
    EXPECT_EQ(SendMessage(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                          reinterpret_cast<LPARAM>("osaka")),
              0);
    SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    GetWindowText(combo, buf, sizeof buf);
    EXPECT_STREQ(buf, "");
    user_type(combo, "K");
    SendMessage(combo, CB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessage(combo, CB_GETCOUNT, 0, 0), 0);
    // Enter goes to the default button
    user_key(GetDlgItem(dlg, kEdit), VK_RETURN);
  };
  EXPECT_EQ(DialogBoxIndirectParam(&t, nullptr, script_proc, 0), IDOK);
  EXPECT_FALSE(IsWindow(seen));
  std::vector<std::pair<int, int>> want = {
      {kCheck, BN_CLICKED},   {kRadio2, BN_CLICKED},   {kRadio3, BN_CLICKED},
      {kEdit, EN_CHANGE},     {kEdit, EN_CHANGE},      {kEdit, EN_MAXTEXT},
      {kEdit, EN_CHANGE},     {kEdit, EN_CHANGE},      {kList, LBN_SELCHANGE},
      {kCombo, CBN_SELENDOK}, {kCombo, CBN_SELCHANGE}, {kCombo, CBN_EDITCHANGE},
      {kEdit, EN_SETFOCUS},  // the first tab stop gets the focus after WM_INITDIALOG
      {IDOK, BN_CLICKED}};
  EXPECT_EQ(script.commands, want);
}

// A handler of a window runs a modal dialog; the dialog's loop serves the window's
// messages and timers meanwhile, the owner is disabled, Escape cancels.
TEST_F(Dialogs, ModalDialogInsideAHandlerPumpsMessages) {
  static int posted_seen;
  static HWND dialog;
  posted_seen = 0;
  WNDCLASS wc;
  wc.lpszClassName = "ModalOwner";
  wc.lpfnWndProc = [](HWND h, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
    if (msg == WM_USER + 1) {
      DialogTemplate t = sample();
      return DialogBoxIndirectParam(&t, h, script_proc, 0);
    }
    if (msg == WM_USER + 2) {
      ++posted_seen;  // arrives while the dialog runs
      g_script->owner_enabled_inside = IsWindowEnabled(h);
      if (posted_seen == 3)
        user_key(GetDlgItem(dialog, kList), VK_ESCAPE);
      else
        PostMessage(h, WM_USER + 2, 0, 0);
      return 0;
    }
    return DefWindowProc(h, msg, w, l);
  };
  RegisterClass(&wc);
  HWND owner = CreateWindowEx(0, "ModalOwner", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100,
                              100, nullptr, nullptr, nullptr);
  script.owner = owner;
  script.on_init = [&](HWND dlg) {
    dialog = dlg;
    PostMessage(owner, WM_USER + 2, 0, 0);
  };
  EXPECT_EQ(SendMessage(owner, WM_USER + 1, 0, 0), IDCANCEL);
  EXPECT_EQ(posted_seen, 3);
  EXPECT_EQ(script.owner_enabled_inside, FALSE);
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(script.commands,
            (std::vector<std::pair<int, int>>{{kEdit, EN_SETFOCUS}, {IDCANCEL, BN_CLICKED}}));
  DestroyWindow(owner);
}

TEST_F(Dialogs, EndedDuringInitNeverShowsAndQuitEndsTheLoop) {
  DialogTemplate t = sample();
  static bool shown;
  shown = false;
  script.on_init = [](HWND dlg) { EndDialog(dlg, 55); };
  EXPECT_EQ(DialogBoxIndirectParam(&t, nullptr, script_proc, 0), 55);
  // a dialog that removes the show flag while its position changes stays hidden
  script.on_init = [](HWND dlg) { PostQuitMessage(9); };
  EXPECT_EQ(DialogBoxIndirectParam(
                &t, nullptr,
                [](HWND d, UINT m, WPARAM w, LPARAM l) -> INT_PTR {
                  if (m == WM_WINDOWPOSCHANGING) {
                    reinterpret_cast<WINDOWPOS*>(l)->flags &= ~SWP_SHOWWINDOW;
                    return TRUE;
                  }
                  if (m == WM_SHOWWINDOW && w) shown = true;
                  return script_proc(d, m, w, l);
                },
                0),
            IDCANCEL);
  EXPECT_FALSE(shown);
  MSG m;
  EXPECT_FALSE(GetMessage(&m, nullptr, 0, 0));  // WM_QUIT is left for the outer loop
  EXPECT_EQ(m.wParam, 9u);
}

TEST_F(Dialogs, AModalDialogThatDestroysItselfEndsItsLoop) {
  // The dialog destroys itself while handling a message posted to it (so the dialog loop
  // hands it on); the loop must end then, and not take the thread's next message.
  DialogTemplate t = sample();
  constexpr UINT kDestroyYourself = WM_USER + 7, kForTheOuterLoop = WM_APP + 3;
  script.on_init = [](HWND dlg) {
    PostMessage(dlg, kDestroyYourself, 0, 0);
    PostMessage(nullptr, kForTheOuterLoop, 0, 0);
  };
  const INT_PTR result = DialogBoxIndirectParam(
      &t, nullptr,
      [](HWND d, UINT m, WPARAM w, LPARAM l) -> INT_PTR {
        if (m == kDestroyYourself) {
          DestroyWindow(d);
          return TRUE;
        }
        return script_proc(d, m, w, l);
      },
      0);
  EXPECT_EQ(result, 0);
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, kForTheOuterLoop);
}

TEST_F(Dialogs, ModelessDialogGetsItsKeysFromTheProgramLoop) {
  DialogTemplate t = sample();
  t.style |= WS_VISIBLE;
  HWND dlg = CreateDialogIndirectParam(
      &t, nullptr,
      [](HWND d, UINT m, WPARAM w, LPARAM l) -> INT_PTR {
        if (m == WM_COMMAND && LOWORD(w) == IDOK) {
          DestroyWindow(d);
          PostQuitMessage(0);
          return TRUE;
        }
        return m == WM_INITDIALOG ? TRUE : FALSE;
      },
      0);
  ASSERT_NE(dlg, nullptr);
  EXPECT_TRUE(IsWindowVisible(dlg));
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, kEdit));  // the first tab stop
  user_key(GetFocus(), VK_TAB);
  user_key(GetDlgItem(dlg, kEdit), VK_RETURN);
  EXPECT_EQ(platform::ui::run_message_loop(), 0);
  EXPECT_FALSE(IsWindow(dlg));
}

// A dialog opens with the focus in its first field and the field's text chosen whole, so
// what the user types replaces it; a dialog that placed the focus itself keeps the caret
// where it put it.
TEST_F(Dialogs, TheFirstFieldOpensWithItsTextChosenSoTypingReplacesIt) {
  for (bool by_init : {false, true}) {
    SCOPED_TRACE(by_init ? "focus set by the dialog" : "focus given by the dialog manager");
    DialogTemplate t = sample();
    t.items[1].text = "old name";
    script.focus_set_by_init = by_init;
    script.on_init = [&](HWND d) {
      if (by_init) SetFocus(GetDlgItem(d, kEdit));
    };
    HWND dlg = CreateDialogIndirectParam(&t, nullptr, script_proc, 0);
    ASSERT_NE(dlg, nullptr);
    HWND edit = GetDlgItem(dlg, kEdit);
    ASSERT_EQ(GetFocus(), edit);
    DWORD a = 0, b = 0;
    SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    EXPECT_EQ(a, 0u);
    EXPECT_EQ(b, by_init ? 0u : 8u);
    user_type(edit, "new");
    char text[32] = {};
    GetWindowText(edit, text, sizeof text);
    EXPECT_STREQ(text, by_init ? "newold name" : "new");
    DestroyWindow(dlg);
  }
}

// F1 asks for help about the control with the focus: the control passes WM_HELP on to its
// dialog, which learns which control it is about.
TEST_F(Dialogs, F1InAControlAsksItsDialogForHelpAboutIt) {
  static std::vector<std::pair<int, HANDLE>> asked;  // (control id, control) of each WM_HELP
  asked.clear();
  DialogTemplate t = sample();
  t.style |= WS_VISIBLE;
  HWND dlg = CreateDialogIndirectParam(
      &t, nullptr,
      [](HWND, UINT m, WPARAM, LPARAM l) -> INT_PTR {
        if (m == WM_HELP) {
          const auto* info = reinterpret_cast<const HELPINFO*>(l);
          EXPECT_EQ(info->iContextType, HELPINFO_WINDOW);
          asked.emplace_back(info->iCtrlId, info->hItemHandle);
          return TRUE;
        }
        return m == WM_INITDIALOG ? TRUE : FALSE;
      },
      0);
  ASSERT_NE(dlg, nullptr);
  HWND edit = GetDlgItem(dlg, kEdit);
  ASSERT_EQ(GetFocus(), edit);
  auto pump = [&] {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
      if (!IsDialogMessage(dlg, &m)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
      }
  };
  user_key(edit, VK_F1);
  pump();
  EXPECT_EQ(asked, (std::vector<std::pair<int, HANDLE>>{{kEdit, edit}}));
  // Other keys ask nothing; neither does Ctrl+F1.
  user_key(edit, VK_F4);
  platform::ui::user_keys(edit, {VK_CONTROL, VK_F1});
  pump();
  EXPECT_EQ(asked.size(), 1u);
  DestroyWindow(dlg);
}

TEST_F(Dialogs, ArrowKeysMoveWithinARadioGroupAndChooseWhatTheyReach) {
  DialogTemplate t;
  t.style = WS_POPUP;
  t.cx = 120;
  t.cy = 90;
  auto radio = [&](int id, DWORD extra) {
    t.items.push_back(DialogItem{id, "Button", "R" + std::to_string(id), BS_AUTORADIOBUTTON | extra,
                                 0, 5, 5 + 12 * id, 60, 10});
  };
  radio(1, WS_GROUP | WS_TABSTOP);
  radio(2, 0);
  radio(3, 0);
  radio(4, 0);
  radio(5, WS_GROUP | WS_TABSTOP);  // the next group
  t.items.push_back(DialogItem{6, "Edit", "", WS_GROUP | WS_TABSTOP, 0, 5, 80, 60, 10});
  HWND dlg = CreateDialogIndirectParam(
      &t, nullptr, [](HWND, UINT m, WPARAM, LPARAM) -> INT_PTR { return m == WM_INITDIALOG; }, 0);
  ASSERT_NE(dlg, nullptr);
  EnableWindow(GetDlgItem(dlg, 3), FALSE);
  CheckRadioButton(dlg, 1, 4, 1);
  CheckDlgButton(dlg, 5, BST_CHECKED);
  SetFocus(GetDlgItem(dlg, 1));
  auto press = [&](UINT vk) {
    MSG m{GetFocus(), WM_KEYDOWN, vk, 1, 0, {}};
    IsDialogMessage(dlg, &m);
    int focus = GetDlgCtrlID(GetFocus()), checked = 0;
    for (int id = 1; id <= 4; ++id)
      if (IsDlgButtonChecked(dlg, id) == BST_CHECKED) checked = checked * 10 + id;
    return std::pair{focus, checked};
  };
  // down skips the grey button and comes round at the end of the group; up goes back
  EXPECT_EQ(press(VK_DOWN), (std::pair{2, 2}));
  EXPECT_EQ(press(VK_RIGHT), (std::pair{4, 4}));
  EXPECT_EQ(press(VK_DOWN), (std::pair{1, 1}));
  EXPECT_EQ(press(VK_UP), (std::pair{4, 4}));
  EXPECT_EQ(press(VK_LEFT), (std::pair{2, 2}));
  EXPECT_EQ(IsDlgButtonChecked(dlg, 5), UINT(BST_CHECKED));  // the other group keeps its choice
  // a field keeps its arrows
  SetFocus(GetDlgItem(dlg, 6));
  EXPECT_EQ(press(VK_UP).first, 6);
  DestroyWindow(dlg);
}

TEST_F(Dialogs, MessageBoxesAreAnsweredByTheHookAndRecorded) {
  std::vector<std::string> texts;
  platform::ui::set_message_box_hook([&](const platform::ui::MessageBoxCall& c) {
    texts.push_back(c.text);
    return (c.type & MB_TYPEMASK) == MB_YESNO ? IDNO : IDOK;
  });
  EXPECT_EQ(MessageBox(nullptr, "Delete?", "Warning", MB_YESNO | MB_ICONEXCLAMATION), IDNO);
  EXPECT_EQ(MessageBox(nullptr, "Done", nullptr, MB_OK), IDOK);
  // an answer the box has no button for counts as its cancel button
  EXPECT_EQ(MessageBox(nullptr, "Go on?", "Q", MB_RETRYCANCEL), IDCANCEL);
  auto calls = platform::ui::message_box_calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].caption, "Warning");
  EXPECT_EQ(calls[0].type, MB_YESNO | MB_ICONEXCLAMATION);
  EXPECT_EQ(calls[1].caption, "Error");  // no caption given
  EXPECT_EQ(texts, (std::vector<std::string>{"Delete?", "Done", "Go on?"}));
  // without a hook: the default button
  platform::ui::set_message_box_hook(nullptr);
  EXPECT_EQ(MessageBox(nullptr, "x", "y", MB_YESNOCANCEL | MB_DEFBUTTON2), IDNO);
  EXPECT_EQ(MessageBox(nullptr, "x", "y", MB_OKCANCEL), IDOK);
}

}  // namespace

TEST_F(Dialogs, ATemplateWhoseSizesNoTemplateCanHoldIsRefused) {
  // A resource file may say anything: sizes that would overflow once turned into pixels
  // refuse the dialog instead of making a window of whatever the arithmetic gave.
  const std::vector<std::function<void(DialogTemplate&)>> hostile = {
      [](DialogTemplate& t) { t.cx = INT32_MAX; },
      [](DialogTemplate& t) { t.y = INT32_MIN; },
      [](DialogTemplate& t) { t.point_size = INT32_MAX; },
      [](DialogTemplate& t) { t.point_size = -1; },
      [](DialogTemplate& t) { t.items.front().cy = 40000; },
      [](DialogTemplate& t) { t.items.back().x = -40000; },
  };
  auto proc = [](HWND, UINT m, WPARAM, LPARAM) -> INT_PTR { return m == WM_INITDIALOG; };
  for (size_t i = 0; i < hostile.size(); ++i) {
    SCOPED_TRACE(i);
    DialogTemplate t = sample();
    hostile[i](t);
    SetLastError(0);
    EXPECT_EQ(CreateDialogIndirectParam(&t, nullptr, proc, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  // The largest a template holds still makes a dialog.
  DialogTemplate t = sample();
  t.cx = INT16_MAX;
  t.point_size = 72;
  HWND dlg = CreateDialogIndirectParam(&t, nullptr, proc, 0);
  ASSERT_NE(dlg, nullptr);
  // Mapping a caller's rectangle keeps within a LONG.
  RECT r{0, 0, INT32_MAX, INT32_MIN};
  EXPECT_TRUE(MapDialogRect(dlg, &r));
  EXPECT_EQ(r.right, INT32_MAX);
  EXPECT_EQ(r.bottom, INT32_MIN);
  DestroyWindow(dlg);
}

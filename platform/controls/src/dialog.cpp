// Dialogs built from templates: modal and modeless, the dialog manager's keys.
#include "platform/controls/dialog.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <set>

#include "control.h"
#include "platform/controls/button.h"
#include "platform/controls/combobox.h"
#include "platform/controls/edit.h"
#include "platform/gdi.h"
#include "platform/text.h"
#include "platform/ui/extension.h"

namespace platform::controls {

// Holds what one dialog keeps between messages. create_dialog attaches it to the window as its
// model, DefDlgProc reads it to find the program's procedure, EndDialog writes `ended` and
// `result` into it, and the loop in DialogBoxIndirectParam watches those two. It is shared by
// pointer, so that loop can still read the result after the window is gone; the font is deleted
// with the last reference.
struct DialogState {
  DLGPROC proc = nullptr;
  bool modal = false;
  bool ended = false;
  INT_PTR result = 0;
  // Zero means that no default was set with DM_SETDEFID; DM_GETDEFID then searches the buttons.
  UINT def_id = 0;
  HFONT font = nullptr;  // the template's, given to every control; the dialog's own
  int point_size = 8;    // the template's, for the dialog's units
  ~DialogState() {
    if (font) DeleteObject(font);
  }
};

namespace {

constexpr const char* kDialogClass = "#32770";

// The state of a dialog of this process; nullptr for any other window.
std::shared_ptr<DialogState> dialog_state(HWND h) {
  auto m = platform::ui::window_model(h);
  char cls[8];
  if (!m || GetClassName(h, cls, sizeof cls) != 6 || std::strcmp(cls, kDialogClass) != 0)
    return nullptr;
  return std::static_pointer_cast<DialogState>(m);
}

// Not recursive, so it must not be held while messages are dispatched: a handler that creates a
// modeless dialog locks it again in create_dialog.
std::mutex g_modeless_mu;  // guards g_modeless
std::set<uint32_t> g_modeless;

// The pixel sizes behind dialog units: 4 horizontal units make one `bx`, 8 vertical units one
// `by`. They scale from 6 by 13 at 8 points, and the +4 rounds to nearest: 10 points give 64 / 8 =
// 8 and 134 / 8 = 16. A size of zero or less counts as 8.
void base_units(int point_size, int* bx, int* by) {
  int pt = point_size > 0 ? point_size : 8;
  *bx = std::max(1, (pt * 6 + 4) / 8);
  *by = std::max(1, (pt * 13 + 4) / 8);
}

HWND first_tab_item(HWND dlg) { return GetNextDlgTabItem(dlg, nullptr, FALSE); }

// The focus moved by the dialog's keys: a field gets it with its whole text chosen.
void focus_item(HWND ctl) {
  // The focus is read back before selecting, because a handler run by SetFocus may have moved it
  // elsewhere.
  SetFocus(ctl);
  if (GetFocus() == ctl && (SendMessage(ctl, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL))
    SendMessage(ctl, EM_SETSEL, 0, -1);
}

// A child dialog whose controls count among its parent's (a property sheet's page).
bool control_parent(HWND h) {
  // Both styles are needed; create_dialog adds the extended one to a child template with
  // DS_CONTROL.
  return (GetWindowLongPtr(h, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) &&
         (GetWindowLongPtr(h, GWL_STYLE) & WS_CHILD);
}

// The controls Tab walks through, in z-order, into the shown child dialogs.
void tab_items(HWND parent, std::vector<HWND>& out) {
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    DWORD s = static_cast<DWORD>(GetWindowLongPtr(c, GWL_STYLE));
    // A hidden or disabled child dialog is skipped with everything inside it, so the controls of a
    // page that is not shown never enter the Tab order.
    if (!(s & WS_VISIBLE) || (s & WS_DISABLED)) continue;
    // The child dialog itself is not listed, even with WS_TABSTOP; only its controls are.
    if (control_parent(c))
      tab_items(c, out);
    else if (s & WS_TABSTOP)
      out.push_back(c);
  }
}

// Where a dialog that is not a child goes: its template position counts from the owner's
// client area (the screen without one), or it is centred over the owner (the work area).
void place_over_owner(RECT& r, DWORD style, HWND owner) {
  // The rectangle already includes the frame, so centring uses the outer size: a 200 pixel wide
  // dialog over an owner spanning 100 to 500 gets x = 100 + (400 - 200) / 2 = 200.
  const LONG cx = r.right - r.left, cy = r.bottom - r.top;
  if (style & DS_CENTER) {
    RECT over{};
    if (!owner || !GetWindowRect(owner, &over)) SystemParametersInfo(SPI_GETWORKAREA, 0, &over, 0);
    const LONG x = over.left + (over.right - over.left - cx) / 2;
    const LONG y = over.top + (over.bottom - over.top - cy) / 2;
    r = RECT{x, y, x + cx, y + cy};
    return;
  }
  if (owner && !(style & DS_ABSALIGN)) {
    POINT origin{0, 0};
    ClientToScreen(owner, &origin);
    OffsetRect(&r, origin.x, origin.y);
  }
}

// Whether a template's geometry fits what a template holds (16-bit dialog units, a font
// size up to 32767 points): the pixel sizes made from it then stay far inside an int.
bool template_geometry_fits(const DialogTemplate& t) {
  // With these limits the largest intermediate product is about 32768 * 53246, or 1.74 billion,
  // where 53246 is the vertical base unit at 32767 points. That is still below the int limit of
  // 2147483647, so create_dialog can convert in plain int.
  auto fits = [](int v) { return v >= INT16_MIN && v <= INT16_MAX; };
  if (!fits(t.x) || !fits(t.y) || !fits(t.cx) || !fits(t.cy) || t.point_size < 0 ||
      t.point_size > INT16_MAX)
    return false;
  return std::all_of(t.items.begin(), t.items.end(), [&](const DialogItem& i) {
    return fits(i.x) && fits(i.y) && fits(i.cx) && fits(i.cy);
  });
}

// Builds the window, attaches the state, makes the controls and then runs WM_INITDIALOG. The
// dialog comes back hidden, and its callers decide whether to show it. Returns nullptr when the
// template is refused, when a window cannot be made, or when the procedure destroyed the dialog
// during WM_INITDIALOG.
HWND create_dialog(const DialogTemplate* tmpl, HWND owner, DLGPROC proc, LPARAM param, bool modal) {
  if (!tmpl || !template_geometry_fits(*tmpl)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  int bx, by;
  base_units(tmpl->point_size, &bx, &by);
  // At 8 points, 50 units across become 50 * 6 / 4 = 75 pixels and 14 units down become 14 * 13 /
  // 8 = 22.
  auto px = [bx](int v) { return v * bx / 4; };
  auto py = [by](int v) { return v * by / 8; };
  // Created hidden whatever the template says, so the controls and WM_INITDIALOG are finished
  // before anything shows. CreateDialogIndirectParam looks at the template's own flag afterwards.
  DWORD style = tmpl->style & ~WS_VISIBLE;
  DWORD ex_style = tmpl->ex_style;
  if ((style & WS_CHILD) && (style & DS_CONTROL)) ex_style |= WS_EX_CONTROLPARENT;
  // the template gives the client area; the frame goes around it
  RECT r{px(tmpl->x), py(tmpl->y), px(tmpl->x) + px(tmpl->cx), py(tmpl->y) + py(tmpl->cy)};
  AdjustWindowRectEx(&r, style, FALSE, ex_style);
  if (!(style & WS_CHILD)) place_over_owner(r, style, owner);
  HWND dlg = CreateWindowEx(ex_style, kDialogClass, tmpl->caption.c_str(), style, r.left, r.top,
                            r.right - r.left, r.bottom - r.top, owner, nullptr, nullptr);
  if (!dlg) return nullptr;
  auto st = std::make_shared<DialogState>();
  st->proc = proc;
  st->modal = modal;
  // Until this point DefDlgProc finds no state and passes messages to DefWindowProc, so the
  // program's procedure does not see those sent while the window is being created.
  platform::ui::set_window_model(dlg, st);
  st->point_size = tmpl->point_size;
  // the template's face at its size (a point is 96/72 pixels)
  st->font = CreateFont(-(tmpl->point_size * 96 + 36) / 72, 0, 0, 0, FW_NORMAL, 0, 0, 0,
                        DEFAULT_CHARSET, 0, 0, 0, 0, tmpl->font.c_str());
  for (const DialogItem& it : tmpl->items) {
    DWORD s = it.style | WS_CHILD | (it.hidden ? 0 : WS_VISIBLE);
    HWND c = CreateWindowEx(it.ex_style, it.class_name.c_str(), it.text.c_str(), s, px(it.x),
                            py(it.y), px(it.cx), py(it.cy), dlg,
                            reinterpret_cast<HMENU>(static_cast<intptr_t>(it.id)), nullptr);
    if (!c) {
      // Destroying the dialog takes the controls already made with it. The error is set afterwards
      // so that the teardown cannot overwrite it.
      DestroyWindow(dlg);
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    SendMessage(c, WM_SETFONT, reinterpret_cast<WPARAM>(st->font), FALSE);
  }
  // Chosen before WM_INITDIALOG, which receives it as wparam. The procedure returns zero to keep a
  // focus it set itself, and it may destroy this control, hence the IsWindow test below.
  HWND first = first_tab_item(dlg);
  // the first control takes the focus as the keys would give it (a field's text chosen)
  if (proc && proc(dlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param) && first &&
      IsWindow(first))
    focus_item(first);
  if (!IsWindow(dlg)) return nullptr;
  // A modal dialog stays out of the set because its own loop in DialogBoxIndirectParam hands it
  // the messages.
  if (!modal) {
    std::lock_guard g(g_modeless_mu);
    g_modeless.insert(HandleToDword(dlg));
  }
  return dlg;
}

// Shows the dialog unless its procedure takes the show flag away while the position
// changes (the "never shown" dialogs do).
void show_dialog(HWND dlg) {
  WINDOWPOS pos;
  pos.hwnd = dlg;
  pos.flags = SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER;
  // Sent by hand before anything is shown, only to let the procedure clear SWP_SHOWWINDOW. A modal
  // dialog kept hidden this way still runs its loop.
  SendMessage(dlg, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
  if (pos.flags & SWP_SHOWWINDOW) {
    platform::ui::keep_on_work_area(dlg);
    ShowWindow(dlg, SW_SHOW);
    SetActiveWindow(dlg);
  }
}

// The owner passed in may be a control or a child window; disabling its top-level window blocks
// the whole of it.
HWND root_owner(HWND owner) {
  if (!owner) return nullptr;
  HWND r = GetAncestor(owner, GA_ROOT);
  return r ? r : owner;
}

// The modeless dialogs' part of the program's loop: a dialog's keys go to the dialog.
BOOL modeless_dialog_message(MSG* msg) {
  // Works on a copy because IsDialogMessage dispatches, and a handler may create a modeless
  // dialog, which needs the lock and changes the set.
  std::vector<uint32_t> dialogs;
  {
    std::lock_guard g(g_modeless_mu);
    dialogs.assign(g_modeless.begin(), g_modeless.end());
  }
  for (uint32_t d : dialogs) {
    // Destroying a dialog does not take it out of the set; its handle is dropped here, on the next
    // message that gets this far.
    if (!IsWindow(DwordToHandle(d))) {
      std::lock_guard g(g_modeless_mu);
      g_modeless.erase(d);
      continue;
    }
    // a child dialog's keys are its parent dialog's (Tab goes on out of a page)
    HWND root = DwordToHandle(d);
    while (control_parent(root) && dialog_state(GetParent(root))) root = GetParent(root);
    if (IsDialogMessage(root, msg)) return TRUE;
  }
  return FALSE;
}

// Runs during static initialisation, so the class exists before a program creates its first
// dialog. The hook lets the message loop outside this code reach modeless_dialog_message. A class
// background given as a system colour is the colour index plus one.
[[maybe_unused]] const bool dialog_registered = [] {
  platform::ui::register_system_class(
      kDialogClass, DefDlgProc, 0x8002, 0,
      reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_3DFACE + 1)));
  platform::ui::set_modeless_dialog_hook(modeless_dialog_message);
  return true;
}();

}  // namespace
}  // namespace platform::controls

using namespace platform::controls;

// Creates the dialog, disables the owner's top-level window and runs a message loop until
// EndDialog is called or the window is gone. Returns -1 when the dialog could not be created. If
// the procedure already ended the dialog in WM_INITDIALOG, it is never shown and the loop does not
// start.
INT_PTR DialogBoxIndirectParam(const DialogTemplate* tmpl, HWND owner, DLGPROC proc, LPARAM param) {
  HWND dlg = create_dialog(tmpl, owner, proc, param, true);
  if (!dlg) return -1;
  auto st = dialog_state(dlg);
  HWND disabled = nullptr;
  HWND root = root_owner(owner);
  // Only a window that was enabled is disabled and later enabled again. A nested dialog therefore
  // leaves alone an owner that an outer dialog had already disabled.
  if (root && IsWindowEnabled(root)) {
    EnableWindow(root, FALSE);
    disabled = root;
  }
  if (!st->ended) show_dialog(dlg);
  // A dialog destroyed without EndDialog (whatever message its procedure was handling)
  // ends the loop too, with the result it has.
  while (!st->ended && IsWindow(dlg)) {
    MSG m;
    // GetMessage returns zero for WM_QUIT, which it has then removed from the queue. Posting it
    // again lets the program's outer loop see it too.
    if (!GetMessage(&m, nullptr, 0, 0)) {
      PostQuitMessage(static_cast<int>(m.wParam));
      st->result = IDCANCEL;
      break;
    }
    // The order matters: filters come first, then this dialog's keys, then the modeless dialogs,
    // and only what none of them took is dispatched here. IsDialogMessage has already dispatched
    // what it accepts.
    if (platform::ui::run_message_filters(&m)) continue;
    if (IsDialogMessage(dlg, &m)) continue;
    if (modeless_dialog_message(&m)) continue;
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  // The owner is enabled before the dialog is destroyed; otherwise the system would find it
  // disabled when choosing the next active window and could activate another program's.
  if (disabled) EnableWindow(disabled, TRUE);
  INT_PTR result = st->result;
  if (IsWindow(dlg)) DestroyWindow(dlg);
  if (disabled && IsWindow(disabled)) SetActiveWindow(disabled);
  return result;
}

HWND CreateDialogIndirectParam(const DialogTemplate* tmpl, HWND owner, DLGPROC proc, LPARAM param) {
  HWND dlg = create_dialog(tmpl, owner, proc, param, false);
  if (dlg && tmpl && (tmpl->style & WS_VISIBLE) && !dialog_state(dlg)->ended) show_dialog(dlg);
  return dlg;
}

// Looks the template up in the named module, or in the current one for a null name. The copy in
// `t` lives until the modal call returns.
INT_PTR DialogBoxParam(const char* module, UINT id, HWND owner, DLGPROC proc, LPARAM param) {
  auto t = platform::res::find_dialog(module ? module : platform::res::current_module(), id);
  if (!t) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return -1;
  }
  return DialogBoxIndirectParam(&*t, owner, proc, param);
}

HWND CreateDialogParam(const char* module, UINT id, HWND owner, DLGPROC proc, LPARAM param) {
  auto t = platform::res::find_dialog(module ? module : platform::res::current_module(), id);
  if (!t) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return CreateDialogIndirectParam(&*t, owner, proc, param);
}

// Only records the end and does not destroy the window. A modal dialog is destroyed by
// DialogBoxIndirectParam once its loop stops; a modeless one is hidden and stays until the program
// destroys it.
BOOL EndDialog(HWND dlg, INT_PTR result) {
  auto st = dialog_state(dlg);
  if (!st) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  st->ended = true;
  st->result = result;
  if (!st->modal) {
    ShowWindow(dlg, SW_HIDE);
    return TRUE;
  }
  // Without a message the loop could stay blocked in GetMessage and not look at `ended`.
  PostMessage(dlg, WM_NULL, 0, 0);  // wakes the dialog's loop
  return TRUE;
}

// The window procedure of the dialog class: the program's procedure goes first, and a nonzero
// return means it handled the message. The actual answer is then taken from DWLP_MSGRESULT, except
// for WM_INITDIALOG, whose return value is the answer.
LRESULT DefDlgProc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam) {
  auto st = dialog_state(dlg);
  if (st && st->proc) {
    // Cleared so that an earlier answer does not leak into this one. A message sent to the same
    // dialog from inside the procedure clears it too, so the procedure should store its answer
    // last.
    SetWindowLongPtr(dlg, DWLP_MSGRESULT, 0);
    INT_PTR r = st->proc(dlg, msg, wparam, lparam);
    if (r) {
      if (msg == WM_INITDIALOG) return r;
      return GetWindowLongPtr(dlg, DWLP_MSGRESULT);
    }
  }
  if (!st) return DefWindowProc(dlg, msg, wparam, lparam);
  switch (msg) {
    case WM_GETFONT: return reinterpret_cast<LRESULT>(st->font);
    case WM_SHOWWINDOW:
      // a dialog shown by its program goes where its caption can be seen
      if (wparam) platform::ui::keep_on_work_area(dlg);
      return 0;
    // Closing is turned into the Cancel command, and nothing is destroyed here; the program's
    // procedure has to end the dialog. A disabled Cancel button blocks closing, while a missing
    // one does not.
    case WM_CLOSE: {
      HWND cancel = GetDlgItem(dlg, IDCANCEL);
      if (!cancel || IsWindowEnabled(cancel))
        SendMessage(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                    reinterpret_cast<LPARAM>(cancel));
      return 0;
    }
    // Answers with the id in the low word and DC_HASDEFID in the high word. An id set by
    // DM_SETDEFID wins over the first direct child button in z-order with the default style; zero
    // means neither exists.
    case DM_GETDEFID: {
      if (st->def_id) return MAKELONG(static_cast<WORD>(st->def_id), DC_HASDEFID);
      for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        char cls[16];
        GetClassName(c, cls, sizeof cls);
        if (platform::text::equal_nocase(cls, "Button") &&
            (static_cast<DWORD>(GetWindowLongPtr(c, GWL_STYLE)) & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
          return MAKELONG(static_cast<WORD>(GetDlgCtrlID(c)), DC_HASDEFID);
      }
      return 0;
    }
    case DM_SETDEFID: st->def_id = static_cast<UINT>(wparam); return TRUE;
    // A nonzero low word of lparam makes wparam the control to focus; otherwise wparam only gives
    // the direction, nonzero meaning backwards.
    case WM_NEXTDLGCTL: {
      HWND target = LOWORD(static_cast<uint64_t>(lparam))
                        ? reinterpret_cast<HWND>(wparam)
                        : GetNextDlgTabItem(dlg, GetFocus(), wparam ? TRUE : FALSE);
      if (target) focus_item(target);
      return 0;
    }
    default: return DefWindowProc(dlg, msg, wparam, lparam);
  }
}

namespace {
// True only with ES_WANTRETURN as well: a multi-line field without it leaves Enter to the default
// button.
bool is_multiline_edit(HWND h) {
  char cls[16];
  if (!h || !GetClassName(h, cls, sizeof cls) || !platform::text::equal_nocase(cls, "Edit"))
    return false;
  DWORD s = static_cast<DWORD>(GetWindowLongPtr(h, GWL_STYLE));
  return (s & ES_MULTILINE) && (s & ES_WANTRETURN);
}

bool dropped_combo(HWND h) {
  char cls[16];
  if (!h || !GetClassName(h, cls, sizeof cls) || !platform::text::equal_nocase(cls, "ComboBox"))
    return false;
  return SendMessage(h, CB_GETDROPPEDSTATE, 0, 0) != 0;
}
}  // namespace

// FALSE means the message belongs to another window and the caller must handle it. Otherwise it
// has been fully dealt with, as a dialog key or by the dispatch at the end, and must not be
// dispatched again. Leaving the switch with `break` gives the key to the focused control.
BOOL IsDialogMessage(HWND dlg, MSG* msg) {
  if (!dlg || !msg || !msg->hwnd) return FALSE;
  if (msg->hwnd != dlg && !IsChild(dlg, msg->hwnd)) return FALSE;
  if (msg->message == WM_KEYDOWN) {
    switch (msg->wParam) {
      case VK_RETURN: {
        if (is_multiline_edit(msg->hwnd) || dropped_combo(msg->hwnd)) break;
        LRESULT def = SendMessage(dlg, DM_GETDEFID, 0, 0);
        // When no default is known the answer's high word is zero and IDOK is used. The command
        // goes out even if no control has that id, but a disabled button swallows the key.
        int id = HIWORD(static_cast<uint64_t>(def)) == DC_HASDEFID
                     ? LOWORD(static_cast<uint64_t>(def))
                     : IDOK;
        HWND b = GetDlgItem(dlg, id);
        if (!b || IsWindowEnabled(b))
          SendMessage(dlg, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                      reinterpret_cast<LPARAM>(b));
        return TRUE;
      }
      case VK_ESCAPE: {
        if (dropped_combo(msg->hwnd)) break;  // Escape closes the open list first
        HWND b = GetDlgItem(dlg, IDCANCEL);
        if (!b || IsWindowEnabled(b))
          SendMessage(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                      reinterpret_cast<LPARAM>(b));
        return TRUE;
      }
      case VK_TAB: {
        HWND next = GetNextDlgTabItem(dlg, GetFocus(), GetKeyState(VK_SHIFT) < 0 ? TRUE : FALSE);
        if (next) focus_item(next);
        return TRUE;
      }
      case VK_LEFT:
      case VK_UP:
      case VK_RIGHT:
      case VK_DOWN: {
        // among buttons only: fields and lists use the arrows themselves
        HWND focus = GetFocus();
        char cls[16];
        if (!focus || !GetClassName(focus, cls, sizeof cls) ||
            !platform::text::equal_nocase(cls, "Button"))
          break;
        // Left and Up go backwards, Right and Down forwards. An automatic radio button is also
        // clicked on arrival, so moving through such a group changes the choice.
        HWND next = GetNextDlgGroupItem(dlg, focus, msg->wParam == VK_LEFT || msg->wParam == VK_UP);
        if (!next || next == focus) return TRUE;
        SetFocus(next);
        if (GetClassName(next, cls, sizeof cls) && platform::text::equal_nocase(cls, "Button") &&
            (GetWindowLongPtr(next, GWL_STYLE) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
          SendMessage(next, BM_CLICK, 0, 0);
        return TRUE;
      }
    }
  }
  TranslateMessage(msg);
  DispatchMessage(msg);
  return TRUE;
}

// Searches direct children only, unlike the Tab order, which enters child dialogs. With duplicate
// ids the first in z-order is found.
HWND GetDlgItem(HWND dlg, int id) {
  for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (GetDlgCtrlID(c) == id) return c;
  SetLastError(ERROR_NOT_FOUND);
  return nullptr;
}

// A missing control gives 0, which the caller cannot tell from a control that answered 0.
LRESULT SendDlgItemMessage(HWND dlg, int id, UINT msg, WPARAM wparam, LPARAM lparam) {
  HWND c = GetDlgItem(dlg, id);
  return c ? SendMessage(c, msg, wparam, lparam) : 0;
}

UINT GetDlgItemText(HWND dlg, int id, char* buffer, int max_count) {
  HWND c = GetDlgItem(dlg, id);
  if (!c) {
    if (buffer && max_count > 0) *buffer = 0;
    return 0;
  }
  return static_cast<UINT>(GetWindowText(c, buffer, max_count));
}

BOOL SetDlgItemText(HWND dlg, int id, const char* text) {
  HWND c = GetDlgItem(dlg, id);
  return c ? SetWindowText(c, text) : FALSE;
}

// Accepts digits with spaces around them and, when signed, a leading minus. `translated` separates
// a real 0 from a failure, which also returns 0.
UINT GetDlgItemInt(HWND dlg, int id, BOOL* translated, BOOL is_signed) {
  if (translated) *translated = FALSE;
  char buf[64];
  if (!GetDlgItemText(dlg, id, buf, sizeof buf)) return 0;
  std::string s = buf;
  // For a text of spaces only, the search gives npos and everything is erased; the next line then
  // computes npos + 1 = 0 on an empty string, which is harmless.
  s.erase(0, s.find_first_not_of(' '));
  s.erase(s.find_last_not_of(' ') + 1);
  bool neg = false;
  size_t i = 0;
  if (is_signed && i < s.size() && s[i] == '-') {
    neg = true;
    ++i;
  }
  if (i >= s.size()) return 0;
  uint64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return 0;
    v = v * 10 + static_cast<uint64_t>(s[i] - '0');
    // Checked after each digit, so `v` never exceeds 32 bits before the next multiplication and
    // cannot overflow 64. The signed limit is one above the largest positive value to admit
    // -2147483648; the test after the loop refuses 2147483648 without the minus.
    if (v > (is_signed ? 0x80000000ull : 0xFFFFFFFFull)) return 0;
  }
  if (is_signed && !neg && v > 0x7FFFFFFFull) return 0;
  if (translated) *translated = TRUE;
  // Negative numbers come back in two's complement: "-5" gives 0xFFFFFFFB, which the caller casts
  // to int.
  return neg ? static_cast<UINT>(-static_cast<int64_t>(v)) : static_cast<UINT>(v);
}

BOOL SetDlgItemInt(HWND dlg, int id, UINT value, BOOL is_signed) {
  // 0xFFFFFFFF is written as "-1" when signed and as "4294967295" when not.
  std::string s = is_signed ? std::to_string(static_cast<int32_t>(value)) : std::to_string(value);
  return SetDlgItemText(dlg, id, s.c_str());
}

UINT IsDlgButtonChecked(HWND dlg, int id) {
  return static_cast<UINT>(SendDlgItemMessage(dlg, id, BM_GETCHECK, 0, 0));
}

BOOL CheckDlgButton(HWND dlg, int id, UINT check) {
  HWND c = GetDlgItem(dlg, id);
  if (!c) return FALSE;
  SendMessage(c, BM_SETCHECK, check, 0);
  return TRUE;
}

// The range includes both ends, and ids without a control are skipped. A `check_id` outside the
// range leaves the whole group unchecked.
BOOL CheckRadioButton(HWND dlg, int first_id, int last_id, int check_id) {
  for (int id = first_id; id <= last_id; ++id)
    if (HWND c = GetDlgItem(dlg, id))
      SendMessage(c, BM_SETCHECK, id == check_id ? BST_CHECKED : BST_UNCHECKED, 0);
  return TRUE;
}

HWND GetNextDlgTabItem(HWND dlg, HWND ctl, BOOL previous) {
  std::vector<HWND> tabs;
  tab_items(dlg, tabs);
  if (tabs.empty()) return nullptr;
  auto it = std::find(tabs.begin(), tabs.end(), ctl);
  // A null control, or one Tab does not stop at, starts from the first item, or from the last when
  // going backwards.
  if (it == tabs.end()) return previous ? tabs.back() : tabs.front();
  size_t i = static_cast<size_t>(it - tabs.begin());
  size_t n = tabs.size();
  // Adding n first keeps the unsigned index from going below zero: of 3 items, the one before
  // index 0 is (0 + 3 - 1) % 3 = 2. A single item leads back to itself.
  return tabs[previous ? (i + n - 1) % n : (i + 1) % n];
}

// A group runs from a control with WS_GROUP up to the next one that has it. With children A
// (group), B, C, D (group), E, the group of B is A, B, C, and the item before A is C. Only direct
// children of the dialog count; for another control the result is nullptr.
HWND GetNextDlgGroupItem(HWND dlg, HWND ctl, BOOL previous) {
  std::vector<HWND> all;
  for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) all.push_back(c);
  auto it = std::find(all.begin(), all.end(), ctl);
  if (it == all.end()) return nullptr;
  auto style = [](HWND h) { return static_cast<DWORD>(GetWindowLongPtr(h, GWL_STYLE)); };
  auto start = it;
  while (start != all.begin() && !(style(*start) & WS_GROUP)) --start;
  // Starts one past the control, since the control itself may carry WS_GROUP and would otherwise
  // end its own group at once.
  auto end = it + 1;
  while (end != all.end() && !(style(*end) & WS_GROUP)) ++end;
  std::vector<HWND> group;
  for (auto c = start; c != end; ++c)
    if (*c == ctl || ((style(*c) & WS_VISIBLE) && !(style(*c) & WS_DISABLED))) group.push_back(*c);
  size_t i = static_cast<size_t>(std::find(group.begin(), group.end(), ctl) - group.begin());
  size_t n = group.size();
  return group[previous ? (i + n - 1) % n : (i + 1) % n];
}

// Converts dialog units to pixels in place, by the same rule as create_dialog: at 8 points a right
// edge of 50 becomes 75. A window that is not a dialog of this process is measured at 8 points.
BOOL MapDialogRect(HWND dlg, RECT* rect) {
  if (!rect) return FALSE;
  int bx, by;
  auto st = dialog_state(dlg);
  base_units(st ? st->point_size : 8, &bx, &by);  // the dialog's own font size
  // In 64 bits, and kept within a LONG: the rectangle is the caller's.
  auto scale = [](LONG v, int units, int per) {
    const int64_t p = int64_t{v} * units / per;
    return static_cast<LONG>(std::clamp<int64_t>(p, INT32_MIN, INT32_MAX));
  };
  rect->left = scale(rect->left, bx, 4);
  rect->right = scale(rect->right, bx, 4);
  rect->top = scale(rect->top, by, 8);
  rect->bottom = scale(rect->bottom, by, 8);
  return TRUE;
}

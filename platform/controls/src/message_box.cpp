// Message boxes: answered by the test hook; else, while a presenter shows this process's
// windows, a modal dialog (icon, wrapped text, a row of buttons) the user answers; else
// (headless, nobody to answer) by the default button. Every call is recorded.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "platform/controls/button.h"
#include "platform/controls/dialog.h"
#include "platform/controls/message_box.h"
#include "platform/controls/static.h"
#include "platform/fd.h"
#include "platform/gdi.h"
#include "platform/ui/extension.h"

namespace platform::ui {
namespace {
std::mutex g_mb_mu;
std::function<int(const MessageBoxCall&)> g_hook;
std::vector<MessageBoxCall> g_calls;
std::string g_title;

// The buttons of a message box type, in order.
std::vector<int> buttons(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
  }
}

// ---- The box drawn as a dialog ----

constexpr int kMargin = 11, kIcon = 32, kButtonW = 75, kButtonH = 23, kGap = 6, kTextId = 0xFFFF;

const char* button_text(int id) {
  switch (id) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDABORT: return "&Abort";
    case IDRETRY: return "&Retry";
    case IDIGNORE: return "&Ignore";
    case IDYES: return "&Yes";
    case IDNO: return "&No";
    default: return "";
  }
}

struct Box {
  UINT type = 0;
  std::vector<int> ids;
  int def = 0;  // the default button's index
};

// The icon of the type, drawn in the 32 x 32 square at (x, y): a red disc with a cross, a
// speech bubble with a question mark, a yellow triangle with an exclamation mark, or a
// blue disc with an "i".
void draw_icon(HDC dc, int x, int y, UINT icon) {
  COLORREF fill = icon == MB_ICONHAND          ? RGB(224, 0, 0)
                  : icon == MB_ICONEXCLAMATION ? RGB(255, 224, 0)
                  : icon == MB_ICONQUESTION    ? RGB(255, 255, 255)
                                               : RGB(0, 64, 224);
  COLORREF mark =
      icon == MB_ICONEXCLAMATION || icon == MB_ICONQUESTION ? RGB(0, 0, 0) : RGB(255, 255, 255);
  HBRUSH brush = CreateSolidBrush(fill);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  HGDIOBJ old_brush = SelectObject(dc, brush), old_pen = SelectObject(dc, pen);
  if (icon == MB_ICONEXCLAMATION) {
    POINT tri[] = {{x + 16, y + 1}, {x + 31, y + 30}, {x + 1, y + 30}};
    Polygon(dc, tri, 3);
  } else {  // a disc of 30 pixels
    POINT disc[32];
    for (int i = 0; i < 32; ++i) {
      double a = i * 2 * 3.14159265358979 / 32;
      disc[i] = POINT{x + 16 + static_cast<LONG>(std::lround(15 * std::cos(a))),
                      y + 16 + static_cast<LONG>(std::lround(15 * std::sin(a)))};
    }
    Polygon(dc, disc, 32);
  }
  SelectObject(dc, old_pen);
  SelectObject(dc, old_brush);
  DeleteObject(pen);
  DeleteObject(brush);
  HBRUSH ink = CreateSolidBrush(mark);
  auto bar = [&](int l, int t, int r, int b) {
    RECT rc{x + l, y + t, x + r, y + b};
    FillRect(dc, &rc, ink);
  };
  switch (icon) {
    case MB_ICONHAND: {  // a cross of two thick strokes
      HPEN thick = CreatePen(PS_SOLID, 4, mark);
      HGDIOBJ old = SelectObject(dc, thick);
      MoveToEx(dc, x + 10, y + 10, nullptr);
      LineTo(dc, x + 22, y + 22);
      MoveToEx(dc, x + 22, y + 10, nullptr);
      LineTo(dc, x + 10, y + 22);
      SelectObject(dc, old);
      DeleteObject(thick);
      break;
    }
    case MB_ICONEXCLAMATION:
      bar(14, 9, 18, 22);
      bar(14, 24, 18, 28);
      break;
    case MB_ICONQUESTION:
      bar(11, 7, 21, 10);
      bar(19, 7, 22, 16);
      bar(14, 14, 21, 17);
      bar(14, 14, 17, 20);
      bar(14, 22, 17, 25);
      break;
    default:  // information
      bar(14, 7, 18, 11);
      bar(14, 13, 18, 25);
      break;
  }
  DeleteObject(ink);
}

// Lays the box out around its text: the icon at the top left, the text beside it wrapped
// to at most three quarters of the work area's width, the buttons in a row centred below;
// the box in the middle of its owner (or of the work area).
void lay_out(HWND dlg, const Box& box) {
  RECT work{0, 0, 800, 600};
  SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  HWND label = GetDlgItem(dlg, kTextId);
  char text_buf[4096];
  GetWindowText(label, text_buf, sizeof text_buf);
  std::string text = text_buf;
  HDC dc = GetDC(dlg);
  HGDIOBJ old = nullptr;
  if (auto font = reinterpret_cast<HFONT>(SendMessage(dlg, WM_GETFONT, 0, 0)))
    old = SelectObject(dc, font);
  RECT t{0, 0, std::max<LONG>(100, (work.right - work.left) * 3 / 4 - 2 * kMargin - kIcon), 0};
  DrawText(dc, text.c_str(), static_cast<int>(text.size()), &t,
           DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  if (old) SelectObject(dc, old);
  ReleaseDC(dlg, dc);
  bool icon = (box.type & MB_ICONMASK) != 0;
  int text_left = kMargin + (icon ? kIcon + kMargin : 0);
  int text_h = static_cast<int>(t.bottom - t.top), text_w = static_cast<int>(t.right - t.left);
  int top_h = std::max(text_h, icon ? kIcon : 0);
  int text_top = kMargin + (top_h - text_h) / 2;
  int n = static_cast<int>(box.ids.size());
  int row_w = n * kButtonW + (n - 1) * kGap;
  int width = std::max(text_left + text_w + kMargin, row_w + 2 * kMargin);
  {
    // wide enough for its title beside the close box, in the caption's font
    char title[256];
    const int title_len = GetWindowText(dlg, title, sizeof title);
    HDC cdc = GetDC(dlg);
    HFONT caption =
        CreateFont(-11, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "MS UI Gothic");
    HGDIOBJ was = SelectObject(cdc, caption);
    SIZE sz{};
    GetTextExtentPoint32(cdc, title, title_len, &sz);
    SelectObject(cdc, was);
    DeleteObject(caption);
    ReleaseDC(dlg, cdc);
    width = std::min<int>(std::max<int>(width, sz.cx + 2 * GetSystemMetrics(SM_CXSIZE) + 12),
                          std::max<int>(width, work.right - work.left - 16));
  }
  int buttons_top = kMargin + top_h + kMargin + 4;
  int height = buttons_top + kButtonH + kMargin;
  SetWindowPos(label, nullptr, text_left, text_top, text_w, text_h, SWP_NOZORDER | SWP_NOACTIVATE);
  for (int i = 0; i < n; ++i)
    SetWindowPos(GetDlgItem(dlg, box.ids[static_cast<size_t>(i)]), nullptr,
                 (width - row_w) / 2 + i * (kButtonW + kGap), buttons_top, kButtonW, kButtonH,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  RECT frame{0, 0, width, height};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtr(dlg, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtr(dlg, GWL_EXSTYLE)));
  RECT over = work;
  if (HWND owner = GetWindow(dlg, GW_OWNER)) GetWindowRect(owner, &over);
  int fw = frame.right - frame.left, fh = frame.bottom - frame.top;
  int x = std::clamp<int>((over.left + over.right - fw) / 2, work.left,
                          std::max<int>(work.left, work.right - fw));
  int y = std::clamp<int>((over.top + over.bottom - fh) / 2, work.top,
                          std::max<int>(work.top, work.bottom - fh));
  SetWindowPos(dlg, nullptr, x, y, fw, fh, SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR box_proc(HWND dlg, UINT msg, WPARAM w, LPARAM l) {
  auto* box = reinterpret_cast<const Box*>(GetWindowLongPtr(dlg, GWLP_USERDATA));
  switch (msg) {
    case WM_INITDIALOG: {
      box = reinterpret_cast<const Box*>(l);
      SetWindowLongPtr(dlg, GWLP_USERDATA, l);
      lay_out(dlg, *box);
      SetFocus(GetDlgItem(dlg, box->ids[static_cast<size_t>(box->def)]));
      return FALSE;  // the focus is set
    }
    case WM_PAINT: {
      if (!box || !(box->type & MB_ICONMASK)) return FALSE;
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(dlg, &ps);
      draw_icon(dc, kMargin, kMargin, box->type & MB_ICONMASK);
      EndPaint(dlg, &ps);
      return TRUE;
    }
    case WM_COMMAND: {
      if (!box || HIWORD(w) != BN_CLICKED) return FALSE;
      int id = LOWORD(w);
      if (std::find(box->ids.begin(), box->ids.end(), id) != box->ids.end()) {
        EndDialog(dlg, id);
      } else if (id == IDCANCEL && box->ids.size() == 1) {
        EndDialog(dlg, box->ids[0]);  // Escape or the close box answer a box of one button with it
      }
      return TRUE;
    }
  }
  return FALSE;
}

// The box as a modal dialog; its answer, or 0 when it could not be made.
int drawn_box(HWND owner, const MessageBoxCall& call, const std::vector<int>& ids, size_t def) {
  Box box;
  box.type = call.type;
  box.ids = ids;
  box.def = static_cast<int>(def < ids.size() ? def : 0);
  DialogTemplate t;
  t.caption = call.caption;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  t.cx = 100;
  t.cy = 40;
  t.items.push_back(DialogItem{kTextId, "Static", call.text, SS_LEFT | SS_NOPREFIX | WS_VISIBLE, 0,
                               0, 0, 10, 10});
  for (size_t i = 0; i < ids.size(); ++i) {
    DWORD style = (i == static_cast<size_t>(box.def) ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) |
                  WS_TABSTOP | WS_VISIBLE | (i == 0 ? WS_GROUP : 0);
    t.items.push_back(DialogItem{ids[i], "Button", button_text(ids[i]), style, 0, 0, 0, 10, 10});
  }
  INT_PTR r = DialogBoxIndirectParam(&t, owner, box_proc, reinterpret_cast<LPARAM>(&box));
  return r > 0 ? static_cast<int>(r) : 0;
}

}  // namespace

void set_message_box_hook(std::function<int(const MessageBoxCall&)> hook) {
  std::lock_guard g(g_mb_mu);
  g_hook = std::move(hook);
}

std::vector<MessageBoxCall> message_box_calls() {
  std::lock_guard g(g_mb_mu);
  return g_calls;
}

void clear_message_box_calls() {
  std::lock_guard g(g_mb_mu);
  g_calls.clear();
}

void set_app_title(std::string title) {
  std::lock_guard g(g_mb_mu);
  g_title = std::move(title);
}

std::string app_title() {
  {
    std::lock_guard g(g_mb_mu);
    if (!g_title.empty()) return g_title;
  }
  // the program's name as the system knows it
  platform::UniqueFd fd(::open("/proc/self/comm", O_RDONLY | O_CLOEXEC));
  char buf[64];
  ssize_t n = fd ? ::read(fd.get(), buf, sizeof buf) : -1;
  std::string name(buf, n > 0 ? static_cast<size_t>(n) : 0);
  if (!name.empty() && name.back() == '\n') name.pop_back();
  return name;
}

}  // namespace platform::ui

int MessageBox(HWND owner, const char* text, const char* caption, UINT type) {
  platform::ui::MessageBoxCall call;
  call.owner = owner;
  call.text = text ? text : "";
  call.caption = caption ? caption : "Error";
  call.type = type;
  call.thread_id = platform::ui::current_thread_id();
  std::function<int(const platform::ui::MessageBoxCall&)> hook;
  {
    std::lock_guard g(platform::ui::g_mb_mu);
    platform::ui::g_calls.push_back(call);
    hook = platform::ui::g_hook;
  }
  auto allowed = platform::ui::buttons(type);
  if (hook) {
    int answer = hook(call);
    // an answer the box has no button for is read as its cancel (or only) button
    if (std::find(allowed.begin(), allowed.end(), answer) != allowed.end()) return answer;
    return std::find(allowed.begin(), allowed.end(), IDCANCEL) != allowed.end() ? IDCANCEL
                                                                                : allowed.back();
  }
  size_t def = (type & MB_DEFMASK) >> 8;
  if (platform::ui::presenter_attached()) {
    if (int answer = platform::ui::drawn_box(owner, call, allowed, def)) return answer;
  }
  int answer = allowed[def < allowed.size() ? def : 0];
  std::fprintf(stderr, "[message box] %s: %s -> %d\n", call.caption.c_str(), call.text.c_str(),
               answer);
  return answer;
}

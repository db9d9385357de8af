// Window classes: registration, the classes the libraries over the window layer add, the
// default window procedure.
#include <atomic>
#include <utility>

#include "core/local.h"
#include "input/input.h"
#include "paint/paint.h"
#include "platform/gdi/dc.h"
#include "platform/text.h"
#include "platform/ui/extension.h"
#include "platform/ui/pictures.h"

namespace platform::ui {

// Keeps the table of window classes and supplies the default handling of messages. Library classes
// and application classes share one map keyed by lower-case name, so they share one set of names;
// the system mark keeps UnregisterClass from removing the former. DefWindowProc offers each
// message to the menu hook, then to the frame code, and only then to its own switch. Its cases
// hold the table lock just long enough to read or change a field, and release it before they send
// messages or draw. Unhandled help, wheel and cursor messages climb from child to parent.
void register_system_class(const char* name, WNDPROC proc, ATOM atom, UINT style,
                           HBRUSH background) {
  detail::ClassInfo ci;
  ci.name = name;
  ci.proc = proc;
  ci.atom = atom;
  ci.system = true;
  ci.style = style;
  ci.background = background;
  auto& s = detail::state();
  std::lock_guard g(s.mu);
  // Replaces an entry already under this name without an error, unlike RegisterClass. Cursor and
  // icon stay null for these classes.
  s.classes[platform::text::to_lower_ascii(name)] = ci;
}

namespace {
// Atomic because one thread may set the hook while others are inside DefWindowProc, which loads it
// once per message and calls that copy.
std::atomic<DefaultHook> g_menu_hook{nullptr};
}

void set_menu_hook(DefaultHook hook) { g_menu_hook.store(hook); }

}  // namespace platform::ui

namespace platform::ui::detail {

Reply get_class_here(const OpArgs& a) {
  return reply_for_window(a.hwnd, [](Window& w) {
    Reply r;
    r.ok = true;
    r.text = w.class_name;
    return r;
  });
}

}  // namespace platform::ui::detail

using namespace platform::ui::detail;

namespace {
// A null name becomes the empty string, so the lookup can go ahead without a separate null test.
std::string lower_name(const char* s) { return platform::text::to_lower_ascii(s ? s : ""); }
}  // namespace

ATOM RegisterClass(const WNDCLASS* wc) {
  if (!wc || !wc->lpszClassName || !*wc->lpszClassName || !wc->lpfnWndProc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto& s = state();
  std::lock_guard g(s.mu);
  std::string key = lower_name(wc->lpszClassName);
  // Compared by lower-case name, so "Panel" clashes with "PANEL", and a name taken by a system
  // class is refused too.
  if (s.classes.count(key)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  ClassInfo ci;
  ci.name = wc->lpszClassName;
  ci.proc = wc->lpfnWndProc;
  ci.style = wc->style;
  ci.background = wc->hbrBackground;
  ci.cursor = wc->hCursor;
  ci.icon = wc->hIcon;
  // Numbers start at 0xC000 and are taken only after the checks pass, so a refused registration
  // uses none up.
  ci.atom = s.next_atom++;
  s.classes[key] = ci;
  return ci.atom;
}

BOOL UnregisterClass(const char* class_name) {
  auto& s = state();
  std::lock_guard g(s.mu);
  auto it = s.classes.find(lower_name(class_name));
  // A system class gives the same error as an unknown one.
  if (it == s.classes.end() || it->second.system) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return FALSE;
  }
  // Windows are matched to the class by name, so the whole table is searched. The lock is held
  // from here through the erase, so no window can enter the table in between.
  for (auto& [h, w] : s.windows)
    if (platform::text::equal_nocase(w->class_name, it->second.name)) {
      SetLastError(ERROR_CLASS_HAS_WINDOWS);
      return FALSE;
    }
  s.classes.erase(it);
  return TRUE;
}

int GetClassName(HWND hwnd, char* buffer, int max_count) {
  Reply r = call_window_op(Op::kGetClass, {hval(hwnd)});
  // On failure this returns 0 and leaves the buffer as it was, whereas GetWindowText empties it.
  return r.ok && !r.text.empty() ? copy_text(r.text, buffer, max_count) : 0;
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  return proc ? proc(hwnd, msg, wparam, lparam) : 0;
}

// The hook and the frame code return true when they have dealt with the message and leave its
// result in the last argument. No lock is held at that point, so both may send messages.
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (auto hook = platform::ui::g_menu_hook.load())
    if (LRESULT r; hook(hwnd, msg, wparam, lparam, &r)) return r;
  if (LRESULT frame; default_frame_message(hwnd, msg, wparam, lparam, &frame)) return frame;
  uint32_t h = hval(hwnd);
  switch (msg) {
    case WM_NCCREATE: return TRUE;
    case WM_SETTEXT: {
      std::lock_guard g(state().mu);
      auto w = find_window_locked(h);
      if (!w) return FALSE;
      // A null pointer sets the empty text. Only the stored text changes here; repainting is left
      // to the window's own procedure.
      w->text = lparam ? reinterpret_cast<const char*>(lparam) : "";
      return TRUE;
    }
    case WM_GETTEXT: {
      std::lock_guard g(state().mu);
      auto w = find_window_locked(h);
      if (!w) return 0;
      return copy_text(w->text, reinterpret_cast<char*>(lparam), static_cast<int>(wparam));
    }
    case WM_GETTEXTLENGTH: {
      std::lock_guard g(state().mu);
      auto w = find_window_locked(h);
      return w ? static_cast<LRESULT>(w->text.size()) : 0;
    }
    // This is what closes a window by default, so a procedure that wants to ask the user first
    // must handle WM_CLOSE itself.
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_SETICON: {
      std::lock_guard g(state().mu);
      auto w = find_window_locked(h);
      if (!w) return 0;
      // Anything but ICON_BIG lands in the small slot. The icon that was there is returned, so the
      // caller can free it if it owns it.
      HICON& slot = wparam == ICON_BIG ? w->icon_big : w->icon_small;
      return reinterpret_cast<LRESULT>(std::exchange(slot, reinterpret_cast<HICON>(lparam)));
    }
    case WM_GETICON: {
      std::lock_guard g(state().mu);
      auto w = find_window_locked(h);
      if (!w) return 0;
      HICON icon = wparam == ICON_BIG ? w->icon_big : w->icon_small;
      if (!icon && wparam == ICON_SMALL2) icon = w->icon_big;  // the big one stands in
      return reinterpret_cast<LRESULT>(icon);
    }
    case WM_SETCURSOR: {
      if (hval(reinterpret_cast<HWND>(wparam)) != h) {
        // asked by a child for the window under the mouse: the child's own choice follows
        return FALSE;
      }
      // The cast to a signed 16-bit value keeps negative hit codes negative: 0xFFFE becomes -2,
      // which is HTERROR.
      const LRESULT hit = static_cast<int16_t>(LOWORD(lparam));
      const bool sizing = hit >= HTLEFT && hit <= HTBOTTOMRIGHT;
      // A child asks its parent first, except on a sizing border, where the child's own arrow must
      // win. The parent gets the child's handle in wparam, so a parent that falls through to
      // DefWindowProc answers FALSE at the test above and the child goes on to choose.
      if ((GetWindowLongPtr(hwnd, GWL_STYLE) & WS_CHILD) && !sizing)
        if (HWND parent = GetParent(hwnd))
          if (SendMessage(parent, WM_SETCURSOR, wparam, lparam)) return TRUE;
      const char* shape = IDC_ARROW;
      switch (hit) {
        case HTCLIENT: {
          HCURSOR own = nullptr;
          {
            std::lock_guard g(state().mu);
            auto w = find_window_locked(h);
            if (!w) return FALSE;
            auto it = state().classes.find(lower_name(w->class_name.c_str()));
            if (it != state().classes.end()) own = it->second.cursor;
          }
          // Set after the lock is released. A class without a cursor leaves the present shape
          // alone.
          if (own) SetCursor(own);
          return FALSE;
        }
        case HTLEFT:
        case HTRIGHT: shape = IDC_SIZEWE; break;
        case HTTOP:
        case HTBOTTOM: shape = IDC_SIZENS; break;
        case HTTOPLEFT:
        case HTBOTTOMRIGHT: shape = IDC_SIZENWSE; break;
        case HTTOPRIGHT:
        case HTBOTTOMLEFT: shape = IDC_SIZENESW; break;
        default: break;
      }
      SetCursor(LoadCursor(nullptr, shape));
      return FALSE;
    }
    case WM_KEYDOWN:
      // F1 (pressed, not held) asks for help about the window with the focus
      if (wparam == VK_F1 && !(lparam & (1 << 30)) && GetKeyState(VK_CONTROL) >= 0) {
        // The struct can live on the stack because SendMessage returns only after the message is
        // handled.
        HELPINFO info;
        info.iCtrlId = GetDlgCtrlID(hwnd);
        info.hItemHandle = hwnd;
        GetCursorPos(&info.MousePos);
        SendMessage(hwnd, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
      }
      return 0;
    case WM_HELP:
      // help about a child that does not answer it is help about its parent
      if (GetWindowLongPtr(hwnd, GWL_STYLE) & WS_CHILD)
        if (HWND parent = GetParent(hwnd)) return SendMessage(parent, msg, wparam, lparam);
      return 0;
    // Each child level that falls through to this case passes the message on, until some procedure
    // handles it or a top-level window answers 0.
    case WM_MOUSEWHEEL:
      // a child that does not scroll gives the wheel to its parent
      if (GetWindowLongPtr(hwnd, GWL_STYLE) & WS_CHILD)
        if (HWND parent = GetParent(hwnd)) return SendMessage(parent, msg, wparam, lparam);
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits of the command are reserved for the system, so they are masked off:
      // 0xF063 still counts as SC_CLOSE, 0xF060. Closing goes through WM_CLOSE, which lets the
      // procedure refuse.
      if ((wparam & 0xFFF0) == SC_CLOSE) SendMessage(hwnd, WM_CLOSE, 0, 0);
      if ((wparam & 0xFFF0) == SC_MINIMIZE) ShowWindow(hwnd, SW_MINIMIZE);
      if ((wparam & 0xFFF0) == SC_MAXIMIZE) ShowWindow(hwnd, SW_MAXIMIZE);
      if ((wparam & 0xFFF0) == SC_RESTORE) ShowWindow(hwnd, SW_RESTORE);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // Even with nothing to draw, the pair must run to clear the update region, or the window
      // would be asked to paint again and again.
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      HBRUSH brush = nullptr;
      {
        std::lock_guard g(state().mu);
        if (auto w = find_window_locked(h)) brush = w->background;
      }
      // Returning 0 says the background was not erased; 1 below says it was.
      if (!brush) return 0;
      RECT rc;
      GetClientRect(hwnd, &rc);
      FillRect(reinterpret_cast<HDC>(wparam), &rc, brush);
      return 1;
    }
    case WM_SETREDRAW: {
      std::lock_guard g(state().mu);
      if (auto w = find_window_locked(h)) {
        // The flag is the reverse of wparam: 0 turns redrawing off, anything else turns it on. The
        // layout change is reported in both cases.
        w->redraw_off = wparam == 0;
        layout_changed_locked(*w);
      }
      return 0;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
      // edits and lists on the window colour, the rest on the face of 3D objects
      int back =
          (msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX) ? COLOR_WINDOW : COLOR_3DFACE;
      HDC dc = reinterpret_cast<HDC>(wparam);
      // The text background and the returned brush use the same system colour, so text does not
      // stand out in a box of another shade.
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc, GetSysColor(back));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(back));
    }
    case WM_POWERBROADCAST: return TRUE;
    case WM_DEVICECHANGE: return TRUE;
    default: return 0;
  }
}

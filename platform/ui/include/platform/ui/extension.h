// For the libraries over the window layer (controls, dialogs): they register their
// window classes and their part of the program's loop here, and keep the state of their
// windows in the window's model slot. The window layer itself knows none of them.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/scroll.h"
#include "platform/ui/types.h"

namespace platform::ui {

// A class that always exists in every process (the predefined controls, the dialog
// class); registering a name again replaces it. UnregisterClass refuses these.
void register_system_class(const char* name, WNDPROC proc, ATOM atom, UINT style = 0,
                           HBRUSH background = nullptr);

// Offered every message of the program's loop after the pre-translation chain; TRUE when
// it took the message (the modeless dialogs' keys).
using LoopHook = BOOL (*)(MSG* msg);
void set_modeless_dialog_hook(LoopHook hook);
BOOL run_modeless_dialog_hook(MSG* msg);

// The state a control or dialog keeps with its window; nullptr for a window that is gone.
// `make` makes the model when the window has none yet (nullptr: only read).
std::shared_ptr<void> window_model(HWND hwnd, std::shared_ptr<void> (*make)() = nullptr);
void set_window_model(HWND hwnd, std::shared_ptr<void> model);
template <typename M>
std::shared_ptr<M> model_of(HWND hwnd) {
  return std::static_pointer_cast<M>(
      window_model(hwnd, [] { return std::shared_ptr<void>(std::make_shared<M>()); }));
}
// The room a top-level window's frame keeps under its caption for a menu bar (0: none),
// which the client area loses; the menu library sets it and draws the bar.
void set_menu_bar_height(HWND hwnd, int height);
int menu_bar_height(HWND hwnd);
// The menu library's part of the default window procedure, offered every message first
// (the menu bar's and the system menu's clicks and keys, the context-menu keys); true
// when it handled the message, with the answer in *result.
using DefaultHook = bool (*)(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam, LRESULT* result);
void set_menu_hook(DefaultHook hook);

// Whether a presenter shows this process's windows (it set a top-level listener): only
// then can a user answer what asks for an answer, such as a message box. Asking starts
// the presenter when none was started yet (see ensure_presenter).
bool presenter_attached();

// The presenter is started by the window layer, once per process, when the process first
// needs the screen: its first top-level window shown, a tray icon added, a question about
// the monitors or the work area, or a box that waits for a user's answer. No program starts
// it itself. The display library, when it is loaded, says how (set_presenter_starter); the
// window layer loads it when it is not, unless ZENTARO_DISPLAY is "headless", which asks
// for no presenter at all. A second call, or one on another thread while the first is
// starting, waits for that start.
using PresenterStarter = void (*)();
void set_presenter_starter(PresenterStarter starter);
void ensure_presenter();
// Held by the display library while it starts a presenter asked for by hand (a test, or a
// host program that chooses its own): the window layer then starts none of its own, and what
// the starting presenter asks of the screen on this thread is answered without waiting.
class PresenterStartScope {
 public:
  PresenterStartScope();
  ~PresenterStartScope();
  PresenterStartScope(const PresenterStartScope&) = delete;
  PresenterStartScope& operator=(const PresenterStartScope&) = delete;

 private:
  bool was_starting_;
};

// The window's text as kept by the window layer, read or replaced without a message.
std::string window_text(HWND hwnd);
void set_window_text_raw(HWND hwnd, std::string text);

}  // namespace platform::ui

// ---- Scroll bars --------------------------------------------------------------------
// One engine for a window's own bars and the scroll bar control: the control keeps a
// ScrollBarState as its model and hands its SBM_* messages, painting and presses here.
namespace platform::ui {

struct ScrollBarState {
  int min = 0, max = 0;
  unsigned page = 0;
  int pos = 0;
  int track = 0;          // where the thumb is while it is dragged
  bool tracking = false;  // the thumb is being dragged
  unsigned arrows = 0;    // ESB_* arrows that are off
  int pressed = 0;        // the part held down (0: none; drawn pressed)
};
// Applies what the mask names, keeps the position within the range less the page; the
// new position. *useful says whether the range is larger than the page.
int scroll_set_info(ScrollBarState& s, const SCROLLINFO& info, bool* useful);
BOOL scroll_get_info(const ScrollBarState& s, SCROLLINFO* info);
// Draws the bar into `rect` of the DC.
void draw_scroll_bar(HDC dc, const RECT& rect, bool vertical, const ScrollBarState& s,
                     bool enabled);
// A press of the left button at `screen` on the bar (SB_CTL: `hwnd` is the control):
// tells the window (the control's parent) at once, repeats while held on the platform
// clock, drags the thumb, and returns when the button goes up.
void track_scroll_bar(HWND hwnd, int bar, POINT screen);

}  // namespace platform::ui

// For the libraries over the window layer (controls, dialogs): they register their
// window classes and their part of the program's loop here, and keep the state of their
// windows in the window's model slot. The window layer itself knows none of them.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/types.h"

namespace platform::ui {

// A class that always exists in every process (the predefined controls, the dialog
// class); registering a name again replaces it. UnregisterClass refuses these.
void register_system_class(const char* name, WNDPROC proc, ATOM atom, UINT style = 0, HBRUSH background = nullptr);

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
  return std::static_pointer_cast<M>(window_model(hwnd, [] { return std::shared_ptr<void>(std::make_shared<M>()); }));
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

// The window's text as kept by the window layer, read or replaced without a message.
std::string window_text(HWND hwnd);
void set_window_text_raw(HWND hwnd, std::string text);

}  // namespace platform::ui

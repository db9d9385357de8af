// Message boxes: answered by a test hook (or, headless, by the default button) and
// recorded.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/controls/dialog.h"  // the answers: IDOK, IDCANCEL, ...
#include "platform/ui.h"

constexpr UINT MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3,
               MB_YESNO = 0x4, MB_RETRYCANCEL = 0x5, MB_TYPEMASK = 0xF;
constexpr UINT MB_ICONHAND = 0x10, MB_ICONSTOP = 0x10, MB_ICONERROR = 0x10, MB_ICONQUESTION = 0x20,
               MB_ICONEXCLAMATION = 0x30, MB_ICONWARNING = 0x30, MB_ICONASTERISK = 0x40,
               MB_ICONINFORMATION = 0x40, MB_ICONMASK = 0xF0;
constexpr UINT MB_DEFBUTTON1 = 0x0, MB_DEFBUTTON2 = 0x100, MB_DEFBUTTON3 = 0x200,
               MB_DEFMASK = 0xF00;
constexpr UINT MB_APPLMODAL = 0x0, MB_SYSTEMMODAL = 0x1000, MB_TASKMODAL = 0x2000,
               MB_SETFOREGROUND = 0x10000, MB_TOPMOST = 0x40000;

int MessageBox(HWND owner, const char* text, const char* caption, UINT type);
inline constexpr auto& MessageBoxA = MessageBox;

namespace platform::ui {

struct MessageBoxCall {
  HWND owner = nullptr;
  std::string text;
  std::string caption;
  UINT type = 0;
  DWORD thread_id = 0;
};
// The hook answers every message box (IDOK, IDYES, ...). Without a hook a message box
// is written to standard error and answered with its default button. Every call is
// recorded either way.
void set_message_box_hook(std::function<int(const MessageBoxCall&)> hook);
std::vector<MessageBoxCall> message_box_calls();
void clear_message_box_calls();
// The caption of AfxMessageBox (the program's name unless set).
void set_app_title(std::string title);
std::string app_title();

}  // namespace platform::ui

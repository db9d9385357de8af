// Acts in the modal dialogs of the code under test, from inside their own message loops:
// each step waits for a window of its caption (one not acted on before) and then acts on
// it, as a user would. It looks on a timer, as a user's eye would: posted messages would
// keep the loops from ever reaching their own timers.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/controls/input.h"
#include "platform/kernel/thread.h"
#include "platform/ui_dialog.h"

class DialogDriver {
 public:
  using Action = std::function<void(HWND)>;

  DialogDriver() {
    WNDCLASS wc{};
    wc.lpszClassName = "LookupDialogDriver";
    wc.lpfnWndProc = &DialogDriver::proc;
    RegisterClass(&wc);
    wnd_ = CreateWindowEx(0, "LookupDialogDriver", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                          nullptr);
    SetWindowLongPtr(wnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~DialogDriver() {
    KillTimer(wnd_, kLook);
    DestroyWindow(wnd_);
  }

  // Adds a step and starts looking (the look goes on inside whatever loop runs next).
  void then(std::string caption, Action action) {
    steps_.push_back({std::move(caption), std::move(action)});
    SetTimer(wnd_, kLook, 5, nullptr);
  }
  bool finished() const { return next_ == steps_.size(); }
  size_t steps_done() const { return next_; }

 private:
  static constexpr UINT_PTR kLook = 300;
  struct Step {
    std::string caption;
    Action action;
  };

  static LRESULT proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg != WM_TIMER || w != kLook) return DefWindowProc(h, msg, w, l);
    auto* self = reinterpret_cast<DialogDriver*>(GetWindowLongPtr(h, GWLP_USERDATA));
    if (self && !self->finished()) self->look();
    return 0;
  }

  void look() {
    const Step& step = steps_[next_];
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), &DialogDriver::each, reinterpret_cast<LPARAM>(this));
    for (HWND h : seen_now_) {
      char text[256] = {};
      GetWindowText(h, text, sizeof text);
      if (step.caption == text && !acted_.count(h)) {
        found = h;
        break;
      }
    }
    seen_now_.clear();
    if (found) {
      acted_.insert(found);
      ++next_;
      step.action(found);
    }
    if (finished()) KillTimer(wnd_, kLook);
  }

  static BOOL each(HWND h, LPARAM self) {
    reinterpret_cast<DialogDriver*>(self)->seen_now_.push_back(h);
    return TRUE;
  }

  HWND wnd_ = nullptr;
  std::vector<Step> steps_;
  size_t next_ = 0;
  std::set<HWND> acted_;
  std::vector<HWND> seen_now_;
};

inline void click(HWND dlg, int id) { platform::ui::user_click(GetDlgItem(dlg, id)); }

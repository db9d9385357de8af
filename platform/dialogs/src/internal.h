// What the common dialogs share: the running dialog (its procedure calls the caller's hook
// first and tells the observer once it is up), the thread's extended error, the answerers.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/common_dialogs.h"
#include "platform/resources.h"

namespace platform::dialogs::detail {

void set_error(DWORD error);

// The answerer of one kind of dialog, or nothing.
template <typename Fn>
struct Answerer {
  std::mutex mu;
  Fn fn;
  Fn get() {
    std::lock_guard g(mu);
    return fn;
  }
  void set(Fn f) {
    std::lock_guard g(mu);
    fn = std::move(f);
  }
};

// One common dialog while it runs. The caller's structure goes to its hook with
// WM_INITDIALOG; every later message goes to the hook first.
class Running {
 public:
  virtual ~Running() = default;
  // Runs the dialog modally: IDOK, IDCANCEL, or -1 when it could not be made.
  INT_PTR run(const DialogTemplate& tmpl, HWND owner, LPOFNHOOKPROC hook, void* caller);

 protected:
  virtual void init() = 0;
  // The dialog's own handling; TRUE: handled.
  virtual INT_PTR message(UINT msg, WPARAM w, LPARAM l) = 0;
  HWND hwnd_ = nullptr;

 private:
  static INT_PTR proc(HWND h, UINT msg, WPARAM w, LPARAM l);
  LPOFNHOOKPROC hook_ = nullptr;
  void* caller_ = nullptr;
};

// Adds an item to a template (WS_VISIBLE unless hidden).
void add(DialogTemplate& t, int id, const char* cls, std::string text, DWORD style, int x, int y,
         int cx, int cy, DWORD ex_style = 0);

// The Windows form of an existing folder, spelt as on disk ("d:\\music" -> "D:\\Music");
// empty when the path is refused, outside every drive or no folder.
std::string existing_folder(const std::string& path);

// The text of a control.
std::string text_of(HWND h);
// The text of item `i` of a list box or (combo) of a combo box.
std::string item_text(HWND h, int i, bool combo);

}  // namespace platform::dialogs::detail

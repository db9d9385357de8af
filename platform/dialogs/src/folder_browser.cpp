// The folder browser: the drives, then each folder's sub-folders; the caller's callback is
// told when the browser is up and of every change of selection, and may set the
// selection, the status text and whether OK is enabled.
#include <cstring>

#include "internal.h"
#include "platform/com/taskmem.h"
#include "platform/controls/button.h"
#include "platform/controls/dialog.h"
#include "platform/controls/listbox.h"
#include "platform/controls/static.h"
#include "platform/paths.h"
#include "platform/shell/files.h"
#include "platform/shell/resolve.h"
#include "platform/ui.h"

namespace platform::dialogs {

using detail::add;
using detail::item_text;

namespace {

detail::Answerer<std::function<std::optional<std::string>(const FolderBrowserCall&)>>
    g_folder_answerer;

constexpr const char* kUp = "..";

// Whether `path` is `root` or lies below it ("D:\\Musical" is not below "D:\\Music").
bool inside(const std::string& path, const std::string& root) {
  if (path.compare(0, root.size(), root) != 0) return false;
  return path.size() == root.size() || root.back() == '\\' || path[root.size()] == '\\';
}

std::string root_of(const BROWSEINFO& bi) {
  char path[MAX_PATH];
  return bi.pidlRoot && SHGetPathFromIDList(bi.pidlRoot, path) ? std::string(path) : std::string();
}

// The name a folder is shown by: its last component, or "C:" for a drive's root.
std::string display_name(const std::string& path) {
  if (path.size() <= 3) return path.substr(0, 2);
  return path.substr(path.find_last_of('\\') + 1);
}

void give_display_name(BROWSEINFO* bi, const std::string& path) {
  if (!bi->pszDisplayName) return;
  const std::string name = display_name(path);
  const size_t n = std::min<size_t>(name.size(), MAX_PATH - 1);
  std::memcpy(bi->pszDisplayName, name.data(), n);
  bi->pszDisplayName[n] = '\0';
}

class FolderBrowser : public detail::Running {
 public:
  explicit FolderBrowser(BROWSEINFO* bi)
      : bi_(bi), root_(root_of(*bi)), folder_(root_), shown_(root_) {}

  DialogTemplate make() const {
    DialogTemplate t;
    t.caption = "Browse for Folder";
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    t.cx = 212;
    t.cy = 190;
    add(t, stc1, "Static", bi_->lpszTitle ? bi_->lpszTitle : "", SS_LEFT | SS_NOPREFIX, 6, 6, 200,
        18);
    add(t, stc2, "Static", "", SS_LEFT | SS_NOPREFIX, 6, 26, 200, 9);
    if (!(bi_->ulFlags & BIF_STATUSTEXT)) t.items.back().hidden = true;
    add(t, stc3, "Static", "", SS_LEFT | SS_NOPREFIX, 6, 38, 200, 9);
    add(t, lst1, "ListBox", "", LBS_NOTIFY | WS_VSCROLL | WS_TABSTOP, 6, 50, 200, 114,
        WS_EX_CLIENTEDGE);
    add(t, IDOK, "Button", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 96, 170, 52, 14);
    add(t, IDCANCEL, "Button", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 154, 170, 52, 14);
    return t;
  }

  std::optional<std::string> chosen;

 protected:
  void init() override {
    show(false);
    if (bi_->lpfn) bi_->lpfn(hwnd_, BFFM_INITIALIZED, 0, bi_->lParam);
  }

  INT_PTR message(UINT msg, WPARAM w, LPARAM l) override {
    switch (msg) {
      case BFFM_SETSTATUSTEXT:
        SetDlgItemText(hwnd_, stc2, l ? reinterpret_cast<const char*>(l) : "");
        return TRUE;
      case BFFM_ENABLEOK:
        ok_allowed_ = l != 0;
        EnableWindow(GetDlgItem(hwnd_, IDOK), ok_allowed_ && ok_possible());
        return TRUE;
      case BFFM_SETSELECTION: {
        char path[MAX_PATH];
        std::string target;
        if (w)
          target = l ? reinterpret_cast<const char*>(l) : "";
        else if (SHGetPathFromIDList(reinterpret_cast<LPCITEMIDLIST>(l), path))
          target = path;
        select(target, true);
        return TRUE;
      }
      case WM_COMMAND: break;
      default: return FALSE;
    }
    const int id = LOWORD(w);
    if (id == IDOK) {
      if (ok_possible()) {
        chosen = folder_;
        EndDialog(hwnd_, IDOK);
      }
    } else if (id == IDCANCEL) {
      EndDialog(hwnd_, IDCANCEL);
    } else if (id == lst1 && (HIWORD(w) == LBN_SELCHANGE || HIWORD(w) == LBN_DBLCLK)) {
      // a click chooses the folder; a double click (or Enter) goes into it
      HWND list = GetDlgItem(hwnd_, lst1);
      const auto i = static_cast<int>(SendMessage(list, LB_GETCURSEL, 0, 0));
      if (i < 0) return TRUE;
      const std::string item = item_text(list, i, false);
      std::string target;
      if (item == kUp) {
        const size_t slash = shown_.find_last_of('\\');
        target = shown_.size() <= 3 ? std::string() : shown_.substr(0, slash == 2 ? 3 : slash);
      } else {
        target = shown_.empty() ? item : platform::path::join(shown_, item);
      }
      select(target, HIWORD(w) == LBN_DBLCLK);
    } else {
      return FALSE;
    }
    return TRUE;
  }

 private:
  // Only file-system folders can be chosen: not the desktop level above the drives.
  bool ok_possible() const { return !folder_.empty(); }

  // Moves the selection to `path` (empty: the desktop) and tells the callback when it
  // changed; with `open` the list shows what is in that folder.
  void select(const std::string& path, bool open) {
    std::string full;
    if (!path.empty()) {
      full = detail::existing_folder(path);
      if (full.empty()) return;
      // never above the root the caller gave
      if (!root_.empty() && !inside(full, root_)) return;
    } else if (!root_.empty()) {
      return;
    }
    const bool changed = full != folder_;
    folder_ = full;
    if (open) shown_ = full;
    show(changed, open);
  }

  void show(bool tell, bool fill = true) {
    SetDlgItemText(hwnd_, stc3, folder_.c_str());
    EnableWindow(GetDlgItem(hwnd_, IDOK), ok_allowed_ && ok_possible());
    if (fill) fill_list();
    if (tell && bi_->lpfn) {
      LPITEMIDLIST id = folder_.empty() ? nullptr : ILCreateFromPath(folder_.c_str());
      bi_->lpfn(hwnd_, BFFM_SELCHANGED, reinterpret_cast<LPARAM>(id), bi_->lParam);
      ILFree(id);
    }
  }

  // The folders in the folder shown (the drives on the desktop), ".." first.
  void fill_list() {
    HWND list = GetDlgItem(hwnd_, lst1);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    if (shown_.empty()) {
      for (char d : platform::path::drives()) {
        const char text[4] = {d, ':', '\\', '\0'};
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
      }
    } else {
      if (shown_ != root_) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kUp));
      WIN32_FIND_DATAA fd;
      HANDLE f = FindFirstFileA(platform::path::join(shown_, "*").c_str(), &fd);
      if (f != INVALID_HANDLE_VALUE) {
        do {
          if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
              (fd.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) || fd.cFileName[0] == '.')
            continue;
          SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(fd.cFileName));
        } while (FindNextFileA(f, &fd));
        FindClose(f);
      }
    }
  }

  BROWSEINFO* bi_;
  std::string root_;
  std::string folder_;  // the selection; empty: the desktop
  std::string shown_;   // the folder whose folders the list shows
  bool ok_allowed_ = true;
};

}  // namespace

void set_folder_browser_answerer(
    std::function<std::optional<std::string>(const FolderBrowserCall&)> answerer) {
  g_folder_answerer.set(std::move(answerer));
}

}  // namespace platform::dialogs

LPITEMIDLIST SHBrowseForFolder(BROWSEINFO* bi) {
  using namespace platform::dialogs;
  detail::set_error(0);
  if (!bi) return nullptr;
  std::optional<std::string> chosen;
  if (auto answerer = g_folder_answerer.get()) {
    FolderBrowserCall call{bi->hwndOwner, bi->lpszTitle ? bi->lpszTitle : "", bi->ulFlags,
                           root_of(*bi)};
    chosen = answerer(call);
  } else {
    FolderBrowser dialog(bi);
    if (dialog.run(dialog.make(), bi->hwndOwner, nullptr, nullptr) == -1)
      detail::set_error(CDERR_DIALOGFAILURE);
    chosen = dialog.chosen;
  }
  if (!chosen) return nullptr;
  LPITEMIDLIST id = ILCreateFromPath(chosen->c_str());
  if (id) {
    char path[MAX_PATH];
    SHGetPathFromIDList(id, path);
    give_display_name(bi, path);
  }
  return id;
}

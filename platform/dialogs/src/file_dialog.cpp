// File open and save: the folder's files (by the chosen filter) and sub-folders over the
// drive table; the chosen names go into the caller's buffer.
#include <algorithm>
#include <cstring>

#include "internal.h"
#include "platform/controls/button.h"
#include "platform/controls/combobox.h"
#include "platform/controls/dialog.h"
#include "platform/controls/edit.h"
#include "platform/controls/listbox.h"
#include "platform/controls/message_box.h"
#include "platform/controls/static.h"
#include "platform/paths.h"
#include "platform/shell/files.h"
#include "platform/shell/resolve.h"
#include "platform/ui.h"

namespace platform::dialogs {

using detail::add;
using detail::item_text;
using detail::text_of;

namespace {

// When one is set, both file functions take their answer from it and open no window.
detail::Answerer<std::function<std::optional<FileDialogAnswer>(const FileDialogCall&)>>
    g_file_answerer;

// INVALID_FILE_ATTRIBUTES has every bit set, the directory bit too, so it has to be ruled out
// first or a missing path would pass for a folder.
bool is_folder(const std::string& path) {
  const DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}
// Not the opposite of is_folder: for a missing path both are false.
bool is_file(const std::string& path) {
  const DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

std::string current_folder() {
  char buf[MAX_PATH];
  const DWORD n = GetCurrentDirectoryA(sizeof buf, buf);
  // A result of the buffer's size or more is the size needed, not a length, and the buffer then
  // holds no usable path.
  return n > 0 && n < sizeof buf ? std::string(buf, n) : std::string("C:\\");
}

// The name with the default extension after a dot when it has none of its own.
std::string with_default_ext(const std::string& name, const char* def_ext) {
  // Any dot counts as an extension: with "mp3", "song" becomes "song.mp3" while "v1.2" stays. A
  // second call therefore changes nothing, which matters because ok() and deliver() both apply it.
  if (!def_ext || !*def_ext || name.empty() || name.find('.') != std::string::npos) return name;
  return name + "." + (def_ext[0] == '.' ? def_ext + 1 : def_ext);
}

// Where the dialog opens and the name it shows first: the initial folder when it exists,
// else the folder of the initial name, else the current directory (a folder outside every
// drive counts as missing).
void starting_point(const OPENFILENAME& ofn, std::string* folder, std::string* name) {
  // The read is bounded by nMaxFile, so a buffer without a terminator is not overrun.
  std::string initial = ofn.lpstrFile && ofn.nMaxFile > 0
                            ? std::string(ofn.lpstrFile, strnlen(ofn.lpstrFile, ofn.nMaxFile))
                            : "";
  folder->clear();
  *name = initial;
  // The backslash stays with the folder, so "C:\a.mp3" looks up "C:\" and not the bare drive. The
  // name loses its path even when that folder is missing.
  if (const size_t slash = initial.find_last_of('\\'); slash != std::string::npos) {
    std::string dir = detail::existing_folder(initial.substr(0, slash + 1));
    if (!dir.empty()) *folder = dir;
    *name = initial.substr(slash + 1);
  }
  // Comes after the name's folder so that it wins, but only if it exists; otherwise the folder
  // found above stays.
  if (ofn.lpstrInitialDir && *ofn.lpstrInitialDir) {
    std::string dir = detail::existing_folder(ofn.lpstrInitialDir);
    if (!dir.empty()) *folder = dir;
  }
  if (folder->empty()) *folder = current_folder();
}

// Puts the choice into the caller's structure; FALSE with FNERR_BUFFERTOOSMALL (the size
// needed in the first two bytes) when it does not fit.
BOOL deliver(OPENFILENAME* ofn, const std::string& folder, std::vector<std::string> names,
             DWORD filter_index, bool read_only) {
  // Names from an answerer may still lack the extension; those from the dialog already have it.
  for (auto& n : names) n = with_default_ext(n, ofn->lpstrDefExt);
  // One name is delivered as a plain path even when several were allowed.
  const bool multi = (ofn->Flags & OFN_ALLOWMULTISELECT) && names.size() > 1;
  std::string out;
  WORD offset = 0, ext = 0;
  if (multi) {
    // Several names are laid out as the folder, then each name, all zero-terminated. With
    // "C:\Music" the first name starts at offset 9.
    out = folder;
    out.push_back('\0');
    offset = static_cast<WORD>(std::min<size_t>(out.size(), 0xFFFF));
    for (const auto& n : names) {
      out += n;
      out.push_back('\0');
    }
  } else {
    out = platform::path::join(folder, names.front());
    // "C:\Music\a.mp3" has 14 characters and the name 5, so the offset is 9; the dot at 1 in the
    // name puts the extension at 9 + 1 + 1 = 11. Both are capped at what a WORD holds. Without a
    // dot the extension offset stays 0.
    offset = static_cast<WORD>(std::min<size_t>(out.size() - names.front().size(), 0xFFFF));
    if (const size_t dot = names.front().find_last_of('.'); dot != std::string::npos)
      ext = static_cast<WORD>(std::min<size_t>(offset + dot + 1, 0xFFFF));
    out.push_back('\0');
  }
  // the list's second zero (a single path gets it too, when there is room)
  const size_t needed = out.size() + (multi ? 1 : 0);
  // Tested before anything is written, so on failure only the first two bytes of the buffer change
  // and the rest of the structure stays as the caller set it.
  if (needed > ofn->nMaxFile) {
    if (ofn->nMaxFile >= 2) {
      // Low byte first: a need of 300 is stored as 0x2C, 0x01. Larger needs than 0xFFFF are
      // reported as 0xFFFF.
      const size_t shown = std::min<size_t>(needed, 0xFFFF);
      ofn->lpstrFile[0] = static_cast<char>(shown & 0xFF);
      ofn->lpstrFile[1] = static_cast<char>(shown >> 8);
    }
    detail::set_error(FNERR_BUFFERTOOSMALL);
    return FALSE;
  }
  std::memcpy(ofn->lpstrFile, out.data(), out.size());
  if (out.size() < ofn->nMaxFile) ofn->lpstrFile[out.size()] = '\0';
  ofn->nFileOffset = offset;
  ofn->nFileExtension = multi ? 0 : ext;
  // The title is the first name without its folder. Unlike the path it is cut to fit, and a short
  // buffer is no error.
  if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
    const std::string& title = names.front();
    const size_t n = std::min<size_t>(title.size(), ofn->nMaxFileTitle - 1);
    std::memcpy(ofn->lpstrFileTitle, title.data(), n);
    ofn->lpstrFileTitle[n] = '\0';
  }
  if (filter_index > 0) ofn->nFilterIndex = filter_index;
  // The flag is input and output: on the way in it ticks the box, on the way out it reports the
  // box, so it must be cleared as well as set.
  if (read_only)
    ofn->Flags |= OFN_READONLY;
  else
    ofn->Flags &= ~OFN_READONLY;
  if (!(ofn->Flags & OFN_NOCHANGEDIR)) SetCurrentDirectoryA(folder.c_str());
  detail::set_error(0);
  return TRUE;
}

// Names of a multi-selection typed as "a.mp3" "b.mp3"; one unquoted name otherwise.
std::vector<std::string> typed_names(const std::string& text) {
  std::vector<std::string> out;
  // Without quotes the whole text is one name, so blanks inside it survive and only those at the
  // ends go.
  if (text.find('"') == std::string::npos) {
    const auto b = text.find_first_not_of(' ');
    if (b != std::string::npos) out.push_back(text.substr(b, text.find_last_not_of(' ') - b + 1));
    return out;
  }
  size_t p = 0;
  while ((p = text.find('"', p)) != std::string::npos) {
    const size_t e = text.find('"', p + 1);
    // A quote without its partner ends the list; the names before it count. Text between the
    // quoted names is ignored.
    if (e == std::string::npos) break;
    // Skips an empty pair of quotes. No empty name ever leaves this function, and ok() relies on
    // that when it looks at a name's first character.
    if (e > p + 1) out.push_back(text.substr(p + 1, e - p - 1));
    p = e + 1;
  }
  return out;
}

class FileDialog : public detail::Running {
 public:
  FileDialog(OPENFILENAME* ofn, bool save) : ofn_(ofn), save_(save) {
    filters_ = parse_filter(ofn->lpstrFilter);
    // The caller counts filters from 1, filter_ from 0. An index of 0 or past the end leaves the
    // first filter chosen.
    if (ofn->nFilterIndex >= 1 && ofn->nFilterIndex <= filters_.size())
      filter_ = static_cast<int>(ofn->nFilterIndex) - 1;
    // Fills the members that init() shows later; no window exists yet.
    starting_point(*ofn, &folder_, &initial_name_);
  }

  DialogTemplate make() const {
    // LBS_EXTENDEDSEL hangs on the same flag that selected_files() tests, and the two must agree,
    // since the two kinds of list answer different messages.
    const bool multi = ofn_->Flags & OFN_ALLOWMULTISELECT;
    DialogTemplate t;
    t.caption = ofn_->lpstrTitle && *ofn_->lpstrTitle ? ofn_->lpstrTitle
                : save_                               ? "Save As"
                                                      : "Open";
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    t.cx = 280;
    t.cy = 164;
    add(t, stc3, "Static", "File &name:", SS_LEFT, 6, 6, 90, 9);
    add(t, edt1, "Edit", "", ES_AUTOHSCROLL | WS_TABSTOP | WS_GROUP, 6, 17, 96, 12,
        WS_EX_CLIENTEDGE);
    add(t, lst1, "ListBox", "",
        LBS_NOTIFY | WS_VSCROLL | WS_TABSTOP | (multi ? LBS_EXTENDEDSEL : 0), 6, 33, 96, 84,
        WS_EX_CLIENTEDGE);
    add(t, stc2, "Static", "&Folders:", SS_LEFT, 110, 6, 96, 9);
    add(t, stc1, "Static", "", SS_LEFT | SS_NOPREFIX, 110, 18, 96, 9);
    add(t, lst2, "ListBox", "", LBS_NOTIFY | WS_VSCROLL | WS_TABSTOP, 110, 33, 96, 84,
        WS_EX_CLIENTEDGE);
    add(t, stc4, "Static", save_ ? "Save file as &type:" : "List files of &type:", SS_LEFT, 6, 123,
        96, 9);
    add(t, cmb1, "ComboBox", "", CBS_DROPDOWNLIST | WS_TABSTOP, 6, 134, 96, 80);
    add(t, stc5, "Static", "Dri&ves:", SS_LEFT, 110, 123, 96, 9);
    add(t, cmb2, "ComboBox", "", CBS_DROPDOWNLIST | WS_TABSTOP, 110, 134, 96, 80);
    add(t, IDOK, "Button", save_ ? "&Save" : "&Open", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 218,
        6, 56, 14);
    add(t, IDCANCEL, "Button", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 218, 24, 56, 14);
    add(t, chx1, "Button", "&Read only", BS_AUTOCHECKBOX | WS_TABSTOP, 218, 134, 56, 12);
    // Refers to the read-only box just added, so no other control may be added in between.
    if (ofn_->Flags & OFN_HIDEREADONLY) t.items.back().hidden = true;
    return t;
  }

  // Set only by ok() once all checks have passed. If a hook ends the dialog with IDOK by itself,
  // it stays empty and nothing is delivered.
  std::optional<FileDialogAnswer> answer;
  bool read_only = false;

 protected:
  void init() override {
    SetDlgItemText(hwnd_, edt1, initial_name_.c_str());
    HWND types = GetDlgItem(hwnd_, cmb1);
    for (const auto& f : filters_)
      SendMessage(types, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.first.c_str()));
    SendMessage(types, CB_SETCURSEL, static_cast<WPARAM>(filter_), 0);
    HWND drives = GetDlgItem(hwnd_, cmb2);
    for (char d : platform::path::drives()) {
      // Two characters, such as "C:", the same form show_folder() cuts from the path to find the
      // drive again.
      const char text[3] = {d, ':', '\0'};
      SendMessage(drives, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
    if (ofn_->Flags & OFN_READONLY) CheckDlgButton(hwnd_, chx1, BST_CHECKED);
    // Comes last, because it selects an entry in the drive list filled above and lists the files
    // by filter_.
    show_folder();
  }

  INT_PTR message(UINT msg, WPARAM w, LPARAM) override {
    if (msg != WM_COMMAND) return FALSE;
    const int id = LOWORD(w);
    const WORD code = HIWORD(w);
    if (id == IDOK) {
      ok();
    } else if (id == IDCANCEL) {
      EndDialog(hwnd_, IDCANCEL);
    } else if (id == lst1 && code == LBN_SELCHANGE) {
      file_chosen();
    } else if (id == lst1 && code == LBN_DBLCLK) {
      // ok() reads the name field, not the list; the selection change of the first click has
      // already put the name there.
      ok();
    } else if (id == lst2 && (code == LBN_SELCHANGE || code == LBN_DBLCLK)) {
      HWND list = GetDlgItem(hwnd_, lst2);
      const auto i = static_cast<int>(SendMessage(list, LB_GETCURSEL, 0, 0));
      // -1 means nothing is selected. The text is copied out before enter() empties the list it
      // came from.
      if (i >= 0) enter(item_text(list, i, false));
    } else if (id == cmb1 && code == CBN_SELCHANGE) {
      const auto i = static_cast<int>(SendDlgItemMessage(hwnd_, cmb1, CB_GETCURSEL, 0, 0));
      if (i >= 0) {
        filter_ = i;
        // A pattern typed by hand outranks the filter in patterns(), so it has to go or the new
        // type would have no effect.
        custom_.clear();
        list_files();
      }
    } else if (id == cmb2 && code == CBN_SELCHANGE) {
      HWND drives = GetDlgItem(hwnd_, cmb2);
      const auto i = static_cast<int>(SendMessage(drives, CB_GETCURSEL, 0, 0));
      // The backslash makes it the drive's root; "C:" alone would not name it.
      if (i >= 0) go_to(item_text(drives, i, true) + "\\");
    } else {
      return FALSE;
    }
    return TRUE;
  }

 private:
  std::vector<std::string> patterns() const {
    // A typed pattern comes first, then the chosen filter; a caller without filters gets all
    // files. The filter list must be tested before it is indexed, as filter_ is 0 even when the
    // list is empty.
    std::string all = !custom_.empty()   ? custom_
                      : filters_.empty() ? std::string("*.*")
                                         : filters_[static_cast<size_t>(filter_)].second;
    std::vector<std::string> out;
    size_t p = 0;
    // The last piece has no semicolon, so e becomes the size and p the size plus one, which ends
    // the loop: for "*.mp3;*.wav", p runs 0, 6, 12. Empty pieces are dropped.
    while (p <= all.size()) {
      size_t e = all.find(';', p);
      if (e == std::string::npos) e = all.size();
      std::string one = all.substr(p, e - p);
      const auto b = one.find_first_not_of(' ');
      if (b != std::string::npos) out.push_back(one.substr(b, one.find_last_not_of(' ') - b + 1));
      p = e + 1;
    }
    return out;
  }

  // Redraws everything that depends on folder_: the path, the sub-folders, the drive and, through
  // list_files(), the files. It has to run after each change of folder_.
  void show_folder() {
    SetDlgItemText(hwnd_, stc1, folder_.c_str());
    HWND folders = GetDlgItem(hwnd_, lst2);
    SendMessage(folders, LB_RESETCONTENT, 0, 0);
    WIN32_FIND_DATAA fd;
    HANDLE f = FindFirstFileA(platform::path::join(folder_, "*").c_str(), &fd);
    if (f != INVALID_HANDLE_VALUE) {
      do {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
            std::strcmp(fd.cFileName, ".") == 0)
          continue;
        // Hidden folders are left out, but ".." is kept whatever its attributes, since it is the
        // way up.
        if ((fd.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) && std::strcmp(fd.cFileName, "..") != 0)
          continue;
        SendMessage(folders, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(fd.cFileName));
      } while (FindNextFileA(f, &fd));
      FindClose(f);
    }
    HWND drives = GetDlgItem(hwnd_, cmb2);
    const std::string drive = folder_.substr(0, 2);
    // The search from -1 covers the whole list. If the drive is not found, its -1 goes on to
    // CB_SETCURSEL and clears the selection. Setting it from here sends no CBN_SELCHANGE, so this
    // does not call go_to() again.
    SendMessage(drives, CB_SETCURSEL,
                static_cast<WPARAM>(SendMessage(drives, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                reinterpret_cast<LPARAM>(drive.c_str()))),
                0);
    list_files();
  }

  void list_files() {
    HWND files = GetDlgItem(hwnd_, lst1);
    SendMessage(files, LB_RESETCONTENT, 0, 0);
    // The folder is read once with "*" and matched here, because one search takes one pattern only
    // and a file that fits two patterns must still appear once.
    const auto pats = patterns();
    WIN32_FIND_DATAA fd;
    HANDLE f = FindFirstFileA(platform::path::join(folder_, "*").c_str(), &fd);
    if (f == INVALID_HANDLE_VALUE) return;
    do {
      // Folders have a list of their own; hidden files are not offered, though their names can
      // still be typed.
      if (fd.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN)) continue;
      const bool match = std::any_of(pats.begin(), pats.end(), [&](const std::string& p) {
        return platform::shell::wildcard_match(p, fd.cFileName);
      });
      if (match) SendMessage(files, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(fd.cFileName));
    } while (FindNextFileA(f, &fd));
    FindClose(f);
  }

  std::vector<std::string> selected_files() const {
    HWND files = GetDlgItem(hwnd_, lst1);
    std::vector<std::string> out;
    if (ofn_->Flags & OFN_ALLOWMULTISELECT) {
      const auto n = static_cast<int>(SendMessage(files, LB_GETSELCOUNT, 0, 0));
      // No selection gives 0 and an error gives -1; neither may become the size of the vector.
      if (n <= 0) return out;
      std::vector<int> items(static_cast<size_t>(n));
      SendMessage(files, LB_GETSELITEMS, static_cast<WPARAM>(n),
                  reinterpret_cast<LPARAM>(items.data()));
      for (int i : items) out.push_back(item_text(files, i, false));
    } else if (const auto i = static_cast<int>(SendMessage(files, LB_GETCURSEL, 0, 0)); i >= 0) {
      out.push_back(item_text(files, i, false));
    }
    return out;
  }

  // A choice in the file list shows in the name field ("a" "b" for several).
  void file_chosen() {
    const auto names = selected_files();
    std::string text;
    // A single name goes in without quotes and several with them, which are the two forms
    // typed_names() reads back. With nothing selected the field is emptied.
    if (names.size() == 1) {
      text = names.front();
    } else {
      for (const auto& n : names) text += (text.empty() ? "\"" : " \"") + n + "\"";
    }
    SetDlgItemText(hwnd_, edt1, text.c_str());
  }

  void enter(const std::string& sub) { go_to(platform::path::join(folder_, sub)); }

  // On failure nothing changes: the old folder and its lists stay. On success folder_ takes the
  // spelling existing_folder() returns, not the one passed in.
  bool go_to(const std::string& path) {
    std::string full = detail::existing_folder(path);
    if (full.empty()) return false;
    folder_ = full;
    show_folder();
    return true;
  }

  void warn(const std::string& text) {
    MessageBox(hwnd_, text.c_str(), text_of(hwnd_).c_str(), MB_OK | MB_ICONWARNING);
  }

  // Handles the button and a double-click alike. The text may be a pattern, a folder or one or
  // more files; only files that pass each check end the dialog, and every early return leaves it
  // open.
  void ok() {
    std::vector<std::string> names = typed_names(text_of(GetDlgItem(hwnd_, edt1)));
    if (names.empty()) return;
    // A copy, so a path typed to another folder does not move the dialog if a later check fails.
    std::string folder = folder_;
    // Patterns and typed paths are understood for a single name only; several names are taken as
    // they stand in the folder shown.
    if (names.size() == 1) {
      // A reference into names, so it changes when names.front() is replaced below; from there on
      // the code uses full instead.
      const std::string& typed = names.front();
      // A pattern with a backslash is not taken as a filter but goes on as a path.
      if (typed.find_first_of("*?") != std::string::npos && typed.find('\\') == std::string::npos) {
        custom_ = typed;  // a pattern lists what it matches
        list_files();
        return;
      }
      DWORD error = 0;
      // A drive or a leading backslash makes the path stand by itself; anything else, such as
      // "sub\a.mp3", starts from the folder shown.
      const bool absolute = (typed.size() >= 2 && typed[1] == ':') || typed.front() == '\\';
      std::string full = platform::shell::full_path(
          absolute ? typed : platform::path::join(folder_, typed), &error);
      if (full.empty()) {
        warn(typed + "\nThe path is not valid.");
        return;
      }
      // Typing a folder's name opens it rather than choosing it, and the field is cleared for the
      // file name to follow.
      if (is_folder(full)) {
        go_to(full);
        SetDlgItemText(hwnd_, edt1, "");
        return;
      }
      const size_t slash = full.find_last_of('\\');
      // "C:\Music\a.mp3" is looked up as "C:\Music\" and leaves "a.mp3" as the name. The folder
      // must exist when saving too.
      folder = detail::existing_folder(full.substr(0, slash + 1));
      names.front() = full.substr(slash + 1);
      if (folder.empty()) {
        warn(full + "\nThe folder does not exist.");
        return;
      }
    }
    // Added before the checks, so that the file looked for or asked about is the one delivered:
    // "song" is tested as "song.mp3".
    for (auto& n : names) n = with_default_ext(n, ofn_->lpstrDefExt);
    for (const auto& n : names) {
      const std::string path = platform::path::join(folder, n);
      const bool exists = is_file(path);
      // Stands before the question about creating, so with both flags a missing file is refused
      // without asking. It holds for saving as well.
      if (!exists && (ofn_->Flags & OFN_FILEMUSTEXIST)) {
        warn(path + "\nFile not found.\nCheck the file name and try again.");
        return;
      }
      // The message box is the last operand, so it opens only when the file exists, this is a save
      // and the caller asked for the prompt. Any answer but Yes returns to the dialog.
      if (exists && save_ && (ofn_->Flags & OFN_OVERWRITEPROMPT) &&
          MessageBox(hwnd_, (path + " already exists.\nDo you want to replace it?").c_str(),
                     text_of(hwnd_).c_str(), MB_YESNO | MB_ICONWARNING) != IDYES)
        return;
      if (!exists && !save_ && (ofn_->Flags & OFN_CREATEPROMPT) &&
          MessageBox(hwnd_,
                     (path + "\nThis file does not exist.\nDo you want to create it?").c_str(),
                     text_of(hwnd_).c_str(), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    }
    answer = FileDialogAnswer{folder, names, static_cast<DWORD>(filter_ + 1)};
    // Read while the window still exists; run_file_dialog() needs it after the dialog has closed.
    read_only = IsDlgButtonChecked(hwnd_, chx1) == BST_CHECKED;
    EndDialog(hwnd_, IDOK);
  }

  OPENFILENAME* ofn_;
  bool save_;
  std::vector<std::pair<std::string, std::string>> filters_;
  // Counted from 0, one less than the caller's nFilterIndex.
  int filter_ = 0;
  std::string custom_;  // a pattern typed into the name field
  std::string folder_;
  std::string initial_name_;
};

BOOL run_file_dialog(OPENFILENAME* ofn, bool save) {
  detail::set_error(0);
  if (!ofn || ofn->lStructSize != sizeof(OPENFILENAME)) {
    detail::set_error(CDERR_STRUCTSIZE);
    return FALSE;
  }
  // Two bytes are the least deliver() needs to report the required size.
  if (!ofn->lpstrFile || ofn->nMaxFile < 2) {
    detail::set_error(CDERR_INITIALIZATION);
    return FALSE;
  }
  if (auto answerer = g_file_answerer.get()) {
    FileDialogCall call;
    call.owner = ofn->hwndOwner;
    call.save = save;
    call.title = ofn->lpstrTitle ? ofn->lpstrTitle : "";
    call.filters = parse_filter(ofn->lpstrFilter);
    // 0 means the caller named no filter, and the answerer is told the first.
    call.filter_index = ofn->nFilterIndex ? ofn->nFilterIndex : 1;
    starting_point(*ofn, &call.folder, &call.file_name);
    call.default_ext = ofn->lpstrDefExt ? ofn->lpstrDefExt : "";
    call.flags = ofn->Flags;
    std::optional<FileDialogAnswer> a = answerer(call);
    // An answer without names counts as a cancel; deliver() takes the first name without looking,
    // so an empty list must stop here.
    if (!a || a->names.empty()) return FALSE;
    // No folder in the answer means the one the dialog would have opened in. A folder that does
    // not exist is passed on as given, so the answer is not lost.
    std::string folder = a->folder.empty() ? call.folder : detail::existing_folder(a->folder);
    if (folder.empty()) folder = a->folder;
    // The answer says nothing about read-only, so the caller's own flag is handed back unchanged.
    return deliver(ofn, folder, a->names, a->filter_index ? a->filter_index : call.filter_index,
                   ofn->Flags & OFN_READONLY);
  }
  FileDialog dialog(ofn, save);
  const INT_PTR r = dialog.run(dialog.make(), ofn->hwndOwner,
                               (ofn->Flags & OFN_ENABLEHOOK) ? ofn->lpfnHook : nullptr, ofn);
  // A dialog that could not run sets an error; a cancel below leaves it at 0, which is how the
  // caller tells the two apart.
  if (r == -1) {
    detail::set_error(CDERR_DIALOGFAILURE);
    return FALSE;
  }
  if (r != IDOK || !dialog.answer) return FALSE;
  // Can still fail after the user chose: a buffer too small for the names gives FALSE with
  // FNERR_BUFFERTOOSMALL.
  return deliver(ofn, dialog.answer->folder, dialog.answer->names, dialog.answer->filter_index,
                 dialog.read_only);
}

}  // namespace

void set_file_dialog_answerer(
    std::function<std::optional<FileDialogAnswer>(const FileDialogCall&)> answerer) {
  g_file_answerer.set(std::move(answerer));
}

}  // namespace platform::dialogs

// Opening and saving differ only in the labels and in which question may be asked: creating a
// missing file here, replacing an existing one when saving.
BOOL GetOpenFileName(OPENFILENAME* ofn) { return platform::dialogs::run_file_dialog(ofn, false); }
BOOL GetSaveFileName(OPENFILENAME* ofn) { return platform::dialogs::run_file_dialog(ofn, true); }

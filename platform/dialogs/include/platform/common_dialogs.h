// The common dialogs: file open and save, the folder browser, colour and font. Each is a
// real modal dialog made of the predefined controls over Windows paths and the drive
// table, or, when a test has set an answerer for it, answered by that answerer without a
// window (as message boxes are). An answer goes through the same steps as the user's
// choice (default extension, the caller's buffer, the current directory, the LOGFONT), so
// the caller sees the same result either way.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi/types.h"
#include "platform/ui/messages.h"
#include "platform/ui/types.h"

// A hook procedure of a common dialog: sees every message of the dialog before it does
// (WM_INITDIALOG with the caller's structure as lParam); nonzero: handled.
using LPOFNHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);
using LPCCHOOKPROC = LPOFNHOOKPROC;
using LPCFHOOKPROC = LPOFNHOOKPROC;

// CommDlgExtendedError: 0 after OK or Cancel, else why the last dialog of the thread failed.
constexpr DWORD CDERR_DIALOGFAILURE = 0xFFFF, CDERR_STRUCTSIZE = 0x0001,
                CDERR_INITIALIZATION = 0x0002, FNERR_SUBCLASSFAILURE = 0x3001,
                FNERR_INVALIDFILENAME = 0x3002, FNERR_BUFFERTOOSMALL = 0x3003,
                CFERR_NOFONTS = 0x2001, CFERR_MAXLESSTHANMIN = 0x2002;
DWORD CommDlgExtendedError();

// ---- File open and save ----------------------------------------------------------------
constexpr DWORD OFN_READONLY = 0x1, OFN_OVERWRITEPROMPT = 0x2, OFN_HIDEREADONLY = 0x4,
                OFN_NOCHANGEDIR = 0x8, OFN_SHOWHELP = 0x10, OFN_ENABLEHOOK = 0x20,
                OFN_NOVALIDATE = 0x100, OFN_ALLOWMULTISELECT = 0x200,
                OFN_EXTENSIONDIFFERENT = 0x400, OFN_PATHMUSTEXIST = 0x800,
                OFN_FILEMUSTEXIST = 0x1000, OFN_CREATEPROMPT = 0x2000,
                OFN_NOREADONLYRETURN = 0x8000, OFN_EXPLORER = 0x80000,
                OFN_NODEREFERENCELINKS = 0x100000, OFN_LONGNAMES = 0x200000;

struct OPENFILENAME {
  DWORD lStructSize = sizeof(OPENFILENAME);
  HWND hwndOwner = nullptr;
  HINSTANCE hInstance = nullptr;
  // Pairs of description and patterns ("*.txt;*.log"), each ended by a zero byte, the list
  // by a second zero.
  LPCSTR lpstrFilter = nullptr;
  LPSTR lpstrCustomFilter = nullptr;
  DWORD nMaxCustFilter = 0;
  DWORD nFilterIndex = 0;  // 1-based, in and out
  // In: the initial name (or path). Out: the chosen path; with OFN_ALLOWMULTISELECT and
  // more than one file, the folder then each name, each ended by a zero byte and the list
  // by a second zero. When it does not fit: FALSE, FNERR_BUFFERTOOSMALL, and the size
  // needed (in bytes) in the first two bytes.
  LPSTR lpstrFile = nullptr;
  DWORD nMaxFile = 0;
  LPSTR lpstrFileTitle = nullptr;  // out: the chosen name without its folder
  DWORD nMaxFileTitle = 0;
  LPCSTR lpstrInitialDir = nullptr;
  LPCSTR lpstrTitle = nullptr;
  DWORD Flags = 0;
  WORD nFileOffset = 0;          // out: where the (first) name starts in lpstrFile
  WORD nFileExtension = 0;       // out: where its extension starts (0: none)
  LPCSTR lpstrDefExt = nullptr;  // added (after a dot) to a name typed without an extension
  LPARAM lCustData = 0;
  LPOFNHOOKPROC lpfnHook = nullptr;
  LPCSTR lpTemplateName = nullptr;
};
using OPENFILENAMEA = OPENFILENAME;
using LPOPENFILENAME = OPENFILENAME*;

BOOL GetOpenFileName(OPENFILENAME* ofn);
BOOL GetSaveFileName(OPENFILENAME* ofn);
inline constexpr auto& GetOpenFileNameA = GetOpenFileName;
inline constexpr auto& GetSaveFileNameA = GetSaveFileName;

// ---- The folder browser ----------------------------------------------------------------
// An item id list names one folder; the browser hands one to the caller, who frees it with
// CoTaskMemFree (or the shell allocator's Free).
struct SHITEMID {
  uint16_t cb;
  BYTE abID[1];
};
struct ITEMIDLIST {
  SHITEMID mkid;
};
using LPITEMIDLIST = ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;

using BFFCALLBACK = int (*)(HWND hwnd, UINT msg, LPARAM lparam, LPARAM data);
constexpr UINT BIF_RETURNONLYFSDIRS = 0x1, BIF_DONTGOBELOWDOMAIN = 0x2, BIF_STATUSTEXT = 0x4,
               BIF_RETURNFSANCESTORS = 0x8, BIF_EDITBOX = 0x10, BIF_VALIDATE = 0x20,
               BIF_NEWDIALOGSTYLE = 0x40, BIF_BROWSEFORCOMPUTER = 0x1000,
               BIF_BROWSEFORPRINTER = 0x2000, BIF_BROWSEINCLUDEFILES = 0x4000;
// To the callback: lparam 0 (initialised), the new selection's id list (changed).
constexpr UINT BFFM_INITIALIZED = 1, BFFM_SELCHANGED = 2, BFFM_VALIDATEFAILED = 3;
// To the browser's window: the status text (lParam: text); OK enabled (lParam); the
// selection (wParam TRUE: lParam is a path, FALSE: an id list).
constexpr UINT BFFM_SETSTATUSTEXT = WM_USER + 100, BFFM_ENABLEOK = WM_USER + 101,
               BFFM_SETSELECTION = WM_USER + 102;
constexpr UINT BFFM_SETSTATUSTEXTA = BFFM_SETSTATUSTEXT, BFFM_SETSELECTIONA = BFFM_SETSELECTION;

struct BROWSEINFO {
  HWND hwndOwner = nullptr;
  LPCITEMIDLIST pidlRoot = nullptr;  // nullptr: the desktop (every drive)
  LPSTR pszDisplayName = nullptr;    // out: the chosen folder's name (MAX_PATH bytes)
  LPCSTR lpszTitle = nullptr;
  UINT ulFlags = 0;
  BFFCALLBACK lpfn = nullptr;
  LPARAM lParam = 0;
  int iImage = 0;
};
using BROWSEINFOA = BROWSEINFO;

// The chosen folder's id list, or nullptr on Cancel.
LPITEMIDLIST SHBrowseForFolder(BROWSEINFO* bi);
// The folder's Windows path into `path` (MAX_PATH bytes); FALSE for a list that names none.
BOOL SHGetPathFromIDList(LPCITEMIDLIST list, LPSTR path);
// An id list for a Windows path (the caller frees it); nullptr when the path is refused.
LPITEMIDLIST ILCreateFromPath(LPCSTR path);
void ILFree(LPITEMIDLIST list);
inline constexpr auto& SHBrowseForFolderA = SHBrowseForFolder;
inline constexpr auto& SHGetPathFromIDListA = SHGetPathFromIDList;

// ---- Colour ----------------------------------------------------------------------------
constexpr DWORD CC_RGBINIT = 0x1, CC_FULLOPEN = 0x2, CC_PREVENTFULLOPEN = 0x4, CC_SHOWHELP = 0x8,
                CC_ENABLEHOOK = 0x10, CC_SOLIDCOLOR = 0x80, CC_ANYCOLOR = 0x100;

struct CHOOSECOLOR {
  DWORD lStructSize = sizeof(CHOOSECOLOR);
  HWND hwndOwner = nullptr;
  HWND hInstance = nullptr;
  COLORREF rgbResult = 0;            // in with CC_RGBINIT, out
  COLORREF* lpCustColors = nullptr;  // 16 colours, kept by the caller between calls
  DWORD Flags = 0;
  LPARAM lCustData = 0;
  LPCCHOOKPROC lpfnHook = nullptr;
  LPCSTR lpTemplateName = nullptr;
};
using CHOOSECOLORA = CHOOSECOLOR;
BOOL ChooseColor(CHOOSECOLOR* cc);
inline constexpr auto& ChooseColorA = ChooseColor;

// ---- Font ------------------------------------------------------------------------------
constexpr DWORD CF_SCREENFONTS = 0x1, CF_PRINTERFONTS = 0x2, CF_BOTH = 0x3, CF_SHOWHELP = 0x4,
                CF_ENABLEHOOK = 0x8, CF_INITTOLOGFONTSTRUCT = 0x40, CF_USESTYLE = 0x80,
                CF_EFFECTS = 0x100, CF_APPLY = 0x200, CF_LIMITSIZE = 0x2000,
                CF_NOVECTORFONTS = 0x800, CF_FIXEDPITCHONLY = 0x4000, CF_FORCEFONTEXIST = 0x10000,
                CF_TTONLY = 0x40000, CF_NOSCRIPTSEL = 0x800000;
constexpr WORD SCREEN_FONTTYPE = 0x2000, BOLD_FONTTYPE = 0x100, ITALIC_FONTTYPE = 0x200,
               REGULAR_FONTTYPE = 0x400;

struct CHOOSEFONT {
  DWORD lStructSize = sizeof(CHOOSEFONT);
  HWND hwndOwner = nullptr;
  HDC hDC = nullptr;  // a printer's; not used (the faces are the drawing layer's)
  // In with CF_INITTOLOGFONTSTRUCT, out: lfHeight is minus the size in pixels of the
  // screen (points x LOGPIXELSY / 72, rounded).
  LOGFONT* lpLogFont = nullptr;
  INT iPointSize = 0;  // out: tenths of a point
  DWORD Flags = 0;
  COLORREF rgbColors = 0;  // in and out with CF_EFFECTS
  LPARAM lCustData = 0;
  LPCFHOOKPROC lpfnHook = nullptr;
  LPCSTR lpTemplateName = nullptr;
  HINSTANCE hInstance = nullptr;
  LPSTR lpszStyle = nullptr;  // out (when given): the style's name (LF_FACESIZE bytes)
  WORD nFontType = 0;
  INT nSizeMin = 0, nSizeMax = 0;  // with CF_LIMITSIZE
};
using CHOOSEFONTA = CHOOSEFONT;
BOOL ChooseFont(CHOOSEFONT* cf);
inline constexpr auto& ChooseFontA = ChooseFont;

// Control ids of the common dialogs' templates, for hooks and class-library dialogs that
// adjust them.
constexpr int chx1 = 0x0410, chx2 = 0x0411, psh3 = 0x0402, psh15 = 0x040E, pshHelp = psh15,
              stc1 = 0x0440, stc2 = 0x0441, stc3 = 0x0442, stc4 = 0x0443, stc5 = 0x0444,
              lst1 = 0x0460, lst2 = 0x0461, cmb1 = 0x0470, cmb2 = 0x0471, cmb3 = 0x0472,
              cmb4 = 0x0473, edt1 = 0x0480, grp1 = 0x0430, grp2 = 0x0431;

namespace platform::dialogs {

// ---- Answerers for tests -------------------------------------------------------------
// Each answerer gets what the caller asked for and answers as a user would: nullopt is
// Cancel. Set none (nullptr) to show the real dialog again.

struct FileDialogCall {
  HWND owner = nullptr;
  bool save = false;
  std::string title;
  std::vector<std::pair<std::string, std::string>> filters;  // (description, patterns)
  DWORD filter_index = 1;                                    // 1-based
  std::string folder;     // the folder the dialog opens in (Windows form)
  std::string file_name;  // the initial name
  std::string default_ext;
  DWORD flags = 0;
};
struct FileDialogAnswer {
  std::string folder;              // Windows form; empty: the call's folder
  std::vector<std::string> names;  // one, or several with OFN_ALLOWMULTISELECT
  DWORD filter_index = 0;          // 0: as called
};
void set_file_dialog_answerer(
    std::function<std::optional<FileDialogAnswer>(const FileDialogCall&)> answerer);

struct FolderBrowserCall {
  HWND owner = nullptr;
  std::string title;
  UINT flags = 0;
  std::string root;  // empty: the desktop
};
// The answer is the chosen folder's Windows path.
void set_folder_browser_answerer(
    std::function<std::optional<std::string>(const FolderBrowserCall&)> answerer);

struct ColorDialogCall {
  HWND owner = nullptr;
  COLORREF initial = 0;
  DWORD flags = 0;
  COLORREF custom[16] = {};
};
struct ColorDialogAnswer {
  COLORREF color = 0;
  std::optional<std::vector<COLORREF>> custom;  // the custom colours as the user left them
};
void set_color_dialog_answerer(
    std::function<std::optional<ColorDialogAnswer>(const ColorDialogCall&)> answerer);

struct FontDialogCall {
  HWND owner = nullptr;
  DWORD flags = 0;
  std::string face;    // initial (CF_INITTOLOGFONTSTRUCT), else empty
  int point_size = 0;  // whole points, initial
  LONG weight = FW_NORMAL;
  bool italic = false;
  COLORREF color = 0;
};
struct FontDialogAnswer {
  std::string face;
  int point_size = 0;  // whole points
  LONG weight = FW_NORMAL;
  bool italic = false, underline = false, strike_out = false;
  COLORREF color = 0;  // taken with CF_EFFECTS
};
void set_font_dialog_answerer(
    std::function<std::optional<FontDialogAnswer>(const FontDialogCall&)> answerer);

// Told of every common dialog this process shows, once it is up and its loop runs: a test
// drives the dialog from here with the user_* actions (or looks at it).
void set_dialog_observer(std::function<void(HWND dialog)> observer);

// Splits a filter list ("desc\0patterns\0...\0\0") into its pairs; a description
// without patterns at the end is left out, and surrounding blanks are trimmed.
std::vector<std::pair<std::string, std::string>> parse_filter(const char* filter);

// The faces the font dialog offers, in its order.
std::vector<std::string> font_dialog_faces();

}  // namespace platform::dialogs

// Dialogs and the basic controls as models (state and notifications, no drawing), and
// message boxes. Dialogs are built from templates defined in code (platform/resources.h);
// tests drive them by control id through the user_* actions and answer message boxes
// through a hook.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/cstring.h"
#include "platform/resources.h"
#include "platform/ui.h"

using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

// Dialog results and standard control ids.
constexpr int IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7, IDCLOSE = 8,
              IDHELP = 9;
constexpr UINT DM_GETDEFID = WM_USER + 0, DM_SETDEFID = WM_USER + 1;
constexpr WORD DC_HASDEFID = 0x534B;
constexpr DWORD DS_MODALFRAME = 0x80, DS_SETFONT = 0x40, DS_CENTER = 0x0800, DS_CONTROL = 0x0400;
constexpr int DWLP_DLGPROC = 8;

// Buttons.
constexpr DWORD BS_PUSHBUTTON = 0x0, BS_DEFPUSHBUTTON = 0x1, BS_CHECKBOX = 0x2, BS_AUTOCHECKBOX = 0x3,
                BS_RADIOBUTTON = 0x4, BS_3STATE = 0x5, BS_AUTO3STATE = 0x6, BS_GROUPBOX = 0x7,
                BS_AUTORADIOBUTTON = 0x9, BS_OWNERDRAW = 0xB, BS_TYPEMASK = 0xF;
constexpr UINT BM_GETCHECK = 0x00F0, BM_SETCHECK = 0x00F1, BM_GETSTATE = 0x00F2, BM_SETSTATE = 0x00F3,
               BM_SETSTYLE = 0x00F4, BM_CLICK = 0x00F5;
constexpr UINT BST_UNCHECKED = 0, BST_CHECKED = 1, BST_INDETERMINATE = 2, BST_PUSHED = 4, BST_FOCUS = 8;
constexpr WORD BN_CLICKED = 0, BN_DOUBLECLICKED = 5, BN_SETFOCUS = 6, BN_KILLFOCUS = 7;
// Statics.
constexpr DWORD SS_LEFT = 0x0, SS_CENTER = 0x1, SS_RIGHT = 0x2, SS_ICON = 0x3, SS_BITMAP = 0xE, SS_NOTIFY = 0x100;
// Edits. Lengths and limits are bytes of the multibyte (CP932) form, as the programs
// count them; selection positions are bytes of the UTF-8 text.
constexpr DWORD ES_LEFT = 0x0, ES_MULTILINE = 0x4, ES_UPPERCASE = 0x8, ES_PASSWORD = 0x20, ES_AUTOVSCROLL = 0x40,
                ES_AUTOHSCROLL = 0x80, ES_READONLY = 0x800, ES_WANTRETURN = 0x1000, ES_NUMBER = 0x2000;
constexpr UINT EM_GETSEL = 0x00B0, EM_SETSEL = 0x00B1, EM_GETMODIFY = 0x00B8, EM_SETMODIFY = 0x00B9,
               EM_GETLINECOUNT = 0x00BA, EM_REPLACESEL = 0x00C2, EM_LIMITTEXT = 0x00C5, EM_SETLIMITTEXT = 0x00C5,
               EM_SETREADONLY = 0x00CF, EM_GETLIMITTEXT = 0x00D5;
constexpr WORD EN_SETFOCUS = 0x0100, EN_KILLFOCUS = 0x0200, EN_CHANGE = 0x0300, EN_UPDATE = 0x0400,
               EN_MAXTEXT = 0x0501;
// List boxes.
constexpr DWORD LBS_NOTIFY = 0x1, LBS_SORT = 0x2, LBS_MULTIPLESEL = 0x8, LBS_EXTENDEDSEL = 0x800;
constexpr UINT LB_ADDSTRING = 0x0180, LB_INSERTSTRING = 0x0181, LB_DELETESTRING = 0x0182,
               LB_RESETCONTENT = 0x0184, LB_SETSEL = 0x0185, LB_SETCURSEL = 0x0186, LB_GETSEL = 0x0187,
               LB_GETCURSEL = 0x0188, LB_GETTEXT = 0x0189, LB_GETTEXTLEN = 0x018A, LB_GETCOUNT = 0x018B,
               LB_SELECTSTRING = 0x018C, LB_FINDSTRING = 0x018F, LB_GETSELCOUNT = 0x0190,
               LB_GETSELITEMS = 0x0191, LB_GETITEMDATA = 0x0199, LB_SETITEMDATA = 0x019A,
               LB_FINDSTRINGEXACT = 0x01A2;
constexpr LRESULT LB_ERR = -1, LB_ERRSPACE = -2;
constexpr WORD LBN_SELCHANGE = 1, LBN_DBLCLK = 2, LBN_SELCANCEL = 3, LBN_SETFOCUS = 4, LBN_KILLFOCUS = 5;
// Combo boxes.
constexpr DWORD CBS_SIMPLE = 0x1, CBS_DROPDOWN = 0x2, CBS_DROPDOWNLIST = 0x3, CBS_AUTOHSCROLL = 0x40,
                CBS_SORT = 0x100;
constexpr UINT CB_GETEDITSEL = 0x0140, CB_LIMITTEXT = 0x0141, CB_SETEDITSEL = 0x0142, CB_ADDSTRING = 0x0143,
               CB_DELETESTRING = 0x0144, CB_GETCOUNT = 0x0146, CB_GETCURSEL = 0x0147, CB_GETLBTEXT = 0x0148,
               CB_GETLBTEXTLEN = 0x0149, CB_INSERTSTRING = 0x014A, CB_RESETCONTENT = 0x014B,
               CB_FINDSTRING = 0x014C, CB_SELECTSTRING = 0x014D, CB_SETCURSEL = 0x014E,
               CB_SHOWDROPDOWN = 0x014F, CB_GETITEMDATA = 0x0150, CB_SETITEMDATA = 0x0151,
               CB_GETDROPPEDSTATE = 0x0157, CB_FINDSTRINGEXACT = 0x0158, CB_INITSTORAGE = 0x0161;
constexpr LRESULT CB_ERR = -1, CB_ERRSPACE = -2;
constexpr WORD CBN_SELCHANGE = 1, CBN_DBLCLK = 2, CBN_SETFOCUS = 3, CBN_KILLFOCUS = 4, CBN_EDITCHANGE = 5,
               CBN_EDITUPDATE = 6, CBN_DROPDOWN = 7, CBN_CLOSEUP = 8, CBN_SELENDOK = 9, CBN_SELENDCANCEL = 10;

// ---- Dialogs ------------------------------------------------------------------------
// Modal: disables the owner, runs a nested loop (the pre-translation chain, the dialog
// keys, dispatch) until EndDialog, enables the owner, destroys the dialog and returns
// EndDialog's result; -1 when the dialog could not be made. A WM_QUIT seen by the loop
// ends the dialog with IDCANCEL and is posted again for the outer loop.
INT_PTR DialogBoxIndirectParam(const DialogTemplate* tmpl, HWND owner, DLGPROC proc, LPARAM param);
HWND CreateDialogIndirectParam(const DialogTemplate* tmpl, HWND owner, DLGPROC proc, LPARAM param);
// From the resources of `module` (nullptr: the current module), by id.
INT_PTR DialogBoxParam(const char* module, UINT id, HWND owner, DLGPROC proc, LPARAM param);
HWND CreateDialogParam(const char* module, UINT id, HWND owner, DLGPROC proc, LPARAM param);
BOOL EndDialog(HWND dlg, INT_PTR result);
LRESULT DefDlgProc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam);
BOOL IsDialogMessage(HWND dlg, MSG* msg);
HWND GetDlgItem(HWND dlg, int id);
LRESULT SendDlgItemMessage(HWND dlg, int id, UINT msg, WPARAM wparam, LPARAM lparam);
UINT GetDlgItemText(HWND dlg, int id, char* buffer, int max_count);
BOOL SetDlgItemText(HWND dlg, int id, const char* text);
UINT GetDlgItemInt(HWND dlg, int id, BOOL* translated, BOOL is_signed);
BOOL SetDlgItemInt(HWND dlg, int id, UINT value, BOOL is_signed);
UINT IsDlgButtonChecked(HWND dlg, int id);
BOOL CheckDlgButton(HWND dlg, int id, UINT check);
BOOL CheckRadioButton(HWND dlg, int first_id, int last_id, int check_id);
HWND GetNextDlgTabItem(HWND dlg, HWND ctl, BOOL previous);
// Dialog units to pixels (base units 6 x 13 for an 8-point font, scaled by point size).
BOOL MapDialogRect(HWND dlg, RECT* rect);

// A dialog object in the manner of the class library's: override the handlers, then
// DoModal or Create.
class CDialog {
 public:
  CDialog(const char* module, UINT template_id, HWND parent = nullptr);
  CDialog(DialogTemplate tmpl, HWND parent = nullptr);
  virtual ~CDialog();

  INT_PTR DoModal();
  BOOL Create(HWND parent = nullptr);
  void EndDialog(int result);
  BOOL DestroyWindow();
  HWND GetDlgItem(int id) const { return ::GetDlgItem(m_hWnd, id); }
  HWND GetSafeHwnd() const { return m_hWnd; }

  HWND m_hWnd = nullptr;

 protected:
  virtual BOOL OnInitDialog() { return TRUE; }
  virtual void OnOK() { EndDialog(IDOK); }
  virtual void OnCancel() { EndDialog(IDCANCEL); }
  // WM_COMMAND; TRUE when handled. The default calls OnOK / OnCancel for IDOK / IDCANCEL.
  virtual BOOL OnCommand(WPARAM wparam, LPARAM lparam);
  // Every other message; set *handled to answer it with the returned value.
  virtual LRESULT OnMessage(UINT msg, WPARAM wparam, LPARAM lparam, bool* handled) { return 0; }
  virtual void PostNcDestroy() {}

 private:
  static INT_PTR dialog_proc(HWND, UINT, WPARAM, LPARAM);
  DialogTemplate tmpl_;
  bool have_tmpl_ = false;
  HWND parent_ = nullptr;
};

// ---- Message boxes ------------------------------------------------------------------
constexpr UINT MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4,
               MB_RETRYCANCEL = 0x5, MB_TYPEMASK = 0xF;
constexpr UINT MB_ICONHAND = 0x10, MB_ICONSTOP = 0x10, MB_ICONERROR = 0x10, MB_ICONQUESTION = 0x20,
               MB_ICONEXCLAMATION = 0x30, MB_ICONWARNING = 0x30, MB_ICONASTERISK = 0x40,
               MB_ICONINFORMATION = 0x40, MB_ICONMASK = 0xF0;
constexpr UINT MB_DEFBUTTON1 = 0x0, MB_DEFBUTTON2 = 0x100, MB_DEFBUTTON3 = 0x200, MB_DEFMASK = 0xF00;
constexpr UINT MB_APPLMODAL = 0x0, MB_SYSTEMMODAL = 0x1000, MB_TASKMODAL = 0x2000, MB_SETFOREGROUND = 0x10000,
               MB_TOPMOST = 0x40000;

int MessageBox(HWND owner, const char* text, const char* caption, UINT type);
// The class library's forms: the caption is the program's title; by id, the text comes
// from the current module's string table.
int AfxMessageBox(const char* text, UINT type = MB_OK, UINT help_id = 0);
int AfxMessageBox(UINT string_id, UINT type = MB_OK, UINT help_id = UINT(-1));
// "%1" in string `id` replaced by `s1`.
void AfxFormatString1(CString& out, UINT id, const char* s1);


// The same calls under the names of their multibyte forms.
inline constexpr auto& DialogBoxIndirectParamA = DialogBoxIndirectParam;
inline constexpr auto& CreateDialogIndirectParamA = CreateDialogIndirectParam;
inline constexpr auto& DialogBoxParamA = DialogBoxParam;
inline constexpr auto& CreateDialogParamA = CreateDialogParam;
inline constexpr auto& DefDlgProcA = DefDlgProc;
inline constexpr auto& IsDialogMessageA = IsDialogMessage;
inline constexpr auto& SendDlgItemMessageA = SendDlgItemMessage;
inline constexpr auto& GetDlgItemTextA = GetDlgItemText;
inline constexpr auto& SetDlgItemTextA = SetDlgItemText;
inline constexpr auto& GetDlgItemIntA = GetDlgItemInt;
inline constexpr auto& SetDlgItemIntA = SetDlgItemInt;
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

// What a user does to a control, as the presenter (or a test) reports it: the control
// changes and notifies its parent exactly as for real input.
void user_click(HWND control);                     // button: click (check boxes and radio buttons too)
void user_select(HWND control, int index);          // list box or combo box item
void user_type(HWND control, const std::string& text);  // edit or combo edit: text typed at the caret
void user_key(HWND focus, UINT vk);                 // WM_KEYDOWN/WM_KEYUP through the queue of `focus`

}  // namespace platform::ui

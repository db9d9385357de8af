// Dialogs built from templates defined in code (platform/resources.h): modal and
// modeless, the dialog manager's keys, access to items by control id.
#pragma once

#include "platform/resources.h"
#include "platform/ui.h"

using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

// Dialog results and standard control ids.
constexpr int IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7,
              IDCLOSE = 8, IDHELP = 9;
constexpr UINT DM_GETDEFID = WM_USER + 0, DM_SETDEFID = WM_USER + 1;
constexpr WORD DC_HASDEFID = 0x534B;
constexpr DWORD DS_ABSALIGN = 0x01, DS_MODALFRAME = 0x80, DS_SETFONT = 0x40, DS_CENTER = 0x0800,
                DS_CONTROL = 0x0400;
constexpr int DWLP_DLGPROC = 8;
// A child dialog of DS_CONTROL gets it: its controls are in its parent dialog's Tab order.
constexpr DWORD WS_EX_CONTROLPARENT = 0x00010000;

// ---- Dialogs ------------------------------------------------------------------------
// Placement of a dialog that is not a child: the template's position is relative to the
// owner's client area (to the screen without an owner, or with DS_ABSALIGN); DS_CENTER
// centres it over its owner (over the work area without one). Shown, it is kept on its
// monitor's work area with its caption in view.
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
// The next (or previous) shown, enabled control of `ctl`'s group: from the nearest WS_GROUP
// control at or before it up to the next WS_GROUP control, round at the ends. The arrow
// keys move the focus this way among buttons, and an automatic radio button they reach is
// chosen.
HWND GetNextDlgGroupItem(HWND dlg, HWND ctl, BOOL previous);
// Dialog units to pixels (base units 6 x 13 for an 8-point font, scaled by point size).
BOOL MapDialogRect(HWND dlg, RECT* rect);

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

// The class library's common dialogs: CFileDialog, CColorDialog and CFontDialog over the
// system's dialogs. While one runs its window is the object's (OnInitDialog after the
// system's own initialisation, the message map, GetDlgItem), so a derived dialog can adjust
// the system's controls; OK and Cancel stay the system dialog's own.
#pragma once

#include <vector>

#include "platform/classlib/dialog.h"
#include "platform/common_dialogs.h"
#include "platform/cstring.h"
#include "platform/kernel/objects.h"

// Where GetNextPathName is in a multiple selection (null after the last).
struct __POSITION;
using POSITION = __POSITION*;

class CCommonDialog : public CDialog {
  DECLARE_DYNAMIC(CCommonDialog)
 public:
  explicit CCommonDialog(CWnd* pParentWnd = nullptr) : parent_(pParentWnd) {}

 protected:
  void OnOK() override;
  void OnCancel() override;
  HWND ParentHandle() const { return parent_ ? parent_->GetSafeHwnd() : nullptr; }
  // The hook every class-library common dialog gives the system dialog: the window of the
  // dialog being started becomes this object's.
  static UINT_PTR HookProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  // Runs the system dialog (`show` with the caller's structure): IDOK, IDCANCEL.
  INT_PTR Run(BOOL (*show)(void*), void* structure);

 private:
  CWnd* parent_;
};

class CFileDialog : public CCommonDialog {
  DECLARE_DYNAMIC(CFileDialog)
 public:
  // The filter is "description|patterns|...|" (a missing final "|" is allowed).
  explicit CFileDialog(BOOL bOpenFileDialog, const char* lpszDefExt = nullptr,
                       const char* lpszFileName = nullptr,
                       DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       const char* lpszFilter = nullptr, CWnd* pParentWnd = nullptr);
  INT_PTR DoModal() override;

  CString GetPathName() const;   // the (first) chosen path
  CString GetFileName() const;   // its name
  CString GetFileExt() const;    // its extension, without the dot
  CString GetFileTitle() const;  // its name without the extension
  BOOL GetReadOnlyPref() const { return (m_ofn.Flags & OFN_READONLY) ? TRUE : FALSE; }
  // Every chosen path in turn (one alone, or each of a multiple selection).
  POSITION GetStartPosition() const;
  CString GetNextPathName(POSITION& pos) const;

  OPENFILENAME m_ofn;

 protected:
  BOOL m_bOpenFileDialog;
  char m_szFileName[MAX_PATH] = {};
  char m_szFileTitle[64] = {};

 private:
  std::string filter_;
  std::string def_ext_;
};

class CColorDialog : public CCommonDialog {
  DECLARE_DYNAMIC(CColorDialog)
 public:
  explicit CColorDialog(COLORREF clrInit = 0, DWORD dwFlags = 0, CWnd* pParentWnd = nullptr);
  INT_PTR DoModal() override;
  // The colour chosen; after Cancel, the one the dialog was given.
  COLORREF GetColor() const { return m_cc.rgbResult; }
  void SetCurrentColor(COLORREF clr) { m_cc.rgbResult = clr; }
  // The custom colours every colour dialog of the program starts from and keeps.
  static COLORREF* GetSavedCustomColors();

  CHOOSECOLOR m_cc;
};

class CFontDialog : public CCommonDialog {
  DECLARE_DYNAMIC(CFontDialog)
 public:
  explicit CFontDialog(const LOGFONT* lplfInitial = nullptr,
                       DWORD dwFlags = CF_EFFECTS | CF_SCREENFONTS, HDC hdcPrinter = nullptr,
                       CWnd* pParentWnd = nullptr);
  INT_PTR DoModal() override;

  void GetCurrentFont(LOGFONT* lplf) const { *lplf = m_lf; }
  CString GetFaceName() const { return CString(m_lf.lfFaceName); }
  CString GetStyleName() const { return CString(m_szStyleName); }
  int GetSize() const { return m_cf.iPointSize; }  // tenths of a point
  COLORREF GetColor() const { return m_cf.rgbColors; }
  int GetWeight() const { return static_cast<int>(m_lf.lfWeight); }
  BOOL IsStrikeOut() const { return m_lf.lfStrikeOut ? TRUE : FALSE; }
  BOOL IsUnderline() const { return m_lf.lfUnderline ? TRUE : FALSE; }
  BOOL IsBold() const { return m_lf.lfWeight == FW_BOLD ? TRUE : FALSE; }
  BOOL IsItalic() const { return m_lf.lfItalic ? TRUE : FALSE; }

  CHOOSEFONT m_cf;
  LOGFONT m_lf{};

 protected:
  char m_szStyleName[64] = {};
};

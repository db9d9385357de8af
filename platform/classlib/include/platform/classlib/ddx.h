// Dialog data exchange: DoDataExchange moves values between controls and members in one
// direction (m_bSaveAndValidate: from the controls) and checks them. A check that fails
// shows its message, puts the focus on the control and ends the exchange: UpdateData
// then answers FALSE. A value that is not a number is not exchanged; a value checked
// after its exchange (DDV_) is already in its member when it is refused, and the members
// after it keep what they had.
//
// Texts are limited in bytes of their CP932 form, the unit the edits count in.
#pragma once

#include "platform/classlib/wnd.h"

class CDataExchange {
 public:
  CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
      : m_pDlgWnd(pDlgWnd), m_bSaveAndValidate(bSaveAndValidate) {}
  CWnd* m_pDlgWnd;
  BOOL m_bSaveAndValidate;
  // The control `nIDC`, remembered as the one the next failure puts the focus on.
  HWND PrepareCtrl(int nIDC);
  HWND PrepareEditCtrl(int nIDC);
  // Puts the focus on the last prepared control (an edit's text selected) and ends the
  // exchange (throws CUserException).
  [[noreturn]] void Fail();

  HWND m_hWndLastControl = nullptr;
  BOOL m_bEditLastControl = FALSE;
};

// Thrown by a failed check, after its message; UpdateData catches it.
class CUserException {};
[[noreturn]] void AfxThrowUserException();

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value);
void DDX_Text(CDataExchange* pDX, int nIDC, long& value);
void DDX_Text(CDataExchange* pDX, int nIDC, double& value);
void DDX_Text(CDataExchange* pDX, int nIDC, float& value);
void DDX_Check(CDataExchange* pDX, int nIDC, int& value);
// The index of the checked button of the group that starts at nIDC (-1: none).
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value);
void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index);
void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index);
void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value);
void DDX_LBString(CDataExchange* pDX, int nIDC, CString& value);
// Attaches `rControl` to the control (once).
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);

// Loading: limits the edit to nChars bytes. Saving: a longer text fails with the message.
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars);
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal);
void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal);
void DDV_MinMaxLong(CDataExchange* pDX, long value, long minVal, long maxVal);
void DDV_MinMaxDWord(CDataExchange* pDX, DWORD value, DWORD minVal, DWORD maxVal);
void DDV_MinMaxDouble(CDataExchange* pDX, const double& value, double minVal, double maxVal);
void DDV_MinMaxFloat(CDataExchange* pDX, const float& value, float minVal, float maxVal);

namespace platform::classlib {
// The messages a failed check shows ("%1", "%2": the limits).
inline constexpr const char* kMaxCharsText = "Enter no more than %1 characters.";
inline constexpr const char* kIntText = "Please enter an integer.";
inline constexpr const char* kUIntText = "Please enter a positive integer.";
inline constexpr const char* kRealText = "Please enter a number.";
inline constexpr const char* kIntRangeText = "Please enter an integer between %1 and %2.";
inline constexpr const char* kRealRangeText = "Please enter a number between %1 and %2.";
}  // namespace platform::classlib

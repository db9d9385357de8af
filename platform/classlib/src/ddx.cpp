// Dialog data exchange and validation.
#include "platform/classlib/ddx.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

#include "platform/classlib/message_box.h"
#include "platform/text.h"

namespace {

// Moves values between a dialog's controls and the program's variables, and checks them.
// m_bSaveAndValidate sets the direction: true reads the controls, false fills them. The DDX
// functions look up their control through the exchange object, which remembers it as the last one,
// and the DDV functions rely on that memory, so a check must directly follow the exchange of its
// own control. A bad value shows a message, puts the focus back on the remembered control and
// throws CUserException, so the exchanges after it do not run.
std::string format2(const char* text, const std::string& a, const std::string& b = {}) {
  std::string s = text;
  for (auto [key, value] : {std::pair<const char*, const std::string*>{"%1", &a}, {"%2", &b}}) {
    // Replaces the first occurrence of each mark and skips a mark the text lacks: "%1 - %2" with 1
    // and 10 becomes "1 - 10".
    if (auto p = s.find(key); p != std::string::npos) s.replace(p, 2, *value);
  }
  return s;
}

// The message comes first because Fail throws; the focus is then set after the message box has
// closed. Callers rely on this never returning and go on as if the value were good.
[[noreturn]] void fail_with(CDataExchange* pDX, const std::string& message) {
  AfxMessageBox(message.c_str(), MB_ICONEXCLAMATION);
  pDX->Fail();
}

std::string control_text(HWND h) {
  int n = ::GetWindowTextLength(h);
  // The reported length leaves out the ending zero, hence the extra byte. The text is then cut to
  // the count really copied, and a failed read gives an empty string.
  std::string s(static_cast<size_t>(n) + 1, '\0');
  int got = ::GetWindowText(h, s.data(), n + 1);
  s.resize(static_cast<size_t>(got > 0 ? got : 0));
  return s;
}

// Strips spaces and tabs from both ends, so " 12 " gives "12"; text of nothing else gives an empty
// string.
std::string trimmed(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

// Whole text as a signed or unsigned 64-bit number; false when it is not one.
bool parse_int(const std::string& text, bool is_signed, int64_t lo, int64_t hi, int64_t& out) {
  std::string t = trimmed(text);
  if (t.empty()) return false;
  // Negative numbers would fail the lower bound anyway, but "-0" reads as 0 and would pass without
  // this test.
  if (!is_signed && t[0] == '-') return false;
  errno = 0;
  char* end = nullptr;
  long long v = strtoll(t.c_str(), &end, 10);
  // errno catches numbers too big for 64 bits, and *end catches text left over, as in "12a", or
  // text with no digits at all, where end stays at the start. The bounds then narrow the result to
  // the caller's type: 5000000000 parses but is refused for a 32-bit int.
  if (errno || *end || v < lo || v > hi) return false;
  out = v;
  return true;
}

// Shared by the whole-number DDX_Text overloads; the limits of T serve as the accepted range. When
// reading, value is assigned only after the text has passed, so a refused entry leaves the
// variable as it was.
template <typename T>
void exchange_int(CDataExchange* pDX, int nIDC, T& value, const char* bad_text) {
  HWND h = pDX->PrepareEditCtrl(nIDC);
  if (!pDX->m_bSaveAndValidate) {
    ::SetWindowText(h, std::to_string(value).c_str());
    return;
  }
  int64_t v = 0;
  constexpr bool is_signed = std::is_signed_v<T>;
  if (!parse_int(control_text(h), is_signed, static_cast<int64_t>(std::numeric_limits<T>::min()),
                 static_cast<int64_t>(std::numeric_limits<T>::max()), v))
    fail_with(pDX, bad_text);
  value = static_cast<T>(v);
}

template <typename T>
void exchange_real(CDataExchange* pDX, int nIDC, T& value, int digits) {
  HWND h = pDX->PrepareEditCtrl(nIDC);
  if (!pDX->m_bSaveAndValidate) {
    char buf[64];
    // The digit count keeps binary noise out of the control: a float 0.1 shows as "0.1" with 6
    // digits, but would show as "0.100000001490116" with 15.
    snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(value));
    ::SetWindowText(h, buf);
    return;
  }
  std::string t = trimmed(control_text(h));
  char* end = nullptr;
  errno = 0;
  double v = strtod(t.c_str(), &end);
  // The empty test is needed because strtod on an empty string returns 0 with *end already zero,
  // which would otherwise pass as a number.
  if (t.empty() || errno || *end) fail_with(pDX, platform::classlib::kRealText);
  value = static_cast<T>(v);
}

// Both bounds are allowed values: with 1 to 10, 10 passes and 11 fails. Nothing is checked while
// the controls are being filled, so a variable out of range can still be shown.
template <typename T>
void check_range(CDataExchange* pDX, T value, T minVal, T maxVal, const char* text) {
  if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal)) return;
  fail_with(pDX, format2(text, std::to_string(minVal), std::to_string(maxVal)));
}

void check_real_range(CDataExchange* pDX, double value, double minVal, double maxVal, int digits) {
  // A NaN fails both comparisons and so is refused like a value out of range.
  if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal)) return;
  char a[64], b[64];
  snprintf(a, sizeof a, "%.*g", digits, minVal);
  snprintf(b, sizeof b, "%.*g", digits, maxVal);
  fail_with(pDX, format2(platform::classlib::kRealRangeText, a, b));
}

}  // namespace

void AfxThrowUserException() { throw CUserException(); }

// Records the control for a later Fail or DDV call. The edit flag is cleared so that a failure on
// a button or list does not send it an edit message.
HWND CDataExchange::PrepareCtrl(int nIDC) {
  HWND h = ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC);
  m_hWndLastControl = h;
  m_bEditLastControl = FALSE;
  return h;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC) {
  HWND h = PrepareCtrl(nIDC);
  // Must come after PrepareCtrl, which clears the flag.
  m_bEditLastControl = TRUE;
  return h;
}

// Throws in both directions; the focus moves only when reading. In an edit control the whole text
// is selected, so that typing replaces the bad entry.
void CDataExchange::Fail() {
  if (m_bSaveAndValidate && m_hWndLastControl) {
    ::SetFocus(m_hWndLastControl);
    if (m_bEditLastControl) ::SendMessage(m_hWndLastControl, EM_SETSEL, 0, -1);
  }
  AfxThrowUserException();
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
  HWND h = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate)
    value = control_text(h);
  else
    ::SetWindowText(h, value.c_str());
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value) {
  exchange_int(pDX, nIDC, value, platform::classlib::kIntText);
}
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value) {
  exchange_int(pDX, nIDC, value, platform::classlib::kUIntText);
}
void DDX_Text(CDataExchange* pDX, int nIDC, long& value) {
  exchange_int(pDX, nIDC, value, platform::classlib::kIntText);
}
// 15 and 6 are the decimal digits that a double and a float can carry without loss; the range
// messages below use the same counts.
void DDX_Text(CDataExchange* pDX, int nIDC, double& value) { exchange_real(pDX, nIDC, value, 15); }
void DDX_Text(CDataExchange* pDX, int nIDC, float& value) { exchange_real(pDX, nIDC, value, 6); }

// The value is the button's state itself, so a three-state box can also give 2
// (BST_INDETERMINATE).
void DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
  HWND h = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate)
    value = static_cast<int>(::SendMessage(h, BM_GETCHECK, 0, 0));
  else
    ::SendMessage(h, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

// nIDC must be the first button of the group. The value is the checked button's place counted from
// 0, so the second button gives 1.
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value) {
  HWND h = pDX->PrepareCtrl(nIDC);
  // Stays -1 if the scan finds no checked button; filling with -1 likewise unchecks the whole
  // group.
  if (pDX->m_bSaveAndValidate) value = -1;
  // The group: this button and the radio buttons after it up to the next WS_GROUP.
  int index = 0;
  for (HWND b = h; b; b = ::GetWindow(b, GW_HWNDNEXT), ++index) {
    // The first button normally carries WS_GROUP itself, so it is left out of the test; otherwise
    // the loop would end at once.
    if (b != h && (::GetWindowLongPtr(b, GWL_STYLE) & WS_GROUP)) break;
    if (pDX->m_bSaveAndValidate) {
      if (::SendMessage(b, BM_GETCHECK, 0, 0) == BST_CHECKED) value = index;
    } else {
      ::SendMessage(b, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
    }
  }
}

// No selection reads as -1 (CB_ERR), and setting -1 clears the selection, so the value survives a
// round trip.
void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index) {
  HWND h = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate)
    index = static_cast<int>(::SendMessage(h, CB_GETCURSEL, 0, 0));
  else
    ::SendMessage(h, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index) {
  HWND h = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate)
    index = static_cast<int>(::SendMessage(h, LB_GETCURSEL, 0, 0));
  else
    ::SendMessage(h, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value) {
  HWND h = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    // Takes the shown text and not the selected item, so text typed into the edit part is returned
    // even if the list does not hold it.
    value = control_text(h);
    return;
  }
  // Selects the item that begins with the text; a combo box with an edit shows the text.
  auto i = ::SendMessage(h, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                         reinterpret_cast<LPARAM>(value.c_str()));
  // No item matched, so the text is put in directly.
  if (i == CB_ERR) ::SetWindowText(h, value.c_str());
}

void DDX_LBString(CDataExchange* pDX, int nIDC, CString& value) {
  HWND h = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    auto i = ::SendMessage(h, LB_GETCURSEL, 0, 0);
    // Nothing selected: the variable is emptied, so it does not keep an earlier choice.
    if (i == LB_ERR) {
      value.Empty();
      return;
    }
    auto n = ::SendMessage(h, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
    std::string s(static_cast<size_t>(n > 0 ? n : 0) + 1, '\0');
    ::SendMessage(h, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(s.data()));
    // The reported length can be larger than the text, so the string is cut at the zero that
    // LB_GETTEXT wrote.
    s.resize(strlen(s.c_str()));
    value = s;
    return;
  }
  ::SendMessage(h, LB_SELECTSTRING, static_cast<WPARAM>(-1),
                reinterpret_cast<LPARAM>(value.c_str()));
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
  // An exchange runs many times over a dialog's life, but a control is attached once. This early
  // return also leaves the last control as it was.
  if (rControl.m_hWnd) return;
  HWND h = pDX->PrepareCtrl(nIDC);
  if (!rControl.SubclassWindow(h)) pDX->Fail();
}

// Filling the controls sets the typing limit in the edit box; reading them checks the length. Both
// need the DDX_Text of the same control just before.
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars) {
  if (!pDX->m_bSaveAndValidate) {
    if (pDX->m_hWndLastControl && pDX->m_bEditLastControl)
      ::SendMessage(pDX->m_hWndLastControl, EM_LIMITTEXT, static_cast<WPARAM>(nChars), 0);
    return;
  }
  // The length counted is the one cp932_length gives, not the string's size in memory, and it is
  // compared as a signed 64-bit number.
  if (static_cast<int64_t>(platform::text::cp932_length(value)) > nChars)
    fail_with(pDX, format2(platform::classlib::kMaxCharsText, std::to_string(nChars)));
}

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal) {
  check_range(pDX, value, minVal, maxVal, platform::classlib::kIntRangeText);
}
void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal) {
  check_range(pDX, value, minVal, maxVal, platform::classlib::kIntRangeText);
}
void DDV_MinMaxLong(CDataExchange* pDX, long value, long minVal, long maxVal) {
  check_range(pDX, value, minVal, maxVal, platform::classlib::kIntRangeText);
}
void DDV_MinMaxDWord(CDataExchange* pDX, DWORD value, DWORD minVal, DWORD maxVal) {
  check_range(pDX, value, minVal, maxVal, platform::classlib::kIntRangeText);
}
void DDV_MinMaxDouble(CDataExchange* pDX, const double& value, double minVal, double maxVal) {
  check_real_range(pDX, value, minVal, maxVal, 15);
}
void DDV_MinMaxFloat(CDataExchange* pDX, const float& value, float minVal, float maxVal) {
  check_real_range(pDX, value, minVal, maxVal, 6);
}

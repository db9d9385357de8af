// Every message the library shows goes through one of these: a string of the library's
// table (formatted with the further arguments), the caption "PlayList" (string 61692) and
// the playlist window as owner. The first family disables the search window (the window of
// "SeekPane_hWnd") and the bar's window while the box is open; the plain family leaves
// them as they are.
#pragma once

#include "platform/cstring.h"
#include "platform/types.h"

namespace shelfview {

// A string of the library in the current language; empty when it has none.
CString LoadText(UINT id);
// A text of the library's own (a string of its table) used as a printf format.
CString FormatString(const char* format, ...);
// A string of the library formatted with the arguments (texts and numbers).
CString FormatText(UINT id, const char* text);
CString FormatText(UINT id, const char* text, const char* text2);
CString FormatText(UINT id, const char* text, int number);

// OK and the exclamation icon; the search window and the bar disabled while open.
void ShowMessage(UINT id);
void ShowMessage(UINT id, const char* text);
void ShowMessage(UINT id, const char* text, const char* text2);
void ShowMessage(UINT id, const char* text, int number);
// Yes and No, the exclamation icon, disabled while open: the button pressed (IDYES, IDNO).
int AskMessage(UINT id, const char* text);

// The plain family: the same boxes, the search window and the bar left enabled.
void ShowPlainMessage(UINT id);
void ShowPlainMessage(UINT id, const char* text);
void ShowPlainMessage(UINT id, const char* text, const char* text2);
void ShowPlainMessage(UINT id, const char* text, int number);
// Yes and No with the question mark.
int AskQuestion(UINT id, const char* text);
int AskQuestion(UINT id, const char* text, const char* text2);
// Yes and No with the exclamation icon.
int AskPlain(UINT id, const char* text);

// Disables (false) or enables (true) the search window, when the registry names one, and
// the bar's window, in that order.
void EnableBarAndSearch(bool enable);

}  // namespace shelfview

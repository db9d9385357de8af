/*
 * Turns string ids into message boxes. The Show and Ask functions get their text from LoadText or
 * FormatText and hand it to Box, which adds the owner and the caption and, for the first family,
 * switches the search window and the bar off around the modal call. The Ask functions return the
 * answer MessageBox gave.
 */
#include "MessageBoxes.h"

#include <cstdarg>

#include "SettingsKeys.h"
#include "ShelfViewApp.h"
#include "ShelfViewResources.h"
#include "platform/controls/message_box.h"
#include "platform/resources.h"
#include "platform/ui.h"

namespace shelfview {

namespace {

int Box(const CString& text, UINT type, bool disable) {
  // MessageBox itself disables only its owner, so these two windows are switched off separately.
  // The call returns once the box is closed, and both are then enabled whatever their state was
  // before.
  if (disable) EnableBarAndSearch(false);
  const int answer = ::MessageBox(Module().boxOwner, text, LoadText(kStrCaption), type);
  if (disable) EnableBarAndSearch(true);
  return answer;
}

constexpr UINT kWarning = MB_OK | MB_ICONEXCLAMATION;
constexpr UINT kAskWarning = MB_YESNO | MB_ICONEXCLAMATION;
constexpr UINT kAskQuestion = MB_YESNO | MB_ICONQUESTION;

}  // namespace

CString FormatString(const char* format, ...) {
  va_list args;
  // va_start must name the last fixed parameter, which may not be a reference; that is why format
  // is a plain pointer.
  va_start(args, format);
  CString out;
  out.FormatV(format, args);
  va_end(args);
  return out;
}

CString LoadText(UINT id) { return CString(platform::res::find_string(kModule, id).value_or("")); }

// The library's own strings are the formats; what fills them is data, never a format.
CString FormatText(UINT id, const char* text) {
  // The temporary CString from LoadText lives until the call is over, so the format stays valid
  // throughout. A null text becomes "", because a null pointer for %s is undefined.
  return FormatString(LoadText(id), text ? text : "");
}

CString FormatText(UINT id, const char* text, const char* text2) {
  return FormatString(LoadText(id), text ? text : "", text2 ? text2 : "");
}

CString FormatText(UINT id, const char* text, int number) {
  return FormatString(LoadText(id), text ? text : "", number);
}

void EnableBarAndSearch(bool enable) {
  // The handle is looked up again at each call, and a null one is skipped.
  if (HWND search = CSeekPaneKey().SearchWindow()) ::EnableWindow(search, enable);
  if (HWND bar = Module().barWindow) ::EnableWindow(bar, enable);
}

void ShowMessage(UINT id) { Box(LoadText(id), kWarning, true); }
void ShowMessage(UINT id, const char* text) { Box(FormatText(id, text), kWarning, true); }
void ShowMessage(UINT id, const char* text, const char* text2) {
  Box(FormatText(id, text, text2), kWarning, true);
}
void ShowMessage(UINT id, const char* text, int number) {
  Box(FormatText(id, text, number), kWarning, true);
}
int AskMessage(UINT id, const char* text) { return Box(FormatText(id, text), kAskWarning, true); }

void ShowPlainMessage(UINT id) { Box(LoadText(id), kWarning, false); }
void ShowPlainMessage(UINT id, const char* text) { Box(FormatText(id, text), kWarning, false); }
void ShowPlainMessage(UINT id, const char* text, const char* text2) {
  Box(FormatText(id, text, text2), kWarning, false);
}
void ShowPlainMessage(UINT id, const char* text, int number) {
  Box(FormatText(id, text, number), kWarning, false);
}
int AskQuestion(UINT id, const char* text) {
  return Box(FormatText(id, text), kAskQuestion, false);
}
int AskQuestion(UINT id, const char* text, const char* text2) {
  return Box(FormatText(id, text, text2), kAskQuestion, false);
}
int AskPlain(UINT id, const char* text) { return Box(FormatText(id, text), kAskWarning, false); }

}  // namespace shelfview

/*
 * Builds a dialog template in code and turns its button clicks into two numbers, the effect and
 * the strength. OnCommand updates these members first and then calls Tell, which posts both to the
 * notify window. The members, not the controls, hold the choice, so OnInitDialog can fill a newly
 * made window from them.
 */
#include "outside/FxPane.h"

#include <string>

#include "platform/controls/button.h"
#include "platform/controls/static.h"
#include "platform/ui.h"

namespace {

// A column of effects over the strength row and the Close button (dialog units).
DialogTemplate PaneTemplate() {
  // The position in this table is the effect number, so "Sepia" at index 9 gets control 1009. The
  // doubled ampersand shows as one, since a single one would mark an access key.
  static const char* const kNames[CFxPane::kEffects] = {
      "None",     "Emboss",  "Mosaic",         "Soft Focus", "Mirror",   "Wave",
      "Painting", "Outline", "Black && White", "Sepia",      "Negative", "Basic Color"};
  DialogTemplate t;
  t.caption = "Effects";
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  t.cx = 96;
  t.cy = 224;
  t.items.push_back({-1, "Button", "Effect", BS_GROUPBOX, 0, 6, 4, 84, 164});
  for (int i = 0; i < CFxPane::kEffects; ++i)
    t.items.push_back(
        {CFxPane::kFirstEffect + i, "Button", kNames[i],
         static_cast<DWORD>(BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP | WS_TABSTOP : 0)), 0, 12,
         16 + i * 12, 74, 10});
  t.items.push_back({-1, "Static", "Strength", 0, 0, 6, 174, 40, 10});
  t.items.push_back(
      {CFxPane::kWeaker, "Button", "-", BS_PUSHBUTTON | WS_TABSTOP, 0, 46, 172, 14, 12});
  t.items.push_back({CFxPane::kValueText, "Static", "0", SS_CENTER, 0, 60, 174, 16, 10});
  t.items.push_back(
      {CFxPane::kStronger, "Button", "+", BS_PUSHBUTTON | WS_TABSTOP, 0, 76, 172, 14, 12});
  t.items.push_back({IDCANCEL, "Button", "Close", BS_PUSHBUTTON | WS_TABSTOP, 0, 24, 200, 48, 14});
  return t;
}

}  // namespace

CFxPane::CFxPane(HWND parent) : CDialog(PaneTemplate(), parent) {}

CFxPane::~CFxPane() = default;

UINT CFxPane::EffectOperationMessage() { return RegisterWindowMessage(kEffectOperationMessage); }
UINT CFxPane::EffectOffMessage() { return RegisterWindowMessage(kEffectOffMessage); }

// The template starts with no effect checked and the text "0", so both are set here from the kept
// values.
BOOL CFxPane::OnInitDialog() {
  ::CheckRadioButton(m_hWnd, kFirstEffect, kFirstEffect + kEffects - 1, kFirstEffect + m_nMode);
  ShowValue();
  return TRUE;
}

void CFxPane::SetPosition(int x, int y) {
  if (m_hWnd)
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CFxPane::Show(BOOL show) {
  if (!m_hWnd) return FALSE;
  ::ShowWindow(m_hWnd, show ? SW_SHOWNOACTIVATE : SW_HIDE);
  return TRUE;
}

BOOL CFxPane::OnCommand(WPARAM wparam, LPARAM lparam) {
  const int id = LOWORD(wparam);
  if (HIWORD(wparam) == BN_CLICKED) {
    if (id >= kFirstEffect && id < kFirstEffect + kEffects) {
      m_nMode = id - kFirstEffect;
      Tell(EffectOperationMessage());
      return TRUE;
    }
    if (id == kWeaker || id == kStronger) {
      // A step out of range is dropped: at 15, "+" gives 16, so nothing changes and nothing is
      // posted, yet the click counts as handled.
      const int value = m_nValue + (id == kStronger ? 1 : -1);
      if (value >= kMinValue && value <= kMaxValue) {
        m_nValue = value;
        ShowValue();
        Tell(EffectOperationMessage());
      }
      return TRUE;
    }
  }
  return CDialog::OnCommand(wparam, lparam);
}

// Close hides the window; the player that owns it decides when it goes.
void CFxPane::OnCancel() {
  // The base OnCancel is not called, so the window survives, and the effect and strength stay set
  // and go out with the off message.
  Show(FALSE);
  Tell(EffectOffMessage());
}

// A message number of 0 means registering the name failed, and nothing is posted then.
void CFxPane::Tell(UINT message) {
  if (m_hNotify && message)
    ::PostMessage(m_hNotify, message, static_cast<WPARAM>(m_nMode), static_cast<LPARAM>(m_nValue));
}

void CFxPane::ShowValue() {
  if (m_hWnd) ::SetDlgItemText(m_hWnd, kValueText, std::to_string(m_nValue).c_str());
}

// The bar's analyzer area: the display-mode button and menu, the analyzer program's
// reports, and the visualizer started from the bar.
#include <cstdio>

#include "LinkMessages.h"
#include "OrvexDlg.h"
#include "OrvexText.h"
#include "common/RegistryKey.h"
#include "orvex/OrvexNames.h"
#include "platform/controls/menu.h"
#include "platform/kernel/process.h"
#include "platform/registry.h"
#include "platform/ui.h"
#include "visualizer/names.h"

using namespace orvex;

namespace orvex {

// Zero-cost to look up but not constant: the ids are run-time values, so a handler has to compare
// with these fields and cannot use them as case labels.
LinkMessages g_linkMessages;

// RegisterWindowMessageA gives the same number to every program of the session that registers the
// same string. The names must therefore match the other side's letter for letter, and this must
// run before the fields are compared with a message or sent.
void RegisterLinkMessages() {
  g_linkMessages.bandMeterHwnd = RegisterWindowMessageA(kWmBandMeterToQvHwnd);
  g_linkMessages.bandMeterQuit = RegisterWindowMessageA(kWmBandMeterToQvQuit);
  g_linkMessages.bandMeterDrawingStopped = RegisterWindowMessageA(kWmBandMeterToQvDrawingStopped);
  g_linkMessages.visualizerLaunch = RegisterWindowMessageA(kWmZevuvezLaunch);
  g_linkMessages.visualizerClose = RegisterWindowMessageA(kWmZevuvezClose);
  g_linkMessages.dvdSucceeded = RegisterWindowMessageA(kWmDvdToQvSucceeded);
  g_linkMessages.dvdClosed = RegisterWindowMessageA(kWmDvdToQvClosed);
  g_linkMessages.remoteKey = RegisterWindowMessageA(kWmEntPcRc);
  g_linkMessages.spinKnob = RegisterWindowMessageA(kWmKovaSpinKnob);
  g_linkMessages.playTrackPost = RegisterWindowMessageA(kWmZqPlayTrackPost);
}

}  // namespace orvex

namespace {

// Reading and storing the display mode both go through this key, so the two cannot drift to
// different sections.
CRegistryKey AnalyzerKey() {
  return CRegistryKey(kZentaroMaker, kZentaroFamily, visualizer::kAnalyzerSection);
}

// The menu's entry of a mode: Off first, then Level, Spectrum, Wave line.
UINT DisplayModePosition(int mode) { return mode == 0 ? 0u : static_cast<UINT>(4 - mode); }

}  // namespace

// The caller gets the whole menu to destroy; popup is a part of it and must not be destroyed by
// itself. When the menu cannot be loaded, popup is not written, so the caller sets it to null
// first.
HMENU COrvexDlg::LoadDisplayModeMenu(HMENU* popup) {
  DWORD mode = 0;
  AnalyzerKey().ReadDword("CurrentAnalyzerViewMode", mode);
  m_nAnalyzerViewMode = static_cast<int>(mode);
  HMENU menu = LoadMenu(kModule, kMenuDisplayMode);
  if (!menu) return nullptr;
  *popup = GetSubMenu(menu, 0);
  // The mode comes from the registry and may hold anything. A stored 5 would give position 4 - 5 =
  // -1, a huge unsigned number, so outside 0 to 3 no entry is ticked.
  if (*popup && m_nAnalyzerViewMode >= 0 && m_nAnalyzerViewMode <= 3)
    CheckMenuItem(*popup, DisplayModePosition(m_nAnalyzerViewMode), MF_BYPOSITION | MF_CHECKED);
  return menu;
}

void COrvexDlg::OnDisplayModeButton() {
  HMENU popup = nullptr;
  HMENU menu = LoadDisplayModeMenu(&popup);
  if (!menu) return;
  if (popup) {
    POINT at{};
    GetCursorPos(&at);
    // Without TPM_RETURNCMD the choice is not returned here but reaches the window as a command
    // message.
    TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, m_hWnd, nullptr);
  }
  // Destroying the menu takes its popup along.
  DestroyMenu(menu);
}

void COrvexDlg::OnDisplayModeCommand(UINT id) {
  int mode = 0;
  switch (id) {
    case kCmdAnalyzerLevel: mode = 3; break;
    case kCmdAnalyzerSpectrum: mode = 2; break;
    case kCmdAnalyzerWave: mode = 1; break;
    default: mode = 0; break;
  }
  m_nAnalyzerViewMode = mode;
  // Stored at once, since LoadDisplayModeMenu reads the mode from the registry and not from the
  // member.
  AnalyzerKey().WriteDword("CurrentAnalyzerViewMode", static_cast<DWORD>(mode));
  if (mode) {
    m_engine.SetScopeMode(mode);
    m_engine.SetAnalyzerAutoStart(1);
    m_engine.PostAnalyzerDisplayMode(mode);
  } else {
    m_engine.SetAnalyzerAutoStart(0);
    m_engine.PostAnalyzerDisplayMode(0);
  }
  if (HWND area = ::GetDlgItem(m_hWnd, kAnalyzerArea)) ::ShowWindow(area, mode ? SW_SHOW : SW_HIDE);
}

LRESULT COrvexDlg::OnBandMeterHwnd(WPARAM window, LPARAM) {
  // The sender passes its window as a 32-bit number in the message parameter, which is turned back
  // into a handle here.
  m_hBandMeterWnd = DwordToHandle(static_cast<DWORD>(window));
  m_engine.SetBandMeterWindow(m_hBandMeterWnd);
  return 0;
}

LRESULT COrvexDlg::OnBandMeterQuit(WPARAM, LPARAM) {
  m_hBandMeterWnd = nullptr;
  // The engine holds its own copy of the window, so both are cleared together.
  m_engine.SetBandMeterWindow(nullptr);
  return 0;
}

LRESULT COrvexDlg::OnBandMeterDrawingStopped(WPARAM, LPARAM) { return 0; }

// The visualizer takes the place of the bar's analyzer while it runs.
void COrvexDlg::OnVisualizer() {
  m_engine.SetAnalyzerAutoStart(0);
  m_engine.CloseAnalyzer();
  if (HWND area = ::GetDlgItem(m_hWnd, kAnalyzerArea)) ::ShowWindow(area, SW_HIDE);
  CString path;
  if (!CRegistryKey(kZentaroMaker, kZentaroFamily, "Auralight")
           .ReadMachineString("InstalledPath", path) ||
      path.IsEmpty())
    return;
  char parameters[32];
  // The window travels as a decimal number, such as /hWnd1234. Five letters, at most ten digits
  // and the end zero make 16 bytes, well within the buffer.
  std::snprintf(parameters, sizeof parameters, "/hWnd%u", HandleToDword(m_hWnd));
  ShellExecuteA(nullptr, nullptr, path.c_str(), parameters, nullptr, SW_SHOWDEFAULT);
}

LRESULT COrvexDlg::OnVisualizerLaunch(WPARAM, LPARAM) {
  OnVisualizer();
  return 0;
}

LRESULT COrvexDlg::OnVisualizerClose(WPARAM, LPARAM) {
  // The analyzer area comes back only in bar mode 1; auto start and the analyzer are switched on
  // in either mode.
  if (m_nBarMode == 1)
    if (HWND area = ::GetDlgItem(m_hWnd, kAnalyzerArea)) ::ShowWindow(area, SW_SHOW);
  m_engine.SetAnalyzerAutoStart(1);
  m_engine.ShowAnalyzer(1);
  return 0;
}

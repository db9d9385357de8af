/*
 * Shows progress during work that runs on the window's own thread. Open disables the owner and
 * makes the window, SetPosition moves the bar and also keeps messages flowing, and Close undoes
 * both steps of Open. The destructor calls Close too, so the owner gets its input back.
 */
#include "ProgressDialog.h"

#include "DeckPlayerResources.h"
#include "PanelValues.h"
#include "platform/controls/common_controls.h"
#include "platform/resources.h"

namespace deckplayer {

CProgressDialog::CProgressDialog(UINT caption)
    : CDialog(kProgressTemplate), m_caption(caption ? caption : kStrReadingCaption) {}

CProgressDialog::~CProgressDialog() { Close(); }

bool CProgressDialog::Open(CWnd* parent) {
  // Climbs to the outermost window, because disabling a child would leave the rest of the frame
  // usable.
  HWND owner = parent ? parent->m_hWnd : nullptr;
  while (owner && ::GetParent(owner)) owner = ::GetParent(owner);
  m_owner = owner;
  m_disabledOwner = owner && ::IsWindowEnabled(owner);
  if (m_disabledOwner) ::EnableWindow(owner, FALSE);
  if (!Create(kProgressTemplate, parent)) {
    if (m_disabledOwner) ::EnableWindow(owner, TRUE);
    m_disabledOwner = false;
    return false;
  }
  ShowWindow(SW_SHOW);
  return true;
}

void CProgressDialog::Close() {
  // The owner is enabled before the window is destroyed, so that Windows can activate it again. A
  // second Close finds nothing left to undo.
  if (m_disabledOwner && m_owner) ::EnableWindow(m_owner, TRUE);
  m_disabledOwner = false;
  if (!m_hWnd) return;
  DestroyWindow();
  // What the window covered is drawn again, frame and menu bar included.
  if (m_owner && ::IsWindow(m_owner))
    ::RedrawWindow(m_owner, nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

BOOL CProgressDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  HWND bar = ::GetDlgItem(m_hWnd, kProgressBar);
  ::SendMessage(bar, PBM_SETRANGE32, m_lower, m_upper);
  ::SendMessage(bar, PBM_SETSTEP, m_step, 0);
  ::SendMessage(bar, PBM_SETPOS, m_position, 0);
  const auto caption = platform::res::find_string(platform::res::current_module(), m_caption);
  SetWindowText(caption ? caption->c_str() : "Reading disc information...");
  return TRUE;
}

void CProgressDialog::SetStatusText(const std::string& text) {
  if (m_hWnd) ::SetDlgItemText(m_hWnd, kProgressStatus, text.c_str());
}

void CProgressDialog::SetPosition(int position) {
  if (!m_hWnd) return;
  MSG msg;
  // The caller's work blocks the normal message loop, so waiting messages are handled here to keep
  // the windows painted.
  while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (::IsDialogMessage(m_hWnd, &msg)) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessage(&msg);
  }
  // A message just dispatched may have closed the window.
  if (!m_hWnd) return;
  m_position = position;
  ::SendMessage(::GetDlgItem(m_hWnd, kProgressBar), PBM_SETPOS, position, 0);
  const std::string text = ProgressText(position, m_lower, m_upper);
  char now[32] = {};
  ::GetDlgItemText(m_hWnd, kProgressPercent, now, sizeof now);
  // Unchanged text is not set again, which spares the label needless redrawing.
  if (text != now) ::SetDlgItemText(m_hWnd, kProgressPercent, text.c_str());
}

}  // namespace deckplayer

/*
 * Offers a volume slider and a mute box that act directly on the tuner. OnInitDialog reads the
 * range, level and mute state; after that, moving the slider or clicking the box writes to the
 * tuner. RefreshLevel and RefreshMute go the other way and bring the controls in line with the
 * tuner.
 */
#include "VolumeDlg.h"

#include "RadioDeskResources.h"
#include "TunerControllerDlg.h"
#include "fmtuner/Tuner.h"
#include "platform/controls/menu.h"
#include "platform/ui.h"
#include "platform/ui/pictures.h"

using namespace radiodesk;

BEGIN_MESSAGE_MAP(CVolumeDlg, CDialog)
ON_WM_CLOSE()
ON_WM_VSCROLL()
ON_BN_CLICKED(4161, &CVolumeDlg::OnMute)
END_MESSAGE_MAP()

CVolumeDlg::CVolumeDlg(CTunerControllerDlg* controller)
    : CDialog(kModule, IDD_VOLUME), m_pController(controller) {}

BOOL CVolumeDlg::Create(CWnd* parent) { return CDialog::Create(parent ? parent->m_hWnd : nullptr); }

BOOL CVolumeDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_slider.SubclassDlgItem(4159, this);
  ::SetWindowPos(m_slider.m_hWnd, nullptr, 20, 20, 42, 82, SWP_NOZORDER);
  if (HWND box = ::GetDlgItem(m_hWnd, 4161))
    ::SetWindowPos(box, nullptr, 8, 116, 72, 16, SWP_NOZORDER);
  CTuner* tuner = m_pController ? m_pController->GetTuner() : nullptr;
  if (tuner) {
    m_nMax = tuner->GetVolumeMax();
    m_nMin = tuner->GetVolumeMin();
    m_nLevel = tuner->GetVolumeLevel();
  }
  m_nRange = m_nMax - m_nMin;
  // A vertical slider has its lowest position at the top, so the level is mirrored to make up mean
  // louder. With a range of 0 to 20, level 15 sits at position 5.
  m_nPosition = m_nRange - m_nLevel;
  SetWindowText(LoadText(2238).c_str());
  SetDlgItemText(4161, LoadText(2240).c_str());
  int muted = 0;
  if (tuner && tuner->IsMuted(muted))
    CheckDlgButton(4161, muted == 1 ? BST_CHECKED : BST_UNCHECKED);
  m_slider.SetRange(m_nMin, m_nMax);
  m_slider.SetPos(m_nPosition);
  // Places nine marks at eighths of the range, with fractions cut off: a range of 20 gives 0, 2,
  // 5, 7 and so on up to 20.
  for (int i = 0; i <= 8; ++i) m_slider.SetTic(static_cast<int>(i * m_nRange * 0.125));
  return TRUE;
}

void CVolumeDlg::OnVScroll(UINT code, UINT pos, CScrollBar* bar) {
  // Messages from other scroll bars change nothing here; all of them still go on to the default
  // handling.
  if (bar && bar->m_hWnd == m_slider.m_hWnd) {
    m_nPosition = m_slider.GetPos();
    m_nLevel = m_nRange - m_nPosition;
    if (CTuner* tuner = m_pController->GetTuner()) tuner->SetVolumeRaw(m_nLevel);
  }
  Default();
}

// Only moves the slider and does not write the level back to the tuner.
void CVolumeDlg::RefreshLevel() {
  if (CTuner* tuner = m_pController->GetTuner()) m_nLevel = tuner->GetVolumeLevel();
  m_nPosition = m_nRange - m_nLevel;
  m_slider.SetPos(m_nPosition);
}

void CVolumeDlg::RefreshMute() {
  if (CTuner* tuner = m_pController->GetTuner())
    CheckDlgButton(4161, tuner->GetMuteState() == 1 ? BST_CHECKED : BST_UNCHECKED);
}

void CVolumeDlg::OnMute() {
  CTuner* tuner = m_pController->GetTuner();
  if (!tuner) return;
  // The box has already switched when the click arrives, so its state is the one the user wants.
  const UINT state = IsDlgButtonChecked(4161);
  if (state == BST_CHECKED) tuner->SetMute(TRUE);
  if (state == BST_UNCHECKED) tuner->SetMute(FALSE);
}

// The dialog does not destroy itself; it posts a message and leaves the closing to the controller.
void CVolumeDlg::OnClose() {
  m_pController->PostMessage(CTunerControllerDlg::kVolumeClosedMessage);
}

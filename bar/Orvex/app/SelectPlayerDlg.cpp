/*
 * Lets the user choose a changer and a disc and accepts only a disc number that the chosen changer
 * holds. The setters fill the fields before the dialog opens, and DoDataExchange carries them to
 * the controls and back. A click on a changer and OK both read the controls first, then check the
 * disc against that changer's capacity. Most setters take changers as 1 to 3, while
 * m_nChangerIndex and the arrays count from 0.
 */
#include "SelectPlayerDlg.h"

#include "OrvexText.h"
#include "orvex/OrvexNames.h"
#include "platform/classlib/ddx.h"
#include "platform/controls/message_box.h"
#include "platform/ui.h"

using namespace orvex;

CSelectPlayerDlg::CSelectPlayerDlg(CWnd* parent)
    : CDialog(kModule, kSelectPlayerTemplate, parent ? parent->m_hWnd : nullptr) {}

BEGIN_MESSAGE_MAP(CSelectPlayerDlg, CDialog)
ON_CONTROL_RANGE(BN_CLICKED, kSelectCd1, kSelectCd3, &CSelectPlayerDlg::OnChangerClicked)
END_MESSAGE_MAP()

void CSelectPlayerDlg::SetAvailable(int changer, int flag) {
  if (changer >= 1 && changer <= 3) m_bAvailable[changer - 1] = flag;
}

int CSelectPlayerDlg::SetCapacity(int changer, unsigned discs) {
  if (changer < 1 || changer > 3) return 0;
  m_nCapacity[changer - 1] = discs;
  return 1;
}

void CSelectPlayerDlg::SetChanger(int changer) { m_nChangerIndex = changer - 1; }

void CSelectPlayerDlg::SetDisc(int changer, unsigned disc) {
  // An unknown changer sets no limit, so the disc stays as given. With a capacity of 200, disc 250
  // becomes 200.
  unsigned capacity = changer >= 1 && changer <= 3 ? m_nCapacity[changer - 1] : disc;
  m_nDisc = disc < capacity ? disc : capacity;
}

// Takes the index from 0, unlike SetAvailable, and answers 0 outside 0 to 2.
int CSelectPlayerDlg::IsAvailable(int index) const {
  return index >= 0 && index <= 2 ? m_bAvailable[index] : 0;
}

void CSelectPlayerDlg::SetPosition(int x, int y) {
  m_ptPos[0] = x;
  m_ptPos[1] = y;
}

void CSelectPlayerDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kSelectSpin, m_spin);
  DDX_Radio(pDX, kSelectCd1, m_nChangerIndex);
  UINT disc = m_nDisc;
  DDX_Text(pDX, kSelectDisc, disc);
  m_nDisc = disc;
}

void CSelectPlayerDlg::ApplyCapacity() {
  if (m_nChangerIndex < 0 || m_nChangerIndex > 2) return;
  // A changer with one disc leaves nothing to type, so the edit is disabled.
  const unsigned capacity = m_nCapacity[m_nChangerIndex];
  ::EnableWindow(::GetDlgItem(m_hWnd, kSelectDisc), capacity != 1);
  m_spin.SetRange32(1, static_cast<int>(capacity));
}

BOOL CSelectPlayerDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  for (int index = 2; index >= 0; --index)
    ::EnableWindow(::GetDlgItem(m_hWnd, kSelectCd1 + index), m_bAvailable[index] != 0);
  ApplyCapacity();
  ::SetWindowPos(m_hWnd, HWND_TOP, m_ptPos[0], m_ptPos[1], 0, 0, SWP_NOSIZE);
  return TRUE;
}

void CSelectPlayerDlg::OnChangerClicked(UINT) {
  UpdateData(TRUE);
  if (m_nChangerIndex < 0 || m_nChangerIndex > 2) return;
  const unsigned capacity = m_nCapacity[m_nChangerIndex];
  // Disc 150 becomes 100 when the user moves to a changer of 100 discs.
  if (m_nDisc > capacity) {
    m_nDisc = capacity;
    SetDlgItemText(kSelectDisc, CString::Formatted("%d", static_cast<int>(capacity)));
  }
  ApplyCapacity();
}

void CSelectPlayerDlg::OnOK() {
  if (!UpdateData(TRUE)) return;

  const unsigned capacity =
      m_nChangerIndex >= 0 && m_nChangerIndex <= 2 ? m_nCapacity[m_nChangerIndex] : 0;
  // Disc 0 or one above the capacity keeps the dialog open after the message.
  if (m_nDisc >= 1 && m_nDisc <= capacity) {
    EndDialog(IDOK);
    return;
  }
  ::MessageBox(m_hWnd, FormatText(555, "1", CString::Formatted("%d", static_cast<int>(capacity))),
               kProgramName, MB_OK | MB_ICONEXCLAMATION);
}

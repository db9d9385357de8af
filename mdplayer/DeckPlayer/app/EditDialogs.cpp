/*
 * Carries out the deck's edits through small windows: one modal box that only exchanges two
 * numbers, and three modeless ones built on a shared base. The base disables the main window in
 * Open and gives it back in Close, while the derived windows turn button clicks and slider
 * releases into calls on the host, which acts on the deck. In those three, OK and Cancel call the
 * host first and then Close, which destroys the window and finishes with Closed. The host
 * therefore hears how the edit ended before it hears that the window is gone.
 */
#include "EditDialogs.h"

#include "DeckPlayerResources.h"
#include "EditSteps.h"
#include "platform/classlib/ddx.h"
#include "platform/controls/common_controls.h"

namespace deckplayer {

// ---- Move ------------------------------------------------------------------------------

CMoveDialog::CMoveDialog(int content, int proposed, CWnd* parent)
    : CDialog(kMoveTemplate, parent), m_nContent(content), m_nTarget(proposed) {}

// Works in both directions: it fills the two fields when the box opens and reads them back on OK,
// so GetTargetPosition knows the user's entry only after the modal run has ended with OK.
void CMoveDialog::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, kMoveContent, m_nContent);
  DDX_Text(pDX, kMoveTarget, m_nTarget);
}

bool CMoveDialog::GetTargetPosition(int* position) const {
  // An entry of 0 or less leaves *position untouched; no upper limit is applied here.
  if (m_nTarget < 1) return false;
  *position = m_nTarget;
  return true;
}

// ---- The modeless windows ----------------------------------------------------------------

CEditWindow::CEditWindow(UINT templateId, IEditHost* host, CWnd* main)
    : CDialog(templateId, main), m_pHost(host), m_pMain(main) {}

CEditWindow::~CEditWindow() {
  // Reached with a window only when the object is deleted while still open. Closed is not called
  // then, because the derived part is already gone and the function is pure virtual at this level.
  if (m_hWnd) DestroyWindow();
  if (m_bDisabledMain && m_pMain && m_pMain->m_hWnd) ::EnableWindow(m_pMain->m_hWnd, TRUE);
}

bool CEditWindow::Open() {
  HWND main = m_pMain ? m_pMain->m_hWnd : nullptr;
  // Only a main window that was enabled is disabled and remembered, so one that something else had
  // disabled stays disabled when this window closes.
  if (main && ::IsWindowEnabled(main)) {
    ::EnableWindow(main, FALSE);
    m_bDisabledMain = true;
  }
  if (!Create(main)) {
    // Without this a failed Create would leave the main window disabled with no edit window to
    // close.
    if (m_bDisabledMain) ::EnableWindow(main, TRUE);
    m_bDisabledMain = false;
    return false;
  }
  ShowWindow(SW_SHOW);
  ::SetForegroundWindow(m_hWnd);
  return true;
}

void CEditWindow::Activate() {
  if (m_hWnd) ::SetForegroundWindow(m_hWnd);
}

BOOL CEditWindow::OnInitDialog() { return CDialog::OnInitDialog(); }

// The thumb starts at 0, the value the offset members start with, and there is a tick every 10
// positions.
void CEditWindow::SetUpSlider(HWND slider) {
  ::SendMessage(slider, TBM_SETRANGE, TRUE, MAKELPARAM(kOffsetMin, kOffsetMax));
  ::SendMessage(slider, TBM_SETTICFREQ, 10, 0);
  ::SendMessage(slider, TBM_SETPOS, TRUE, 0);
}

void CEditWindow::SkinButton(int id, LONG code) {
  // Without a skin object the buttons keep their plain look. SetSkins has to come before Open,
  // since the derived windows skin their buttons during initialisation.
  if (!m_pSkins || !m_pSkins->m_lpDispatch) return;
  HWND button = ::GetDlgItem(m_hWnd, id);
  if (!button) return;
  LONG cookie = 0;
  m_pSkins->Invoke1Five(static_cast<LONG>(HandleToDword(button)), 0x600, 0x400, 2, code, &cookie);
  m_cookies.push_back(cookie);
}

void CEditWindow::Close() {
  // The main window comes back first, so that the window manager gives it the focus.
  if (m_bDisabledMain && m_pMain && m_pMain->m_hWnd) ::EnableWindow(m_pMain->m_hWnd, TRUE);
  // Cleared so that the destructor does not enable the main window again at a time when something
  // else may have disabled it.
  m_bDisabledMain = false;
  DestroyWindow();
  // Comes last, so the host finds this window destroyed and the main window enabled.
  Closed();
}

namespace {
// The UI library's pictures of the small buttons.
constexpr LONG kSkinMinus = 0x60005, kSkinPlus = 0x60004, kSkinRewind = 0x20003,
               kSkinForward = 0x20002;

int SliderPosition(HWND dialog, int id) {
  return static_cast<int>(::SendMessage(::GetDlgItem(dialog, id), TBM_GETPOS, 0, 0));
}
void SetSliderPosition(HWND dialog, int id, int position) {
  ::SendMessage(::GetDlgItem(dialog, id), TBM_SETPOS, TRUE, position);
}
}  // namespace

// ---- Separate --------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CSeparateDialog, CDialog)
ON_BN_CLICKED(kDivideMinus, &CSeparateDialog::OnMinus)
ON_BN_CLICKED(kDividePlus, &CSeparateDialog::OnPlus)
ON_NOTIFY(NM_RELEASEDCAPTURE, kDivideSlider, &CSeparateDialog::OnSliderReleased)
END_MESSAGE_MAP()

CSeparateDialog::CSeparateDialog(IEditHost* host, CWnd* main)
    : CEditWindow(kSeparateTemplate, host, main) {}

BOOL CSeparateDialog::OnInitDialog() {
  CEditWindow::OnInitDialog();
  SetUpSlider(::GetDlgItem(m_hWnd, kDivideSlider));
  SkinButton(kDivideMinus, kSkinMinus);
  SkinButton(kDividePlus, kSkinPlus);
  return TRUE;
}

void CSeparateDialog::Step(int delta) {
  // The position is read afresh because the slider may have moved since the last step. When
  // StepOffset gives no value, neither the slider nor the host is touched.
  m_nOffset = SliderPosition(m_hWnd, kDivideSlider);
  const std::optional<int> next = StepOffset(m_nOffset, delta);
  if (!next) return;
  m_nOffset = *next;
  SetSliderPosition(m_hWnd, kDivideSlider, m_nOffset);
  m_pHost->AdjustDividePoint(m_nOffset);
}

void CSeparateDialog::OnMinus() { Step(-1); }
void CSeparateDialog::OnPlus() { Step(1); }

void CSeparateDialog::OnSliderReleased(NMHDR*, LRESULT* result) {
  // A drag reaches the host once, with the position at release, and not for the places passed on
  // the way.
  m_nOffset = SliderPosition(m_hWnd, kDivideSlider);
  m_pHost->AdjustDividePoint(m_nOffset);
  *result = 0;
}

void CSeparateDialog::OnOK() {
  // No offset is passed: the host has it from AdjustDividePoint or can read Offset().
  // CDialog::OnOK is not called, as it is meant for modal dialogs and a modeless one must be
  // destroyed.
  m_pHost->ExecuteDivide();
  Close();
}

void CSeparateDialog::OnCancel() {
  m_pHost->CancelEdit();
  Close();
}

void CSeparateDialog::Closed() { m_pHost->DivideDialogClosed(); }

// ---- Combine ---------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CCombineDialog, CDialog)
ON_BN_CLICKED(kCombineExchange, &CCombineDialog::OnExchange)
END_MESSAGE_MAP()

CCombineDialog::CCombineDialog(int first, int second, IEditHost* host, CWnd* main)
    : CEditWindow(kCombineTemplate, host, main),
      m_nFirst(first),
      m_nSecond(second),
      m_nResult(first) {}

BOOL CCombineDialog::OnInitDialog() {
  CEditWindow::OnInitDialog();
  Show();
  return TRUE;
}

void CCombineDialog::Show() {
  ::SetDlgItemInt(m_hWnd, kCombineFirst, static_cast<UINT>(m_nFirst), TRUE);
  ::SetDlgItemInt(m_hWnd, kCombineSecond, static_cast<UINT>(m_nSecond), TRUE);
  ::SetDlgItemInt(m_hWnd, kCombineResult, static_cast<UINT>(m_nResult), TRUE);
}

void CCombineDialog::OnExchange() {
  // Only the pair changes places; m_nResult keeps its value from the constructor. Opened with 3
  // and 5, an exchange shows 5 and 3, still with 3 as the result.
  std::swap(m_nFirst, m_nSecond);
  m_pHost->PreviewCombine(m_nFirst, m_nSecond);
  Show();
}

void CCombineDialog::OnOK() {
  m_pHost->ExecuteCombine(m_nFirst, m_nSecond);
  Close();
}

void CCombineDialog::OnCancel() {
  m_pHost->CancelEdit();
  Close();
}

void CCombineDialog::Closed() { m_pHost->CombineDialogClosed(); }

// ---- A-B Erase -------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CABEraseDialog, CDialog)
ON_BN_CLICKED(kABMinusA, &CABEraseDialog::OnMinusA)
ON_BN_CLICKED(kABPlusA, &CABEraseDialog::OnPlusA)
ON_BN_CLICKED(kABMinusB, &CABEraseDialog::OnMinusB)
ON_BN_CLICKED(kABPlusB, &CABEraseDialog::OnPlusB)
ON_BN_CLICKED(kABSetA, &CABEraseDialog::OnSetA)
ON_BN_CLICKED(kABNearB, &CABEraseDialog::OnNearB)
ON_NOTIFY_RANGE(NM_RELEASEDCAPTURE, kABSliderA, kABSliderB, &CABEraseDialog::OnSliderReleased)
END_MESSAGE_MAP()

CABEraseDialog::CABEraseDialog(IEditHost* host, CWnd* main)
    : CEditWindow(kABEraseTemplate, host, main) {}

BOOL CABEraseDialog::OnInitDialog() {
  CEditWindow::OnInitDialog();
  SetUpSlider(::GetDlgItem(m_hWnd, kABSliderA));
  SetUpSlider(::GetDlgItem(m_hWnd, kABSliderB));
  m_rewind.SubclassDlgItem(kABRewind, this);
  // The search runs only while the button is held: pressing starts it and releasing stops it.
  // Capturing this is sound because the button is a member of the same object.
  m_rewind.SetActions([this] { m_pHost->StartFastRewind(); }, [this] { m_pHost->StopSearch(); });
  m_forward.SubclassDlgItem(kABForward, this);
  m_forward.SetActions([this] { m_pHost->StartFastForward(); }, [this] { m_pHost->StopSearch(); });
  for (int id : {kABMinusA, kABMinusB}) SkinButton(id, kSkinMinus);
  for (int id : {kABPlusA, kABPlusB}) SkinButton(id, kSkinPlus);
  SkinButton(kABRewind, kSkinRewind);
  SkinButton(kABForward, kSkinForward);
  ShowStep(1);
  return TRUE;
}

void CABEraseDialog::ShowStep(int step) {
  // The host can ask for a step through ShowStep1 to ShowStep3 while there is no window, and then
  // nothing happens.
  if (!m_hWnd) return;
  const ABEraseStep& s = ABEraseStepControls(step);
  for (int id : ABEraseStepsAll()) {
    // Every control of the list is set one way or the other, so the outcome does not depend on
    // which step was shown before.
    const bool on = std::find(s.enabled.begin(), s.enabled.end(), id) != s.enabled.end();
    ::EnableWindow(::GetDlgItem(m_hWnd, id), on);
  }
  ::SendMessage(m_hWnd, DM_SETDEFID, static_cast<WPARAM>(s.defaultButton), 0);
  // Follows the enabling, since a disabled control cannot take the keyboard. A focus of 0 leaves
  // it where it is.
  if (s.focus) ::SetFocus(::GetDlgItem(m_hWnd, s.focus));
}

void CABEraseDialog::StepA(int delta) {
  // The same sequence as CSeparateDialog::Step, on point A's slider and offset.
  m_nOffsetA = SliderPosition(m_hWnd, kABSliderA);
  const std::optional<int> next = StepOffset(m_nOffsetA, delta);
  if (!next) return;
  m_nOffsetA = *next;
  SetSliderPosition(m_hWnd, kABSliderA, m_nOffsetA);
  m_pHost->AdjustPointA(m_nOffsetA);
}

void CABEraseDialog::StepB(int delta) {
  m_nOffsetB = SliderPosition(m_hWnd, kABSliderB);
  const std::optional<int> next = StepOffset(m_nOffsetB, delta);
  if (!next) return;
  m_nOffsetB = *next;
  SetSliderPosition(m_hWnd, kABSliderB, m_nOffsetB);
  m_pHost->AdjustPointB(m_nOffsetB);
}

void CABEraseDialog::OnMinusA() { StepA(-1); }
void CABEraseDialog::OnPlusA() { StepA(1); }
void CABEraseDialog::OnMinusB() { StepB(-1); }
void CABEraseDialog::OnPlusB() { StepB(1); }
void CABEraseDialog::OnSetA() { m_pHost->SetPointA(); }
void CABEraseDialog::OnNearB() { m_pHost->SetNearPointB(); }

void CABEraseDialog::OnSliderReleased(UINT id, NMHDR*, LRESULT* result) {
  // The message map sends the whole id range between the two sliders here, so the sender is
  // compared exactly and other ids are ignored.
  if (id == kABSliderA) {
    m_nOffsetA = SliderPosition(m_hWnd, kABSliderA);
    m_pHost->AdjustPointA(m_nOffsetA);
  } else if (id == kABSliderB) {
    m_nOffsetB = SliderPosition(m_hWnd, kABSliderB);
    m_pHost->AdjustPointB(m_nOffsetB);
  }
  *result = 0;
}

// "Set B Point" is the window's OK button.
void CABEraseDialog::OnOK() {
  // Point B is handed over before EndEdit, while the edit is still open.
  m_pHost->SetPointB();
  m_pHost->EndEdit();
  Close();
}

void CABEraseDialog::OnCancel() {
  m_pHost->CancelEdit();
  Close();
}

void CABEraseDialog::Closed() { m_pHost->ABEraseDialogClosed(); }

}  // namespace deckplayer

// The edit windows of the MD player. Move, Delete and All Erase are modal confirmations the
// main window runs; Separate, Combine and A-B Erase stay open while the deck is in an edit
// mode, hand every adjustment to the main window at once and end that mode with OK or
// Cancel. While one of them is open the main window is disabled.
#pragma once

#include <vector>

#include "common/SkinDispatch.h"

#include <memory>

#include "HoldButton.h"
#include "platform/classlib/dialog.h"
#include "platform/classlib/msgmap.h"

namespace deckplayer {

// What the open edit windows ask of the main window.
class IEditHost {
 public:
  virtual ~IEditHost() = default;
  virtual void CancelEdit() = 0;
  virtual void EndEdit() = 0;
  virtual void DivideDialogClosed() = 0;
  virtual void CombineDialogClosed() = 0;
  virtual void ABEraseDialogClosed() = 0;
  virtual void AdjustDividePoint(int offset) = 0;
  virtual void ExecuteDivide() = 0;
  virtual void PreviewCombine(int first, int second) = 0;
  virtual void ExecuteCombine(int first, int second) = 0;
  virtual void AdjustPointA(int offset) = 0;
  virtual void AdjustPointB(int offset) = 0;
  virtual void SetPointA() = 0;
  virtual void SetNearPointB() = 0;
  virtual void SetPointB() = 0;
  virtual void StartFastForward() = 0;
  virtual void StartFastRewind() = 0;
  virtual void StopSearch() = 0;
};

// "Move Content": the content's number and the place it goes to.
class CMoveDialog : public CDialog {
 public:
  CMoveDialog(int content, int proposed, CWnd* parent);
  // The place entered; false when it is below 1.
  bool GetTargetPosition(int* position) const;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;

 private:
  int m_nContent;
  int m_nTarget;
};

// A modeless edit window: disables the main window while it is open (when it was enabled)
// and enables it again whenever it closes.
class CEditWindow : public CDialog {
 public:
  CEditWindow(UINT templateId, IEditHost* host, CWnd* main);
  ~CEditWindow() override;
  // Makes the window over `main`; false (the main window as it was) when it cannot.
  bool Open();
  bool IsOpen() const { return m_hWnd != nullptr; }
  // Brings the open window to the front.
  void Activate();
  // The UI library's button object that skins the window's small buttons (null: none).
  void SetSkins(CSkinDispatch* skins) { m_pSkins = skins; }

 protected:
  BOOL OnInitDialog() override;
  // Closes the window and gives the main window back; then tells the host.
  void Close();
  virtual void Closed() = 0;
  static void SetUpSlider(HWND slider);
  // Hands button `id` to the skin object with picture `code` (nothing without one).
  void SkinButton(int id, LONG code);

  IEditHost* m_pHost;
  CWnd* m_pMain;
  bool m_bDisabledMain = false;
  CSkinDispatch* m_pSkins = nullptr;
  std::vector<LONG> m_cookies;
};

// "Separate Content": the divide point, moved in small steps and heard on the deck.
class CSeparateDialog : public CEditWindow {
 public:
  CSeparateDialog(IEditHost* host, CWnd* main);
  int Offset() const { return m_nOffset; }

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void Closed() override;
  void OnMinus();
  void OnPlus();
  void OnSliderReleased(NMHDR*, LRESULT* result);
  DECLARE_MESSAGE_MAP()

 private:
  void Step(int delta);
  int m_nOffset = 0;
};

// "Combine Contents": the two contents (their order can be exchanged) and the number the
// joined one will have.
class CCombineDialog : public CEditWindow {
 public:
  CCombineDialog(int first, int second, IEditHost* host, CWnd* main);

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void Closed() override;
  void OnExchange();
  DECLARE_MESSAGE_MAP()

 private:
  void Show();
  int m_nFirst, m_nSecond, m_nResult;
};

// "A-B Erase" in three steps: point A set, point B found by playing, point B set.
class CABEraseDialog : public CEditWindow {
 public:
  CABEraseDialog(IEditHost* host, CWnd* main);
  void ShowStep1() { ShowStep(1); }
  void ShowStep2() { ShowStep(2); }
  void ShowStep3() { ShowStep(3); }

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void Closed() override;
  void OnMinusA();
  void OnPlusA();
  void OnMinusB();
  void OnPlusB();
  void OnSetA();
  void OnNearB();
  void OnSliderReleased(UINT id, NMHDR*, LRESULT* result);
  DECLARE_MESSAGE_MAP()

 private:
  void ShowStep(int step);
  void StepA(int delta);
  void StepB(int delta);
  int m_nOffsetA = 0, m_nOffsetB = 0;
  CHoldButton m_rewind, m_forward;
};

}  // namespace deckplayer

// CSelectPlayerDlg: the small dialog in which the user picks one of the CD changers CD1 to
// CD3 that answered and a disc number in it before the bar plays that disc. The caller
// says which changers answered and how many discs each holds, preselects a changer and a
// disc, places the dialog and reads the choice back.
#pragma once

#include "platform/classlib/controls.h"
#include "platform/classlib/dialog.h"

namespace orvex {

// Template and controls of the dialog.
inline constexpr UINT kSelectPlayerTemplate = 209;
enum : int {
  kSelectCd1 = 1028,
  kSelectCd2 = 1029,
  kSelectCd3 = 1030,
  kSelectSpin = 1031,
  kSelectDisc = 1043,
};

}  // namespace orvex

class CSelectPlayerDlg : public CDialog {
 public:
  explicit CSelectPlayerDlg(CWnd* parent = nullptr);

  void SetAvailable(int changer, int flag);
  int SetCapacity(int changer, unsigned discs);
  void SetChanger(int changer);
  int GetChanger() const { return m_nChangerIndex + 1; }
  // The disc number, lowered to that changer's capacity.
  void SetDisc(int changer, unsigned disc);
  unsigned GetDisc() const { return m_nDisc; }
  int IsAvailable(int index) const;
  void SetPosition(int x, int y);

  CSpinButtonCtrl m_spin;
  int m_nChangerIndex = 0;
  unsigned m_nDisc = 1;
  unsigned m_nCapacity[3] = {200, 200, 200};
  int m_ptPos[2] = {0, 0};
  int m_bAvailable[3] = {0, 0, 0};

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  DECLARE_MESSAGE_MAP()
  void OnChangerClicked(UINT id);

 private:
  // The disc edit and the spin's range for the selected changer.
  void ApplyCapacity();
};

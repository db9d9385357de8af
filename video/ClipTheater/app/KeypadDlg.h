// CVcdKeypadDlg: the player's small modeless keypad for the numbered entries of a
// selection list and the return to the menu. It is made once, shown beside the player
// window and only ever hidden until the player goes.
#pragma once

#include "ClipTheaterResources.h"
#include "platform/classlib/dialog.h"
#include "video/KeypadEntry.h"

class CVcdPlayController;

class CVcdKeypadDlg : public CDialog {
 public:
  explicit CVcdKeypadDlg(CVcdPlayController& controller);

  // Shows the keypad at (x, y) from the parent's top-left corner, making it the first time.
  virtual void ShowAt(int x, int y);
  // Hides; the window stays for the next ShowAt.
  BOOL DestroyWindow() override;
  void SetParent(HWND parent) { m_hParent = parent; }
  void SetAlwaysOnTop(BOOL on) { m_bTopmost = on; }
  void EnableReturn(BOOL enable);
  BOOL IsShown() const { return m_bShown; }
  const CKeypadEntry& Entry() const { return m_entry; }

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override { DestroyWindow(); }

  DECLARE_MESSAGE_MAP()
  void OnDigit(UINT id);
  void OnTwoDigits() { m_entry.Press(-1); }
  void OnReturn();
  void OnClose() { DestroyWindow(); }

 private:
  void Position();

  CVcdPlayController& m_controller;
  CKeypadEntry m_entry;
  HWND m_hParent = nullptr;
  int m_x = 0, m_y = 0;
  BOOL m_bShown = FALSE;
  BOOL m_bTopmost = FALSE;
};

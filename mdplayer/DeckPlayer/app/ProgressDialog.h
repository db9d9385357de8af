// The small progress window over the main window while the deck reads its disc or erases
// tracks: the owner stays disabled while it is open, and it cannot be dismissed.
#pragma once

#include <string>

#include "platform/classlib/dialog.h"

namespace deckplayer {

class CProgressDialog : public CDialog {
 public:
  // The caption's string (0: "Reading disc information").
  explicit CProgressDialog(UINT caption);
  ~CProgressDialog() override;
  bool Open(CWnd* parent);
  void Close();
  bool IsOpen() const { return m_hWnd != nullptr; }
  void SetStatusText(const std::string& text);
  void SetPosition(int position);

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}

 private:
  UINT m_caption;
  int m_lower = 0, m_upper = 100, m_step = 5, m_position = 0;
  HWND m_owner = nullptr;
  bool m_disabledOwner = false;
};

}  // namespace deckplayer

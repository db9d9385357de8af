// The Playlist Title dialog: asks for the name under which a disc or a set of files is
// registered as a catalogue package, and whether the playlist window then opens on it.
#pragma once

#include "platform/classlib/dialog.h"
#include "platform/cstring.h"

class CPlaylistTitleDlg : public CDialog {
 public:
  explicit CPlaylistTitleDlg(CWnd* parent);

  // The prompt: string `id` of the bar's table with "%1" replaced by `first`.
  void SetPrompt(UINT id, const CString& first = CString());
  void SetOpenList(BOOL open) { m_bOpenList = open ? 1 : 0; }

  // Read by the caller after DoModal (also after Cancel).
  CString m_strTitle;
  int m_bOpenList = 1;
  CString m_strPrompt;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnCancel() override;

  DECLARE_MESSAGE_MAP()
  void OnTitleChanged();
  BOOL OnDeviceChange(UINT event, uintptr_t data);

 private:
  void EnableOk();
};

// CCddbLookupDlg: a modal dialog that is never shown and runs one whole CDDB lookup of
// the disc in the CD drive: query (the cache first), the choice among several matches,
// read; the entry is collected into `m_album`. Its timer ends it once the lookup is done
// or after about ten seconds without an answer.
#pragma once

#include "lookup/AlbumData.h"
#include "lookup/TitleFetch.h"
#include "platform/cstring.h"
#include "platform/ui_dialog.h"

class CCddbLookupDlg : public CDialog {
 public:
  // The time-out, in ticks of the 100 ms timer, after the start or after a choice.
  static constexpr int kTimeoutTicks = 100;

  CCddbLookupDlg();

  CString m_settingsKey;
  BOOL m_done = FALSE;
  CAlbumData m_album;
  // 1 an entry was collected, 0 nothing was found.
  int m_result = 0;
  CTitleFetch m_client;
  CString m_drive = "q:";
  BOOL m_choosing = FALSE;
  int m_ticks = 0;

 protected:
  BOOL OnInitDialog() override;

  DECLARE_MESSAGE_MAP()
  LRESULT OnFetchNotify(WPARAM kind, LPARAM result);
  void OnTimer(UINT_PTR id);
  void OnWindowPosChanging(WINDOWPOS* pos);

 private:
  void OnTick();
  void OnFetchWord(int kind, HRESULT result);
  void Finish(int result);
  void CopyEntry();
};

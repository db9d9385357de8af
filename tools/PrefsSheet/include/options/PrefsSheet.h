// The option window of the launcher bar (and of the Video CD player): a modeless small
// frame holding a property sheet with the option pages that a page set and the machine's
// installed features call for. The pages read their settings from the registry when they
// are shown and store them on OK and Apply; the sheet then posts "WM_PREFSSHEET_MODIFIED"
// to the owner window (wParam 0 OK, 1 Cancel, 2 Apply).
//
// Page sets: 1 monitor; 2, 3, 4, 7, 8 the common pages (CD drive, dialogs, COM port,
// CD information, muting, each as installed); 5 picture quality; 6 the Quorvel page; any
// other value no page.
#pragma once

#include "platform/classlib/wnd.h"
#include "tools/names.h"

namespace prefs {
class CPropertyFrame;
}

// The registered messages of the option window (declared in tools/names.h): sent to the
// owner after OK, Cancel or Apply, and to the bar's window when the CD drive page stores a
// drive with its own button.
using tools::kPrefsSheetCdromSettingMessage;
using tools::kPrefsSheetModifiedMessage;

class COptionDlg : public CCmdTarget {
  DECLARE_DYNAMIC(COptionDlg)
 public:
  COptionDlg();
  // Leaves an open option window open (its owner window takes it away with itself).
  ~COptionDlg() override;

  // Opens the option window for `pOwner` (once; later calls keep its pages and only choose
  // the active page of `nPageSet`).
  void Create(CWnd* pOwner, int nPageSet);
  // Makes the window when none exists (centred on the screen) and shows it.
  void OnProperties(int nPageSet);
  // Forgets the window; the frame calls it when it closes.
  void Close();
  // Enables or disables the COM port page's controls (at once when the window is open).
  void EnableComPortPage(BOOL bEnable);
  // Brings the open window to the foreground; nothing when none is open.
  void Show();

  prefs::CPropertyFrame* m_pFrame = nullptr;
  CWnd* m_pOwner = nullptr;
  BOOL m_bComPortPage = TRUE;
};

// CTunerWindow: what the main tuner window and the program windows share. Both show one
// program of the station's data broadcast in a page view (a header row, one or two pages of
// text, a page counter and a scroll bar), offer the station's programs in a menu built from
// its program index, turn pages automatically, keep a timed save of the shown program
// (quick timer) and carry the bookmark menu.
#pragma once

#include <utility>
#include <vector>

#include "DisplayControls.h"
#include "fmtuner/CapProgramIndex.h"
#include "fmtuner/Program.h"
#include "platform/classlib/controls.h"
#include "platform/classlib/dialog.h"
#include "platform/classlib/menu.h"

class CTunerControllerDlg;
class CTuner;
class CProgramIndex;

// The counter of the page view: " LIVE ", "%2d/-- " without an announced total, else
// "%2d/%2d ".
CString PageCounterText(BOOL live, int announced_total, int page, int total);

// One entry of a program menu: its command and program.
struct ProgramMenuCommand {
  UINT id;
  int program;
};
// Fills `menu` from the station's index entries (in order; entry i gets command 3500 + i;
// levels above 5 are left out); `enabled(i)` says whether entry i's program holds a page.
std::vector<ProgramMenuCommand> FillProgramMenu(HMENU menu,
                                                const std::vector<CProgramIndex>& entries,
                                                const std::vector<bool>& enabled);

class CTunerWindow : public CDialog {
 public:
  static constexpr UINT_PTR kAutoPageTimer = 1029, kResumeTimer = 1030, kQuickEndTimer = 1040,
                            kQuickMinuteTimer = 1044;
  static constexpr UINT kFirstProgramCommand = 3500, kLastProgramCommand = 3999,
                        kEndPageAreaCommand = 4000, kFirstBookmarkCommand = 4100,
                        kLastBookmarkCommand = 4119;
  static constexpr int kNoProgram = 255;
  static constexpr int kMaxBookmarks = 20;

  CTunerWindow(UINT template_id);
  ~CTunerWindow() override;

  void SetController(CTunerControllerDlg* controller) { m_pController = controller; }
  CTunerControllerDlg* GetController() const { return m_pController; }
  CTuner* GetTuner() const;
  int GetProgramNumber() const { return m_nProgram; }
  int GetCurrentPage() const { return m_nPage; }
  int GetPageTotal() const { return m_nTotal; }
  int GetPosition() const { return m_nPosition; }
  BOOL HasProgramMenu() const { return m_programMenu.GetSafeHmenu() != nullptr; }
  const std::vector<ProgramMenuCommand>& GetProgramCommands() const { return m_commands; }
  virtual void RebuildProgramMenu() = 0;

  // ---- quick timer ----
  BOOL IsQuickTimerBusy() const { return m_bQuickBusy; }
  int GetQuickMinutes() const { return m_nQuickMinutes; }
  BOOL StartQuickTimer(int a, int b, int program, int minutes);
  void EndQuickTimer();
  const CCapProgramIndex& GetCapture() const { return m_capture; }
  virtual void SetStatusMode(int mode) = 0;

  // ---- what tests read of the page view ----
  CString GetLabelText(int id) const;
  BOOL IsFourLine() const { return DisplayMode() == 2; }
  virtual int DisplayMode() const;

 protected:
  // The page text of the shown program and page (counter, title, rows, scroll bar).
  void UpdatePageText();
  // Scroll bar notifications of the page bar.
  void ScrollPages(UINT code, UINT pos);
  // A tick of the auto-page timer.
  void AutoPageStep();
  // A page of program `program` changed.
  void OnProgramUpdate(int program);
  // Takes program p as the shown one: copy, last held page, counters, viewer.
  BOOL TakeProgram(int p);
  // Builds the program popup (menu 303 with the index, a separator and item 4000); FALSE when
  // the station has no index.
  BOOL BuildProgramPopup(BOOL gray_end);
  // Bookmarks: the third menu of the window.
  void BuildBookmarkMenu();
  void AddBookmark();
  void EditBookmarks();
  virtual void SelectBookmark(int index) = 0;
  CString StationName() const;
  void AddPageToCapture();
  void OnQuickTimerCommand(BOOL check_frequency);
  void ApplyColors();
  // Moves the window so that its client area is w x h, keeping its top-left corner.
  void ResizeClient(int w, int h);
  void Place(int id, int x, int y, int w, int h, BOOL show = TRUE);
  void Hide(int id);
  CTextLabel& Label(int id);
  void SetTopMost(BOOL on);

  CTunerControllerDlg* m_pController = nullptr;
  int m_nProgram = kNoProgram;
  int m_nTotal = 0;
  int m_nPage = 0;
  int m_nPosition = 0;
  int m_nChangeCount = -1;
  int m_nIndexChangeCount = -1;
  CProgram m_program;
  std::vector<ProgramMenuCommand> m_commands;
  CMenu m_programMenu;
  BOOL m_bAutoPage = TRUE;
  UINT m_nAutoPagePeriod = 7000;
  int m_nScrollSpeed = 1;
  BOOL m_bShowHeader = TRUE;
  COLORREF m_clrBack = RGB(192, 220, 192), m_clrLine = RGB(123, 136, 117);
  int m_nSignal = -1;
  // quick timer
  BOOL m_bQuickBusy = FALSE;
  BOOL m_bShowSavedAfter = FALSE;
  int m_nQuickMinutes = 5;
  int m_nElapsed = 0;
  CCapProgramIndex m_capture;
  CToolTipCtrl m_tips;
  HFONT m_hFont = nullptr;
  // Labels of the page view by id.
  std::vector<std::pair<int, CTextLabel*>> m_labels;
  CTextLabel m_title1, m_row1, m_row2, m_title2, m_row3, m_row4, m_counter, m_station, m_preset,
      m_panel, m_stripPanel, m_line1, m_line2, m_empty1088, m_hidden1093;
  CMaskedBitmapStatic m_animation, m_signal;
  CAutoPageIndicator m_autoPage;
  CDigitDisplay m_elapsed;
  CScrollBar m_scroll;
  CStatic m_frame;
};

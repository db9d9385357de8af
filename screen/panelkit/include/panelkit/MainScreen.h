// The skinned screen a host program shows: built from a screen definition file
// (background, device icons, buttons, connection lines, a calendar of reservations), it
// owns its window and items, keeps the tables of reservations and execution logs, and
// reports what the user does through its virtual event operations, which the host
// overrides. Everything runs on the thread that made it.
#pragma once

#include <vector>

#include "panelkit/Reservations.h"
#include "platform/classlib/wnd.h"
#include "platform/cstring.h"
#include "platform/gdi/classes.h"

class CItem;
class CGItem;
class CGItemBg;
class CGItemDevice;
class CGItemSlot;
class CGItemCal;
class CGItemScroll;
class CGItemCalBalloon;
class CGItemTrash;
class CGItemChange;
class CGItemNewmake;
class CGItemDragFrame;
class CGItemLineLayer;
class CGItemToday;
class CScreenWnd;

class CGMainScreen {
 public:
  // The screen's views: 0 "AUDIO", 1 "LUNCHER", 2 "TIMER"; 3 has no name.
  enum { kViewAudio = 0, kViewLauncher = 1, kViewTimer = 2, kViewUnnamed = 3 };

  // `windowClass` is the registered class of the screen window, `rect` its place in the
  // parent's client area. A null definition file is "LOFTDECK.INI" in the program's
  // folder; a null data folder is the program's folder.
  CGMainScreen(const char* windowClass, CWnd* parent, CRect rect, CString* definitionFile,
               CString* dataFolder);
  virtual ~CGMainScreen();
  CGMainScreen(const CGMainScreen&) = delete;
  CGMainScreen& operator=(const CGMainScreen&) = delete;

  // ---- Events the host overrides ----
  virtual void OnClick(CString name, UINT flags, CPoint point) {}
  virtual void OnLButtonDblClk(CString name, UINT flags, CPoint point) {}
  virtual void OnLButtonDown(CString name, UINT flags, CPoint point) {}
  virtual void OnLButtonUp(CString name, UINT flags, CPoint point) {}
  virtual void OnRButtonDown(CString name, UINT flags, CPoint point) {}
  virtual void OnRButtonUp(CString name, UINT flags, CPoint point) {}
  // A device dropped on another: the target's name first, the dropped device's last.
  virtual void OnDropOut(CString target, UINT flags, CPoint point, CString dragged) {}
  virtual void OnCalendar_DayLButtonDblClk(CTime day) {}
  virtual void OnCalendar_ProgLButtonDblClk(CGProg* prog) {}
  virtual void OnCalendar_ProgRButtonDown(CGProg prog) {}
  virtual void OnCalendar_ProgRButtonUp(CGProg prog) {}
  virtual void OnCalendar_LogLButtonDblClk(CGProgLog log) {}
  virtual void OnCalendar_LogRButtonDown(CGProgLog log) {}
  virtual void OnCalendar_LogRButtonUp(CGProgLog log) {}
  virtual void OnCalendar_DropOut(CString device, CTime begin, CTime end) { AllRedraw(false); }
  virtual bool OnCalendar_ProgChange(CGProg* prog) { return true; }
  virtual bool OnCalendar_ProgDelete(CGProg* prog) { return true; }
  virtual void OnNewmake_Click(CString name, UINT flags, CPoint point) {}
  virtual void OnNewmake_DropOut(CString device) {}
  virtual bool OnChange_DropOut(CString name, CGProg* prog) { return true; }
  virtual void OnChange_Click(CGProg prog) {}
  virtual void OnSliderChange(CString name, int value) {}

  // ---- Operations of the host ----
  CWnd* GetpCWnd() const;
  int GetViewMode() const { return viewMode_; }
  bool SetViewMode(int view);
  static int ViewName2No(const CString& name);
  COLORREF GetColor() const { return normal_; }
  COLORREF GetSelectColor() const { return select_; }
  COLORREF GetGrayColor() const { return gray_; }
  void ChangeColor(COLORREF c);
  void ChangeSelectColor(COLORREF c);
  int GetDrawBgMode() const { return drawBgMode_; }
  bool SetDrawBgMode(int mode);
  bool ChangeBgBmp(CString path);
  CString GetBgBmp() const;
  void ChangeCalendarDrawTimeRect(CTime begin, CTime end);
  void GetCalendarDrawTimeRect(CTime* begin, CTime* end) const;
  void SetCalendarBeginWeek(int weekday) { beginWeek_ = weekday; }
  int GetCalendarBeginWeek() const { return beginWeek_; }
  bool SetScheduleDrawDay(CTime t);
  void SeOn(bool on) { seOn_ = on; }
  bool IsSe() const { return seOn_; }
  void Opening();
  void SetStateCDDVD(int state);
  void SetStateMD(int state);
  void SetStateFM(int state);
  void SetStateSOUND(int state);
  void SetStateSpeaker(int state);
  void SetStateXRL(int state, CString text);
  void SetStateSpeakerMute(bool mute);
  int GetStateCDDVD() const;
  int GetStateMD() const;
  int GetStateFM() const;
  int GetStateSOUND() const;
  int GetStateSpeaker() const;
  int GetStateXRL(CString* text) const;
  bool GetStateSpeakerMute() const;
  void SetStateConnect(CString a, CString b);
  void SetStateDubbing(CString from, CString to);
  void SetStateDubbingEnd();
  void DeleteAllConnect();
  bool SetProgDefaultTime(CString device, CTimeSpan length);
  bool SetProgram(CGProg p);
  bool GetProgram(int slot, CGProg* out) const;
  bool DeleteProgram(int slot);
  int GetEmptySlotNo() const;
  int ChkOverlapProg(const CGProg& p) const;
  int ChkCGProgSet(const CGProg& p) const;
  bool AddLog(CGProgLog log);
  static void GetInPeriodLog(const std::vector<CGProg*>& progs, CTimeRect range,
                             std::vector<CGProgLog*>* out);

  // ---- Used by the screen's items ----
  bool PlayWav(const CString& file);
  int SlotNo2TblProgNo(int slot) const;
  bool GetSelectProg(CGProg* out) const;
  bool SetSelectSlot(int slot);
  int GetSelectSlot() const { return selectSlot_; }
  void SlotBtnOrderNormalize();
  void AllRedraw(bool now);
  void GetTblpCGItem(std::vector<CGItem*>* out) const;
  CGItem* CGItemName2pCGItem(const CString& name) const;
  static bool IsCalendarCItem(CItem* item);
  static bool IsLadder(const CTimeRect& r);
  const CString& GetPictureFolder() const { return pictureFolder_; }
  CGItemBg* Background() const { return background_; }
  CScreenWnd* ScreenWindow() const { return window_; }
  CGItemCal* Calendar() const { return calendar_; }
  CGItemDragFrame* DragFrame() const { return dragFrame_; }
  CGItemLineLayer* LineLayer() const { return lineLayer_; }
  const std::vector<CGItemDevice*>& Devices() const { return devices_; }
  const std::vector<CGItemSlot*>& Slots() const { return slots_; }
  const std::vector<CGProg>& Programs() const { return progs_; }
  const std::vector<CGProgLog>& Logs() const { return logs_; }
  int ProgramMargin() const { return margin_; }
  const CString& SoundMouseOver() const { return seMouseOver_; }
  const CString& SoundClick() const { return seClick_; }
  const CString& SoundDragDrop() const { return seDragDrop_; }
  // The easing of the opening flight: from a to b at step s of n, k passes (k < 0 ends
  // slowly, k > 0 starts slowly, 0 linear).
  static int Ease(int a, int b, int s, int n, int k);

 private:
  CGItemDevice* DeviceNamed(const char* name) const;
  void DeleteItems();

  CString programFolder_;
  CString pictureFolder_;
  CScreenWnd* window_ = nullptr;
  CGItemBg* background_ = nullptr;
  std::vector<CGItemDevice*> devices_;
  std::vector<CGItemSlot*> slots_;
  CGItemCal* calendar_ = nullptr;
  std::vector<CGItemScroll*> scrolls_;
  CGItemCalBalloon* balloon_ = nullptr;
  CGItemTrash* trash_ = nullptr;
  CGItemChange* change_ = nullptr;
  CGItemNewmake* newmake_ = nullptr;
  CGItemDragFrame* dragFrame_ = nullptr;
  CGItemLineLayer* lineLayer_ = nullptr;
  CGItemToday* today_ = nullptr;
  int viewMode_ = 0;
  int drawBgMode_ = 0;
  COLORREF normal_ = RGB(255, 255, 255);
  COLORREF select_ = RGB(0, 255, 255);
  COLORREF gray_ = RGB(128, 128, 128);
  CString seMouseOver_;
  CString seClick_;
  CString seDragDrop_;
  int beginWeek_ = 0;
  bool seOn_ = true;
  std::vector<CGProg> progs_;
  std::vector<CGProgLog> logs_;
  int selectSlot_ = -1;
  int margin_ = 0;
};

// The one real window of a screen: it owns the drawing surface, paints the item tree into
// it and copies it to the window, and turns mouse, key, wheel, timer and pointer-leave
// messages into the items' events. It keeps the services items reach through CItem: the
// capture, the item timers on a 100 ms tick, the tool tips, the kept cursor and the last
// mouse message.
#pragma once

#include <memory>
#include <vector>

#include "Items.h"
#include "Pictures.h"
#include "platform/classlib/controls.h"
#include "platform/classlib/wnd.h"

// The message the pointer trap posts when the pointer leaves the window.
UINT GoOutMouseMessage();

// Guards the screen windows' handlers against messages that arrive while one of them runs.
class CThreadWait {
 public:
  explicit CThreadWait(int id);
  virtual ~CThreadWait();
  CThreadWait(const CThreadWait&) = delete;
  CThreadWait& operator=(const CThreadWait&) = delete;
  static bool IsBusy(int id);

 private:
  int id_;
  bool held_ = false;
};

struct ToolRecord {
  int id = -1;
  CString text;
  int registered = 0;
  RECT rect{};
};

class CScreenToolTip : public CToolTipCtrl {
 public:
  BOOL Create(CWnd* owner, DWORD style);
  int NewToolId() const;
  int FindTool(int id) const;
  int AddTool(const CString& text, const RECT& rect);
  bool EnableTool(int id, bool on);
  bool SetToolRect(int id, const RECT& rect);
  bool SetToolText(int id, const CString& text);
  const ToolRecord* Record(int id) const;

 private:
  CWnd* owner_ = nullptr;
  std::vector<std::unique_ptr<ToolRecord>> records_;
};

struct TimerRecord {
  CItem* item = nullptr;
  int period = 0;
  int elapsed = 0;
};

class CScreenWnd : public CWnd {
 public:
  CScreenWnd(const char* windowClass, CWnd* parent, const RECT& rect, CItemBase* root);
  ~CScreenWnd() override;

  bool SetCaptureItem(CItem* item, bool dragging);
  bool ReleaseCaptureItem(CItem* item);
  CItem* CaptureItem() const { return capture_; }
  bool IsDraggingCapture() const { return dragging_; }
  bool SetItemTimer(CItem* item, int period);
  int GetItemTimer(CItem* item) const;
  void AddDirtyRect(const RECT& r);
  const RECT& PendingArea() const { return pending_; }
  void HitTest(int x, int y, CItem** capture, POINT* capturePoint, CItem** hit,
               POINT* hitPoint) const;
  CItem* ItemAtPoint(int x, int y, POINT* local) const;
  // An item going away: no capture, pointer or timer refers to it any more.
  void Forget(CItem* item);
  HCURSOR KeptCursor() const { return keptCursor_; }
  void SetKeptCursor(HCURSOR c) { keptCursor_ = c; }
  const MouseRecord& LastMouse() const { return lastMouse_; }
  CScreenToolTip& ToolTips() { return toolTips_; }
  CDibPicture* Surface() const { return surface_.get(); }
  CItemBase* Root() const { return root_; }
  // The item-timer step of one 100 ms tick, then every item's OnTick.
  void Tick();

  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  DECLARE_MESSAGE_MAP()
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  int OnCreate(CREATESTRUCT* cs);
  void OnPaint();
  void OnMouseMove(UINT flags, CPoint point);
  void OnLButtonDown(UINT flags, CPoint point);
  void OnLButtonUp(UINT flags, CPoint point);
  void OnLButtonDblClk(UINT flags, CPoint point);
  void OnRButtonDown(UINT flags, CPoint point);
  void OnRButtonUp(UINT flags, CPoint point);
  LRESULT OnGoOutMouse(WPARAM, LPARAM);
  BOOL OnSetCursor(CWnd* wnd, UINT hit, UINT message);
  void OnTimer(UINT_PTR id);
  void OnKeyDown(UINT ch, UINT repeat, UINT flags);
  BOOL OnMouseWheel(UINT flags, short distance, CPoint point);
  void PostNcDestroy() override {}

 private:
  template <typename F>
  void Button(UINT flags, CPoint point, F call);

  std::unique_ptr<CDibPicture> surface_;
  CItemBase* root_ = nullptr;
  RECT pending_{};
  CItem* capture_ = nullptr;
  bool dragging_ = false;
  CItem* pointer_ = nullptr;
  MouseRecord lastMouse_;
  CScreenToolTip toolTips_;
  HCURSOR keptCursor_ = nullptr;
  std::vector<std::unique_ptr<TimerRecord>> timers_;
};

// The items of a screen: light-weight rectangles in a tree that paint themselves into the
// screen window's surface and receive its mouse, key and timer events; the push-button
// item; the part every item of the definition file has (name, tool tip, per-view place);
// and the background item, the root of every screen.
#pragma once

#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/cstring.h"
#include "platform/gdi/types.h"
#include "platform/ui/types.h"

class CDibPicture;
class CGMainScreen;
class CScreenDefReader;
class CScreenWnd;

using CStringArray = std::vector<CString>;

struct DragRegion {
  int id = 0;
  RECT area{};                  // item coordinates; empty: the whole item
  RECT zone{-10, -10, 10, 10};  // around the press point
};

struct MouseRecord {
  BYTE inWindow = 0;
  UINT flags = 0;
  int x = INT_MIN;
  int y = INT_MIN;
};

class CItem {
 public:
  CItem() = default;
  virtual ~CItem();
  CItem(const CItem&) = delete;
  CItem& operator=(const CItem&) = delete;

  virtual void GetClassNameList(CStringArray* list) const;
  virtual void Draw(CDibPicture* surface, int x, int y, RECT clip);
  virtual void OnCreate() {}
  virtual void OnRectChange() {}
  virtual void OnMouseMove(UINT flags, int x, int y, CItem* capture);
  virtual void OnMouseEnter(UINT flags, int x, int y, CItem* capture) {}
  virtual void OnMouseLeave(CItem* capture) {}
  virtual void OnLButtonDblClk(UINT flags, int x, int y) {}
  virtual void OnLButtonDown(UINT flags, int x, int y);
  virtual void OnLButtonUp(UINT flags, int x, int y);
  virtual void OnRButtonDown(UINT flags, int x, int y) {}
  virtual void OnRButtonUp(UINT flags, int x, int y) {}
  virtual void OnTimer() {}
  virtual void OnTick() {}
  virtual void OnBeginDrag(DragRegion region) {}
  virtual void OnEndDrag(int x, int y) {}
  virtual void OnDrop(UINT flags, int x, int y, CItem* dragged) {}
  virtual void OnKeyDown(UINT ch, UINT repeat, UINT flags);
  virtual void OnMouseWheel(UINT flags, short distance) {}

  bool Create(CItem* parent, int left, int top, int right, int bottom);
  // Moves the item (with its children) under another parent, in that parent's window.
  void Reparent(CItem* parent);
  CScreenWnd* AddChild(CItem* child);
  bool RemoveChild(CItem* child);
  bool BringChildToTop(CItem* child);
  bool BringToTop();
  void Invalidate(const RECT* r, bool paintNow);
  void SetRect(int left, int top, int right, int bottom);
  void MoveTo(int x, int y);
  const RECT& GetRect() const { return rect_; }
  int Width() const { return rect_.right - rect_.left; }
  int Height() const { return rect_.bottom - rect_.top; }
  RECT GetAbsRect() const;
  CItem* ChildFromPoint(int x, int y, POINT* local) const;
  void CollectTree(std::vector<CItem*>* out);
  bool IsClass(const char* name) const;
  void SetVisible(bool visible);
  bool IsVisible() const { return visible_; }
  void SetTakesInput(bool on) { takesInput_ = on; }
  bool TakesInput() const { return takesInput_; }
  bool SetToolTip(const CString& text);
  int ToolTipId() const { return toolTipId_; }
  void SetCursor(HCURSOR cursor);
  void ResetCursor();
  bool SetCapture(bool dragging);
  bool ReleaseCapture();
  bool IsCaptured() const;
  bool IsDragging() const;
  CItem* GetCaptureItem() const;
  bool SetTimer(int period);
  int GetTimer() const;
  MouseRecord GetLastMouse() const;
  bool IsPointerInside() const;
  int AddDragRegion(RECT area, RECT zone);
  bool RemoveDragRegion(int id);
  DragRegion GetDragRegion(int id) const;
  bool HasDragRegions() const { return !dragRegions_.empty(); }
  POINT PressPoint() const { return press_; }
  CItem* GetParentItem() const { return parent_; }
  CScreenWnd* GetWindow() const { return window_; }
  const std::vector<CItem*>& Children() const { return children_; }

 protected:
  RECT rect_{};
  std::vector<CItem*> children_;
  int toolTipId_ = -1;
  std::vector<DragRegion> dragRegions_;
  CItem* parent_ = nullptr;
  CScreenWnd* window_ = nullptr;
  bool takesInput_ = true;
  bool visible_ = true;
  POINT press_{-1, -1};
};

class CItemBase : public CItem {
 public:
  CItemBase();
  void GetClassNameList(CStringArray* list) const override;
  void Draw(CDibPicture* surface, int x, int y, RECT clip) override;
  virtual void DrawBackground(CDibPicture* surface, int x, int y, RECT clip) {}
  bool CreateRoot(CScreenWnd* window, int left, int top, int right, int bottom);
  COLORREF BackgroundColor() const { return background_; }

 protected:
  COLORREF background_;
};

class CItemButton : public CItem {
 public:
  void GetClassNameList(CStringArray* list) const override;
  void Draw(CDibPicture* surface, int x, int y, RECT clip) override;
  void OnLButtonDown(UINT flags, int x, int y) override;
  void OnLButtonUp(UINT flags, int x, int y) override;
  void OnMouseEnter(UINT flags, int x, int y, CItem* capture) override;
  void OnMouseLeave(CItem* capture) override;
  void OnTick() override;
  virtual void OnClick(UINT flags, int x, int y) {}
  virtual void OnPeriodicDragTime(CItem* held) {}
  void SetPeriodicDragTime(DWORD ms) { periodic_ = ms; }
  // 3 dragging, 0 pointer outside, 2 pressed, 1 hover.
  int DrawState() const;
  bool IsPressed() const { return pressed_; }
  CItem* HeldItem() const { return held_; }

 protected:
  bool pressed_ = false;
  CItem* held_ = nullptr;
  DWORD enterTime_ = 0;
  DWORD periodic_ = 1000;
};

struct ViewEntry {
  bool visible = true;
  RECT rect{};
  void SetSize(int w, int h) {
    rect.right = rect.left + w;
    rect.bottom = rect.top + h;
  }
};

class CGItem {
 public:
  explicit CGItem(CGMainScreen* screen);
  virtual ~CGItem() = default;
  CGItem(const CGItem&) = delete;
  CGItem& operator=(const CGItem&) = delete;
  virtual void OnColorChange() {}
  virtual void OnViewChange(int view) {}

  const CString& GetName() const { return name_; }
  const CString& GetDefaultToolTip() const { return defaultToolTip_; }
  ViewEntry* GetViewEntry(int view);
  CString GetPictureFolder() const;
  COLORREF GetNormalColor() const;
  COLORREF GetSelectColor() const;
  COLORREF GetGrayColor() const;
  // The keys every section has; false at "END" or the end of the file, true with a line of
  // the item's own in `words`.
  bool ReadLine(CScreenDefReader* reader, CStringArray* words, int* view);
  CItem* Owner() const { return owner_; }
  CGMainScreen* Screen() const { return screen_; }
  bool IsDropTarget() const { return dropTarget_; }
  void SetDropTarget(bool on) { dropTarget_ = on; }
  // The per-view visibility and place applied to the item (what most items do on a view
  // change).
  void ApplyView(int view);

 protected:
  CItem* owner_ = nullptr;
  bool dropTarget_ = true;
  CGMainScreen* screen_;
  CString name_ = "UNTITLED";
  CString defaultToolTip_;
  ViewEntry views_[4];
};

class CGItemBg : public CItemBase, public CGItem {
 public:
  explicit CGItemBg(CGMainScreen* screen);
  ~CGItemBg() override;
  void ReadDefinition(CScreenDefReader* reader);
  bool LoadPictures(const CString& path);
  void SetNormalPicture(bool normal);
  const CString& GetPicturePath() const { return path_; }
  void DrawBackground(CDibPicture* surface, int x, int y, RECT clip) override;
  void OnLButtonDblClk(UINT flags, int x, int y) override;
  void OnLButtonDown(UINT flags, int x, int y) override;
  void OnLButtonUp(UINT flags, int x, int y) override;

 private:
  CString path_;
  std::unique_ptr<CDibPicture> normal_;
  std::unique_ptr<CDibPicture> alternate_;
  bool showNormal_ = true;
};

// The device name of an item that is a device icon, else an empty text.
CString DeviceNameOf(CItem* item);

// Message boxes of the library: without owner, OK button.
void ScreenMessage(const char* text, const char* caption);

// Reads "%d,%d" into two integers; false (both untouched) when the word is not that.
bool ReadPair(const CString& word, int* a, int* b);
// Reads a leading decimal; false (value untouched) when the word does not start with one.
bool ReadInt(const CString& word, int* value);

// Data transfer in the class library's shape: a data source that offers global-memory
// blocks and runs a drag, a data object that reads the clipboard or a drag's data, and a
// drop target whose handlers a window object overrides.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/classlib/wnd.h"
#include "platform/clipboard.h"
#include "platform/dragdrop.h"

using CLIPFORMAT = uint16_t;
constexpr DWORD TYMED_HGLOBAL = 1;
constexpr DWORD DVASPECT_CONTENT = 1;
struct FORMATETC {
  CLIPFORMAT cfFormat = 0;
  void* ptd = nullptr;
  DWORD dwAspect = DVASPECT_CONTENT;
  LONG lindex = -1;
  DWORD tymed = TYMED_HGLOBAL;
};

class COleDataSource : public CCmdTarget {
 public:
  COleDataSource() = default;
  ~COleDataSource() override;
  COleDataSource(const COleDataSource&) = delete;
  COleDataSource& operator=(const COleDataSource&) = delete;

  // Offers `mem` under `format` (after the formats offered before; again the same format
  // replaces it). The source owns the block from now on and frees it when emptied.
  void CacheGlobalData(CLIPFORMAT format, HGLOBAL mem, FORMATETC* etc = nullptr);
  // Drags the offered blocks until they are dropped (the target's effect within
  // `allowed`) or the drag is cancelled (DROPEFFECT_NONE). The start rectangle and drop
  // source of the original calls are not used.
  DROPEFFECT DoDragDrop(DWORD allowed = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK,
                        const RECT* start = nullptr, void* drop_source = nullptr);
  // Frees every offered block.
  void Empty();

 private:
  std::vector<std::pair<CLIPFORMAT, HGLOBAL>> cache_;
};

class COleDataObject {
 public:
  COleDataObject() = default;
  // Takes the clipboard's formats and blocks as they are now; FALSE when the clipboard
  // cannot be opened.
  BOOL AttachClipboard();
  void Attach(std::shared_ptr<const platform::ui::DragData> data);
  void Release();
  BOOL IsDataAvailable(CLIPFORMAT format, FORMATETC* etc = nullptr) const;
  // A new block with a copy of the format's data, which the caller frees; null when it
  // is not offered.
  HGLOBAL GetGlobalData(CLIPFORMAT format, FORMATETC* etc = nullptr) const;
  // The formats in the order offered.
  void BeginEnumFormats();
  BOOL GetNextFormat(FORMATETC* etc);

 private:
  std::shared_ptr<const platform::ui::DragData> data_;
  size_t next_ = 0;
};

class COleDropTarget : public CCmdTarget {
 public:
  COleDropTarget();
  ~COleDropTarget() override;
  COleDropTarget(const COleDropTarget&) = delete;
  COleDropTarget& operator=(const COleDropTarget&) = delete;

  // Makes the window a drop target of this object; FALSE when it is one already.
  BOOL Register(CWnd* wnd);
  void Revoke();

  // The handlers: points are in the window's client coordinates, `keys` the MK_ flags.
  // By default a drag is refused (no effect) and a drop is not taken.
  virtual DROPEFFECT OnDragEnter(CWnd* wnd, COleDataObject* data, DWORD keys, CPoint point);
  virtual DROPEFFECT OnDragOver(CWnd* wnd, COleDataObject* data, DWORD keys, CPoint point);
  virtual void OnDragLeave(CWnd* wnd);
  virtual BOOL OnDrop(CWnd* wnd, COleDataObject* data, DROPEFFECT effect, CPoint point);
  // Asked before each drag-over: an answer with DROPEFFECT_SCROLL is the answer (the
  // window is scrolling), any other lets OnDragOver answer. By default a window with
  // scroll bars scrolls a line towards the edge the point is within nScrollInset of, once
  // the point has stayed there nScrollDelay ms, then every nScrollInterval ms.
  virtual DROPEFFECT OnDragScroll(CWnd* wnd, DWORD keys, CPoint point);

  static int nScrollInset;
  static int nScrollDelay;
  static int nScrollInterval;

 private:
  class Adapter;
  std::unique_ptr<Adapter> adapter_;
  HWND hwnd_ = nullptr;
  // auto-scroll: whether the point is near an edge, since when, and the last scroll
  bool scroll_near_ = false;
  bool scrolled_ = false;
  uint64_t scroll_since_ = 0;
  uint64_t scroll_last_ = 0;
};

// The track list of the main window: the disc's tracks, then the contents queued for
// dubbing. Titles are edited in place (in the title column), rows are reordered by
// dragging them within the list, and package lists dropped from other programs are queued
// for dubbing. The list holds only what it shows: every change is asked of its host, which
// then rewrites the rows.
#pragma once

#include <memory>
#include <string>

#include "TrackListRules.h"
#include "common/PackageListBlock.h"
#include "platform/classlib/listctrl.h"
#include "platform/classlib/msgmap.h"
#include "platform/classlib/ole.h"

namespace deckplayer {

class CMDSettings;

// What the list asks of the main window.
class ITrackListHost {
 public:
  virtual ~ITrackListHost() = default;
  // False (after saying why) when the deck takes no edits now.
  virtual bool EditsAllowedNow() = 0;
  virtual bool CanEditTitle(int row) = 0;
  // The row's title of the current title set, as shown.
  virtual bool GetRowTitle(int row, std::string* title) = 0;
  // False (after saying why) for a text the current title set cannot hold.
  virtual bool CheckTitleText(const std::string& title) = 0;
  virtual void WriteRowTitle(int row, const std::string& title) = 0;
  // Row `from` (1-based) into gap `to` (1-based: before row `to`, count + 1 after the last).
  virtual void MoveByDrag(int from, int to) = 0;
  virtual bool QueuePackageForDubbing(long packageId, short order) = 0;
};

// The in-place title box: kept over the title column whatever the list does with it.
class CTitleEdit : public CWnd {
 public:
  void Place(int left, int top, int width) {
    m_left = left;
    m_top = top;
    m_width = width;
  }

 protected:
  void OnWindowPosChanging(WINDOWPOS* pos);
  DECLARE_MESSAGE_MAP()

 private:
  int m_left = 0, m_top = 0, m_width = 100;
};

class CTrackListView;

class CListDropTarget : public COleDropTarget {
 public:
  explicit CListDropTarget(CTrackListView* list) : m_list(list) {}
  DROPEFFECT OnDragEnter(CWnd* wnd, COleDataObject* data, DWORD keys, CPoint point) override;
  DROPEFFECT OnDragOver(CWnd* wnd, COleDataObject* data, DWORD keys, CPoint point) override;
  void OnDragLeave(CWnd* wnd) override;
  BOOL OnDrop(CWnd* wnd, COleDataObject* data, DROPEFFECT effect, CPoint point) override;

 private:
  CTrackListView* m_list;
  CPackageListBlock m_block;  // the last package list read
};

class CTrackListView : public CListCtrl {
 public:
  CTrackListView();
  ~CTrackListView() override;
  // Takes over the dialog's list control `id`; its drops come here from then on.
  bool Attach(int id, CWnd* dialog, ITrackListHost* host, CMDSettings* settings);
  void SetMinimumDropGap(int gap) { m_nMinimumDropGap = gap; }
  int MinimumDropGap() const { return m_nMinimumDropGap; }
  // Starts the in-place edit of the first selected row's title.
  bool EditSelectedTitle();

  // ---- The drag's feedback: a bar over the gap a drop would fill ----
  void BeginDragFeedback(CPoint point);
  void EndDragFeedback();
  void DragOverAt(CPoint point);
  // The gap under a client point: the row there, the row count over the empty area below
  // the rows, -1 outside the list.
  int GapAt(CPoint point) const;
  ITrackListHost* Host() const { return m_pHost; }

 protected:
  void OnBeginDrag(NMHDR* header, LRESULT* result);
  void OnBeginLabelEdit(NMHDR* header, LRESULT* result);
  void OnEndLabelEdit(NMHDR* header, LRESULT* result);
  void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  void InvertGap(int gap);

  ITrackListHost* m_pHost = nullptr;
  CMDSettings* m_pSettings = nullptr;
  CTitleEdit m_titleEdit;
  std::unique_ptr<CListDropTarget> m_dropTarget;
  int m_nEditRow = -1;
  int m_nMinimumDropGap = kNoDrag;
  int m_nMarkedGap = -1;
  bool m_bDragging = false;
};

}  // namespace deckplayer

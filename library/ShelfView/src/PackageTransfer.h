// Packages and contents handed between the suite's programs in the "CF_Orvex" block: the
// library's drags (a package from the window, contents from the list), the drop target of
// the contents list, and the block read from the clipboard.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/PackageListBlock.h"
#include "platform/classlib/ole.h"

namespace shelfview {

// The block's `form`: who made it.
inline constexpr int32_t kOriginSuite = 1;    // the bar or the search window: taken
inline constexpr int32_t kOriginLibrary = 2;  // this library's own drags: never added
// WM_ORVEX_DROPPED's wParam for dropped files (otherwise the block's kind).
inline constexpr WPARAM kDroppedFiles = 5;

// The clipboard format's number, the same in every process.
CLIPFORMAT OrvexClipboardFormat();
// The registered message "WM_ORVEX_DROPPED" the drop target sends its window.
UINT OrvexDroppedMessage();

// Offers the block, and only it, as "CF_Orvex" and drags it (copy, move and link allowed);
// the effect the drop answered.
class CPackageDataSource : public COleDataSource {
 public:
  DROPEFFECT StartDrag(const CPackageListBlock& block);
};

// The block on the clipboard, when it holds one of the right size.
std::optional<CPackageListBlock> ReadOrvexClipboard();

// The contents list's drop target: a drag over the list moves its insertion mark (as the
// list's own mouse moves); a drop hands files and blocks to the list, then ends the list's
// own drag with a button release.
class CContentsDropTarget : public COleDropTarget {
 public:
  DROPEFFECT OnDragEnter(CWnd* wnd, COleDataObject* data, DWORD keys, CPoint point) override;
  DROPEFFECT OnDragOver(CWnd* wnd, COleDataObject* data, DWORD keys, CPoint point) override;
  BOOL OnDrop(CWnd* wnd, COleDataObject* data, DROPEFFECT effect, CPoint point) override;

  // The paths of the last dropped files (taken once).
  std::vector<std::string> TakeDroppedFiles();
  const CPackageListBlock& LastData() const { return m_lastData; }

 private:
  std::vector<std::string> m_droppedFiles;
  CPackageListBlock m_lastData;
};

}  // namespace shelfview

/*
 * Shows a picture by moving the control itself onto the fitted rectangle and drawing over its
 * whole client area. SetArea comes first, then LoadFile computes the fit from that area, and
 * OnPaint applies it. Dropped files go to the owner, whose calls lead back to loading.
 */
#include "CoverArt.h"

#include <string>

#include "MessageBoxes.h"
#include "ShelfViewResources.h"
#include "ThumbnailCopy.h"
#include "platform/classlib/windowdc.h"
#include "platform/dragdrop.h"
#include "platform/shell/files.h"
#include "platform/text.h"

namespace shelfview {

BEGIN_MESSAGE_MAP(CCoverArtStatic, CStatic)
ON_WM_PAINT()
ON_MESSAGE(WM_DROPFILES, &CCoverArtStatic::OnDropFiles)
END_MESSAGE_MAP()

int CCoverArtStatic::SetArea(int left, int top, int right, int bottom) {
  // A picture already loaded is not fitted again here; LoadFile has to follow a change of the
  // area.
  m_area = CRect(left, top, right, bottom);
  m_picture = m_area;
  return 1;
}

void CCoverArtStatic::AcceptDrops(CCoverArtOwner* owner) {
  // A null owner turns dropping off again.
  m_pOwner = owner;
  DragAcceptFiles(m_hWnd, owner ? TRUE : FALSE);
}

int CCoverArtStatic::LoadFile(const CString& path) {
  int w = 0, h = 0;
  // Zero sizes are refused because the proportions below divide by them.
  if (!m_file.Open(path) || !m_file.GetSize(&w, &h) || w <= 0 || h <= 0) {
    m_bPicture = false;
    if (m_hWnd) Invalidate(TRUE);
    return 0;
  }
  const int W = m_area.Width(), H = m_area.Height();
  const double area = static_cast<double>(W) / H, picture = static_cast<double>(w) / h;
  if (area > picture) {  // the area is wider: full height, centred across
    // A 100x100 picture in a 200x100 area becomes 100 wide with its left edge at 50.
    const int width = static_cast<int>(static_cast<double>(H) / h * w);
    m_picture = CRect((W - width) / 2, 0, (W - width) / 2 + width, H);
  } else if (area == picture) {
    m_picture = CRect(0, 0, W, H);
  } else {  // taller: full width, centred down
    // A 200x100 picture in a 100x200 area becomes 50 high with its top at 75.
    const int height = static_cast<int>(static_cast<double>(W) / w * h);
    m_picture = CRect(0, (H - height) / 2, W, (H - height) / 2 + height);
  }
  m_bPicture = true;
  if (m_hWnd) Invalidate(TRUE);
  return 1;
}

void CCoverArtStatic::OnPaint() {
  // Built before the early return, as it validates the window; otherwise WM_PAINT would keep
  // coming.
  CPaintDC dc(this);
  if (!m_bPicture) return;
  const CRect place(m_area.left + m_picture.left, m_area.top + m_picture.top,
                    m_area.left + m_picture.right, m_area.top + m_picture.bottom);
  // The window's rectangle comes in screen coordinates and is turned into the parent's, which
  // `place` uses.
  CRect now;
  GetWindowRect(&now);
  if (HWND parent = ::GetParent(m_hWnd)) {
    POINT tl{now.left, now.top};
    ::ScreenToClient(parent, &tl);
    now = CRect(tl.x, tl.y, tl.x + now.Width(), tl.y + now.Height());
  }
  // Moving only on a difference keeps the repaint it causes from starting another move.
  if (now != place) MoveWindow(place, TRUE);
  m_file.Render(dc.m_hDC, RECT{0, 0, place.Width(), place.Height()});
}

LRESULT CCoverArtStatic::OnDropFiles(WPARAM wParam, LPARAM) {
  auto drop = reinterpret_cast<HDROP>(wParam);
  std::string path;
  if (DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0) > 0) {
    // The length excludes the closing null, hence the extra byte. Only the first dropped file is
    // used.
    path.assign(DragQueryFile(drop, 0, nullptr, 0) + 1, '\0');
    path.resize(DragQueryFile(drop, 0, path.data(), static_cast<UINT>(path.size())));
  }
  DragFinish(drop);
  const DWORD attributes =
      path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) ||
      !m_pOwner || !GetParent())
    return 0;
  // Shown as it is first; then the copy in the thumbnail folder is shown and becomes the
  // package's. Whatever fails, the package's own cover comes back.
  CString copy;
  if (!m_pOwner->ShowImageFile(path.c_str()) || !CopyToThumbFolder(path.c_str(), copy) ||
      !m_pOwner->ShowImageFile(copy) || !m_pOwner->SetCoverImage(copy))
    m_pOwner->ShowPackageCover();
  return 0;
}

bool IsCoverImageName(const CString& path) {
  const std::string lower = platform::text::to_lower_ascii(path);
  auto ends = [&](const char* tail) {
    const size_t n = std::char_traits<char>::length(tail);
    // The size test keeps the subtraction from wrapping on names shorter than the ending.
    return lower.size() >= n && lower.compare(lower.size() - n, n, tail) == 0;
  };
  return ends(".bmp") || ends(".gif") || ends(".jpg") || ends(".jpe") || ends(".jpeg");
}

int ShowCoverFile(CCoverArtStatic* control, const CString& path) {
  // The name alone decides here; the content is tested by LoadFile, whose failure brings no
  // message.
  if (!IsCoverImageName(path)) {
    ShowMessage(kStrImageLoadFailed);
    return 0;
  }
  return control ? control->LoadFile(path) : 0;
}

}  // namespace shelfview

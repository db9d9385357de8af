/*
 * Carries package blocks and file paths between windows by drag and drop and by the clipboard. A
 * drag puts the block into global memory under the registered format; the drop target turns it
 * back into a block, stores it and sends its window a registered message, during which the window
 * fetches the data from the target.
 */
#include "PackageTransfer.h"

#include "ShelfViewApp.h"
#include "platform/clipboard.h"
#include "platform/kernel/global_memory.h"

namespace shelfview {

CLIPFORMAT OrvexClipboardFormat() {
  // Registered once, on the first call, and remembered.
  static const auto format =
      static_cast<CLIPFORMAT>(RegisterClipboardFormat(kOrvexClipboardFormat));
  return format;
}

UINT OrvexDroppedMessage() { return RegisteredMessage("WM_ORVEX_DROPPED"); }

DROPEFFECT CPackageDataSource::StartDrag(const CPackageListBlock& block) {
  HGLOBAL mem = block.ToGlobalMemory();
  if (!mem) return DROPEFFECT_NONE;
  // The data source takes over the memory here, so it is not freed in this method; Empty drops it
  // once the drag has ended.
  CacheGlobalData(OrvexClipboardFormat(), mem);
  const DROPEFFECT effect = DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK);
  Empty();
  return effect;
}

std::optional<CPackageListBlock> ReadOrvexClipboard() {
  COleDataObject data;
  if (!data.AttachClipboard() || !data.IsDataAvailable(OrvexClipboardFormat())) return {};
  HGLOBAL mem = data.GetGlobalData(OrvexClipboardFormat());
  if (!mem) return {};
  auto block = CPackageListBlock::FromGlobalMemory(mem);
  // GetGlobalData hands over the memory, so it is freed here after the block has been copied out.
  GlobalFree(mem);
  return block;
}

namespace {

bool Offered(COleDataObject* data) {
  return data && (data->IsDataAvailable(CF_HDROP) || data->IsDataAvailable(OrvexClipboardFormat()));
}

// The list's own mouse move with the left button down: it moves the insertion mark.
void TellMove(CWnd* wnd, CPoint point) {
  if (wnd && wnd->m_hWnd)
    ::SendMessage(wnd->m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(point.x, point.y));
}

}  // namespace

DROPEFFECT CContentsDropTarget::OnDragEnter(CWnd* wnd, COleDataObject* data, DWORD keys,
                                            CPoint point) {
  return OnDragOver(wnd, data, keys, point);
}

DROPEFFECT CContentsDropTarget::OnDragOver(CWnd* wnd, COleDataObject* data, DWORD, CPoint point) {
  const DROPEFFECT effect = Offered(data) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
  // Sent even when nothing usable is offered, so the mark still follows the mouse.
  TellMove(wnd, point);
  return effect;
}

BOOL CContentsDropTarget::OnDrop(CWnd* wnd, COleDataObject* data, DROPEFFECT, CPoint point) {
  if (!data || !wnd || !wnd->m_hWnd) return FALSE;
  // Kept apart from `wnd`, because a message handler may destroy the window during the loop.
  const HWND target = wnd->m_hWnd;
  FORMATETC etc;
  data->BeginEnumFormats();
  while (data->GetNextFormat(&etc)) {
    if (etc.cfFormat == CF_HDROP) {
      HGLOBAL mem = data->GetGlobalData(CF_HDROP);
      if (!mem) continue;
      // Each drop starts a fresh list; a path stays one path whatever it holds.
      m_droppedFiles.clear();
      const UINT count = DragQueryFile(mem, 0xFFFFFFFF, nullptr, 0);
      for (UINT i = 0; i < count; ++i) {
        // The length comes without the ending null, so one more is reserved and then cut off: a
        // path of 8 characters needs 9, then shrinks to 8.
        std::string path(DragQueryFile(mem, i, nullptr, 0) + 1, '\0');
        path.resize(DragQueryFile(mem, i, path.data(), static_cast<UINT>(path.size())));
        m_droppedFiles.push_back(path);
      }
      GlobalFree(mem);
      ::SendMessage(target, OrvexDroppedMessage(), kDroppedFiles, 0);
    } else if (etc.cfFormat == OrvexClipboardFormat()) {
      HGLOBAL mem = data->GetGlobalData(etc.cfFormat);
      if (!mem) continue;
      auto block = CPackageListBlock::FromGlobalMemory(mem);
      GlobalFree(mem);
      // A block of another size is no block: nothing is taken from it.
      if (!block) continue;
      // LastData() holds only the latest block, so the window must read it while handling the
      // message.
      m_lastData = *block;
      ::SendMessage(target, OrvexDroppedMessage(), static_cast<WPARAM>(m_lastData.kind), 0);
    }
    // If the handler closed the window, no further message can be sent to it.
    if (!::IsWindow(target)) return TRUE;
  }
  ::SendMessage(target, WM_LBUTTONUP, 0, MAKELPARAM(point.x, point.y));
  return TRUE;
}

std::vector<std::string> CContentsDropTarget::TakeDroppedFiles() {
  std::vector<std::string> files;
  // The swap leaves the member empty, so a second call returns no paths.
  files.swap(m_droppedFiles);
  return files;
}

}  // namespace shelfview

// The marker lines a display with picture enhancement finds the picture by.
#include "platform/gdi.h"
#include "platform/ui/pictures.h"
#include "video/MovieLayout.h"

namespace moviepane {

namespace {

// Selects a bitmap into a memory DC and copies it to (x, y) of `dc`.
void CopyMark(CDC* dc, CDC& memory, const char* name, int x, int y, int width) {
  CBitmap bitmap;
  if (!bitmap.Attach(LoadBitmap(kModule, name))) return;
  CBitmap* old = memory.SelectObject(&bitmap);
  dc->BitBlt(x, y, width, 1, &memory, 0, 0, SRCCOPY);
  memory.SelectObject(old);
}

}  // namespace

void PutMarkerLine(CDC* dc, long left, long right, long y) {
  const int row = static_cast<int>(y);
  CDC memory;
  if (!memory.CreateCompatibleDC(dc)) return;
  CopyMark(dc, memory, "STARTMARK", static_cast<int>(left), row, 60);
  CopyMark(dc, memory, "ENDMARK", static_cast<int>(right - 33), row, 33);
  CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
  CPen* old = dc->SelectObject(&pen);
  dc->MoveTo(static_cast<int>(left + 60), row);
  dc->LineTo(static_cast<int>(right - 34), row);
  dc->SelectObject(old);
}

void PutBlackLine(CDC* dc, long width, long y) {
  CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
  CPen* old = dc->SelectObject(&pen);
  dc->MoveTo(0, static_cast<int>(y));
  dc->LineTo(static_cast<int>(width), static_cast<int>(y));
  dc->SelectObject(old);
}

}  // namespace moviepane

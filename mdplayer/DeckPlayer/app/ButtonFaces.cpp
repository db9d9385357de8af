/*
 * Draws the player's button pictures and track icons with GDI calls, so no bitmap resources are
 * loaded. Every picture is laid out on a grid of sixteenths, which Pen scales to a square of
 * pixels. DrawPicture chooses the shapes for a control and serves both DrawButtonFace, which adds
 * background, edge and focus mark, and MakeButtonPicture, which renders into a new bitmap.
 * DrawTrackIcon uses Pen directly at a fixed 16 pixels. HasButtonFace has to name the same
 * controls as DrawPicture's switch.
 */
#include "ButtonFaces.h"

#include <cmath>
#include <initializer_list>

#include "DeckPlayerResources.h"
#include "EnableRules.h"
#include "platform/gdi/draw.h"
#include "platform/ui/paint.h"

namespace deckplayer {

namespace {

// Draws in a square of `size` pixels whose top-left corner is (x, y), in `ink`.
class Pen {
 public:
  // Selects its own brush and pen into the DC and remembers what was there. When two of these
  // overlap, the later one must be destroyed first, so that each puts back what it found; nested
  // scopes see to that.
  Pen(HDC dc, int x, int y, int size, COLORREF ink)
      : m_dc(dc), m_x(x), m_y(y), m_size(size), m_ink(ink) {
    m_brush = CreateSolidBrush(ink);
    m_pen = CreatePen(PS_SOLID, 1, ink);
    m_oldBrush = SelectObject(dc, m_brush);
    m_oldPen = SelectObject(dc, m_pen);
  }
  ~Pen() {
    // The old objects go back first, because GDI does not delete a brush or pen properly while it
    // is selected into a DC.
    SelectObject(m_dc, m_oldBrush);
    SelectObject(m_dc, m_oldPen);
    DeleteObject(m_brush);
    DeleteObject(m_pen);
  }
  // Coordinates in sixteenths of the square.
  int X(double u) const { return m_x + static_cast<int>(std::lround(u * m_size / 16.0)); }
  // Rounds to the nearest pixel. In a square of 10, v = 7 gives 7 * 10 / 16 = 4.375, so 4 pixels
  // below the top.
  int Y(double v) const { return m_y + static_cast<int>(std::lround(v * m_size / 16.0)); }
  void Box(double l, double t, double r, double b) const {
    const RECT rect{X(l), Y(t), X(r), Y(b)};
    // FillRect leaves out the right and bottom edges, so two boxes with a common border do not
    // overlap.
    FillRect(m_dc, &rect, m_brush);
  }
  void Shape(std::initializer_list<std::pair<double, double>> points) const {
    // Room for eight points with no check on the count; a longer list would write past the array.
    // The callers here pass triangles.
    POINT p[8];
    int n = 0;
    for (auto [u, v] : points) p[n++] = {X(u), Y(v)};
    Polygon(m_dc, p, n);
  }
  void Disc(double cu, double cv, double r) const {
    // The circle is a polygon of 24 corners, 15 degrees apart, each rounded to a pixel on its own.
    POINT p[24];
    for (int i = 0; i < 24; ++i) {
      const double a = i * 2 * 3.14159265358979 / 24;
      p[i] = {X(cu + r * std::cos(a)), Y(cv + r * std::sin(a))};
    }
    Polygon(m_dc, p, 24);
  }
  // Draws a full disc in ink and covers its middle with one two sixteenths smaller in the face
  // colour. The hole is therefore painted, and face must match the background; r must be more than
  // 2.
  void Ring(double cu, double cv, double r, COLORREF face) const {
    Disc(cu, cv, r);
    HBRUSH inner = CreateSolidBrush(face);
    HGDIOBJ old = SelectObject(m_dc, inner);
    // Polygon also outlines with the selected pen, so the pen needs the face colour too, or an ink
    // line would run round the hole.
    HPEN pen = CreatePen(PS_SOLID, 1, face);
    HGDIOBJ oldPen = SelectObject(m_dc, pen);
    Disc(cu, cv, r - 2);
    SelectObject(m_dc, old);
    SelectObject(m_dc, oldPen);
    DeleteObject(inner);
    DeleteObject(pen);
  }
  void Line(double u0, double v0, double u1, double v1, int width) const {
    // The member pen is one pixel wide, so a line brings its own. The width is in pixels and does
    // not grow with the square.
    HPEN pen = CreatePen(PS_SOLID, width, m_ink);
    HGDIOBJ old = SelectObject(m_dc, pen);
    MoveToEx(m_dc, X(u0), Y(v0), nullptr);
    LineTo(m_dc, X(u1), Y(v1));
    SelectObject(m_dc, old);
    DeleteObject(pen);
  }

 private:
  HDC m_dc;
  int m_x, m_y, m_size;
  COLORREF m_ink;
  HBRUSH m_brush;
  HPEN m_pen;
  HGDIOBJ m_oldBrush, m_oldPen;
};

void DrawPicture(HDC dc, const RECT& r, int control, bool enabled, COLORREF face) {
  // Takes the largest square that leaves 3 pixels on each side and centres it. A button of 30 by
  // 20 gives size 14 at x = 8, y = 3.
  const int size = std::min(r.right - r.left, r.bottom - r.top) - 6;
  // Below 10 pixels in either direction the picture is left out.
  if (size < 4) return;
  const int x = (r.left + r.right - size) / 2, y = (r.top + r.bottom - size) / 2;
  const COLORREF ink = enabled ? RGB(0, 0, 0) : GetSysColor(COLOR_GRAYTEXT);
  // A disabled control loses the red as well, so its dot is as grey as the rest.
  const COLORREF red = enabled ? RGB(200, 0, 0) : GetSysColor(COLOR_GRAYTEXT);
  const Pen p(dc, x, y, size, ink);
  switch (control) {
    case kPower:
      p.Ring(8, 9, 6, face);
      // Drawn after the ring, so that the bar runs over its top and into the painted hole.
      p.Box(7, 1, 9, 9);
      break;
    case kEject:
      p.Shape({{2, 9}, {8, 3}, {14, 9}});
      p.Box(2, 11, 14, 13);
      break;
    case kRecord: {
      // Red needs a Pen of its own. It ends with this block, before p does, and gives the DC back
      // p's brush and pen.
      const Pen dot(dc, x, y, size, red);
      dot.Disc(8, 8, 5);
      break;
    }
    case kStop: p.Box(3, 3, 13, 13); break;
    case kPlay: p.Shape({{4, 2}, {13, 8}, {4, 14}}); break;
    case kPause:
      p.Box(3, 3, 7, 13);
      p.Box(9, 3, 13, 13);
      break;
    case kPrevious:
      p.Box(2, 3, 4, 13);
      p.Shape({{13, 3}, {5, 8}, {13, 13}});
      break;
    case kNext:
      p.Shape({{3, 3}, {11, 8}, {3, 13}});
      p.Box(12, 3, 14, 13);
      break;
    case kFastRewind:
      p.Shape({{8, 3}, {1, 8}, {8, 13}});
      p.Shape({{15, 3}, {8, 8}, {15, 13}});
      break;
    case kFastForward:
      p.Shape({{1, 3}, {8, 8}, {1, 13}});
      p.Shape({{8, 3}, {15, 8}, {8, 13}});
      break;
    case kMove:  // a row lifted to another place
      p.Box(7, 4, 9, 12);
      p.Shape({{4, 5}, {8, 1}, {12, 5}});
      p.Shape({{4, 11}, {8, 15}, {12, 11}});
      break;
    case kDivide:  // one track cut in two
      p.Box(1, 5, 7, 11);
      p.Box(9, 5, 15, 11);
      p.Shape({{6, 1}, {10, 1}, {8, 4}});
      p.Shape({{6, 15}, {10, 15}, {8, 12}});
      break;
    case kCombine:  // two tracks pushed together
      p.Box(1, 5, 15, 11);
      p.Shape({{1, 1}, {6, 1}, {1, 4}});
      p.Shape({{15, 1}, {10, 1}, {15, 4}});
      break;
    case kABErase:  // a stretch between two marks taken out
      p.Box(1, 3, 3, 13);
      p.Box(13, 3, 15, 13);
      p.Line(5, 5, 11, 11, 2);
      p.Line(11, 5, 5, 11, 2);
      break;
    case kErase:
      p.Line(3, 3, 13, 13, 3);
      p.Line(13, 3, 3, 13, 3);
      break;
    case kStartDubbing: {
      p.Shape({{7, 3}, {15, 8}, {7, 13}});
      const Pen dot(dc, x, y, size, red);
      dot.Disc(4, 8, 3);
      break;
    }
    case kEndDubbing: {
      p.Box(7, 4, 15, 12);
      const Pen dot(dc, x, y, size, red);
      dot.Disc(4, 8, 3);
      break;
    }
    case kLabelPrint:  // a label with lines of text
      p.Box(3, 1, 13, 15);
      {
        // Filling the inside with the face colour leaves a frame one sixteenth wide, and the text
        // lines then go on top in ink.
        const Pen paper(dc, x, y, size, face);
        paper.Box(4, 2, 12, 14);
      }
      for (double v : {4.0, 7.0, 10.0}) p.Box(5, v, 11, v + 1);
      break;
    case kTextSetButton:
    case kTimeModeButton:  // a menu opens below
      p.Shape({{3, 6}, {13, 6}, {8, 11}});
      break;
    default: break;
  }
}

}  // namespace

// Tells whether DrawPicture has a picture for the control. A case added to one switch must be
// added to the other; DrawPicture quietly draws nothing for a control it does not know.
bool HasButtonFace(int control) {
  switch (control) {
    case kPower:
    case kEject:
    case kRecord:
    case kStop:
    case kPlay:
    case kPause:
    case kPrevious:
    case kNext:
    case kFastRewind:
    case kFastForward:
    case kMove:
    case kDivide:
    case kCombine:
    case kABErase:
    case kErase:
    case kStartDubbing:
    case kEndDubbing:
    case kLabelPrint:
    case kTextSetButton:
    case kTimeModeButton: return true;
    default: return false;
  }
}

// Repaints the whole button in layers: background, edge, picture, focus mark. The background has
// to come first each time because DrawFocusRect inverts pixels, and a second call over the same
// spot would wipe the mark out.
void DrawButtonFace(HDC dc, const RECT& rect, int control, bool pushed, bool enabled,
                    bool focused) {
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  HBRUSH brush = CreateSolidBrush(face);
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
  RECT edge = rect;
  DrawEdge(dc, &edge, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  RECT inside = rect;
  // The picture moves one pixel right and down while the button is pushed; the edge stays in
  // place.
  if (pushed) OffsetRect(&inside, 1, 1);
  DrawPicture(dc, inside, control, enabled, face);
  if (focused) {
    RECT f = rect;
    InflateRect(&f, -3, -3);
    DrawFocusRect(dc, &f);
  }
}

// Gives a new bitmap that the caller must delete, or null for an empty size or when GDI fails. The
// control is always drawn as enabled.
HBITMAP MakeButtonPicture(int control, int width, int height) {
  if (width <= 0 || height <= 0) return nullptr;
  HDC screen = ::GetDC(nullptr);
  if (!screen) return nullptr;
  HDC dc = CreateCompatibleDC(screen);
  // Made to match the screen, because a fresh memory DC holds a monochrome bitmap and would yield
  // one without colours.
  HBITMAP picture = CreateCompatibleBitmap(screen, width, height);
  ::ReleaseDC(nullptr, screen);
  if (!dc || !picture) {
    if (dc) DeleteDC(dc);
    if (picture) DeleteObject(picture);
    return nullptr;
  }
  HGDIOBJ old = SelectObject(dc, picture);
  const RECT all{0, 0, width, height};
  HBRUSH back = CreateSolidBrush(kIconTransparent);
  FillRect(dc, &all, back);
  DeleteObject(back);
  // The background colour is passed as the face, so the hole of a ring matches the area around the
  // picture.
  DrawPicture(dc, all, control, true, kIconTransparent);
  // Takes the bitmap out of the DC before the DC goes, leaving it free for the caller to select
  // elsewhere.
  SelectObject(dc, old);
  DeleteDC(dc);
  return picture;
}

// Fills the 16-pixel square with kIconTransparent and draws one icon on it. At this size a
// sixteenth is exactly one pixel, so the coordinates below are pixels.
void DrawTrackIcon(HDC dc, int x, int y, int icon) {
  const RECT square{x, y, x + 16, y + 16};
  HBRUSH back = CreateSolidBrush(kIconTransparent);
  FillRect(dc, &square, back);
  DeleteObject(back);
  // The display's orange, and a dimmer one for the blink's other phase.
  const COLORREF lit = RGB(226, 78, 0), dim = RGB(140, 70, 40), red = RGB(210, 0, 0),
                 dimRed = RGB(120, 40, 40), grey = RGB(128, 128, 128);
  switch (icon) {
    // The unnamed Pen lives until the end of the statement, so the DC has its old brush and pen
    // back before the break.
    case kIconTrack: Pen(dc, x, y, 16, grey).Box(6, 6, 10, 10); break;
    case kIconStopped: Pen(dc, x, y, 16, lit).Box(4, 4, 12, 12); break;
    case kIconPlaying:
    case kIconPlayingDim:
      Pen(dc, x, y, 16, icon == kIconPlaying ? lit : dim).Shape({{4, 3}, {12, 8}, {4, 13}});
      break;
    case kIconPaused:
    case kIconPausedDim: {
      // Named, unlike the others, because two bars are drawn with it.
      const Pen p(dc, x, y, 16, icon == kIconPaused ? lit : dim);
      p.Box(4, 3, 7, 13);
      p.Box(9, 3, 12, 13);
      break;
    }
    case kIconRecording:
    case kIconRecordingDim:
      Pen(dc, x, y, 16, icon == kIconRecording ? red : dimRed).Disc(8, 8, 4.5);
      break;
    // An unknown icon number gives a flat grey bar.
    default: Pen(dc, x, y, 16, grey).Box(5, 7, 11, 9); break;
  }
}

}  // namespace deckplayer

// The deck's front display in the upper half of the main window: black panels with orange
// lettering (time, input mode, recording mode, the labels and the scale), the disc usage
// bar, a sunken frame and two separator lines. Each subclasses a static control of the
// window and asks the window for its value whenever it paints.
#pragma once

#include <string>

#include "platform/classlib/msgmap.h"
#include "platform/classlib/wnd.h"

namespace deckplayer {

// What the panels show, answered by the main window; false when there is no value.
class IPanelSource {
 public:
  virtual ~IPanelSource() = default;
  virtual bool GetDisplayTime(int* minutes, int* seconds, bool* remaining) = 0;
  virtual bool GetInputMode(int* mode) = 0;
  virtual bool GetChannelMode(int* mode) = 0;
  virtual bool GetDiscTotalTime(int* minutes, int* seconds) = 0;
  virtual bool GetDiscUsedTime(int* minutes, int* seconds) = 0;
  virtual bool GetQueuedDubbingSeconds(int* seconds) = 0;
};

class CDisplayPanel : public CWnd {
 public:
  ~CDisplayPanel() override;
  void Attach(IPanelSource* source) { m_source = source; }
  virtual void SetColours(COLORREF active, COLORREF inactive, COLORREF background);
  virtual void Activate() { m_active = true; }
  virtual void Deactivate() { m_active = false; }
  bool IsActive() const { return m_active; }

 protected:
  virtual void Draw(HDC dc, const RECT& client) = 0;
  // A font of `height` pixels from the face of string `faceString`, owned by the panel.
  void MakeFont(unsigned faceString, int height, int width, int weight, int charset);
  static std::string String(unsigned id);
  void OnPaint();
  BOOL OnEraseBkgnd(CDC*) { return TRUE; }
  DECLARE_MESSAGE_MAP()

  IPanelSource* m_source = nullptr;
  COLORREF m_background = RGB(0, 0, 0);
  COLORREF m_activeText = RGB(226, 78, 0);
  COLORREF m_inactiveText = RGB(113, 39, 0);
  bool m_active = false;
  HFONT m_font = nullptr;
};

// A label or a mark of the scale: its string, aligned.
class CLabelPanel : public CDisplayPanel {
 public:
  CLabelPanel(unsigned text, unsigned face, UINT align)
      : m_text(text), m_face(face), m_align(align) {}
  void Create() { MakeFont(m_face, 10, 0, 400, 128); }

 protected:
  void Draw(HDC dc, const RECT& client) override;

 private:
  unsigned m_text, m_face;
  UINT m_align;
};

class CTimePanel : public CDisplayPanel {
 public:
  void Create() { MakeFont(112, 24, 12, 700, 0); }

 protected:
  void Draw(HDC dc, const RECT& client) override;
};

class CInputModePanel : public CDisplayPanel {
 public:
  void Create() { MakeFont(116, 10, 0, 400, 128); }
  void SetSourceMode(bool on) { m_sourceMode = on; }

 protected:
  void Draw(HDC dc, const RECT& client) override;

 private:
  bool m_sourceMode = false;
};

class CChannelPanel : public CDisplayPanel {
 public:
  void Create() { MakeFont(115, 10, 0, 400, 128); }

 protected:
  void Draw(HDC dc, const RECT& client) override;
};

// Its top row dark, its bottom row light.
class CSeparatorLine : public CWnd {
 public:
  void SetColours(COLORREF light, COLORREF dark) {
    m_light = light;
    m_dark = dark;
  }

 protected:
  void OnPaint();
  BOOL OnEraseBkgnd(CDC*) { return TRUE; }
  DECLARE_MESSAGE_MAP()

 private:
  COLORREF m_light = RGB(255, 255, 255), m_dark = RGB(0, 0, 0);
};

// The disc's used time, then the queued contents, over its length.
class CDiscUsageBar : public CWnd {
 public:
  void Attach(IPanelSource* source) { m_source = source; }
  void SetColours(COLORREF used, COLORREF background, COLORREF queued) {
    m_used = used;
    m_background = background;
    m_queued = queued;
  }

 protected:
  void OnPaint();
  BOOL OnEraseBkgnd(CDC*) { return TRUE; }
  DECLARE_MESSAGE_MAP()

 private:
  IPanelSource* m_source = nullptr;
  COLORREF m_background = RGB(120, 70, 2), m_used = RGB(255, 148, 8), m_queued = RGB(255, 0, 0);
};

// The sunken frame round the display.
class CBevelFrame : public CWnd {
 public:
  void SetFaceColour(COLORREF c) { m_face = c; }
  void SetLightColour(COLORREF c) { m_light = c; }
  void SetOuterShadowColour(COLORREF c) { m_outer = c; }
  void SetInnerShadowColour(COLORREF c) { m_inner = c; }

 protected:
  void OnPaint();
  BOOL OnEraseBkgnd(CDC*) { return TRUE; }
  DECLARE_MESSAGE_MAP()

 private:
  COLORREF m_face = RGB(0, 0, 0), m_light = RGB(255, 255, 255), m_inner = RGB(0, 0, 0),
           m_outer = RGB(60, 60, 60);
};

}  // namespace deckplayer

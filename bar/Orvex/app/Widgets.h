// The small controls of the bar's window: the title display with its track marks, the
// time display, the play-mode icon, the level display over the mixer object, the buttons
// that report press and release, and the jacket picture.
#pragma once

#include <vector>

#include "platform/classlib/controls.h"
#include "platform/com/dispatch.h"
#include "platform/cstring.h"
#include "platform/gdi/picture.h"
#include "platform/gdi/types.h"

// The title of what is loaded and one mark per track of the queue (played or not, the
// current one blinking while it plays).
class CTitleDisplay : public CStatic {
 public:
  CTitleDisplay();
  ~CTitleDisplay() override;
  void SetTitle(const CString& title);
  // The 400 ms tick's redraw: the current mark's blink phase moves on.
  void Redraw();
  void SetBackColor(COLORREF c) { m_crBack = c; }
  void SetLitColor(COLORREF c) { m_crLit = c; }
  void SetDimColor(COLORREF c) { m_crDim = c; }
  // Empties the marks; the current mark becomes 0 until the next SetCurrent.
  void ClearTracks();
  void AddTrack(int seconds);
  void SetCurrent(int index) { m_nCurrent = index; }
  void SetBlink(int blink) { m_bBlink = blink; }
  void ClearPlayed();
  void SetPlayed(int index, int flag);
  // The sum of the lengths of the played tracks (also kept).
  int GetPlayedSeconds();
  // Stops the title's scrolling.
  void StopScrolling();

  const CString& GetTitle() const { return m_strTitle; }
  int GetCurrent() const { return m_nCurrent; }
  int GetBlink() const { return m_bBlink; }
  int GetBlinkPhase() const { return m_bBlinkPhase; }
  int TrackCount() const { return static_cast<int>(m_adwLength.size()); }
  BOOL IsPlayed(int index) const;
  int GetOffset() const { return m_nOffset; }

 protected:
  DECLARE_MESSAGE_MAP()
  void OnPaint();
  BOOL OnEraseBkgnd(CDC* dc);
  void OnLButtonDown(UINT flags, CPoint point);
  void OnTimer(UINT_PTR id);

 private:
  CString m_strTitle;
  int m_nTextWidth = 0;
  int m_nOffset = 0;
  HFONT m_font = nullptr;
  int m_nCurrent = -1;
  int m_bBlink = 0;
  int m_bBlinkPhase = 0;
  COLORREF m_crBack = PALETTERGB(0, 0, 0), m_crLit = PALETTERGB(241, 96, 17),
           m_crDim = PALETTERGB(121, 70, 5);
  std::vector<int> m_adwLength;
  std::vector<int> m_adwPlayed;
  int m_nPlayedSeconds = 0;
};

// The time of the content or of the package, elapsed or remaining.
class CTimeButton : public CButton {
 public:
  CTimeButton();
  ~CTimeButton() override;
  void SetLength(DWORD packed);
  void SetPosition(DWORD packed);
  void SetPackagePlayed(int seconds) { m_nPackagePlayed = seconds; }
  void SetPackageTotal(int seconds) { m_nPackageTotal = seconds; }
  void SetBackColor(COLORREF c) { m_crBack = c; }
  void SetTextColor(COLORREF c) { m_crText = c; }
  // 0 content elapsed, 1 content remaining, 2 package elapsed, 3 package remaining;
  // other values are ignored.
  void SetMode(int mode);
  int GetMode() const { return m_nMode; }
  int SetLargeFont(int flag);
  // The text shown for the values as they stand.
  CString Text() const;
  // Draws into the item's device context (owner drawing).
  void DrawItem(DRAWITEMSTRUCT* item);

  DWORD GetLength() const { return m_dwLength; }
  DWORD GetPosition() const { return m_dwPosition; }
  int GetPackagePlayed() const { return m_nPackagePlayed; }

 private:
  void DrawNow();

  int m_nMode = 0;
  DWORD m_dwLength = 0;
  DWORD m_dwPosition = 0;
  int m_nPackagePlayed = 0;
  int m_nPackageTotal = 0;
  int m_bLargeFont = 1;
  COLORREF m_crBack = PALETTERGB(0, 0, 0);
  COLORREF m_crText = PALETTERGB(0, 255, 255);
  HFONT m_fontSmall = nullptr;
  HFONT m_fontLarge = nullptr;
};

// Repeat and shuffle marks on the display panel, each lit or unlit by the play mode, or
// the letters REC while the bar records.
class CPlayModeIcon : public CStatic {
 public:
  void SetBackColor(COLORREF c) { m_crBack = c; }
  void SetLitColor(COLORREF c) { m_crLit = c; }
  void SetUnlitColor(COLORREF c) { m_crUnlit = c; }
  // Takes the lit and unlit colours for the glyphs (the background is read at each render).
  void LoadGlyphs();
  void SetNormal() { SetMode(0); }
  void SetAllRepeat() { SetMode(1); }
  void SetSingleRepeat() { SetMode(2); }
  void SetShuffle() { SetMode(3); }
  void SetRecordDisplay(int flag);
  int GetMode() const { return m_nMode; }
  int IsRecordDisplay() const { return m_bRecord; }

 protected:
  DECLARE_MESSAGE_MAP()
  void OnPaint();
  BOOL OnEraseBkgnd(CDC* dc);
  void OnTimer(UINT_PTR id);

 private:
  void SetMode(int mode);
  void Render();

  int m_nMode = 0;
  int m_bRecord = 0;
  COLORREF m_crBack = PALETTERGB(0, 0, 0), m_crLit = PALETTERGB(0, 255, 255),
           m_crUnlit = PALETTERGB(82, 66, 57);
  COLORREF m_crGlyphLit = PALETTERGB(0, 255, 255), m_crGlyphUnlit = PALETTERGB(82, 66, 57);
};

// The volume and mute of the sound, through the mixer/device object; after each volume
// step a staircase of 16 bars shows the level for three seconds, then the display clears
// itself and tells its owner (WM_USER+117).
class CLevelDisplay : public CStatic {
 public:
  ~CLevelDisplay() override;
  // Creates the mixer object and reads its range; false without it, and false (nothing
  // created) for fewer than one step or a range whose top is not above its bottom.
  bool Init(HWND owner, int width, int height, int steps, int penWidth);
  bool VolumeUp();
  bool VolumeDown();
  bool GetMute(BOOL* muted);
  bool SetMute(BOOL mute);
  bool IsShowing() const { return m_bShowing; }
  int GetLevel() const { return m_nLevel; }
  int GetStep() const { return m_nStep; }
  int GetMax() const { return m_nMax; }
  // How many of the bars the level lights.
  int LitBars() const;
  // Where bar `i` stands: its x and the y of its top (its foot is at height - 1).
  POINT BarTop(int i) const;
  void SetColors(COLORREF lit, COLORREF dim, COLORREF back) {
    m_crLit = lit;
    m_crDim = dim;
    m_crBack = back;
  }

 protected:
  DECLARE_MESSAGE_MAP()
  void OnTimer(UINT_PTR id);
  void OnPaint();
  BOOL OnEraseBkgnd(CDC* dc);

 private:
  bool Step(int direction);
  // Draws straight on the control's window; Paint draws on a given device context.
  void Draw();
  void Paint(HDC dc);

  HWND m_hOwner = nullptr;
  int m_nBars = 16;
  int m_nLevel = 0;
  int m_nStep = 0;
  int m_nMin = 0, m_nMax = 65535;
  int m_nSteps = 16;
  int m_nHeight = 0, m_nWidth = 0;
  int m_nPenWidth = 2;
  bool m_bShowing = false;  // the bars are up (from a volume step to the three seconds' end)
  COLORREF m_crLit = PALETTERGB(0, 255, 0), m_crDim = PALETTERGB(0, 128, 0),
           m_crBack = PALETTERGB(0, 0, 0);
  COleDispatchDriver* m_pMixer = nullptr;
};

// A button that tells its parent when it is pressed (notification 0x10) and released
// (0x11), before the normal click.
class CPressNotifyButton : public CButton {
 protected:
  DECLARE_MESSAGE_MAP()
  void OnLButtonDown(UINT flags, CPoint point);
  void OnLButtonUp(UINT flags, CPoint point);
};

// A button that posts its parent one message when it is pressed and another when it is
// released (0: nothing).
class CPressPostButton : public CButton {
 public:
  void SetDownMessage(UINT message) { m_uDownMessage = message; }
  void SetUpMessage(UINT message) { m_uUpMessage = message; }

 protected:
  DECLARE_MESSAGE_MAP()
  void OnLButtonDown(UINT flags, CPoint point);
  void OnLButtonUp(UINT flags, CPoint point);

 private:
  UINT m_uDownMessage = 0;
  UINT m_uUpMessage = 0;
};

// A picture file, loaded through the picture loader.
class CPicture {
 public:
  ~CPicture();
  // 0 (the old picture kept) when the file cannot be loaded.
  BOOL LoadFromFile(const CString& path);
  BOOL GetSize(SIZE* size) const;
  BOOL Render(HDC dc, const RECT& rect) const;
  BOOL IsLoaded() const { return m_pPicture != nullptr; }

 private:
  IPicture* m_pPicture = nullptr;
};

// The jacket picture: a picture file fitted into a square keeping its proportions.
class CJacketStatic : public CStatic {
 public:
  ~CJacketStatic() override;
  BOOL LoadJacket(const CString& path);
  const CPicture* Picture() const { return m_pPicture; }
  // Where a picture of `picture` size goes in a client area of `client` size.
  static RECT FitRect(SIZE picture, SIZE client);

 protected:
  DECLARE_MESSAGE_MAP()
  void OnPaint();

 private:
  CPicture* m_pPicture = nullptr;
};

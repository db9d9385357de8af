// The player window's display: the panel with its LCD texts and fonts, the skinned buttons
// and their looks, the state read back at each tick, the sound level and mute, and the
// window's painting.
#include <cstdio>

#include "ClipTheaterDlg.h"
#include "Geometry.h"
#include "common/SkinDispatch.h"
#include "outside/MarkerGate.h"
#include "platform/classlib/controls.h"
#include "platform/ui/pictures.h"
#include "uilibrary/painters.h"
#include "uilibrary/uilibrary.h"
#include "video/DgvCtrl.h"
#include "video/MovieLayout.h"
#include "video/PlayItem.h"
#include "video/VcdCtrl.h"

using namespace cliptheater;

namespace {

// The transport row, then the full-mode panel: the controls the modes show and hide.
constexpr int kTransport[] = {kPlay,    kPause,  kStop, kPrevious,   kNext,        kRewind,
                              kForward, kReturn, kMute, kVolumeDown, kVolumePanel, kVolumeUp};
// These follow m_bExtendedHidden as well as the show flag; the transport row above follows the
// show flag alone.
constexpr int kPanelControls[] = {kMenuLabel,    kSceneLabel,       kAudioCombo,  kAudioLabel,
                                  kTimeMenu,     kTimeDisplayLabel, kSettings,    kSettingLabel,
                                  kDisplayPanel, kTrackLabel,       kTrackNumber, kSlider,
                                  kHelp};

}  // namespace

// The display panel, its LCD texts with their fonts and colours, and the transport buttons.
void CClipTheaterDlg::SetUpDisplay() {
  m_panel.SubclassDlgItem(kDisplayPanel, this);
  // The order fixes the indexes used elsewhere: m_lcd[1] is the track number and m_lcd[3] the
  // time.
  const int lcd_ids[4] = {kTrackLabel, kTrackNumber, kTimeLabel, kTime};
  for (int i = 0; i < 4; ++i) m_lcd[i].SubclassDlgItem(lcd_ids[i], this);
  const int buttons[8] = {kPlay, kPause, kStop, kPrevious, kNext, kRewind, kForward, kReturn};
  for (int i = 0; i < 8; ++i) m_push[i].SubclassDlgItem(buttons[i], this);
  LOGFONT lf{};
  // A negative height asks for the character height, here 20 pixels, instead of the cell height.
  lf.lfHeight = -20;
  lf.lfWidth = 10;
  lf.lfWeight = 700;
  lf.lfOutPrecision = 4;
  lf.lfPitchAndFamily = 0x35;
  std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", LoadText(121).c_str());
  // WM_SETFONT hands over only the handle, so the font lives in a member for as long as the
  // controls use it. The two label texts get the smaller font further down.
  if (m_lcdFont.CreateFontIndirect(&lf)) {
    m_lcd[1].SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_lcdFont.m_hObject), FALSE);
    m_lcd[3].SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_lcdFont.m_hObject), FALSE);
  }
  // The labels in the dialog font at 11 pixels.
  LOGFONT small{};
  // If the label reports no font, the structure stays zeroed and the system picks a face for the
  // height set below.
  if (HFONT dialog = reinterpret_cast<HFONT>(SendDlgItemMessage(kMenuLabel, WM_GETFONT, 0, 0)))
    ::GetObject(dialog, sizeof small, &small);
  small.lfHeight = -11;
  small.lfWidth = 0;
  if (m_smallFont.CreateFontIndirect(&small)) {
    for (int id : {kHelp, kVolumePanel, kMenuLabel, kSceneLabel, kAudioLabel, kTimeDisplayLabel,
                   kSettingLabel, kTrackLabel, kTimeLabel})
      SendDlgItemMessage(id, WM_SETFONT, reinterpret_cast<WPARAM>(m_smallFont.m_hObject), FALSE);
  }
  // The colours of the suite's scheme, when the UI library is there.
  CSkinDispatch colours;
  // Returning here keeps the default colours. Past this point each colour is replaced only when
  // its own call returns 0, so one failed query leaves the others intact.
  if (!colours.CreateDispatch(outside::uilibrary::CLSID_UIColourScheme)) return;
  LONG v = 0;
  if (colours.Invoke2Three(0x30001, 2, 0, &v) == 0) m_panel.m_crPanel = static_cast<COLORREF>(v);
  if (colours.Invoke1One(20, &v) == 0) m_panel.m_crLight = static_cast<COLORREF>(v);
  if (colours.Invoke1One(21, &v) == 0) m_panel.m_crInner = static_cast<COLORREF>(v);
  if (colours.Invoke1One(16, &v) == 0) m_panel.m_crShadow = static_cast<COLORREF>(v);
  for (CLcdText& lcd : m_lcd) {
    if (colours.Invoke2Three(0x30001, 2, 0, &v) == 0) lcd.m_crBack = static_cast<COLORREF>(v);
    if (colours.Invoke2Three(0x40001, 2, 255, &v) == 0) lcd.m_crText = static_cast<COLORREF>(v);
  }
}

// The buttons' skins from the UI library's three button objects; an object that cannot be
// created leaves its buttons plain.
void CClipTheaterDlg::SetUpSkins() {
  auto window = [&](int id) { return static_cast<LONG>(HandleToDword(::GetDlgItem(m_hWnd, id))); };
  struct Skin {
    int id;
    LONG a, b, c, d;
  };
  static constexpr Skin kButtons[] = {
      {kPlay, 0x600, 0x400, 1, 0x10001},     {kPause, 0x600, 0x400, 1, 0x10002},
      {kStop, 0x600, 0x400, 1, 0x10004},     {kPrevious, 0x600, 0x400, 1, 0x20005},
      {kNext, 0x600, 0x400, 1, 0x20004},     {kRewind, 0x600, 0x400, 1, 0x20003},
      {kForward, 0x600, 0x400, 1, 0x20002},  {kReturn, 0x600, 0x400, 1, 0x80000},
      {kMute, 0x600, 0x400, 1, 0x60008},     {kVolumeDown, 0x600, 0x400, 1, 0x60005},
      {kVolumeUp, 0x600, 0x400, 1, 0x60004}, {kSettings, 0x603, 1, 0x10001, 0xFF},
      {kTimeMenu, 0x603, 1, 0x10001, 0xFF}};
  static constexpr Skin kTextButtons[] = {{kVolumePanel, 0x600, 1, 0x50001, 0xFF},
                                          {kHelp, 0x604, 1, 0x50001, 0xFF}};
  // Each skin call fills a cookie stored under the control's id. SetLook needs that cookie later
  // to change the button's state, so the skins have to be attached before the looks can change.
  if (m_buttonSkin.CreateDispatch(outside::uilibrary::CLSID_UIButtonSkin)) {
    for (const Skin& k : kButtons)
      m_buttonSkin.Invoke1Five(window(k.id), k.a, k.b, k.c, k.d, &m_skinCookies[k.id]);
  }
  if (m_textSkin.CreateDispatch(outside::uilibrary::CLSID_UITextButton)) {
    for (const Skin& k : kTextButtons)
      m_textSkin.Invoke1FiveB(window(k.id), k.a, k.b, k.c, k.d, &m_skinCookies[k.id]);
  }
  // The mode buttons show the program's own pictures (instance 0: this program).
  if (m_bitmapSkin.CreateDispatch(outside::uilibrary::CLSID_UIBitmapButton)) {
    m_bitmapSkin.Invoke1FiveC(window(kToSimple), 0, kBitmapToSimple, 0x600, 0x10000,
                              &m_skinCookies[kToSimple]);
    m_bitmapSkin.Invoke1FiveC(window(kToFull), 0, kBitmapToFull, 0x600, 0x10000,
                              &m_skinCookies[kToFull]);
  }
}

// Without a cookie for the id, or without the button skin object, this does nothing, so callers
// need not know whether the skins were set up.
void CClipTheaterDlg::SetLook(int id, LONG state) {
  const auto it = m_skinCookies.find(id);
  if (it != m_skinCookies.end() && m_buttonSkin.m_lpDispatch)
    m_buttonSkin.Invoke2One(it->second, state);
}

// Copies the controller's state into the looks, texts, enabled states and slider. It reads
// everything afresh and keeps no playing state of its own, apart from clearing the one-time focus
// flag.
void CClipTheaterDlg::UpdateStatusDisplay() {
  const unsigned s = m_pController->GetStatus();
  // Play lit while playing or at an item's end, Pause while paused; held down, lit anyway.
  using Ctl = CVcdPlayController;
  if (s == Ctl::StatusPlaying || s == Ctl::StatusIdle) SetLook(kPlay, 2);
  if (s == Ctl::StatusStopped || s == Ctl::StatusPaused) SetLook(kPlay, (m_dwHeld & 1u) ? 2 : 1);
  if (s == Ctl::StatusPaused) SetLook(kPause, 2);
  if (s == Ctl::StatusPlaying || s == Ctl::StatusStopped || s == Ctl::StatusIdle)
    SetLook(kPause, (m_dwHeld & 2u) ? 2 : 1);
  const BOOL loaded = m_discInfo.IsLoaded();
  DWORD pos = 0, len = 0;
  // With no disc, no status or a stopped player, both values stay 0. The slider part below then
  // sees a total of 0 and disables seeking.
  if (loaded && s != CVcdPlayController::StatusNone && s != CVcdPlayController::StatusStopped) {
    if (!m_pController->GetPosition(&pos)) pos = 0;
    if (!m_pController->GetLength(&len)) len = 0;
  }
  // Minutes are in the second byte and seconds in the third: 0x1E0500 gives 5 minutes and 30
  // seconds. The lowest byte is not used here.
  const int pm = (pos >> 8) & 0xFF, ps = (pos >> 16) & 0xFF;
  const int lm = (len >> 8) & 0xFF, ls = (len >> 16) & 0xFF;

  CString track;
  if (!loaded) {
    track = "--";
  } else if (s == CVcdPlayController::StatusNone || s == CVcdPlayController::StatusStopped) {
    // Without a current track the display shows the stored track count instead.
    track = CString::Formatted("%02d", static_cast<int>(m_dwTracks));
  } else if (const WORD t = m_pController->GetCurrentTrack(); t >= 2) {
    track = CString::Formatted("%02d", t - 1);  // the disc's first track holds its data
  }
  m_lcd[1].SetTextIfChanged(track);

  // While the level covers the time, the hidden time text is left alone.
  if (m_bFullMode && !m_bLevelShown) {
    CString time = " --:--";
    if (loaded && !m_bRemaining) {
      time = CString::Formatted(" %02d:%02d", pm, ps);
    } else if (loaded) {
      // At 3:20 of 10:05 this is (10 - 3) * 60 - 20 + 5 = 405 seconds, shown as "-06:45". Zero or
      // a negative rest shows as 00:00.
      const int r = (lm - pm) * 60 - ps + ls;
      time = r > 0 ? CString::Formatted("-%02d:%02d", r / 60, r % 60) : CString(" 00:00");
    }
    m_lcd[3].SetTextIfChanged(time);
  }

  CVcdCtrl* engine = m_pController->GetEngine();
  Enable(kReturn, engine && engine->CanTransit(kTransReturn));
  Enable(kPrevious, engine && engine->CanTransit(kTransPrev));
  Enable(kNext, engine && engine->CanTransit(kTransNext));
  m_pKeypad->EnableReturn(engine && engine->CanTransit(kTransReturn));
  // The focus moves to Mute before the loop below disables Stop, Play and Pause, because a
  // disabled window gets no keyboard input. The flag is cleared so that later ticks do not take
  // the focus again.
  if (!loaded && m_bFocusOnce) {
    m_bFocusOnce = FALSE;
    ::SetFocus(::GetDlgItem(m_hWnd, kMute));
  }
  for (int id : {kStop, kPlay, kPause}) Enable(id, loaded);

  // A zoomed player hides the slider, so it is not updated then.
  if (!m_bZoom) {
    auto* slider = GetDlgItemAs<CSliderCtrl>(kSlider);
    const int total = lm * 60 + ls;
    if (total != 0) {
      // The range goes first because a slider clamps its position to the current range. At 3:20 of
      // 10:05 the range is 0 to 605 and the position 200.
      slider->SetRange(0, total, TRUE);
      slider->SetPos(pm * 60 + ps);
    } else {
      slider->SetPos(0);
      slider->SetRange(0, 0, TRUE);
    }
    for (int id : {kSlider, kRewind, kForward}) Enable(id, total != 0);
  }
}

void CClipTheaterDlg::RefillCombos() {
  // The controller raises these flags when a list changes, and they are cleared here after the
  // refill, so an unchanged list is not rebuilt and the user's selection in it survives.
  if (m_pController->m_bMenuChanged) {
    auto* combo = GetDlgItemAs<CComboBox>(kMenuCombo);
    combo->ResetContent();
    for (BYTE n : m_pController->MenuList()) combo->AddString(CString::Formatted("%d", n));
    combo->EnableWindow(!m_pController->MenuList().empty());
    m_pController->m_bMenuChanged = FALSE;
    if (m_bFullMode) ShowNormalControls(TRUE);
  }
  if (m_pController->m_bSceneChanged) {
    auto* combo = GetDlgItemAs<CComboBox>(kSceneCombo);
    combo->ResetContent();
    for (WORD id : m_pController->SceneList()) combo->AddString(CString::Formatted("%d", id));
    combo->EnableWindow(!m_pController->SceneList().empty());
    m_pController->m_bSceneChanged = FALSE;
  }
}

// Sets the visibility of the controls from the mode flags, so a caller changes m_bFullMode,
// m_bExtendedHidden or m_bLevelShown first and calls this afterwards.
void CClipTheaterDlg::ShowNormalControls(BOOL show) {
  for (int id : kTransport) Show(id, show);
  // Both mode buttons are laid out at the same place, so at most one may be visible.
  Show(kToSimple, show && m_bFullMode);
  Show(kToFull, show && !m_bFullMode);
  const BOOL panel = show && !m_bExtendedHidden;
  for (int id : kPanelControls) Show(id, panel);
  for (int id : {kMenuCombo, kSceneCombo}) {
    Show(id, panel);
    // An empty list stays disabled even when its combo is visible, which matches the rule in
    // RefillCombos.
    const bool has = ::SendDlgItemMessage(m_hWnd, id, CB_GETCOUNT, 0, 0) > 0;
    Enable(id, panel && has);
  }
  // The level monitor covers the same spot as the time and its label, so m_bLevelShown picks one
  // or the other.
  Show(kTimeLabel, panel && !m_bLevelShown);
  Show(kTime, panel && !m_bLevelShown);
  Show(kLevelMonitor, panel && m_bLevelShown);
}

void CClipTheaterDlg::Show(int id, BOOL show) {
  // An id with no control in the dialog is passed over.
  if (HWND h = ::GetDlgItem(m_hWnd, id)) ::ShowWindow(h, show ? SW_SHOW : SW_HIDE);
}

void CClipTheaterDlg::Enable(int id, BOOL enable) {
  if (HWND h = ::GetDlgItem(m_hWnd, id)) ::EnableWindow(h, enable);
}

void CClipTheaterDlg::ReadMuteState() {
  BOOL muted = FALSE;
  // If the device cannot be read, the panel keeps the mute state it last had.
  if (!m_level.ReadMute(&muted)) return;
  m_panel.m_bMute = muted;
  if (m_bFullMode && m_panel.m_hWnd) {
    // Only this 16 x 16 pixel square of the panel is repainted, in the panel's own client
    // coordinates.
    const RECT icon{57, 19, 73, 35};
    ::InvalidateRect(m_panel.m_hWnd, &icon, TRUE);
  }
}

LRESULT CClipTheaterDlg::OnMixerChange(WPARAM, LPARAM) {
  ReadMuteState();
  return 0;
}

void CClipTheaterDlg::OnMute() {
  BOOL muted = FALSE;
  // The toggle starts from the device's state, not from the panel's flag, so it is right even if
  // another program changed the muting meanwhile.
  if (!m_level.ReadMute(&muted)) return;
  m_level.SetMute(!muted);
  m_panel.m_bMute = !muted;
  if (m_bFullMode) {
    const RECT icon{57, 19, 73, 35};
    ::InvalidateRect(m_panel.m_hWnd, &icon, TRUE);
  }
}

void CClipTheaterDlg::OnVolumeDown() { OnVolumeStep(false); }

void CClipTheaterDlg::OnVolumeUp() { OnVolumeStep(true); }

// The level takes the time's place while the volume is stepped.
void CClipTheaterDlg::OnVolumeStep(bool up) {
  m_bLevelShown = TRUE;
  // The tick is stopped while the level is shown; OnLevelDone starts it again.
  KillTimer(kTickTimer);
  Show(kTimeLabel, FALSE);
  Show(kTime, FALSE);
  // The monitor has to be visible before the step, because the step draws straight into its window
  // and drawing into a hidden window has no effect.
  if (m_bFullMode) m_level.ShowWindow(SW_SHOW);
  if (up)
    m_level.VolumeUp();
  else
    m_level.VolumeDown();
}

LRESULT CClipTheaterDlg::OnLevelDone(WPARAM, LPARAM) {
  // Runs when the level monitor's timer has ended. In simple mode or zoomed the time has no place
  // on the window, so it stays hidden.
  if (!m_bZoom && m_bFullMode) {
    Show(kTimeLabel, TRUE);
    Show(kTime, TRUE);
    ::InvalidateRect(::GetDlgItem(m_hWnd, kTime), nullptr, TRUE);
  }
  // From here on UpdateStatusDisplay writes the time text again.
  m_bLevelShown = FALSE;
  m_level.ShowWindow(SW_HIDE);
  SetTimer(kTickTimer, kTickMs);
  return 0;
}

// The volume panel of the suite's mixer, when it could be made.
void CClipTheaterDlg::OnVolumePanel() {
  if (!m_volumePanel.m_lpDispatch) return;
  BOOL shown = FALSE;
  try {
    // A failure in the automation call ends here, so the button then simply has no effect.
    m_volumePanel.InvokeHelper(1, DISPATCH_METHOD, VT_BOOL, &shown, VTS_NONE);
  } catch (const COleException&) {
  }
}

// The background: black (or marker) lines along a zoomed picture; otherwise the UI
// library's picture frame with the panel-coloured strips inside it and the size grip in
// the corner. While no disc is open the idle picture fills the picture area.
BOOL CClipTheaterDlg::OnEraseBkgnd(CDC* cdc) {
  HDC dc = cdc->m_hDC;
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  const int w = client.right, h = client.bottom;
  const bool marker = HoldsMarker();
  if (m_bZoom) {
    // This row lies between the picture and the bottom line, and stays black with or without the
    // marker.
    moviepane::PutBlackLine(cdc, w, h - 2);
    for (int row : {0, h - 1})
      marker ? moviepane::PutMarkerLine(cdc, 0, w, row) : moviepane::PutBlackLine(cdc, w, row);
  } else {
    // The default background goes down first; the frame, strips and grip are painted over it.
    Default();
    using namespace outside::uilibrary;
    IUIFramePainter* painter = nullptr;
    if (FAILED(CoCreateInstance(CLSID_UIFramePainter, nullptr, CLSCTX_INPROC_SERVER,
                                IUIFramePainter::kIID, reinterpret_cast<void**>(&painter))) ||
        !painter)
      return TRUE;
    // In full mode the frame ends kPanelHeight higher, which leaves room for the controls below
    // it. OnPaint works out the same rectangle for its marker lines, so the two must change
    // together.
    const RECT frame{kFrameMargins.left, kFrameMargins.top, w - kFrameMargins.right,
                     h - kFrameMargins.bottom - (m_bFullMode ? kPanelHeight : 0)};
    painter->Paint(dc, kFramePicture, kFrameFlags, &frame);
    HBRUSH strip = CreateSolidBrush(m_panel.m_crPanel & 0xFFFFFF);
    // Each strip is 6 pixels wide and starts 8 pixels inside the frame's edge.
    const RECT left{frame.left + 8, frame.top + 5, frame.left + 14, frame.bottom - 5};
    const RECT right{frame.right - 14, frame.top + 5, frame.right - 8, frame.bottom - 5};
    FillRect(dc, &left, strip);
    FillRect(dc, &right, strip);
    DeleteObject(strip);
    const RECT grip{w - 16, h - 16, w, h};
    painter->Paint(dc, kFrameSizeGrip, kFrameFlags, &grip);
    // The painter is created anew for each erase, and this gives back its one reference after the
    // last use.
    painter->Release();
    if (marker) {
      moviepane::PutMarkerLine(cdc, frame.left + 4, frame.right - 4, frame.top + 2);
      moviepane::PutMarkerLine(cdc, frame.left + 4, frame.right - 4, frame.bottom - 4);
    }
  }
  // No engine means no disc is open, so the idle picture takes the video's place.
  if (!m_pController->GetEngine()) {
    if (m_bZoom) {
      HBRUSH panel = CreateSolidBrush(m_panel.m_crPanel & 0xFFFFFF);
      // These strips cover the outer lines drawn above, and the picture fills the rows between
      // them. If the marker is held, OnPaint puts its lines back afterwards.
      for (const RECT& line : {RECT{0, 0, w, 1}, RECT{0, h - 2, w, h}}) FillRect(dc, &line, panel);
      DeleteObject(panel);
      m_monitor.Render(dc, RECT{0, 1, w, h - 2});
    } else {
      // PictureIn also places the video in PlaceVideo and OnPaint, so the idle picture and the
      // video share one area.
      const PictureArea a = PictureIn(client, false, m_bFullMode);
      m_monitor.Render(dc, RECT{a.x, a.y, a.x + a.width, a.y + a.height});
    }
  }
  // A minimised window's rectangle is not its place on the desktop, and saving it would send
  // MoveToSaved to the wrong position.
  if (!::IsIconic(m_hWnd)) SaveWindowRect();
  return TRUE;
}

// A missing marker object counts as not holding the marker.
bool CClipTheaterDlg::HoldsMarker() const { return m_pMarker && m_pMarker->IsHoldMutex(); }

// The marker lines along the picture frame while this window holds the marker, then the
// picture itself.
void CClipTheaterDlg::OnPaint() {
  PAINTSTRUCT ps;
  // BeginPaint sends any pending background erase first, so OnEraseBkgnd has run by the time the
  // lines below are drawn.
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  if (::IsIconic(m_hWnd)) {
    // minimised: the program's icon in the middle
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    // The added 1 rounds an odd margin up: a 32 pixel icon in a 35 pixel client starts at 2.
    const int cx = GetSystemMetrics(SM_CXICON), cy = GetSystemMetrics(SM_CYICON);
    if (m_hIcon) DrawIcon(dc, (client.right - cx + 1) / 2, (client.bottom - cy + 1) / 2, m_hIcon);
    ::EndPaint(m_hWnd, &ps);
    return;
  }
  if (HoldsMarker()) {
    CDC* cdc = CDC::FromHandle(dc);
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    if (m_bZoom) {
      const int h = client.bottom;
      // The marker takes the first and last rows, with a black row above the last one, as in
      // OnEraseBkgnd.
      moviepane::PutMarkerLine(cdc, 0, client.right, 0);
      moviepane::PutBlackLine(cdc, client.right, h - 2);
      moviepane::PutMarkerLine(cdc, 0, client.right, h - 1);
    } else {
      const RECT frame{client.left + kFrameMargins.left, client.top + kFrameMargins.top,
                       client.right - kFrameMargins.right,
                       client.bottom - kFrameMargins.bottom - (m_bFullMode ? kPanelHeight : 0)};
      moviepane::PutMarkerLine(cdc, frame.left + 4, frame.right - 4, frame.top + 2);
      moviepane::PutMarkerLine(cdc, frame.left + 4, frame.right - 4, frame.bottom - 4);
    }
  }
  // The picture is redrawn where it is; moving the video window from here would invalidate
  // this window again and paint for ever.
  CVcdCtrl* engine = m_pController->GetEngine();
  // There may be no engine, or an engine without a video player; both skip the redraw. Only the
  // size is passed, since PlaceVideo has already set the position.
  if (CDgvCtrl* player = engine ? engine->GetDgvCtrl() : nullptr) {
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    const PictureArea a = PictureIn(client, m_bZoom, m_bFullMode);
    player->DgvUpdate(dc, a.width, a.height);
  }
  ::EndPaint(m_hWnd, &ps);
}

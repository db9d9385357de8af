/*
 * Opens, feeds and closes the volume panel window. The constructor reads the machine's settings,
 * which fix the dialog template and the columns Show leaves visible; Create then runs
 * OnInitDialog, which opens the mixer and fills the controls. User input goes from OnVScroll and
 * OnMuteClicked to the mixer device object, and mixer changes come back through OnMixerChange. The
 * mute_ array is shared by the check boxes and the muting of other lines, and UpdateData carries
 * it to and from the boxes. Closing destroys only the window, so the device in use and any saved
 * muting last until the next Show.
 */
#include "panel.h"

#include "faderhub/fader_hub.h"
#include "mixerdevice/mixer_device.h"
#include "platform/classlib/ddx.h"
#include "platform/media/mixer.h"
#include "platform/registry.h"
#include "platform/ui/pictures.h"

namespace audio::levelpanel {

namespace {

using namespace outside::mixerdevice;

// The four columns: slider, mute box, and the mixer device object's calls for the line.
struct Column {
  int slider, box;
  int muted, mute_off, mute_on, read, write;
};
// Rows must stay in the order of the enum below, since the same index selects the row, sliders_[n]
// and mute_[n]. The control ids follow another order, so they can't be computed from the index.
constexpr Column kColumns[4] = {
    {1006, 1010, kMainMuted, kMainMuteOff, kMainMuteOn, kMainVolume, kMainSetVolume},
    {1004, 1008, kCdMuted, kCdMuteOff, kCdMuteOn, kCdVolume, kCdSetVolume},
    {1005, 1009, kWaveMuted, kWaveMuteOff, kWaveMuteOn, kWaveVolume, kWaveSetVolume},
    {1003, 1007, kMidiMuted, kMidiMuteOff, kMidiMuteOn, kMidiVolume, kMidiSetVolume},
};
enum { kMain, kCd, kWave, kMidi };

// Where the window was left: the library's own profile, whatever program shows the panel.
constexpr char kProfile[] = "Software\\Kova Corporation\\LevelPanel\\WindowLocation";

// A missing key, a missing value and a value of another type all give 0, so a panel that was never
// closed opens at the screen's top left corner.
int profile_int(const char* name) {
  DWORD value = 0, type = 0, size = sizeof value;
  HKEY k = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kProfile, 0, KEY_READ, &k) != ERROR_SUCCESS) return 0;
  const LONG rc = RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(k);
  return rc == ERROR_SUCCESS && type == REG_DWORD ? static_cast<int>(value) : 0;
}

// A negative coordinate, as on a monitor left of the main one, survives the trip: -8 is stored as
// 0xFFFFFFF8 and profile_int casts it back to -8.
void write_profile_int(const char* name, int v) {
  HKEY k = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kProfile, 0, nullptr, 0, KEY_WRITE, nullptr, &k,
                      nullptr) != ERROR_SUCCESS)
    return;
  const auto value = static_cast<DWORD>(v);
  RegSetValueExA(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(k);
}
// A vertical slider counts from its top, so position and level are mirrored: level 49152 stands at
// 65535 - 49152 = 16383.
constexpr LONG kTop = 65535;

// A call of the mixer device object: its answer, FALSE when there is no object or it refused.
template <typename... Args>
BOOL call(COleDispatchDriver& d, int id, const char* params, Args... args) {
  if (!d.m_lpDispatch) return FALSE;
  BOOL ok = FALSE;
  // A failed automation call throws; catching it here lets the message handlers treat it like a
  // refusal.
  try {
    d.InvokeHelper(id, DISPATCH_METHOD, VT_BOOL, &ok, params, args...);
  } catch (const CException&) {
    return FALSE;
  }
  return ok;
}

}  // namespace

BEGIN_MESSAGE_MAP(VolumePanelDlg, CDialog)
ON_WM_VSCROLL()
ON_WM_CLOSE()
ON_WM_PAINT()
ON_CONTROL_RANGE(BN_CLICKED, 1007, 1010, &VolumePanelDlg::OnMuteClicked)
ON_MESSAGE(MM_MIXM_CONTROL_CHANGE, &VolumePanelDlg::OnMixerChange)
END_MESSAGE_MAP()

VolumePanelDlg::VolumePanelDlg() {
  device_.CreateDispatch(CLSID_MixerDevice);
  server_.CreateDispatch(faderhub::CLSID_KovaPlexoraMixer);
  // The key stays open until the destructor, and a non-null general_ also tells Show and
  // SetUsingDeviceType that the settings exist.
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Kova Corporation\\Zentaro\\general", 0, KEY_READ,
                    &general_) != ERROR_SUCCESS) {
    general_ = nullptr;
    return;
  }
  DWORD value = 0, type = 0, size = sizeof value;
  if (RegQueryValueExA(general_, "HardwareMIDI", nullptr, &type, reinterpret_cast<BYTE*>(&value),
                       &size) == ERROR_SUCCESS &&
      type == REG_DWORD) {
    // Three outcomes: 0 picks template 139, another number allows MIDI, and a missing value keeps
    // template 129 with midi_ false.
    if (value == 0)
      template_id_ = 139;
    else
      midi_ = true;
  }
  // With the external player's control on, its column stays in the panel.
  size = sizeof value;
  if (RegQueryValueExA(general_, "EnableControlTesslink", nullptr, &type,
                       reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS &&
      type == REG_DWORD)
    external_ = value != 0;
}

VolumePanelDlg::~VolumePanelDlg() {
  if (m_hWnd) DestroyWindow();
  if (general_) RegCloseKey(general_);
  if (icon_) DestroyIcon(icon_);
}

BOOL VolumePanelDlg::Show() {
  if (shown_) return SetForegroundWindow();
  {
    // Create looks its template up by number, so the panel's own module has to be current while it
    // runs.
    platform::res::ModuleScope scope{"LevelPanel"};
    if (!Create(template_id_, nullptr)) return FALSE;
  }
  RECT r;
  GetWindowRect(&r);
  const int left = profile_int("Left");
  const int top = profile_int("Top");
  int width = r.right - r.left;
  // This covers a missing value as well as 0: in the first case template 129 is in use and its
  // full MIDI column must be hidden here.
  if (general_ && !midi_)
    for (int id : {1017, 1003, 1007})
      if (CWnd* w = GetDlgItem(id)) w->ShowWindow(SW_HIDE);
  // The external player's column is kept only while its control is on.
  if (!external_) {
    // The cut is in pixels, taken from the created window. The separator hidden with it is the one
    // next to the external column: 1026 after a MIDI column, otherwise 1024.
    width -= 100;
    if (CWnd* w = GetDlgItem(midi_ ? 1026 : 1024)) w->ShowWindow(SW_HIDE);
  }
  SetWindowPos(nullptr, left, top, width, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  if (CWnd* w = GetDlgItem(1016)) w->ShowWindow(using_ == 4 ? SW_SHOW : SW_HIDE);
  ShowWindow(SW_SHOW);
  shown_ = true;
  return TRUE;
}

BOOL VolumePanelDlg::Hide() {
  // SendMessage returns only after OnClose has stored the position and destroyed the window.
  if (m_hWnd) SendMessage(WM_CLOSE);
  return TRUE;
}

void VolumePanelDlg::DoDataExchange(CDataExchange* pDX) {
  for (int n = 0; n < 4; ++n) {
    DDX_Control(pDX, kColumns[n].slider, sliders_[n]);
    DDX_Check(pDX, kColumns[n].box, mute_[n]);
  }
}

BOOL VolumePanelDlg::OnInitDialog() {
  if (!icon_) icon_ = LoadIcon("LevelPanel", MAKEINTRESOURCE(137));
  // The mute states are read before the base class call, because that call runs DoDataExchange,
  // which puts mute_ into the boxes and attaches sliders_ to their windows. Everything that uses
  // sliders_ must come after it.
  ReadMuteStates();
  RefreshMarkers();
  CDialog::OnInitDialog();
  // Without a mixer there is nothing to move or mute: the controls stay disabled.
  if (!call(device_, kOpen, VTS_I4 VTS_I4, 0L, static_cast<LONG>(HandleToDword(m_hWnd))))
    for (const Column& c : kColumns)
      for (int id : {c.slider, c.box}) ::EnableWindow(::GetDlgItem(m_hWnd, id), FALSE);
  // The range must precede ReadLevels: a trackbar starts with 0 to 100 and would clamp the
  // positions.
  for (CSliderCtrl& s : sliders_) s.SetRange(0, kTop);
  ReadLevels(false);
  for (CSliderCtrl& s : sliders_) s.SetTicFreq(8192);
  return TRUE;
}

void VolumePanelDlg::ReadMuteStates() {
  for (int n = 0; n < 4; ++n) {
    BOOL muted = FALSE;
    // A failed call keeps the last known state. The boxes themselves change only at the next
    // UpdateData(FALSE).
    if (call(device_, kColumns[n].muted, VTS_PBOOL, &muted)) mute_[n] = muted ? 1 : 0;
  }
}

// The level of each line: the first channel's when the window opens, the louder of a stereo
// line's two on a change.
void VolumePanelDlg::ReadLevels(bool louder) {
  (void)louder;  // the mixer device object answers the first channel only
  for (int n = 0; n < 4; ++n) {
    LONG v[4] = {0, 0, 0, 0};
    // Only the fourth answer is used, as the current level; a failed call leaves the slider where
    // it is.
    if (call(device_, kColumns[n].read, VTS_PI4 VTS_PI4 VTS_PI4 VTS_PI4, &v[0], &v[1], &v[2],
             &v[3]))
      sliders_[n].SetPos(kTop - v[3]);
  }
}

void VolumePanelDlg::OnVScroll(UINT code, UINT pos, CScrollBar* bar) {
  for (int n = 0; n < 4; ++n)
    if (bar && bar->m_hWnd == sliders_[n].m_hWnd) {
      // The position is asked of the slider because pos is meaningful only for the thumb codes.
      // Position 45535 gives level 20000, sent for both channels.
      const LONG level = kTop - sliders_[n].GetPos();
      call(device_, kColumns[n].write, VTS_I4 VTS_I4, level, level);
    }
  CDialog::OnVScroll(code, pos, bar);
}

void VolumePanelDlg::OnMuteClicked(UINT id) {
  // The box has already flipped itself when the click arrives, so this brings its new state into
  // mute_ before the call is chosen from it.
  UpdateData(TRUE);
  for (int n = 0; n < 4; ++n)
    if (kColumns[n].box == static_cast<int>(id))
      call(device_, mute_[n] ? kColumns[n].mute_on : kColumns[n].mute_off, VTS_NONE);
}

LRESULT VolumePanelDlg::OnMixerChange(WPARAM, LPARAM) {
  ReadLevels(true);
  ReadMuteStates();
  UpdateData(FALSE);
  return 0;
}

void VolumePanelDlg::OnClose() {
  shown_ = false;
  RECT r;
  GetWindowRect(&r);
  // The position has to be read and stored while the window still exists.
  write_profile_int("Left", r.left);
  write_profile_int("Top", r.top);
  DestroyWindow();
}

void VolumePanelDlg::RefreshMarkers() {
  // Without a shown window there is nothing to redraw; Show and OnPaint pick up using_ later.
  if (!shown_ || !m_hWnd) return;
  if (CWnd* w = GetDlgItem(1016)) w->ShowWindow(SW_HIDE);
  if (using_ >= 1 && using_ <= 4) Invalidate();
  if (using_ == 4)
    if (CWnd* w = GetDlgItem(1016)) w->ShowWindow(SW_SHOW);
  UpdateData(FALSE);
}

BOOL VolumePanelDlg::SetUsingDeviceType(short type) {
  // Type 2, MIDI, is refused unless the settings allow it, and the previous type is then kept.
  if (type == 2 && !(general_ && midi_)) return FALSE;
  using_ = type;
  MuteFlags f{mute_[kMain] != 0, mute_[kCd] != 0, mute_[kWave] != 0, mute_[kMidi] != 0};
  // While a muting is saved, a new device takes effect at once: its line becomes audible and the
  // former one is muted. The flags go in and come back changed, so they are copied into mute_
  // afterwards.
  if (muting_.saved()) muting_.Apply(static_cast<UsingDevice>(type), f);
  mute_[kMain] = f.main, mute_[kCd] = f.cd, mute_[kWave] = f.wave, mute_[kMidi] = f.midi;
  RefreshMarkers();
  return TRUE;
}

BOOL VolumePanelDlg::MuteAllDeviceExceptUsingOne() {
  MuteFlags f{mute_[kMain] != 0, mute_[kCd] != 0, mute_[kWave] != 0, mute_[kMidi] != 0};
  // The states are saved once; a second call is refused until RestoreMutingStatus, so it can't
  // replace them with already muted ones.
  if (!muting_.MuteAllExcept(static_cast<UsingDevice>(using_), f)) return FALSE;
  mute_[kMain] = f.main, mute_[kCd] = f.cd, mute_[kWave] = f.wave, mute_[kMidi] = f.midi;
  return TRUE;
}

BOOL VolumePanelDlg::RestoreMutingStatus() {
  MuteFlags f{mute_[kMain] != 0, mute_[kCd] != 0, mute_[kWave] != 0, mute_[kMidi] != 0};
  if (!muting_.Restore(f)) return FALSE;
  mute_[kMain] = f.main, mute_[kCd] = f.cd, mute_[kWave] = f.wave, mute_[kMidi] = f.midi;
  // UpdateData needs the dialog's controls, which exist only while the window is open.
  if (shown_) UpdateData(FALSE);
  return TRUE;
}

void VolumePanelDlg::OnPaint() {
  CPaintDC dc(this);
  if (IsIconic()) {
    if (!icon_) return;
    RECT rc;
    GetClientRect(&rc);
    ::DrawIcon(dc.m_hDC, (rc.right - GetSystemMetrics(SM_CXICON) + 1) / 2,
               (rc.bottom - GetSystemMetrics(SM_CYICON) + 1) / 2, icon_);
    return;
  }
  // Indexed by the device type: 1 CD, 2 MIDI, 3 WAVE, 4 external player. MIDI and WAVE are in the
  // opposite order to their ids.
  static const int kMarkers[5] = {0, 1019, 1021, 1020, 1022};
  if (using_ < 1 || using_ > 4) return;
  CWnd* marker = GetDlgItem(kMarkers[using_]);
  if (!marker) return;
  RECT r;
  marker->GetWindowRect(&r);
  ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
  CBrush green(RGB(0, 255, 0));
  CPen white(PS_SOLID, 1, RGB(255, 255, 255));
  CPen dark(PS_SOLID, 1, RGB(0, 127, 0));
  CBrush* old_brush = dc.SelectObject(&green);
  CPen* old_pen = dc.SelectObject(&white);
  dc.Rectangle(&r);
  dc.MoveTo(r.left + 1, r.bottom - 2);
  dc.LineTo(r.left + 1, r.top + 1);
  dc.LineTo(r.right - 1, r.top + 1);
  dc.SelectObject(&dark);
  dc.MoveTo(r.right - 2, r.top + 1);
  dc.LineTo(r.right - 2, r.bottom - 2);
  dc.LineTo(r.left + 1, r.bottom - 2);
  // The old pen and brush go back first, since GDI objects must not be deleted while selected and
  // the local ones are destroyed at the end of this method.
  dc.SelectObject(old_pen);
  dc.SelectObject(old_brush);
}

}  // namespace audio::levelpanel

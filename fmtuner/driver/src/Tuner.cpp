/*
 * Carries out what the windows ask for on the tuner unit, the mixer and the reception thread, and
 * keeps the state they read back. A retune goes to the driver, then empties the packet collector
 * and the station, then posts a message to the controller. Data groups travel the other way: the
 * reception thread pushes them into a locked queue and the user-interface thread pops them. Init
 * must run first, since it sets the controller window and opens the driver the other steps rely
 * on.
 */
#include "fmtuner/Tuner.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <utility>

#include "common/RegistryKey.h"
#include "fmtuner/RadioDeskNames.h"
#include "fmtuner/TunerStrings.h"
#include "platform/classlib/message_box.h"
#include "platform/kernel.h"
#include "platform/ui.h"

IMPLEMENT_DYNAMIC(CTuner, CBroadcastTuner)

namespace {

// The pause that marks the driver busy before an operation.
constexpr DWORD kDriverPause = 20;
// With the delay below, the retries for one preset pause for 5 x 200 ms, one second in all.
constexpr int kPresetRetries = 5;
constexpr DWORD kPresetRetryDelay = 200;

// "%d" of a text replaced by the number.
CString WithNumber(const CString& format, int n) {
  CString text = format;
  const int at = text.Find("%d");
  // Replaces the first "%d" only; a text without one, such as an empty string, comes back
  // unchanged.
  if (at >= 0) text = text.Left(at) + CString::Formatted("%d", n) + text.Mid(at + 2);
  return text;
}

}  // namespace

CTuner::CTuner() : m_station(this) {}

int CTuner::Tenths(float mhz) {
  // the float's shortest decimal form: 80.09f is 80.0899963..., whose tenths would be 800
  char text[32];
  // One byte is held back because to_chars writes no terminator; the next line adds it.
  const auto end = std::to_chars(text, text + sizeof text - 1, mhz).ptr;
  *end = '\0';
  // The cast drops the fraction: 80.05 gives 800.6 and so 800, while 80.09 gives 801.0 and so 801.
  // The added 0.1 also keeps a product that falls a hair below a whole number from losing a tenth.
  return static_cast<int>(std::strtod(text, nullptr) * 10.0 + 0.1);
}

CTuner::~CTuner() {
  // the reception thread uses the collector, the queue and the air-data driver: it ends
  // (within one poll) before they go
  m_bStop = true;
  if (m_hReceptionOwned) {
    WaitForSingleObject(m_hReceptionOwned, INFINITE);
    CloseHandle(m_hReceptionOwned);
    m_hReceptionOwned = nullptr;
  }
  // Close also answers FALSE when the driver was never opened, but then no error code can be read
  // either and no box appears.
  if (!m_tunerDLL.Close()) ShowDriverError(MB_ICONQUESTION);
  // Set before the queue is emptied, so that a later push is turned down instead of refilling it.
  m_bClosing = true;
  {
    std::lock_guard lock(m_queueLock);
    m_queue.clear();
  }
  m_pMixer.reset();
}

// Posts without waiting for the controller to handle the message; without a controller window the
// message is dropped.
void CTuner::Post(UINT message, WPARAM w, LPARAM l) const {
  if (HWND controller = GetControllerWindow()) PostMessage(controller, message, w, l);
}

HWND CTuner::GetControllerWindow() const {
  return m_pController ? m_pController->GetSafeHwnd() : nullptr;
}

void CTuner::ShowDriverError(UINT icon) {
  CString text;
  if (m_tunerDLL.GetErrorText(text)) AfxMessageBox(text.c_str(), MB_OK | icon);
}

// ---- start-up ----

BOOL CTuner::Init(CWnd* controller) {
  // Comes first because InitVolume and the driver's Open take their window from it.
  m_pController = controller;
  // The result is not checked: without a mixer the tuner still starts, and the volume calls answer
  // FALSE.
  InitVolume();
  LoadBookmarks();

  const BOOL loaded = m_tunerDLL.Load();
  const BOOL opened = loaded && m_tunerDLL.Open(6000, GetControllerWindow());
  // Shown only when the library loaded, since without it there is no driver to ask for an error.
  if (loaded && !opened) ShowDriverError(MB_ICONERROR);
  if (!opened) return FALSE;

  m_area.SetTunerDLL(&m_tunerDLL);
  Sleep(500);

  DWORD status = 0;
  if (m_tunerDLL.GetStatus(status, 2000)) {
    m_nBand = 1;
    // Keeps the three bits that GetSignalLevel turns into a level.
    m_nSignalBits = static_cast<int>(status & 0x07);
  } else {
    ShowDriverError(MB_ICONQUESTION);
  }

  // A failure here is reported but does not end Init, so the radio works without the data
  // broadcast. A library that loads but will not open brings up both boxes, a missing one only the
  // second.
  const BOOL air_loaded = m_airDataDLL.Load();
  const BOOL air_opened = air_loaded && m_airDataDLL.OpenDriver();
  if (air_loaded && !air_opened) AfxMessageBox("Error : QelFMMPBOpenDriver\n", MB_OK);
  if (!air_opened) AfxMessageBox("FMMPBDLL Error!!", MB_OK);

  CRegistryKey common(kZentaroMaker, radiodesk::kPresetFamily, radiodesk::kPresetSection);
  CString preset_file = radiodesk::kDefaultPresetFile;
  common.ReadString(radiodesk::kPresetFileValue, preset_file);
  if (!m_area.Load(preset_file.c_str())) {
    m_bPresetFileMissing = TRUE;
    CString area_file = radiodesk::kDefaultAreaFile;
    common.ReadString(radiodesk::kAreaFileValue, area_file);
    CAreaPresetList areas;
    ReadAreaFile(area_file.c_str(), areas);
    DWORD number = radiodesk::kDefaultArea;
    common.ReadDword(radiodesk::kDefaultAreaValue, number);
    // The first area with the stored number wins; when none has it, m_area is left as it was.
    for (const CAreaPreset& area : areas)
      if (area.GetNumber() == static_cast<int>(number)) {
        SetArea(area);
        break;
      }
  }

  // Has to follow the choice of the area, whose presets are written to the unit, and precede the
  // read of the current channel below.
  SyncDevicePresets();

  int channel = 0;
  float mhz = 0.0f;
  // The unit counts channels from 1 and uses 0 for no current preset, while SelectPreset counts
  // from 0: channel 3 becomes index 2. On 0 or a failed read the current frequency is taken
  // instead.
  if (m_tunerDLL.GetCurrentPresetChannel(channel) && channel != 0) {
    SelectPreset(channel - 1);
    m_nTuningMode = 1;
  } else if (m_tunerDLL.GetCurrentFrequency(mhz)) {
    SetFrequency(mhz);
    m_nTuningMode = 0;
  }
  return TRUE;
}

void CTuner::SyncDevicePresets() {
  for (int c = 1; c <= 8; ++c) {
    float device_mhz = 0.0f;
    CString device_name;
    if (!m_tunerDLL.GetPresetChannel(c, device_mhz, device_name)) {
      ShowDriverError(MB_ICONQUESTION);
      // One failed read ends the comparison, so this channel and the later ones stay unchanged on
      // the unit.
      break;
    }
    CPreset preset;
    m_area.GetPreset(c - 1, preset);
    // With 80.09 on the unit and 80.1 in the area both give 801, so only differing names cause a
    // rewrite. With 0 against 801 the frequencies differ and it is rewritten; with 0 on both sides
    // it is skipped whatever the names.
    const int d = Tenths(device_mhz);
    const int p = Tenths(preset.GetFrequency());
    // a unit preset without a frequency is compared by frequency only
    if (!((d != 0 && device_name != preset.GetName()) || d != p)) continue;
    AfxMessageBox(radiodesk::LoadTunerString(radiodesk::kPresetsChanged).c_str(), MB_OK);
    // The first of at most six attempts; success moves straight on to the next channel.
    if (m_tunerDLL.SetPresetChannel(c, preset.GetFrequency(), preset.GetName())) continue;
    bool stored = false;
    for (int retry = 0; retry < kPresetRetries && !stored; ++retry) {
      Sleep(kPresetRetryDelay);
      stored = m_tunerDLL.SetPresetChannel(c, preset.GetFrequency(), preset.GetName());
    }
    if (!stored)
      AfxMessageBox(WithNumber(radiodesk::LoadTunerString(radiodesk::kPresetSetFailed), c).c_str(),
                    MB_OK);
  }
}

// ---- tuning ----

void CTuner::ResetReception() {
  m_collector.Reset();
  m_station.Reset();
}

BOOL CTuner::SetFrequency(float mhz) {
  Sleep(kDriverPause);
  if (m_bAutoScan) return TRUE;  // the scan tunes; the request is taken and let go
  if (!m_tunerDLL.IsReady()) {
    AfxMessageBox(radiodesk::LoadTunerString(radiodesk::kTunerNotConnected).c_str(),
                  MB_OK | MB_ICONQUESTION);
    return FALSE;
  }
  if (!m_tunerDLL.SetCurrentFrequency(mhz)) ShowDriverError(MB_ICONQUESTION);
  ResetReception();
  m_station.SetFrequency(mhz);
  // The reception thread may have fed the collector since ResetReception, so it is emptied once
  // more after the station has its new frequency.
  m_collector.Reset();
  Post(radiodesk::kStationChangedMessage, 0, 0);
  return TRUE;
}

BOOL CTuner::SelectPreset(int index) {
  Sleep(kDriverPause);
  if (!m_tunerDLL.IsReady()) return FALSE;
  // A refusal returns before the station and the collector are touched, so the reception of the
  // current station goes on.
  if (!m_tunerDLL.SetCurrentPresetChannel(index + 1)) {
    ShowDriverError(MB_ICONQUESTION);
    return FALSE;
  }
  m_station.SelectPreset(index);
  ResetReception();
  m_collector.Reset();
  Post(radiodesk::kStationChangedMessage, 0, 0);
  return TRUE;
}

float CTuner::GetLowestFrequency() const {
  // Band 0 runs from 87.5 to 108 MHz and band 1 from 76 to 90; another band number gives 0 for
  // both limits.
  return m_nBand == 0 ? 87.5f : m_nBand == 1 ? 76.0f : 0.0f;
}

float CTuner::GetHighestFrequency() const {
  return m_nBand == 0 ? 108.0f : m_nBand == 1 ? 90.0f : 0.0f;
}

BOOL CTuner::GetPreset(int index, CString& name, float& mhz) const {
  CPreset preset;
  // On FALSE the caller's name and frequency are left untouched.
  if (!m_area.GetPreset(index, preset)) return FALSE;
  name = preset.GetName();
  mhz = preset.GetFrequency();
  return TRUE;
}

void CTuner::SetArea(const CAreaPreset& area) {
  m_area = area;
  // The assignment replaces the whole area, so this tuner's own driver wrapper is attached again
  // afterwards.
  m_area.SetTunerDLL(&m_tunerDLL);
}

int CTuner::GetSignalLevel() const {
  // The bits fill up from the lowest: one, two or three set bits give levels 1, 2 and 3. Another
  // pattern, such as 5 with a gap in it, counts as no signal.
  switch (m_nSignalBits) {
    case 1: return 1;
    case 3: return 2;
    case 7: return 3;
    default: return 0;
  }
}

BOOL CTuner::SetStereo() {
  Sleep(kDriverPause);
  if (!m_tunerDLL.SetSoundMode(1)) {
    ShowDriverError(MB_ICONQUESTION);
    return FALSE;
  }
  // Changed only after the driver has accepted the mode, so IsStereo keeps reporting the last
  // accepted one; SetMono does the same.
  m_nStereo = 1;
  return TRUE;
}

BOOL CTuner::SetMono() {
  Sleep(kDriverPause);
  if (!m_tunerDLL.SetSoundMode(0)) {
    ShowDriverError(MB_ICONQUESTION);
    return FALSE;
  }
  m_nStereo = 0;
  return TRUE;
}

void CTuner::PollStatus() {
  DWORD status = 0;
  // Unlike Init this shows no box on failure, as it runs on a timer and would repeat it at each
  // poll.
  m_nSignalBits = m_tunerDLL.GetStatus(status, 0) ? static_cast<int>(status & 0x07) : 0;
}

// ---- auto scan ----

BOOL CTuner::AutoScan(int direction, int step, DWORD reserved) {
  if (m_bAutoScan) return StopAutoScan(step, reserved);
  const BOOL started = m_tunerDLL.AutoScan(direction, step, reserved);
  if (!started) ShowDriverError(MB_ICONQUESTION);
  // While this is set SetFrequency takes requests without tuning, so a scan that failed to start
  // must leave it FALSE.
  m_bAutoScan = started;
  return started;
}

BOOL CTuner::StopAutoScan(int step, DWORD reserved) {
  if (!m_bAutoScan) return FALSE;
  // Direction 0 asks the driver to stop. If it refuses, m_bAutoScan stays set and the stop can be
  // tried again.
  if (!m_tunerDLL.AutoScan(0, step, reserved)) {
    ShowDriverError(MB_ICONQUESTION);
    return FALSE;
  }
  m_bAutoScan = FALSE;
  return TRUE;
}

// ---- recording to MD ----

BOOL CTuner::StartMDRec() {
  int minutes = 0, seconds = 0, reason = 0;
  if (m_tunerDLL.StartMDRec(minutes, seconds, reason)) {
    // Kept in seconds: 74 minutes and 30 seconds become 4470.
    m_nMDRecTime = minutes * 60 + seconds;
    m_bMDRecording = TRUE;
    return TRUE;
  }
  CString text;
  switch (reason) {
    // Reason 0 names no cause of its own, so the driver's last error supplies the text.
    case 0: m_tunerDLL.GetErrorText(text); break;
    case 1: text = radiodesk::LoadTunerString(radiodesk::kMDNoDisc); break;
    case 2: text = radiodesk::LoadTunerString(radiodesk::kMDProtected); break;
    case 3: text = radiodesk::LoadTunerString(radiodesk::kMDFull); break;
    case 4: text = radiodesk::LoadTunerString(radiodesk::kMDStartFailed); break;
    default: break;
  }
  AfxMessageBox(text.c_str(), MB_OK);
  m_bMDRecording = FALSE;
  return FALSE;
}

BOOL CTuner::StopMDRec() {
  if (m_bMDRecording) {
    // Cleared before the driver is called and whatever it answers; with no recording running the
    // method just returns TRUE.
    m_bMDRecording = FALSE;
    m_tunerDLL.StopMDRec(0);
  }
  return TRUE;
}

// ---- volume ----

BOOL CTuner::InitVolume() {
  // Lets an earlier mixer object go first, so the method can be called again.
  m_pMixer.reset();
  auto mixer = std::make_unique<CMixerDispatch>();
  if (!mixer->Create()) {
    AfxMessageBox("failed Volume control Initialization [CreateDispach]!!\n", MB_OK);
    return FALSE;
  }
  m_pMixer = std::move(mixer);
  if (!m_pMixer->SelectMixerDevice(0, static_cast<LONG>(HandleToDword(GetControllerWindow())))) {
    AfxMessageBox("failed Volume control Initialization [SelectMixerDevice]!!\n", MB_OK);
    return FALSE;
  }
  // Opens the FM line at the start, the counterpart of the mute in ReleaseVolume. Its result is
  // ignored; the range decides what InitVolume returns.
  SetMute(FALSE);
  return ReadRange();
}

BOOL CTuner::ReadRange() {
  LONG minimum = 0, maximum = 0;
  if (!m_pMixer || !m_pMixer->GetVolumeRange(kLine, minimum, maximum)) {
    // -1 in both marks the range as unknown.
    m_nVolumeMax = m_nVolumeMin = -1;
    return FALSE;
  }
  m_nVolumeMax = maximum;
  m_nVolumeMin = minimum;
  // 32 positions have 31 steps between them: a range of 0..65535 gives 65535 / 31 = 2114, the
  // remainder dropped.
  m_nVolumeStep = (maximum - minimum) / 31;
  return TRUE;
}

BOOL CTuner::GetVolumePosition(int& position) {
  LONG channels = 0, items = 0, size = 0, level = 0;
  if (!m_pMixer || !m_pMixer->GetVolume(kLine, channels, items, size, level)) return FALSE;
  // Capped so that a level above the maximum still counts as the top position. With the range
  // 0..65535 and step 2114, level 30000 gives position 14, and a level below 2114 gives 0.
  m_nVolumeLevel = std::min<int>(level, m_nVolumeMax);
  if (m_nVolumeLevel == m_nVolumeMax)
    position = kVolumePositions - 1;
  else if (m_nVolumeLevel == 0 || m_nVolumeStep <= 0)
    position = 0;  // a range too small for 31 steps has no step to divide by
  else
    position = m_nVolumeLevel / m_nVolumeStep;
  return TRUE;
}

BOOL CTuner::SetVolumePosition(int position) {
  if (position < 0 || position >= kVolumePositions || !m_pMixer) return FALSE;
  // With a step of 2114 position 14 sets 29596, which reads back as 14; position 31 sets 65534,
  // one below the maximum, and still reads back as 31.
  const LONG value = position * m_nVolumeStep;
  return m_pMixer->SetVolume(kLine, value, value) != 0;
}

BOOL CTuner::SetVolumeRaw(int value) {
  return m_pMixer && m_pMixer->SetVolume(kLine, value, value) != 0;
}

BOOL CTuner::IsMuted(int& state) {
  LONG muted = 0;
  // Here an answer other than 1 counts as failure, and state is then left alone.
  if (!m_pMixer || m_pMixer->GetMute(kLine, muted) != 1) return FALSE;
  state = muted;
  return TRUE;
}

BOOL CTuner::SetMute(BOOL on) { return m_pMixer && m_pMixer->SetMute(kLine, on) != 0; }

void CTuner::ReleaseVolume() {
  if (!m_pMixer) return;
  // The mute has to precede the reset, because SetMute needs the mixer object. Afterwards the
  // volume calls answer FALSE until InitVolume runs again.
  SetMute(TRUE);
  m_pMixer.reset();
}

// ---- the queue ----

BOOL CTuner::PushDataGroup(DataGroup&& block) {
  if (m_bClosing) return FALSE;
  {
    std::lock_guard lock(m_queueLock);
    m_queue.push_back(std::move(block));
  }
  // The lock is already released here, so the thread that gets the rest of the time slice can take
  // the queue at once.
  Sleep(0);
  return TRUE;
}

BOOL CTuner::PopDataGroup(DataGroup& block) {
  BOOL taken = FALSE;
  {
    std::lock_guard lock(m_queueLock);
    if (!m_queue.empty()) {
      // Taken from the front while pushes go to the back, so groups come out in the order they
      // arrived. On an empty queue block is unchanged and the answer is FALSE.
      block = std::move(m_queue.front());
      m_queue.pop_front();
      taken = TRUE;
    }
  }
  Sleep(0);
  return taken;
}

int CTuner::GetQueueLength() {
  // The length holds only for the moment of the call, as the reception thread may push right
  // after.
  std::lock_guard lock(m_queueLock);
  return static_cast<int>(m_queue.size());
}

// ---- bookmarks, saves, the rest ----

void CTuner::LoadBookmarks() {
  CSectionSettings fm(radiodesk::kSection);
  CString path = radiodesk::kDefaultBookmarkFile;
  fm.ReadString(radiodesk::kBookmarkFileValue, path);
  // A file that cannot be loaded leaves an empty list, not the remains of an earlier or partial
  // one.
  if (!m_bookmarks.Load(path.c_str())) m_bookmarks.RemoveAll();
}

void CTuner::RegisterSave(int flag) {
  // Flag 1 begins a save and another value ends one. Two overlapping saves take the count 0, 1, 2,
  // 1, 0, and messages are posted only on leaving 0 and on returning to it, so begins and ends
  // must pair up.
  if (flag == 1) {
    if (m_nRunningSaves == 0) Post(radiodesk::kSavesRunningMessage, 1, 0);
    ++m_nRunningSaves;
  } else {
    --m_nRunningSaves;
    if (m_nRunningSaves == 0) Post(radiodesk::kSavesRunningMessage, 0, 0);
  }
}

void CTuner::PostAlwaysOnTop() { Post(radiodesk::kAlwaysOnTopMessage, 0, 0); }

// Changes only the handle the windows see. m_hReceptionOwned stays, since the destructor and the
// next start still have to wait on it and close it.
void CTuner::SetReceptionThread(HANDLE thread) { m_hReceptionThread = thread; }

BOOL CTuner::StartReceptionThread() {
  if (m_hReceptionOwned) {
    // A wait of 0 ms only tests whether the earlier thread has ended; while it runs, no second one
    // is started.
    if (WaitForSingleObject(m_hReceptionOwned, 0) != WAIT_OBJECT_0) return FALSE;
    CloseHandle(m_hReceptionOwned);
    m_hReceptionOwned = nullptr;
  }
  // Cleared only now that no earlier thread is left, which could otherwise miss its request to
  // stop.
  m_bStop = false;
  // made suspended so that the handle is in place before the thread can clear it
  HANDLE thread = CreateThread(nullptr, 0, AirDataReceiveProc, static_cast<CObject*>(this),
                               CREATE_SUSPENDED, nullptr);
  if (!thread) return FALSE;
  // Both members hold the same handle, but it is closed through this one alone.
  m_hReceptionOwned = thread;
  m_hReceptionThread = thread;
  ResumeThread(thread);
  return TRUE;
}

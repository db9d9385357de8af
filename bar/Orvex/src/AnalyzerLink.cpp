/*
 * Starts and closes the spectrum analyzer program and has the mixer object record the sound it is
 * to show. SetSource notes what plays; UpdateShown and SetKindOn then pick the mixer input and
 * start the program where the source calls for it. They share m_nSource, m_bActive and m_hTarget,
 * the window a start draws into. A running program is reached only through the handle given to
 * SetBandMeterWindow.
 */
#include "AnalyzerLink.h"

#include <cstdio>

#include "PlayEngine.h"
#include "common/RegistryKey.h"
#include "mixerdevice/mixer_device.h"
#include "platform/kernel.h"
#include "platform/kernel/process.h"
#include "platform/ui.h"
#include "visualizer/names.h"

namespace {

namespace mixer = outside::mixerdevice;

CRegistryKey AnalyzerSection() {
  return CRegistryKey(kZentaroMaker, kZentaroFamily, visualizer::kAnalyzerSection);
}

// A method of the mixer object without arguments; what it answers is not used.
void CallMixer(COleDispatchDriver& driver, DISPID id) {
  if (!driver.m_lpDispatch) return;
  BOOL ignored = FALSE;
  // The destructor calls this too, and an exception leaving a destructor would end the program, so
  // a COleException stops here.
  try {
    driver.InvokeHelper(id, DISPATCH_METHOD, VT_BOOL, &ignored, VTS_NONE);
  } catch (const COleException&) {
  }
}

// True when the named mutex exists.
bool MutexExists(const char* name) {
  HANDLE h = OpenMutexA(SYNCHRONIZE, FALSE, name);
  if (!h) return false;
  // An open handle would keep the mutex in existence after its owner had ended.
  CloseHandle(h);
  return true;
}

}  // namespace

CAnalyzerLink::CAnalyzerLink(CPlayEngine* engine) : m_pEngine(engine) {
  if (m_mixer.CreateDispatch(mixer::CLSID_MixerDevice))
    CallMixer(m_mixer, mixer::kAnalyzerLinkStart);
}

CAnalyzerLink::~CAnalyzerLink() {
  // The end call needs the dispatch pointer, so it goes out before the release.
  if (m_mixer.m_lpDispatch) {
    CallMixer(m_mixer, mixer::kAnalyzerLinkEnd);
    m_mixer.ReleaseDispatch();
  }
  CloseBandMeter();
}

int CAnalyzerLink::LoadSettings() {
  CRegistryKey key = AnalyzerSection();
  key.ReadString("InstalledPath", m_strPath);
  // A value missing from the registry leaves the member as it was; a flag still 0 makes SetKindOn
  // and UpdateShown refuse that kind.
  auto read = [&key](const char* name, int& value) {
    DWORD v = 0;
    if (key.ReadDword(name, v)) value = static_cast<int>(v);
  };
  read("EnableSpectrumAnalyzerCD", m_bEnable[kProgram]);
  read("EnableSpectrumAnalyzerDS", m_bEnable[kScope]);
  read("DisplaySpectrumAnalyzerCD", m_bDisplay[kProgram]);
  read("DisplaySpectrumAnalyzerDS", m_bDisplay[kScope]);
  if (m_pEngine && m_pEngine->Player()) m_pEngine->Player()->SetScopeEnabled(m_bEnable[kScope]);
  return 1;
}

void CAnalyzerLink::SelectMixerSource() {
  if (m_nSource == 2 || m_nSource == 3)
    CallMixer(m_mixer, mixer::kRecordSoundAndMidi);
  else if (m_nSource == 1)
    CallMixer(m_mixer, mixer::kRecordCd);
}

int CAnalyzerLink::SetSource(int source) {
  m_nSource = source;
  if (m_bActive) SelectMixerSource();
  return 1;
}

// Turning off only clears m_bActive; a running program is not closed here. The target returns to
// the display window even when the kind is refused.
int CAnalyzerLink::SetKindOn(int kind, int on) {
  m_hTarget = m_hDisplay;
  if (kind < 0 || kind > 1 || !m_bEnable[kind]) return 0;
  m_nKind = kind;
  if (on == 1) {
    SelectMixerSource();
    m_bActive = 1;
    if (m_nSource != 0 && m_nSource != 4) StartBandMeter(m_hTarget);
  } else {
    m_bActive = 0;
  }
  return 1;
}

// With the display flag set and no hold, SetKindOn does the work. Otherwise only an active
// analyzer follows the source: 0 and 4 close the program, others start it in the last target.
int CAnalyzerLink::UpdateShown(int kind, int on) {
  if (kind < 0 || kind > 1 || !m_bEnable[kind]) return 0;
  if (m_bDisplay[kind] && !m_bHold) {
    SetKindOn(kind, on);
    return 1;
  }
  if (!m_bActive) return 1;
  if (on == 1) SelectMixerSource();
  m_nKind = kind;
  if (m_nSource != 0 && m_nSource != 4)
    StartBandMeter(m_hTarget);
  else
    CloseBandMeter();
  return 1;
}

int CAnalyzerLink::SetDisplayWindow(HWND window) {
  m_hDisplay = window;
  if (!m_hTarget) m_hTarget = window;
  if (m_pEngine && m_pEngine->Player()) m_pEngine->Player()->SetScopeWindow(window);
  return 1;
}

int CAnalyzerLink::SetBandMeterWindow(HWND window) {
  m_hBandMeter = window;
  return 1;
}

int CAnalyzerLink::SetHold(int hold) {
  m_bHold = hold;
  return 1;
}

int CAnalyzerLink::SetAutoStart(int autoStart) {
  m_bAutoStart = static_cast<BYTE>(autoStart);
  return 1;
}

int CAnalyzerLink::StartBandMeter(HWND window) {
  // Stored before the checks, so PostDisplayMode later uses this window even if the start is
  // refused now.
  m_hTarget = window;
  if (MutexExists(kVoiceServerMutex)) return 0;
  // The visualizer holds its mutex while it runs. A wait that gets it owns it: it is given
  // back at once, so that the visualizer can still start, and the handle closed either way.
  bool visualizerRuns = false;
  if (HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, visualizer::kAuralightMutex)) {
    if (m_bAutoStart) {
      // An abandoned wait also gives ownership, so it is released like a normal one.
      const DWORD waited = WaitForSingleObject(mutex, kVisualizerWaitMs);
      if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED)
        ReleaseMutex(mutex);
      else
        visualizerRuns = true;
    }
    CloseHandle(mutex);
  }
  DWORD mode = 0;
  AnalyzerSection().ReadDword("CurrentAnalyzerViewMode", mode);
  if (m_bAutoStart != 1 || visualizerRuns || mode == 0) return 0;
  // Six characters of text, at most ten digits and the closing zero need 17 bytes.
  char parameters[32];
  std::snprintf(parameters, sizeof parameters, "/hWnd %u", HandleToDword(window));
  return static_cast<int>(reinterpret_cast<intptr_t>(
      ShellExecuteA(nullptr, nullptr, m_strPath.c_str(), parameters, nullptr, SW_SHOWDEFAULT)));
}

int CAnalyzerLink::PostDisplayMode(int mode) {
  if (mode == 0) return CloseBandMeter();
  if (m_hBandMeter) {
    ::PostMessage(m_hBandMeter, RegisterWindowMessageA(visualizer::kBandMeterDisplayModeMessage),
                  static_cast<WPARAM>(mode), 0);
    return 1;
  }
  return StartBandMeter(m_hTarget);
}

int CAnalyzerLink::CloseBandMeter() {
  if (!m_hBandMeter) return 0;
  ::PostMessage(m_hBandMeter, WM_CLOSE, 0, 0);
  // Forgotten without waiting for the window to go: a second close returns 0, and the next nonzero
  // display mode tries a fresh start.
  m_hBandMeter = nullptr;
  return 1;
}

int CAnalyzerLink::PostColorChange() {
  if (!m_hBandMeter) return 0;
  ::PostMessage(m_hBandMeter, RegisterWindowMessageA(visualizer::kBandMeterColourMessage), 0, 0);
  return 1;
}

/*
 * Steps the system volume through an automation object and paints the new level as rising bars.
 * Initialize creates that object and reads the volume bounds; without the object, Step, ReadMute
 * and SetMute do nothing. A successful Step stores the level, paints it at once and starts a
 * timer, whose handler clears the area and posts a message to the window given to Initialize.
 * Failed calls end as return values, since the COM exceptions are caught here.
 */
#include "LevelMonitor.h"

#include "mixerdevice/mixer_device.h"
#include "platform/gdi.h"

namespace {

constexpr UINT_PTR kLevelTimer = 1000;
constexpr UINT kLevelShownMs = 3000;

}  // namespace

using namespace outside::mixerdevice;

CLevelMonitor::~CLevelMonitor() { m_mixer.ReleaseDispatch(); }

int CLevelMonitor::Initialize(HWND notify, int width, int height, int steps, int pen_width) {
  m_hNotify = notify;
  m_nWidth = width;
  m_nHeight = height;
  // A count of zero or less becomes 16, which also protects the division by m_nSteps below.
  m_nSteps = steps > 0 ? steps : 16;
  m_nPen = pen_width;
  if (!m_mixer.m_lpDispatch && !m_mixer.CreateDispatch(CLSID_MixerDevice)) return 0;
  LONG lo = 0, hi = 0;
  BOOL ok = FALSE;
  try {
    m_mixer.InvokeHelper(kVolumeRange, DISPATCH_METHOD, VT_BOOL, &ok, VTS_PI4 VTS_PI4, &lo, &hi);
  } catch (const COleException&) {
    return 0;
  }
  if (!ok) return 0;
  m_nMin = lo;
  m_nMax = hi;
  // Integer division: 65535 / 16 gives 4095, so 16 steps from 0 reach 65520 and the next one is
  // clamped to 65535.
  m_nStep = (m_nMax - m_nMin) / m_nSteps;
  try {
    m_mixer.InvokeHelper(kOpen, DISPATCH_METHOD, VT_BOOL, &ok, VTS_I4 VTS_I4, static_cast<LONG>(0),
                         static_cast<LONG>(HandleToDword(::GetParent(m_hWnd))));
  } catch (const COleException&) {
  }
  return 1;
}

int CLevelMonitor::Step(int direction) {
  if (!m_mixer.m_lpDispatch) return 0;
  LONG channels = 0, items = 0, size = 0, current = 0;
  BOOL ok = FALSE;
  try {
    m_mixer.InvokeHelper(kMainVolume, DISPATCH_METHOD, VT_BOOL, &ok,
                         VTS_PI4 VTS_PI4 VTS_PI4 VTS_PI4, &channels, &items, &size, &current);
    if (!ok) return 0;
    LONG level = current + direction * m_nStep;
    // Clamped only in the direction of travel: 63000 + 4095 = 67095 becomes 65535.
    if (direction > 0 && level > m_nMax) level = m_nMax;
    if (direction < 0 && level < m_nMin) level = m_nMin;
    m_mixer.InvokeHelper(kMainSetVolume, DISPATCH_METHOD, VT_BOOL, &ok, VTS_I4 VTS_I4, level,
                         level);
    if (!ok) return 0;
    m_nLevel = level;
  } catch (const COleException&) {
    return 0;
  }
  if (m_hWnd) {
    HDC dc = ::GetDC(m_hWnd);
    Draw(dc);
    ::ReleaseDC(m_hWnd, dc);
    SetTimer(kLevelTimer, kLevelShownMs);  // a later step starts the 3 seconds again
  }
  return 1;
}

BOOL CLevelMonitor::ReadMute(BOOL* muted) {
  if (!m_mixer.m_lpDispatch) return FALSE;
  BOOL ok = FALSE, value = FALSE;
  try {
    m_mixer.InvokeHelper(kMainMuted, DISPATCH_METHOD, VT_BOOL, &ok, VTS_PBOOL, &value);
  } catch (const COleException&) {
    return FALSE;
  }
  // The caller's variable is written only on success, so it keeps its preset value otherwise; a
  // null pointer is accepted.
  if (ok && muted) *muted = value ? TRUE : FALSE;
  return ok;
}

void CLevelMonitor::SetMute(BOOL on) {
  if (!m_mixer.m_lpDispatch) return;
  BOOL ok = FALSE;
  try {
    m_mixer.InvokeHelper(on == 1 ? kMainMuteOn : kMainMuteOff, DISPATCH_METHOD, VT_BOOL, &ok,
                         VTS_NONE);
  } catch (const COleException&) {
  }
}

int CLevelMonitor::LitBars() const {
  // The division is done in double because an integer one would give 0 below the maximum. Level
  // 32768 of 65535 lights 8 bars.
  return m_nMax > 0 ? static_cast<int>(static_cast<double>(m_nLevel) / m_nMax * kBars) : 0;
}

void CLevelMonitor::Draw(HDC dc) {
  const RECT area{0, 0, m_nWidth + 1, m_nHeight + 1};
  HBRUSH back = CreateSolidBrush(m_crBack & 0xFFFFFF);
  FillRect(dc, &area, back);
  DeleteObject(back);
  // At 68 x 32 the bars stand 4 pixels apart and each is 2 pixels taller than the last.
  const int spacing = m_nWidth / kBars, rise = m_nHeight / kBars, lit = LitBars();
  HPEN on = CreatePen(PS_SOLID, m_nPen, m_crLit & 0xFFFFFF);
  HPEN off = CreatePen(PS_SOLID, m_nPen, m_crUnlit & 0xFFFFFF);
  HGDIOBJ old = SelectObject(dc, on);
  for (int i = 0; i < kBars; ++i) {
    SelectObject(dc, i < lit ? on : off);
    const int x = 1 + i * spacing;
    MoveToEx(dc, x, m_nHeight - 1, nullptr);
    LineTo(dc, x, m_nHeight - 1 - i * rise);
  }
  // The pens must be out of the DC before they are deleted.
  SelectObject(dc, old);
  DeleteObject(on);
  DeleteObject(off);
}

BEGIN_MESSAGE_MAP(CLevelMonitor, CWnd)
ON_WM_PAINT()
ON_WM_TIMER()
END_MESSAGE_MAP()

void CLevelMonitor::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  Draw(dc);
  ::EndPaint(m_hWnd, &ps);
}

// The level's time is over: the level goes and the window is told.
void CLevelMonitor::OnTimer(UINT_PTR id) {
  if (id != kLevelTimer) {
    Default();
    return;
  }
  HDC dc = ::GetDC(m_hWnd);
  const RECT area{0, 0, m_nWidth + 1, m_nHeight + 1};
  HBRUSH back = CreateSolidBrush(m_crBack & 0xFFFFFF);
  FillRect(dc, &area, back);
  DeleteObject(back);
  ::ReleaseDC(m_hWnd, dc);
  // Windows timers repeat, so this one is stopped after its first tick.
  KillTimer(kLevelTimer);
  ::PostMessage(m_hNotify, cliptheater::kMsgLevelDone, 0, 0);
}

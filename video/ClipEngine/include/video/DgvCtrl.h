// CDgvCtrl: the player that plays a Video CD's items. The engine's items drive it; the
// callers reach it for window placement, status, seeking, the effect window and the
// audio channel. A player posts its completion notice (MM_MCINOTIFY) to the notify
// window given at construction.
#pragma once

#include "platform/cstring.h"
#include "platform/gdi/types.h"
#include "platform/object.h"
#include "platform/types.h"
#include "platform/ui/types.h"

// MCI modes as GetStatusMode reports them.
constexpr unsigned kMciModeNotReady = 524;
constexpr unsigned kMciModeStop = 525;
constexpr unsigned kMciModePlay = 526;
constexpr unsigned kMciModePause = 529;

class CDgvCtrl : public CObject {
 public:
  explicit CDgvCtrl(HWND notify = nullptr) : m_hNotify(notify) {}

  virtual HWND GetNotifyHwnd() const { return m_hNotify; }
  virtual unsigned GetOption() const { return m_nOption; }
  virtual int Close() {
    m_nOption = 0;
    return 1;
  }
  virtual int OpenStream(const char* file, const char* device_type, unsigned option) {
    m_nOption = option;
    return 1;
  }
  // from and to in ms; 0 = not given.
  virtual int Play(long from, long to) = 0;
  virtual long GetPlayingPosInMilliSec() = 0;
  virtual long GetStreamLengthInMilliSec() = 0;
  virtual int Pause() = 0;
  virtual int Resume() = 0;
  virtual int Stop() = 0;
  virtual int Step() = 0;
  // ms = -1 seeks to the end; out_of_range is set when the position lies past it.
  virtual int Seek(long ms, int* out_of_range) = 0;
  virtual int DgvWindow(HWND owner) = 0;
  virtual int DgvPut(int width, int height) = 0;
  virtual int DgvUpdate(HDC dc, int width, int height) = 0;
  virtual int GetStatusMode(unsigned* mode) = 0;
  virtual int SetSoundMonitor(unsigned value) = 0;
  virtual int SetVideoResolution(BYTE value) = 0;
  virtual int OpenCDDAStream() = 0;
  virtual int PlayCDDAStream(unsigned track) = 0;
  virtual void SetNotifyHwnd(HWND notify) { m_hNotify = notify; }
  virtual int SetVideoPos(int x, int y) = 0;
  virtual int SetFullScreen() = 0;
  virtual int CheckMpegAudio(CString path) = 0;
  virtual int IsAudioOnly() = 0;
  virtual int HandleGraphEvent() = 0;
  virtual int ShowFxPane() = 0;
  virtual int OnEffectOperation(WPARAM wparam, LPARAM lparam) = 0;
  virtual int OnEffectOff(WPARAM wparam, LPARAM lparam) = 0;
  virtual void SetAuSel(int selection) = 0;
  virtual int GetAuSel() = 0;
  virtual void ApplyPictureSettings() = 0;
  virtual WORD GetMciDeviceId() = 0;

 protected:
  HWND m_hNotify;
  unsigned m_nOption = 0;
};

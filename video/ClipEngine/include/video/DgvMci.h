// CDgvMci: the player that plays a Video CD's MPEG items through the MCI device
// "MPEGVideo" and its audio tracks through "cdaudio". Completion reaches the notify
// window as MM_MCINOTIFY from MCI. Errors show a box naming the MCI error and the call
// (unless option 0x800), and most of them close the device.
#pragma once

#include "video/DgvCtrl.h"

class CDgvMci : public CDgvCtrl {
 public:
  explicit CDgvMci(HWND notify = nullptr);
  ~CDgvMci() override;
  CDgvMci(const CDgvMci&) = delete;
  CDgvMci& operator=(const CDgvMci&) = delete;

  int Close() override;
  int OpenStream(const char* file, const char* device_type, unsigned option) override;
  int Play(long from, long to) override;
  long GetPlayingPosInMilliSec() override;
  long GetStreamLengthInMilliSec() override;
  int Pause() override;
  int Resume() override;
  int Stop() override;
  int Step() override;
  int Seek(long ms, int* out_of_range) override;
  int DgvWindow(HWND owner) override;
  int DgvPut(int width, int height) override;
  int DgvUpdate(HDC dc, int width, int height) override;
  int GetStatusMode(unsigned* mode) override;
  int SetSoundMonitor(unsigned value) override;
  int SetVideoResolution(BYTE value) override;
  int OpenCDDAStream() override;
  int PlayCDDAStream(unsigned track) override;
  int SetVideoPos(int x, int y) override;
  int SetFullScreen() override { return 1; }
  int CheckMpegAudio(CString path) override;
  int IsAudioOnly() override { return m_bMpegAudio; }
  int HandleGraphEvent() override { return 0; }
  int ShowFxPane() override { return 1; }
  int OnEffectOperation(WPARAM, LPARAM) override { return 0; }
  int OnEffectOff(WPARAM, LPARAM) override { return 0; }
  void SetAuSel(int) override {}
  int GetAuSel() override { return 2; }
  void ApplyPictureSettings() override {}
  WORD GetMciDeviceId() override { return m_wDevice; }

  // "(MCI_ERROR = n) tag " and the error's text in a box; nothing for 0 or with option
  // 0x800.
  void ErrorMessageBox(unsigned long error, const char* tag);
  // The device kept open (for its picture) while an MPEG audio item plays; 65535 = none.
  static WORD KeptDevice();

 private:
  int Reopen(const char* file);
  // An error: the box, then the device is closed.
  void Fail(unsigned long error, const char* tag);
  bool SetTimeFormat(unsigned long format, const char* tag);

  HWND m_hOwner = nullptr;
  int m_nLeft = 15, m_nTop = 30, m_nWidth = 352, m_nHeight = 240;
  WORD m_wDevice = 0xFFFF;
  int m_bCdAudio = 0;
  int m_bMpegAudio = 0;
};

// CChangerLink: the bar's one owner of the CD changer driver. It makes the driver on the
// first request, registers the bar's event callback, forwards every request with one
// failure value (-1 when the driver cannot be made), and turns each callback, which runs
// on a thread of the bus client, into one message "WM_TESSLINK_CHANGER_CONTROL" posted
// to the bar's window:
//   wParam bits 0-15 the event code, bits 16-23 the changer 1..3 (0xF1..0xF3 for the MD
//   editor's commands to changer A..C), bit 24 set when the disc number or capacity in
//   lParam was reduced by 200; lParam the answer's bytes packed per code.
#pragma once

#include "devicelink/StackerLink.h"
#include "platform/cstring.h"
#include "platform/types.h"
#include "platform/ui/types.h"

namespace orvex {

// The packing of one changer event into the message's parameters.
void PackChangerEvent(unsigned event, const unsigned char* data, WPARAM* wParam, LPARAM* lParam);

// The driver's callback: `context` is the bar's window; posts the packed event to it.
void ChangerEventProc(unsigned event, const unsigned char* data, void* context);

}  // namespace orvex

class CChangerLink {
 public:
  CChangerLink() = default;
  virtual ~CChangerLink();
  CChangerLink(const CChangerLink&) = delete;
  CChangerLink& operator=(const CChangerLink&) = delete;

  // 1 when the driver exists or was made (with the callback registered for the notify
  // window), 0 when it cannot be made. It is made only once the notify window is set: a
  // driver made before would post its events nowhere.
  int EnsureLink();
  // Stores the window the events are posted to (and tells a driver already made).
  int SetNotifyWindow(HWND window);
  HWND GetNotifyWindow() const { return m_hNotifyWnd; }
  BOOL HasLink() const { return m_pLink != nullptr; }

  // Forwards: the driver's result, -1 when it cannot be made. Virtual so that a link that
  // stands in for the driver (a test's, a fuzz target's) can answer in its place.
  virtual int OpenComDlg();
  virtual int LockDevice(int changer, int lock);
  virtual int RemoteOn(int changer, int on);
  virtual int Play(int changer, int track, int disc);
  virtual int OneTrackPlay(int changer, int track, int disc, int flag);
  virtual int SeekPlay(int changer, int seconds);
  virtual int Pause(int changer, int on);
  virtual int OneTrackPause(int changer, int track, int disc, int flag);
  virtual int Stop(int changer, int closeWhenIdle);
  virtual int REW(int changer, int on);
  virtual int FF(int changer, int on);
  // The mask of the changers that answer within 1500 ms (messages pumped meanwhile).
  virtual int GetActiveDev();
  // Bit mask of the changers that gave their model (1, 2, 4); out[1..3] their disc
  // capacities (0 for none); -1 without a driver, 0 when no changer answers, another
  // negative code as the driver gave it.
  virtual int GetChangerModels(unsigned out[4]);
  virtual int ModelReq(int changer);
  virtual int StatusReq(int changer);
  virtual int DiscDataReq(int changer);
  // The record must stay alive until its answer.
  virtual int TocReq(int changer, CIndexCharData* record);
  virtual int MemoReq(int changer, CTextStringData* record, int kind, int disc);
  virtual int TextReq(int changer, CTextStringData* record, int kind, int index);
  virtual int TrackTimeReq(int changer, int track);
  virtual int ElapsedTimeReq(int changer, int on);
  virtual int CheckLock(int changer, unsigned char& state);
  virtual int CloseCom();
  virtual int GetStatName(int changer, CString& name);
  // Elapsed-time reports (0x2051) are not sent on: 0 without a call.
  virtual int SendEventToMd(unsigned event, long value);

 private:
  CStackerLink* m_pLink = nullptr;
  HWND m_hNotifyWnd = nullptr;
};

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
  // window), 0 when it cannot be made.
  int EnsureLink();
  int SetNotifyWindow(HWND window);
  HWND GetNotifyWindow() const { return m_hNotifyWnd; }
  BOOL HasLink() const { return m_pLink != nullptr; }

  // Forwards: the driver's result, -1 when it cannot be made.
  int OpenComDlg();
  int LockDevice(int changer, int lock);
  int RemoteOn(int changer, int on);
  int Play(int changer, int track, int disc);
  int OneTrackPlay(int changer, int track, int disc, int flag);
  int SeekPlay(int changer, int seconds);
  int Pause(int changer, int on);
  int OneTrackPause(int changer, int track, int disc, int flag);
  int Stop(int changer, int closeWhenIdle);
  int REW(int changer, int on);
  int FF(int changer, int on);
  // The mask of the changers that answer within 1500 ms (messages pumped meanwhile).
  int GetActiveDev();
  // Bit mask of the changers that gave their model (1, 2, 4); out[1..3] their disc
  // capacities (0 for none); -1 without a driver, 0 when no changer answers, another
  // negative code as the driver gave it.
  int GetChangerModels(unsigned out[4]);
  // Virtual: a link that stands in for the driver can leave the model unanswered.
  virtual int ModelReq(int changer);
  int StatusReq(int changer);
  int DiscDataReq(int changer);
  // The record must stay alive until its answer.
  int TocReq(int changer, CIndexCharData* record);
  int MemoReq(int changer, CTextStringData* record, int kind, int disc);
  int TextReq(int changer, CTextStringData* record, int kind, int index);
  int TrackTimeReq(int changer, int track);
  int ElapsedTimeReq(int changer, int on);
  int CheckLock(int changer, unsigned char& state);
  int CloseCom();
  int GetStatName(int changer, CString& name);
  // Elapsed-time reports (0x2051) are not sent on: 0 without a call.
  int SendEventToMd(unsigned event, long value);

 private:
  CStackerLink* m_pLink = nullptr;
  HWND m_hNotifyWnd = nullptr;
};

/*
 * Passes requests to the changer driver and brings its events back as posted window messages. A
 * request goes through EnsureLink, which makes the driver when first needed and ties it to the
 * notify window; events arrive in ChangerEventProc, which packs and posts them. SetNotifyWindow
 * must come before the first request, or that request returns -1.
 */
#include "ChangerLink.h"

#include <new>

#include "orvex/OrvexNames.h"
#include "platform/ui.h"

namespace orvex {

namespace {

// A disc number or capacity above 200 travels reduced by 200 with bit 24 of wParam set.
unsigned Reduce(unsigned value, WPARAM* flag) {
  // 200 itself travels unchanged; 201 becomes 1 with the flag. The flag is not cleared here, so
  // the caller starts it at 0.
  if (value > 200) {
    *flag = 1u << 24;
    return value - 200;
  }
  return value;
}

}  // namespace

// Codes 0x2020, 0x2050 and 0x2062 read up to r[4], the others up to r[3], so a non-null r needs
// five bytes. A null r gives lParam 0 and no flag.
void PackChangerEvent(unsigned event, const unsigned char* r, WPARAM* wParam, LPARAM* lParam) {
  WPARAM flag = 0;
  DWORD l = 0;
  const unsigned code = event & 0xFFFF;
  if (r) {
    switch (code) {
      case 0x2010: {
        const unsigned capacity = Reduce(r[1] * 256u + r[2], &flag);
        l = (capacity & 0xFFFF) << 8 | r[3];
        break;
      }
      // Disc bytes 1 and 44 make 300, sent as 100 (0x64) with the flag; with r[0] 1, r[1] 5 and
      // r[4] 2, lParam is 0x01056402.
      case 0x2020: {
        const unsigned disc = Reduce(r[2] * 256u + r[3], &flag);
        l = static_cast<DWORD>(r[0]) << 24 | static_cast<DWORD>(r[1]) << 16 | (disc & 0xFF) << 8 |
            r[4];
        break;
      }
      case 0x2050:
      case 0x2062: {
        const unsigned disc = Reduce(r[0] * 256u + r[1], &flag);
        l = (disc & 0xFF) << 24 | static_cast<DWORD>(r[2]) << 16 | static_cast<DWORD>(r[3]) << 8 |
            r[4];
        break;
      }
      default:
        l = static_cast<DWORD>(r[0]) << 24 | static_cast<DWORD>(r[1]) << 16 |
            static_cast<DWORD>(r[2]) << 8 | r[3];
    }
  }
  *wParam = static_cast<WPARAM>(event & 0xFFFFFF) | flag;
  *lParam = static_cast<LPARAM>(l);
}

// The bytes are packed into the message before this returns, so the window never needs the
// driver's buffer, and posting spares the calling thread a wait.
void ChangerEventProc(unsigned event, const unsigned char* data, void* context) {
  WPARAM w;
  LPARAM l;
  PackChangerEvent(event, data, &w, &l);
  static const UINT message = RegisterWindowMessageA(kWmTesslinkChangerControl);
  if (context) PostMessageA(static_cast<HWND>(context), message, w, l);
}

}  // namespace orvex

CChangerLink::~CChangerLink() { delete m_pLink; }

int CChangerLink::EnsureLink() {
  if (m_pLink) return 1;
  if (!m_hNotifyWnd) return 0;
  // A failed allocation leaves m_pLink null, so the next request tries again.
  m_pLink = new (std::nothrow) CStackerLink(nullptr, nullptr);
  if (!m_pLink) return 0;
  m_pLink->SetCallbackFunction(&orvex::ChangerEventProc, m_hNotifyWnd, 0);
  return 1;
}

int CChangerLink::SetNotifyWindow(HWND window) {
  m_hNotifyWnd = window;
  // A driver already made still has the old window as its callback context, so it is registered
  // again.
  if (m_pLink) m_pLink->SetCallbackFunction(&orvex::ChangerEventProc, m_hNotifyWnd, 0);
  return 0;
}

// The driver pointer is used only after EnsureLink has succeeded; otherwise it may be null.
#define ORVEX_FORWARD(call) return EnsureLink() ? m_pLink->call : -1

int CChangerLink::OpenComDlg() { ORVEX_FORWARD(OpenComDlg()); }
int CChangerLink::LockDevice(int c, int lock) { ORVEX_FORWARD(LockDevice(c, lock)); }
int CChangerLink::RemoteOn(int c, int on) { ORVEX_FORWARD(RemoteOn(c, on)); }
int CChangerLink::Play(int c, int track, int disc) { ORVEX_FORWARD(Play(c, track, disc)); }
int CChangerLink::OneTrackPlay(int c, int track, int disc, int flag) {
  ORVEX_FORWARD(OneTrackPlay(c, track, disc, flag));
}
int CChangerLink::SeekPlay(int c, int seconds) { ORVEX_FORWARD(SeekPlay(c, seconds)); }
int CChangerLink::Pause(int c, int on) { ORVEX_FORWARD(Pause(c, on)); }
int CChangerLink::OneTrackPause(int c, int track, int disc, int flag) {
  ORVEX_FORWARD(OneTrackPause(c, track, disc, flag));
}
int CChangerLink::Stop(int c, int closeWhenIdle) { ORVEX_FORWARD(Stop(c, closeWhenIdle)); }
int CChangerLink::REW(int c, int on) { ORVEX_FORWARD(REW(c, on)); }
int CChangerLink::FF(int c, int on) { ORVEX_FORWARD(FF(c, on)); }
int CChangerLink::ModelReq(int c) { ORVEX_FORWARD(ModelReq(c)); }
int CChangerLink::StatusReq(int c) { ORVEX_FORWARD(StatusReq(c)); }
int CChangerLink::DiscDataReq(int c) { ORVEX_FORWARD(DiscDataReq(c)); }
int CChangerLink::TocReq(int c, CIndexCharData* record) { ORVEX_FORWARD(TocReq(c, record)); }
int CChangerLink::MemoReq(int c, CTextStringData* record, int kind, int disc) {
  ORVEX_FORWARD(MemoReq(c, record, kind, disc, 0));
}
int CChangerLink::TextReq(int c, CTextStringData* record, int kind, int index) {
  ORVEX_FORWARD(TextReq(c, record, kind, index));
}
int CChangerLink::TrackTimeReq(int c, int track) { ORVEX_FORWARD(TrackTimeReq(c, track)); }
int CChangerLink::ElapsedTimeReq(int c, int on) { ORVEX_FORWARD(ElapsedTimeReq(c, on)); }
int CChangerLink::CheckLock(int c, unsigned char& state) { ORVEX_FORWARD(CheckLock(c, state)); }
int CChangerLink::CloseCom() { ORVEX_FORWARD(CloseCom()); }
int CChangerLink::GetStatName(int c, CString& name) { ORVEX_FORWARD(GetStatName(c, name)); }

#undef ORVEX_FORWARD

int CChangerLink::GetActiveDev() {
  if (EnsureLink() != 1) return -1;
  return m_pLink->GetActiveDev(1500, true);
}

int CChangerLink::GetChangerModels(unsigned out[4]) {
  if (!EnsureLink()) return -1;
  // The array is not yet written on this return; it is cleared only after this check.
  if (m_pLink->GetActiveDev(1, true) < 0) return 0;
  for (int i = 0; i < 4; ++i) out[i] = 0;
  int mask = 0;
  for (int c = 1; c <= 3; ++c) {
    CCbModelData model;
    const int r = m_pLink->GetModel(c, model, c == 1 ? 600 : 1);
    // Changers 1 and 3 answering give the mask 1 | 4 = 5; model bytes 1 and 44 give a capacity of
    // 300.
    if (r == 0) {
      mask |= 1 << (c - 1);
      out[c] = static_cast<unsigned>(model.raw[1] << 8 | model.raw[2]);
    } else if (r != -2221) {
      // A changer that gives -2221 is passed over; another failure ends the loop, with capacities
      // found so far left in the array.
      return r;
    }
  }
  return mask;
}

int CChangerLink::SendEventToMd(unsigned event, long value) {
  // Only the low 16 bits count, so 0x022051 from changer 2 is dropped too. Testing first keeps
  // such a report from making the driver.
  if ((event & 0xFFFF) == 0x2051) return 0;
  return EnsureLink() ? m_pLink->SendEventToMd(event, value) : -1;
}

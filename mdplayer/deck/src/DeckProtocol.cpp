/*
 * Turns deck commands into byte frames for the link, and the frames that come back into changes of
 * the disc model and the unit state. Commands pass through Send or SendTitle, which put header,
 * length and end byte around a body. Incoming frames enter at HandleFrame, which picks a handler
 * by group and code; OnTransport and OnData split the two largest groups further. A sender's
 * result therefore only tells whether the frame was written, while the deck's reply arrives later
 * as a separate frame. Attach and a device address must both be in place before anything can be
 * sent.
 */
#include "mdplayer/deck/DeckProtocol.h"

#include "devicelink/BusFrames.h"
#include "mdplayer/deck/DeckUnitState.h"
#include "mdplayer/deck/MDDiscModel.h"

namespace {

constexpr BYTE kCommand = 0x81;
using devicelink::kKindServer;  // 0x2E
// A first title frame has five head bytes and a following one three, so 14 and 16 characters bring
// both to 24 bytes: 4 + 5 + 14 + 1 and 4 + 3 + 16 + 1.
constexpr int kFirstText = 14;
constexpr int kNextText = 16;

}  // namespace

// Both ends are included. Reading stops at the first zero byte or where the frame has no more
// bytes, so a short or padded text comes back without its filling.
std::string CDeckAnswer::Text(int from, int to) const {
  std::string out;
  for (int i = from; i <= to && Has(i) && m_f[i] != 0; ++i)
    out.push_back(static_cast<char>(m_f[i]));
  return out;
}

// Takes all three or none, and refuses while any is still set, so Reset must come before a second
// Attach. The pointers are plain: the caller keeps the objects alive while they are attached.
bool CDeckProtocol::Attach(CDeckBusLink* link, CMDDiscModel* model, CDeckUnitState* unit) {
  if (!link || !model || !unit || m_pLink || m_pModel || m_pUnit) return false;
  m_pLink = link;
  m_pModel = model;
  m_pUnit = unit;
  return true;
}

// Also forgets the address, so after a new Attach it has to be set again before a command can go
// out.
void CDeckProtocol::Reset() {
  m_address = kNoDevice;
  m_pLink = nullptr;
  m_pModel = nullptr;
  m_pUnit = nullptr;
}

// ---- Senders ----------------------------------------------------------------------------

bool CDeckProtocol::Send(std::initializer_list<int> body) {
  // Read once, so the address that was checked is the one that goes into the frame.
  const int address = m_address;
  if (address == kNoDevice || !m_pLink) return false;
  BYTE f[32] = {kCommand, 0, 0x05, static_cast<BYTE>(address)};
  int n = 4;
  for (int b : body) f[n++] = static_cast<BYTE>(b);
  f[n++] = 0xFF;
  // The length is filled in last because it counts the whole frame, itself and the end byte
  // included. Play has a body of two bytes: n is 6 after the body and 7 after 0xFF, so 7 is
  // stored.
  f[1] = static_cast<BYTE>(n);
  return m_pLink->Write(f);
}

// Like Send, but with a text field of fixed width behind the head. A shorter text is filled up
// with zeros and a longer one is cut at width, so the caller has to split a long title into
// pieces.
bool CDeckProtocol::SendTitle(std::initializer_list<int> head, const std::string& text,
                              size_t width) {
  const int address = m_address;
  if (address == kNoDevice || !m_pLink) return false;
  BYTE f[32] = {kCommand, 0, 0x05, static_cast<BYTE>(address)};
  int n = 4;
  for (int b : head) f[n++] = static_cast<BYTE>(b);
  for (size_t i = 0; i < width; ++i) f[n++] = i < text.size() ? static_cast<BYTE>(text[i]) : 0;
  f[n++] = 0xFF;
  f[1] = static_cast<BYTE>(n);
  return m_pLink->Write(f);
}

bool CDeckProtocol::PowerOn() { return Send({0x01, 0x02}); }
bool CDeckProtocol::PowerOff() { return Send({0x01, 0x03}); }
bool CDeckProtocol::Play() { return Send({0x02, 0x01}); }
bool CDeckProtocol::Stop() { return Send({0x02, 0x02}); }
bool CDeckProtocol::Pause() { return Send({0x02, 0x03}); }
bool CDeckProtocol::Command0206() { return Send({0x02, 0x06}); }
bool CDeckProtocol::FastRewind() { return Send({0x02, 0x13}); }
bool CDeckProtocol::FastForward() { return Send({0x02, 0x14}); }
bool CDeckProtocol::SearchEnd() { return Send({0x00}); }

bool CDeckProtocol::Previous() {
  // The unit state is told of the step only once the command was written; a failed send must leave
  // its idea of the track alone. Next works the same way.
  if (!Send({0x02, 0x15})) return false;
  if (m_pUnit) m_pUnit->AfterPrevious();
  return true;
}

bool CDeckProtocol::Next() {
  if (!Send({0x02, 0x16})) return false;
  if (m_pUnit) m_pUnit->AfterNext();
  return true;
}

bool CDeckProtocol::Record() { return Send({0x02, 0x21}); }
bool CDeckProtocol::Eject() { return Send({0x02, 0x40}); }
bool CDeckProtocol::SyncSwitch1Off() { return Send({0x02, 0x82}); }
bool CDeckProtocol::SyncSwitch1On() { return Send({0x02, 0x83}); }
bool CDeckProtocol::SyncSwitch2Off() { return Send({0x02, 0x84}); }
bool CDeckProtocol::SyncSwitch2On() { return Send({0x02, 0x85}); }
bool CDeckProtocol::PlayTrack(int a, int n) { return Send({0x03, 0x42, a, n}); }
bool CDeckProtocol::RequestTrackReport() { return Send({0x07, 0x10}); }
bool CDeckProtocol::DivideStart() { return Send({0x0A, 0x01}); }
bool CDeckProtocol::DivideExecute() { return Send({0x0A, 0x02}); }
bool CDeckProtocol::EditCancel() { return Send({0x0A, 0x03}); }
bool CDeckProtocol::EraseTrack(int n) { return Send({0x0A, 0x04, n}); }
bool CDeckProtocol::MoveTrack(int from, int to) { return Send({0x0A, 0x05, from, to}); }
bool CDeckProtocol::DivideAdjust(int n) { return Send({0x0A, 0x08, n}); }
bool CDeckProtocol::CombineSelect(int a, int b) { return Send({0x0A, 0x09, a, b}); }
bool CDeckProtocol::Combine(int a, int b) { return Send({0x0A, 0x0A, a, b}); }
bool CDeckProtocol::ABEraseStart() { return Send({0x0A, 0x0B}); }
bool CDeckProtocol::ABEraseMoveA(int n) { return Send({0x0A, 0x0C, n}); }
bool CDeckProtocol::ABEraseSetA() { return Send({0x0A, 0x0D}); }
bool CDeckProtocol::ABEraseNearB() { return Send({0x0A, 0x0E}); }
bool CDeckProtocol::ABEraseMoveB(int n) { return Send({0x0A, 0x0F, n}); }
bool CDeckProtocol::ABEraseSetB() { return Send({0x0A, 0x10}); }
bool CDeckProtocol::RemoteOn() { return Send({0x10, 0x01}); }
bool CDeckProtocol::RemoteOff() { return Send({0x10, 0x02}); }
bool CDeckProtocol::RequestStatus() { return Send({0x20, 0x20}); }
bool CDeckProtocol::RequestName() { return Send({0x20, 0x22}); }
bool CDeckProtocol::RequestToc(int n) { return Send({0x20, 0x44, n}); }
bool CDeckProtocol::RequestTrackTime(int a, int n) { return Send({0x20, 0x45, a, n}); }
bool CDeckProtocol::RequestDiscTitle(int set) { return Send({0x20, 0x4D, 0x01, set}); }
bool CDeckProtocol::RequestTrackTitle(int n, int set) { return Send({0x20, 0x4E, n, set}); }
// The only request here that checks its number; 0 or less fails without sending.
bool CDeckProtocol::RequestRemainTime(int n) { return n > 0 && Send({0x20, 0x54, n}); }
bool CDeckProtocol::RequestTitleSpace(int set, int n) { return Send({0x20, 0x55, set, n}); }

// Begins a title and names the character set; the caller sends any text beyond 14 characters with
// WriteDiscTitleNext. The track title pair works alike, with the track number in the first frame
// only.
bool CDeckProtocol::WriteDiscTitleFirst(int set, const std::string& text) {
  return SendTitle({0x20, 0x74, 0x01, set, 0x00}, text, kFirstText);
}
bool CDeckProtocol::WriteDiscTitleNext(int i, const std::string& text) {
  return SendTitle({0x20, 0x75, i}, text, kNextText);
}
bool CDeckProtocol::WriteTrackTitleFirst(int n, int set, const std::string& text) {
  return SendTitle({0x20, 0x76, n, set, 0x00}, text, kFirstText);
}
bool CDeckProtocol::WriteTrackTitleNext(int i, const std::string& text) {
  return SendTitle({0x20, 0x77, i}, text, kNextText);
}

// ---- Answers ----------------------------------------------------------------------------

void CDeckProtocol::HandleFrame(const BYTE* frame) {
  if (!frame) return;
  const CDeckAnswer a(frame);
  if (a.Length() < 3) return;
  // Frames of this kind carry their code in byte 2, unlike deck answers, which have the group in
  // byte 4 and the code in byte 5. They must be sorted out first, or their bytes would be read at
  // the wrong places.
  if (frame[0] == kKindServer) {
    if (a.Byte(2) == 0x10 && a.Has(4))
      OnRemoteAnswer(a);
    else if (a.Byte(2) == 0x01)
      OnServerClosing(a);
    return;
  }
  if (!a.Has(5)) return;
  switch (a.Byte(4)) {
    case 0x01: OnPowerAnswer(a); break;
    case 0x02: OnTransport(a); break;
    case 0x10:
      if (!m_pUnit) break;
      // The answer codes differ from the commands: RemoteOn sends 0x01 and RemoteOff 0x02, while
      // 0x04 here stores on and 0x03 stores off.
      if (a.Byte(5) == 0x03) m_pUnit->SetRemote(0);
      if (a.Byte(5) == 0x04) m_pUnit->SetRemote(1);
      break;
    case 0x20: OnData(a); break;
    case 0x40:
      if (a.Byte(5) == 0x03) OnRefused(a);
      break;
    default: break;
  }
}

void CDeckProtocol::OnTransport(const CDeckAnswer& a) {
  if (!m_pUnit) return;
  switch (a.Byte(5)) {
    case 0x01:
      m_pUnit->SetPlayState(1);
      // Playing has begun but this answer names no track, so a track report is asked for;
      // OnRecording does the same.
      RequestTrackReport();
      break;
    case 0x02: OnStopped(a); break;
    case 0x03: m_pUnit->SetPlayState(2); break;
    case 0x21: OnRecording(a); break;
    case 0x25: OnRecordPaused(a); break;
    case 0x40: OnEjected(a); break;
    // 16 lies outside the 0 to 8 that OnStatus accepts, so a later status answer replaces it with
    // a value of its own range.
    case 0x42: m_pUnit->SetPlayState(16); break;
    case 0x82: OnSyncSwitch1Off(a); break;
    case 0x83: OnSyncSwitch1On(a); break;
    case 0x84: OnSyncSwitch2Off(a); break;
    case 0x85: OnSyncSwitch2On(a); break;
    default: break;
  }
}

void CDeckProtocol::OnData(const CDeckAnswer& a) {
  switch (a.Byte(5)) {
    case 0x10:
      if (!m_pUnit) return;
      if (a.Has(6)) m_pUnit->SetReportValue(a.Byte(6));
      if (a.Has(7)) {
        // These three bits are stored inverted: a set bit gives 0 and a clear one 1. For 0x05, A
        // and C become 0 and B becomes 1.
        m_pUnit->SetReportFlagA((a.Byte(7) & 0x04) ? 0 : 1);
        m_pUnit->SetReportFlagB((a.Byte(7) & 0x02) ? 0 : 1);
        m_pUnit->SetReportFlagC((a.Byte(7) & 0x01) ? 0 : 1);
      }
      return;
    case 0x20: OnStatus(a); return;
    case 0x21:
      if (!m_pModel) return;
      if (a.Has(6)) m_pModel->SetKindValue(a.Byte(6));
      if (a.Has(7)) {
        // Here a flag is 1 for a set bit and 2 for a clear one, never 0. For 0x09, A becomes 1, B
        // becomes 2 and C becomes 1.
        m_pModel->SetFlagA((a.Byte(7) & 0x08) ? 1 : 2);
        m_pModel->SetFlagB((a.Byte(7) & 0x04) ? 1 : 2);
        // When both low bits are clear, the earlier value of C is kept.
        if (a.Byte(7) & 0x03) m_pModel->SetFlagC(a.Byte(7) & 0x03);
      }
      if (a.Has(8)) m_pModel->SetValueA(a.Byte(8));
      if (a.Has(10)) m_pModel->SetValueB(a.Byte(10) << 8);
      return;
    case 0x22: OnName(a); return;
    case 0x24:
      if (m_pModel && a.Has(12))
        m_pModel->SetTrackDate(a.Byte(6), a.Byte(7), a.Byte(8), a.Byte(9), a.Byte(10), a.Byte(11),
                               a.Byte(12));
      return;
    case 0x50:
      if (!m_pUnit || !a.Has(7)) return;
      m_pUnit->SetPosition(a.Byte(6), a.Byte(7));
      // Must follow SetPosition, so that the check sees the new track and not the one before.
      m_pUnit->CheckRecordingTrack();
      return;
    case 0x51:
      if (m_pUnit && a.Has(9)) m_pUnit->SetTime(a.Byte(7), a.Byte(8), a.Byte(9));
      return;
    case 0x54: OnRemainTime(a); return;
    case 0x55:
      // Byte 6 names the character set that the free space belongs to; other values are ignored.
      if (a.Has(6) && a.Byte(6) == 0) OnTitleSpace0(a);
      if (a.Has(6) && a.Byte(6) == 1) OnTitleSpace1(a);
      return;
    case 0x58: OnDiscTitleFirst(a); return;
    case 0x59: OnDiscTitleNext(a); return;
    case 0x5A: OnTrackTitleFirst(a); return;
    case 0x5B: OnTrackTitleNext(a); return;
    case 0x60: OnToc(a); return;
    case 0x62: OnTrackTime(a); return;
    case 0x80:
      if (m_pUnit) m_pUnit->SetNoDisc(1);
      return;
    case 0x82:
      if (m_pUnit) m_pUnit->SetNoDisc(0);
      return;
    case 0x85: OnNoDiscTitle(a); return;
    case 0x86: OnNoTrackTitle(a); return;
    case 0x87: OnTitleWritten(a); return;
    case 0x89: OnDone89(a); return;
    case 0x8A: OnDone8A(a); return;
    case 0x8B: OnDone8B(a); return;
    case 0x8C: OnDone8C(a); return;
    case 0x8D: OnEditDone(a); return;
    case 0x91: OnDone91(a); return;
    case 0x92: OnDone92(a); return;
    default: return;  // 4C, 81, 83, 84, 8E, 8F, 90, 93 and the unknown ones
  }
}

// This handler passes on no track number, only up to 16 characters. The model can tell which title
// to extend only from what came before, so the frames must be handled in the order of arrival.
void CDeckProtocol::OnTrackTitleNext(const CDeckAnswer& a) {
  if (m_pModel) m_pModel->AppendTrackTitle(a.Text(7, 22));
}

void CDeckProtocol::OnTrackTitleFirst(const CDeckAnswer& a) {
  if (!m_pModel || !a.Has(7)) return;
  // The deck counts tracks from 1 and the model from 0, so track 1 goes to index 0.
  const int index = a.Byte(6) - 1;
  // Bytes 9 to 22 hold the 14 characters of a first frame. Byte 7 chooses the title: 0 for the
  // ASCII one, 2 for the second; other values store nothing.
  if (a.Byte(7) == 0) m_pModel->SetTrackAsciiTitle(index, a.Text(9, 22));
  if (a.Byte(7) == 2) m_pModel->SetTrackSecondTitle(index, a.Text(9, 22));
}

void CDeckProtocol::OnDiscTitleNext(const CDeckAnswer& a) {
  if (m_pModel) m_pModel->AppendDiscTitle(a.Text(7, 22));
}

void CDeckProtocol::OnDiscTitleFirst(const CDeckAnswer& a) {
  if (!m_pModel || !a.Has(7)) return;
  if (a.Byte(7) == 0) m_pModel->SetDiscAsciiTitle(a.Text(9, 22));
  if (a.Byte(7) == 2) m_pModel->SetDiscSecondTitle(a.Text(9, 22));
}

void CDeckProtocol::OnTrackTime(const CDeckAnswer& a) {
  if (m_pModel && a.Has(9)) m_pModel->SetTrackLength(a.Byte(7) - 1, a.Byte(8), a.Byte(9));
}

void CDeckProtocol::OnToc(const CDeckAnswer& a) {
  if (!a.Has(8)) return;
  const int first = a.Byte(7), last = a.Byte(8);
  // A zero at either end means no tracks. Otherwise both ends count: 1 to 12 gives 12.
  const int count = first == 0 || last == 0 ? 0 : last - first + 1;
  // A range that runs backwards, such as 5 to 2, gives -2 and leaves the stored counts alone; the
  // total time below is still taken.
  if (count >= 0) {
    if (m_pModel) m_pModel->SetTrackCount(count);
    if (m_pUnit) m_pUnit->SetTrackCount(count);
  }
  if (m_pModel && a.Has(10)) m_pModel->SetTotalTime(a.Byte(9), a.Byte(10));
}

void CDeckProtocol::OnRemainTime(const CDeckAnswer& a) {
  if (m_pModel && a.Has(8)) m_pModel->SetRemainingTime(a.Byte(7), a.Byte(8));
}

void CDeckProtocol::OnName(const CDeckAnswer& a) {
  if (m_pUnit) m_pUnit->SetName(a.Text(6, 21));
}

// Unpacks a full status answer, one byte at a time. Each byte has its own length check, so a short
// answer updates what it carries and leaves the rest unchanged.
void CDeckProtocol::OnStatus(const CDeckAnswer& a) {
  if (!m_pUnit) return;
  if (a.Has(6)) {
    const BYTE b = a.Byte(6);
    m_pUnit->SetNoDisc((b & 0x20) ? 1 : 0);
    // The power-off case goes through OnPowerOff, whereas OnPowerAnswer writes the same field
    // directly; a change in one place does not reach the other.
    if (b & 0x10)
      OnPowerOff(a);
    else
      m_pUnit->SetPowerOff(0);
    const int state = b & 0x0F;
    // States above 8 are stored as -1. A byte of 0x29 thus gives no disc, power on and, from the
    // low nibble 9, play state -1.
    m_pUnit->SetPlayState(state <= 8 ? state : -1);
  }
  if (a.Has(7)) {
    const BYTE b = a.Byte(7);
    m_pUnit->SetTocRead((b & 0x80) ? 1 : 0);
    m_pUnit->SetFlag76((b & 0x40) ? 1 : 0);
    m_pUnit->SetWritable((b & 0x20) ? 1 : 0);
    // Two bits from the middle of the byte. For 0xA9 the shift gives 0x15, so the repeat mode is
    // 1; the same byte sets TOC read and writable to 1, the 0x40 flag to 0 and the play mode to 1.
    m_pUnit->SetRepeatMode((b >> 3) & 0x03);
    const int mode = b & 0x07;
    m_pUnit->SetPlayMode(mode <= 2 ? mode : -1);
  }
  if (a.Has(8)) {
    const BYTE b = a.Byte(8);
    m_pUnit->SetMono((b & 0x80) ? 1 : 0);
    m_pUnit->SetFlag86((b & 0x40) ? 1 : 0);
    m_pUnit->SetNoInputSignal((b & 0x20) ? 1 : 0);
    const int input = b & 0x07;
    // The input numbers 0, 2, 6 and 7 are skipped, which keeps the last known input instead of
    // marking it unknown as the modes above do.
    if (input == 1 || input == 3 || input == 4 || input == 5) m_pUnit->SetInput(input);
  }
  if (a.Has(10)) m_pUnit->SetPosition(a.Byte(9), a.Byte(10));
}

void CDeckProtocol::OnPowerAnswer(const CDeckAnswer& a) {
  if (!m_pUnit) return;
  if (a.Byte(5) == 0x02) m_pUnit->SetPowerOff(0);
  if (a.Byte(5) == 0x03) m_pUnit->SetPowerOff(1);
}

void CDeckProtocol::OnSyncSwitch1On(const CDeckAnswer&) {
  if (m_pUnit) m_pUnit->SetSyncSwitch1(1);
}
void CDeckProtocol::OnSyncSwitch1Off(const CDeckAnswer&) {
  if (m_pUnit) m_pUnit->SetSyncSwitch1(0);
}
void CDeckProtocol::OnSyncSwitch2Off(const CDeckAnswer&) {
  if (m_pUnit) m_pUnit->SetSyncSwitch2(0);
}
void CDeckProtocol::OnSyncSwitch2On(const CDeckAnswer&) {
  if (m_pUnit) m_pUnit->SetSyncSwitch2(1);
}

void CDeckProtocol::OnRecordPaused(const CDeckAnswer&) {
  if (m_pUnit) m_pUnit->SetPlayState(5);
}

void CDeckProtocol::OnRecording(const CDeckAnswer&) {
  if (!m_pUnit) return;
  m_pUnit->SetPlayState(4);
  RequestTrackReport();
}

void CDeckProtocol::OnStopped(const CDeckAnswer&) {
  if (m_pUnit) m_pUnit->SetPlayState(0);
}

void CDeckProtocol::OnEjected(const CDeckAnswer&) {
  if (m_pUnit) m_pUnit->SetPlayState(3);
}

void CDeckProtocol::OnTitleSpace(const CDeckAnswer& a, int set) {
  // The count comes as two bytes, high one first: 0x06 and 0x40 give 6 * 256 + 64 = 1600
  // characters.
  if (m_pModel && a.Has(9)) m_pModel->SetFreeCharacters(set, a.Byte(8) * 256 + a.Byte(9));
}

void CDeckProtocol::OnTitleSpace0(const CDeckAnswer& a) { OnTitleSpace(a, 0); }
void CDeckProtocol::OnTitleSpace1(const CDeckAnswer& a) { OnTitleSpace(a, 1); }

void CDeckProtocol::OnPowerOff(const CDeckAnswer&) {
  if (m_pUnit) m_pUnit->SetPowerOff(1);
}

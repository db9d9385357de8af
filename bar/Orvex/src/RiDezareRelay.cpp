/*
 * Relays requests and answers between the MD side and one changer, reached through the changer
 * link. Dispatch hands each event to the current state, which filters it by device, then tries it
 * as an answer, then as a notification, and last as a state change. The four states share the
 * relay's kept answers and its m_pending marks, and they switch state through SetState while
 * Dispatch still holds the lock.
 */
#include "RiDezareRelay.h"

namespace {

// An event packs the code in bits 0 to 15, the device in bits 16 to 23 and a flag in bit 24:
// 0x01022020 is code 0x2020, device 2, flag 1.
unsigned RelayCode(unsigned event) { return event & 0xFFFF; }
unsigned RelayDevice(unsigned event) { return (event >> 16) & 0xFF; }
uint8_t RelayReducedFlag(unsigned event) { return (event >> 24) & 1; }

// The kind of a request or answer code, or -1.
int RelayKindOf(unsigned code) {
  switch (code) {
    case 0x2010: return CRiDezareRelay::kModel;
    case 0x2020: return CRiDezareRelay::kStatus;
    case 0x2021: return CRiDezareRelay::kDiscData;
    case 0x2044: return CRiDezareRelay::kToc2044;
    case 0x2045: return CRiDezareRelay::kToc2045;
    default: return -1;
  }
}

// Entering this state sets every m_pending mark to -1, not asked yet; 1 means asked and waiting, 0
// means an answer is kept. Codes 0x240 and 0x241 enter it again from itself, which also drops the
// answers.
class CRelayStopState final : public CRelayState {
 public:
  explicit CRelayStopState(CRiDezareRelay* r) : CRelayState("stop", r) {}
  // Entering the stop state forgets every kept answer.
  void OnEnter() override { m_pRelay->m_pending.fill(-1); }

 protected:
  void Transition(unsigned event, long data) override {
    switch (RelayCode(event)) {
      case 0x203:
        m_pRelay->m_pChangerLink->SendEventToMd(event, data);
        m_pRelay->SetState(CRiDezareRelay::kPause);
        break;
      case 0x240:
      case 0x241:
        m_pRelay->m_pChangerLink->SendEventToMd(event, data);
        m_pRelay->SetState(CRiDezareRelay::kStop);
        break;
      default: break;
    }
  }
};

class CRelayPauseState final : public CRelayState {
 public:
  explicit CRelayPauseState(CRiDezareRelay* r) : CRelayState("pause", r) {}

 protected:
  void Transition(unsigned event, long data) override {
    switch (RelayCode(event)) {
      case 0x2050:
        m_pRelay->m_pChangerLink->SendEventToMd(event, data);
        m_pRelay->SetState(CRiDezareRelay::kPlay);
        break;
      case 0x202:
      case 0x240:
      case 0x241:
      case 0x2083:
        m_pRelay->m_pChangerLink->SendEventToMd(event, data);
        m_pRelay->SetState(CRiDezareRelay::kStop);
        break;
      default: break;
    }
  }
};

class CRelayPlayState final : public CRelayState {
 public:
  explicit CRelayPlayState(CRiDezareRelay* r) : CRelayState("play", r) {}

 protected:
  void Transition(unsigned event, long data) override {
    switch (RelayCode(event)) {
      case 0x2050:
        // A second position report while playing: nothing goes to the MD side.
        m_pRelay->SetState(CRiDezareRelay::kError);
        break;
      case 0x202:
      case 0x2083:
        // Rebuilds the event from code and changer, which drops the flag: 0x01022083 on changer 2
        // goes out as 0x00022083.
        m_pRelay->m_pChangerLink->SendEventToMd(
            RelayCode(event) | static_cast<unsigned>(m_pRelay->m_nChanger) << 16, data);
        m_pRelay->SetState(CRiDezareRelay::kStop);
        break;
      default: break;
    }
  }
};

class CRelayErrorState final : public CRelayState {
 public:
  explicit CRelayErrorState(CRiDezareRelay* r) : CRelayState("error", r) {}
  // Repeats the shared steps because a status answer can also end this state. A first byte of 0x30
  // ends it and 0x31 does not. StoreAnswer has already passed on an awaited answer by then, so
  // clearing the marks on entering stop loses no reply.
  int OnEvent(unsigned event, long data) override {
    const int filtered = FilterRequest(event, data);
    if (filtered != 1) return filtered == 2 ? 1 : -1;
    if (StoreAnswer(event, data)) {
      // A status answer whose first byte's low digit is 0 ends the error.
      if (RelayCode(event) == 0x2020 && (m_pRelay->m_status.GetBytes()[0] & 0x0F) == 0)
        m_pRelay->SetState(CRiDezareRelay::kStop);
      return 0;
    }
    if (ForwardNotification(event, data)) return 0;
    Transition(event, data);
    return 0;
  }

 protected:
  void Transition(unsigned event, long data) override {
    switch (RelayCode(event)) {
      case 0x202:
      case 0x240:
      case 0x241:
      case 0x2083:
        m_pRelay->m_pChangerLink->SendEventToMd(event, data);
        m_pRelay->SetState(CRiDezareRelay::kStop);
        break;
      default: break;
    }
  }
};

}  // namespace

// ---- The steps every state shares --------------------------------------------------------

int CRelayState::OnEvent(unsigned event, long data) {
  // Returns 1 for a request to this changer, -1 for an event of another device, and 0 for the
  // changer's own events, even when no state reacts to them.
  const int filtered = FilterRequest(event, data);
  if (filtered != 1) return filtered == 2 ? 1 : -1;
  if (StoreAnswer(event, data)) return 0;
  if (ForwardNotification(event, data)) return 0;
  Transition(event, data);
  return 0;
}

int CRelayState::FilterRequest(unsigned event, long data) {
  const unsigned device = RelayDevice(event);
  // Devices 0xF1 to 0xF3 mark requests, with the changer in the low digit: 0xF2 asks changer 2. A
  // plain 2 is an event from changer 2 itself. Device 0 never passes, even if m_nChanger is 0.
  if (device >= 0xF1 && device <= 0xF3) {
    if (static_cast<int>(device & 0x0F) != m_pRelay->m_nChanger) return 0;
    HandleRequest(event, data);
    return 2;
  }
  return static_cast<int>(device) == m_pRelay->m_nChanger && device != 0 ? 1 : 0;
}

int CRelayState::HandleRequest(unsigned event, long data) {
  CRiDezareRelay& r = *m_pRelay;
  CChangerLink& link = *r.m_pChangerLink;
  const int changer = static_cast<int>(RelayDevice(event) & 0x0F);
  const unsigned code = RelayCode(event);
  const int kind = RelayKindOf(code);
  switch (code) {
    case 0x202: link.Stop(changer, 0); return 1;
    case 0x2010:
    case 0x2020:
    case 0x2021: {
      CCbData& record = kind == CRiDezareRelay::kModel    ? r.m_model
                        : kind == CRiDezareRelay::kStatus ? r.m_status
                                                          : r.m_discData;
      // A kept answer is sent back at once under the request's own event word. With the mark at 1
      // nothing is done, since StoreAnswer replies when the answer comes; repeated requests thus
      // lead to a single question to the changer.
      if (r.m_pending[kind] == 0) {
        link.SendEventToMd(event, static_cast<long>(record.GetValue()));
      } else if (r.m_pending[kind] == -1) {
        if (kind == CRiDezareRelay::kModel) link.ModelReq(changer);
        if (kind == CRiDezareRelay::kStatus) link.StatusReq(changer);
        if (kind == CRiDezareRelay::kDiscData) link.DiscDataReq(changer);
        r.m_pending[kind] = 1;
      }
      return 1;
    }
    case 0x2044:
    case 0x2045: {
      const long kept = kind == CRiDezareRelay::kToc2044 ? r.m_value2044 : r.m_value2045;
      if (r.m_pending[kind] == 0) {
        link.SendEventToMd(event, kept);
      } else if (r.m_pending[kind] == -1) {
        r.m_toc.index = static_cast<uint32_t>(data);
        link.TocReq(changer, &r.m_toc);
        r.m_pending[kind] = 1;
      }
      // The track's time is asked for every time.
      if (code == 0x2045) link.TrackTimeReq(changer, static_cast<int>(data & 0xFF));
      return 1;
    }
    default: return 1;
  }
}

bool CRelayState::StoreAnswer(unsigned event, long data) {
  CRiDezareRelay& r = *m_pRelay;
  const unsigned code = RelayCode(event);
  const int kind = RelayKindOf(code);
  if (kind < 0) return false;
  switch (kind) {
    case CRiDezareRelay::kModel:
      r.m_model.SetValue(static_cast<uint32_t>(data), RelayReducedFlag(event));
      break;
    case CRiDezareRelay::kStatus:
      r.m_status.SetValue(static_cast<uint32_t>(data), RelayReducedFlag(event));
      break;
    case CRiDezareRelay::kDiscData:
      r.m_discData.SetValue(static_cast<uint32_t>(data), RelayReducedFlag(event));
      break;
    case CRiDezareRelay::kToc2044: r.m_value2044 = data; break;
    default: r.m_value2045 = data; break;
  }
  // Only an awaited answer goes to the MD side; one that nobody asked for is just kept for the
  // next request. The mask drops the flag, so 0x01022020 is sent as 0x00022020. The mark must
  // still be 1 here, so it is cleared afterwards.
  if (r.m_pending[kind] == 1) r.m_pChangerLink->SendEventToMd(event & 0xFFFFFF, data);
  r.m_pending[kind] = 0;
  return true;
}

// The first group also moves the relay to the error state; the second is passed on with the state
// unchanged. Codes matched here never reach Transition.
bool CRelayState::ForwardNotification(unsigned event, long data) {
  CRiDezareRelay& r = *m_pRelay;
  switch (RelayCode(event)) {
    case 0x2080:
    case 0x4001:
    case 0x4002:
    case 0x4003:
      r.m_pChangerLink->SendEventToMd(event & 0xFFFFFF, data);
      r.SetState(CRiDezareRelay::kError);
      return true;
    case 0x2081:
    case 0x2082:
    case 0x2085:
    case 0x2089:
    case 0x208A:
    case 0x208D:
    case 0x208E:
    case 0x208F: r.m_pChangerLink->SendEventToMd(event & 0xFFFFFF, data); return true;
    default: return false;
  }
}

// ---- The relay -------------------------------------------------------------------------

CRiDezareRelay::CRiDezareRelay(CChangerLink* link) : m_pChangerLink(link) {
  // Each state must sit at the index of its constant, because SetState and GetState convert
  // between the two by position.
  m_states[kStop] = std::make_unique<CRelayStopState>(this);
  m_states[kPause] = std::make_unique<CRelayPauseState>(this);
  m_states[kPlay] = std::make_unique<CRelayPlayState>(this);
  m_states[kError] = std::make_unique<CRelayErrorState>(this);
  m_pState = m_states[kStop].get();
}

CRiDezareRelay::~CRiDezareRelay() = default;

int CRiDezareRelay::Reset(int keep) {
  std::lock_guard lock(m_cs);
  // Going to stop runs OnEnter even when the relay is already stopped, so a reset with keep 0
  // always forgets the kept answers.
  if (!keep) SetState(kStop);
  return 0;
}

int CRiDezareRelay::Dispatch(unsigned event, long data) {
  // The lock is held through the whole event, including the calls to the changer link. States call
  // SetState from inside, which locks m_cs again on the same thread, so m_cs has to be a recursive
  // mutex.
  std::lock_guard lock(m_cs);
  return m_pState->OnEvent(event, data);
}

void CRiDezareRelay::SetState(int index) {
  if (index < 0 || index >= 4) return;
  std::lock_guard lock(m_cs);
  // The old state is left before the new one is entered, and m_pState changes last. The state
  // objects live as long as the relay, so a state can switch away while its own method is still
  // running.
  m_pState->OnLeave();
  m_states[index]->OnEnter();
  m_pState = m_states[index].get();
}

int CRiDezareRelay::GetState() const {
  std::lock_guard lock(m_cs);
  for (int i = 0; i < 4; ++i)
    if (m_states[i].get() == m_pState) return i;
  return kStop;
}

const char* CRiDezareRelay::GetStateName() const {
  std::lock_guard lock(m_cs);
  return m_pState->GetName();
}

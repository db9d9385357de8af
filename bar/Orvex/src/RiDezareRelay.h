// CRiDezareRelay: stands between the MD editor and the changer the bar plays from during
// a synchronised recording. The MD side asks the changer (through the bar) for its model,
// status, disc data and track data, and tells it to stop; the relay answers from what it
// has kept of the changer's answers, asks the changer when it knows nothing, and passes
// the changer's play events on, following the changer's play state in four states
// (stop, pause, play, error). Everything it says goes through the changer link's
// send-to-MD operation.
//
// Event words as the bar receives them: bits 0-15 the code, bits 16-23 the device (the
// changer 1..3, or 0xF1..0xF3 for the MD editor's requests to changer A..C), bit 24 set
// when the disc number in the data was reduced by 200.
#pragma once

#include <array>
#include <memory>
#include <mutex>

#include "ChangerLink.h"

class CRiDezareRelay;

// One play state of the relay: only the transitions differ between the states.
class CRelayState {
 public:
  CRelayState(const char* name, CRiDezareRelay* relay) : m_name(name), m_pRelay(relay) {}
  virtual ~CRelayState() = default;
  const char* GetName() const { return m_name; }
  // 1 when handled as a request, -1 when not for this relay, 0 otherwise.
  virtual int OnEvent(unsigned event, long data);
  virtual void OnEnter() {}
  virtual void OnLeave() {}

 protected:
  int HandleRequest(unsigned event, long data);
  // Whether the event is for the relay's changer (1), a request to it (handled, 2), or
  // none of its business (0).
  int FilterRequest(unsigned event, long data);
  bool StoreAnswer(unsigned event, long data);
  bool ForwardNotification(unsigned event, long data);
  // The state's own transitions.
  virtual void Transition(unsigned event, long data) = 0;

  const char* m_name;
  CRiDezareRelay* m_pRelay;
};

class CRiDezareRelay {
 public:
  enum State : int { kStop = 0, kPause = 1, kPlay = 2, kError = 3 };
  // Request kinds, in the order of m_pending.
  enum Kind : int { kModel, kStatus, kDiscData, kToc2044, kToc2045, kKinds };

  explicit CRiDezareRelay(CChangerLink* link);
  ~CRiDezareRelay();
  CRiDezareRelay(const CRiDezareRelay&) = delete;
  CRiDezareRelay& operator=(const CRiDezareRelay&) = delete;

  // keep 0: back to the stop state (every kept answer forgotten).
  int Reset(int keep);
  // The current state's handling of one event: 1 a request handled, -1 not for the relay,
  // 0 otherwise.
  int Dispatch(unsigned event, long data);
  void SetState(int index);
  int GetState() const;
  const char* GetStateName() const;

  // The changer (1..3) in remote operation.
  int m_nChanger = 0;
  CChangerLink* m_pChangerLink;
  CCbData m_status, m_model, m_discData;
  long m_value2044 = 0, m_value2045 = 0;
  // -1 nothing known, 1 asked and waiting, 0 answer kept.
  std::array<int, kKinds> m_pending{-1, -1, -1, -1, -1};
  // The record the table-of-contents requests fill (kept alive for their answers).
  CIndexCharData m_toc{};

 private:
  friend class CRelayState;
  // Taken around every operation; a state's transition may set the state while the
  // dispatch holds it.
  mutable std::recursive_mutex m_cs;
  std::array<std::unique_ptr<CRelayState>, 4> m_states;
  CRelayState* m_pState = nullptr;
};

// The MD deck's command language on the serial control bus: every command frame the MD
// player sends, and the decoding of every answer the deck sends back into the unit state
// and the disc model, with a hook per answer kind (the waiting command layer overrides
// them to end its waits). Decoding runs on the thread that pumps the deck link.
//
// Command frame: 81 LEN 05 DEV category code parameters.. FF (6 to 24 bytes).
// Answer frame: kind, LEN, 05 or 06, DEV, category, code, data.., FF. A field is decoded
// only when the frame holds it (before its final byte).
//
// Titles travel in packets: a first packet carries 14 text bytes, a continuation packet
// 16; a shorter piece is padded with zero bytes, and a title read ends with the first
// packet whose last text byte (byte 22) is 0. Requests name the two character sets 0
// (ASCII) and 1 (the second set); answers and write packets name them 0 and 2.
#pragma once

#include <atomic>
#include <initializer_list>
#include <string>

#include "mdplayer/deck/DeckBusLink.h"

class CMDDiscModel;
class CDeckUnitState;

// A received frame, read no further than its length says.
class CDeckAnswer {
 public:
  explicit CDeckAnswer(const BYTE* frame) : m_f(frame), m_len(frame ? frame[1] : 0) {}
  int Length() const { return m_len; }
  // A data byte (before the final byte) is present.
  bool Has(int i) const { return i >= 0 && i < m_len - 1; }
  // Byte i when the frame holds it (its final byte included), else 0.
  BYTE Byte(int i) const { return i >= 0 && i < m_len ? m_f[i] : 0; }
  // Data bytes from..to (inclusive) that the frame holds, cut at the first zero byte.
  std::string Text(int from, int to) const;
  const BYTE* Raw() const { return m_f; }

 private:
  const BYTE* m_f;
  int m_len;
};

class CDeckProtocol : public CDeckFrameSink {
 public:
  // No device: every send fails.
  static constexpr int kNoDevice = 128;

  CDeckProtocol() = default;
  ~CDeckProtocol() override = default;

  // Refuses null pointers and a pointer already set.
  bool Attach(CDeckBusLink* link, CMDDiscModel* model, CDeckUnitState* unit);
  void SetDeviceAddress(int address) { m_address = address; }
  void ResetDeviceAddress() { m_address = kNoDevice; }
  int DeviceAddress() const { return m_address; }

  // Senders: each writes one frame and waits for nothing; false when nothing was written.
  bool PowerOn();
  bool PowerOff();
  bool Play();
  bool Stop();
  bool Pause();
  bool Command0206();
  bool FastRewind();
  bool FastForward();
  bool SearchEnd();
  bool Previous();  // then the unit state steps back (only when written)
  bool Next();      // then the unit state steps on
  bool Record();
  bool Eject();
  bool SyncSwitch1Off();
  bool SyncSwitch1On();
  bool SyncSwitch2Off();
  bool SyncSwitch2On();
  bool PlayTrack(int a, int n);
  bool RequestTrackReport();
  bool DivideStart();
  bool DivideExecute();
  bool EditCancel();
  bool EraseTrack(int n);  // 0 erases the whole disc
  bool MoveTrack(int from, int to);
  bool DivideAdjust(int n);  // a signed step, -128..127
  bool CombineSelect(int a, int b);
  bool Combine(int a, int b);
  bool ABEraseStart();
  bool ABEraseMoveA(int n);
  bool ABEraseSetA();
  bool ABEraseNearB();
  bool ABEraseMoveB(int n);
  bool ABEraseSetB();
  bool RemoteOn();
  bool RemoteOff();
  bool RequestStatus();
  bool RequestName();
  bool RequestToc(int n);
  bool RequestTrackTime(int a, int n);
  bool RequestDiscTitle(int set);
  bool RequestTrackTitle(int n, int set);
  bool RequestRemainTime(int n);  // refused unless n > 0
  bool RequestTitleSpace(int set, int n);
  // Title packets: `set` 0 or 2; `text` is cut to 14 (first) or 16 (next) bytes.
  bool WriteDiscTitleFirst(int set, const std::string& text);
  bool WriteDiscTitleNext(int i, const std::string& text);
  bool WriteTrackTitleFirst(int n, int set, const std::string& text);
  bool WriteTrackTitleNext(int i, const std::string& text);

  // The link's entry: decodes one answer (a 32-byte frame copy).
  void HandleFrame(const BYTE* frame) override;

  // Hooks, one per answer kind. The base updates the models where the answer says so.
  virtual void OnTrackTitleNext(const CDeckAnswer& a);   // 20 5B
  virtual void OnTrackTitleFirst(const CDeckAnswer& a);  // 20 5A
  virtual void OnDiscTitleNext(const CDeckAnswer& a);    // 20 59
  virtual void OnDiscTitleFirst(const CDeckAnswer& a);   // 20 58
  virtual void OnRefused(const CDeckAnswer&) {}          // 40 03
  virtual void OnDone92(const CDeckAnswer&) {}
  virtual void OnDone91(const CDeckAnswer&) {}
  virtual void OnEditDone(const CDeckAnswer&) {}  // 20 8D
  virtual void OnDone8C(const CDeckAnswer&) {}
  virtual void OnDone8B(const CDeckAnswer&) {}
  virtual void OnDone8A(const CDeckAnswer&) {}
  virtual void OnDone89(const CDeckAnswer&) {}
  virtual void OnTitleWritten(const CDeckAnswer&) {}  // 20 87
  virtual void OnNoTrackTitle(const CDeckAnswer&) {}  // 20 86
  virtual void OnNoDiscTitle(const CDeckAnswer&) {}   // 20 85
  virtual void OnTrackTime(const CDeckAnswer& a);     // 20 62
  virtual void OnToc(const CDeckAnswer& a);           // 20 60
  virtual void OnRemainTime(const CDeckAnswer& a);    // 20 54
  virtual void OnName(const CDeckAnswer& a);          // 20 22
  virtual void Reset();                               // device 128, no pointers
  virtual void OnStatus(const CDeckAnswer& a);        // 20 20
  virtual void OnPowerAnswer(const CDeckAnswer& a);   // category 01
  virtual void OnSyncSwitch1On(const CDeckAnswer& a);
  virtual void OnSyncSwitch1Off(const CDeckAnswer& a);
  virtual void OnSyncSwitch2Off(const CDeckAnswer& a);
  virtual void OnSyncSwitch2On(const CDeckAnswer& a);
  virtual void OnRemoteAnswer(const CDeckAnswer&) {}  // the port server's 2E 06 10 DEV flags FF
  virtual void OnRecordPaused(const CDeckAnswer& a);  // 02 25
  virtual void OnRecording(const CDeckAnswer& a);     // 02 21
  virtual void OnStopped(const CDeckAnswer& a);       // 02 02
  virtual void OnEjected(const CDeckAnswer& a);       // 02 40
  virtual void OnTitleSpace0(const CDeckAnswer& a);   // 20 55, set 0
  virtual void OnTitleSpace1(const CDeckAnswer& a);   // 20 55, set 1
  virtual void OnPowerOff(const CDeckAnswer& a);      // a status report with the power-off bit
  // The port server is closing or has ended (its notice 2E 04 01 FF).
  virtual void OnServerClosing(const CDeckAnswer&) {}

 protected:
  // 81 LEN 05 DEV body.. FF.
  bool Send(std::initializer_list<int> body);
  bool SendTitle(std::initializer_list<int> head, const std::string& text, size_t width);
  void OnTransport(const CDeckAnswer& a);
  void OnData(const CDeckAnswer& a);
  void OnTitleSpace(const CDeckAnswer& a, int set);

  CDeckBusLink* m_pLink = nullptr;
  CMDDiscModel* m_pModel = nullptr;
  CDeckUnitState* m_pUnit = nullptr;

 private:
  std::atomic<int> m_address{kNoDevice};
};

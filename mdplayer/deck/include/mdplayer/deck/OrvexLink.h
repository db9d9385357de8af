// The MD player's side of the launcher bar during a synchronised recording: frames of
// kind 0xA1 to the bar through the port server, and the bar's answers (kind 0xB0) that the
// link hands to the host address 0. COrvexLinkSync adds the three waits of a recording run:
// the bar locked out of the deck (record mode granted), the bar's content cued, and the
// bar's content played to its end.
#pragma once

#include <atomic>

#include "mdplayer/deck/DeckBusLink.h"
#include "mdplayer/deck/DeckProtocol.h"
#include "mdplayer/deck/DeckWait.h"

class COrvexLink : public CDeckFrameSink {
 public:
  static constexpr int kNoAddress = 128;

  COrvexLink() = default;
  ~COrvexLink() override = default;

  virtual void Reset();
  virtual void OnBarStatus(const CDeckAnswer&) {}
  virtual void OnPlayPauseDone(const CDeckAnswer&) {}
  virtual void OnBarAnswer20(const CDeckAnswer& a);
  virtual void OnPauseDone(const CDeckAnswer&) {}
  virtual void OnLockGranted(const CDeckAnswer&) {}
  virtual void OnBarAnswer82(const CDeckAnswer& a);
  virtual void OnBarStopped(const CDeckAnswer&) {}
  // The port server is closing or has ended.
  virtual void OnServerClosing(const CDeckAnswer&) {}
  // Refuses null and a second link.
  virtual bool AttachLink(CDeckBusLink* link);
  void HandleFrame(const BYTE* frame) override;
  virtual void SetBarAddress(int address) { m_address = address; }
  // A1 07 05 addr 02 02 FF: the bar stops.
  virtual bool SendOrvexStop();
  // A1 07 05 x 02 81 FF, the address byte being the argument.
  virtual bool SendOrvexCommand81(int x);
  // A1 07 05 addr 02 03 FF: the bar plays its cued content for the recording.
  virtual bool SendOrvexPause();
  // A1 0B 82 01 a(4) b(2) FF: the bar loads package a and cues its content b.
  virtual bool OrvexPlayPause(long a, short b);
  // A1 06 10 dd 01 FF / 02 FF (dd 1-3 for changer 'A'..'C', else 0); refused for 128.
  virtual bool LockOrvex(int device);
  virtual bool UnlockOrvex(int device);

 protected:
  bool SendBar(int address, int code);

  CDeckBusLink* m_pLink = nullptr;
  std::atomic<int> m_address{kNoAddress};
};

class COrvexLinkSync : public COrvexLink {
 public:
  COrvexLinkSync() = default;
  ~COrvexLinkSync() override;

  void Reset() override;
  void OnPlayPauseDone(const CDeckAnswer& a) override;
  void OnPauseDone(const CDeckAnswer& a) override;
  void OnLockGranted(const CDeckAnswer& a) override;
  void OnBarStopped(const CDeckAnswer& a) override;
  void OnServerClosing(const CDeckAnswer& a) override;
  // Writes the stop frame, marks the bar released and ends the cue and play waits.
  bool SendOrvexStop() override;

  // Each writes its frame and waits; false when the frame cannot be written, on time-out,
  // or when the port server closed or the link was cancelled meanwhile.
  bool PlayPauseAndWait(DWORD timeout, long a, short b);
  bool PauseAndWait(DWORD timeout);
  // False at once for the device 128.
  bool LockAndWait(DWORD timeout, int device);
  // Releases the bar (no wait).
  bool Unlock(DWORD timeout, int device);
  // The bar was stopped (by SendOrvexStop or its own report).
  bool IsReleased() const { return m_state.load() == 2; }
  int State() const { return m_state.load(); }

  // Fails every pending wait and every later one.
  void Cancel();

 private:
  static bool Done(CDeckWait::Outcome o) { return o == CDeckWait::kAnswered; }

  CDeckWait m_playPause, m_pause, m_lock;
  std::atomic<int> m_state{0};  // 0 at start, 1 after a granted lock, 2 after a release
  // Between a granted lock and its release: the bar's events count only then.
  std::atomic<bool> m_lockedForRun{false};
  std::atomic<bool> m_cancelled{false};
};

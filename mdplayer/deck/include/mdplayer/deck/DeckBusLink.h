// The MD player's one connection to the serial control bus, through the bus client
// library and the port server. The link writes frames, takes in every frame the bus
// delivers to this client, keeps the ones the MD player can use in a queue, and hands
// them out one per DispatchOne call (on the thread that pumps it) to the sinks registered
// for their address: the deck protocol for the deck's address ('G' or 'H'), the bar link
// for the host address 0.
//
// Frames: kind, total length (the final 0xFF included, at most 32), body, 0xFF. Kinds the
// MD player meets: 0x81 to the deck, 0xA1 to the bar through the port server, 0xB0 from
// the port server or the bar, 0x2E notices of the port server; deck answers carry others.
#pragma once

#include <array>
#include <deque>
#include <mutex>

#include "devicelink/PortCaller.h"
#include "platform/types.h"

// A receiver of frames from the link. `frame` is a 32-byte copy whose bytes past the
// frame's length are 0, valid for the call only.
class CDeckFrameSink {
 public:
  virtual ~CDeckFrameSink() = default;
  virtual void HandleFrame(const BYTE* frame) = 0;
};

// The bus client's calls the link makes (the real ones by default); tests give their own.
struct CDeckBusCalls {
  CCommCtrl* (*Create)(FrameCallbackEx callback, void* context, int useServer);
  int (*Open)(CCommCtrl* connection, const char* port);
  int (*StartMonitor)(CCommCtrl* connection);
  int (*EndMonitor)(CCommCtrl* connection);
  void (*Delete)(CCommCtrl* connection);
  int (*Write)(CCommCtrl* connection, unsigned char* frame, unsigned char* reply);
  int (*LockOrvex)(CCommCtrl* connection, int lock, unsigned char device);
  int (*OrvexPlayPause)(CCommCtrl* connection, LONG a, short b);
};
const CDeckBusCalls& PortCallerCalls();

class CDeckBusLink {
 public:
  // The pseudo port of the PC's built-in MD unit.
  static constexpr const char* kInternalPort = "TUVO_MD";

  explicit CDeckBusLink(const CDeckBusCalls& calls = PortCallerCalls());
  virtual ~CDeckBusLink();
  CDeckBusLink(const CDeckBusLink&) = delete;
  CDeckBusLink& operator=(const CDeckBusLink&) = delete;

  // Connects through the port server (false when connected already); with `openPort` the
  // connection opens the built-in unit's port, else the port the bus client chooses.
  virtual bool Open(bool openPort);
  // Ends the monitoring, closes the connection and drops every queued frame; false when
  // there is no connection.
  virtual bool Close();
  // Writes one frame (its byte 1 is its length); no answer is awaited.
  virtual bool Write(const BYTE* frame);
  // Hands the oldest queued frame to its sink; false when the queue is empty.
  virtual bool DispatchOne();
  // Each slot is filled once: the deck's address 'G' or 'H', the host address 0.
  virtual bool RegisterDeckSink(CDeckFrameSink* sink, int address);
  virtual bool RegisterHostSink(CDeckFrameSink* sink, int address);
  // Bar frames the bus client builds: play or cue (package a, order b), lock (1) or
  // release (0) the bar out of changer 'A'..'C' (any other address: the bar itself).
  virtual bool OrvexPlayPause(long a, short b);
  virtual bool LockOrvex(int address, int lock);

  // The receive filter the bus client calls on its own thread with each frame for this
  // client (`self` is the link). Only frames whose length byte is 3..32 are kept: kind
  // 0x2E, kind 0xB0 with byte 2 'P', and any frame whose byte 2 is 5 or 6.
  static void OnReceive(unsigned char* frame, void* self);
  size_t QueuedFrames() const;

 private:
  void Receive(const unsigned char* frame);

  const CDeckBusCalls m_calls;
  CCommCtrl* m_connection = nullptr;
  std::mutex m_sinkLock;
  CDeckFrameSink* m_deckG = nullptr;
  CDeckFrameSink* m_deckH = nullptr;
  CDeckFrameSink* m_host = nullptr;
  mutable std::mutex m_queueLock;
  std::deque<std::array<BYTE, 32>> m_queue;
  std::mutex m_writeLock;
};

// The port server's settings, read at exit to find its window.
class CPortHubSettings {
 public:
  // The value "hWnd" of the section "PortHub"; false when it is missing.
  bool GetWindow(DWORD& hwnd) const;
};

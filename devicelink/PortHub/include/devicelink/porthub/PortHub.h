// The port server PortHub: owns the bus ports for every process of the suite. Clients
// (PortCaller's server transport) connect through the registered message
// "WM_CAV_CONNNECTION_REQUEST" and talk through named 40-byte blocks; each open port runs
// a read thread, a request thread and a dispatch thread.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "devicelink/BusFrames.h"
#include "devicelink/CommandTranslator.h"
#include "devicelink/SharedBlock.h"
#include "platform/cstring.h"
#include "platform/kernel.h"

class CPortManager;
class CChangerStatus;

namespace porthub {

// Assembles device frames (0x90, length 2..32, .., end byte 0xFF) from the bytes a port
// reads. Bytes before a 0x90 are dropped one by one; a length outside 2..32 drops the
// start; a frame whose last byte is not 0xFF, or that stops arriving (gap()), is dropped
// and the bytes after its 0x90 are scanned again, so a frame that follows damage is
// still found.
class FrameAssembler {
 public:
  // Feeds bytes; complete frames are appended to `out` (each zero-padded to 32 bytes).
  void feed(const uint8_t* bytes, size_t n, std::vector<std::array<uint8_t, 32>>& out);
  // The line went quiet in the middle of a frame.
  void gap(std::vector<std::array<uint8_t, 32>>& out);
  bool partial() const { return held_ > 0; }

 private:
  void feed_one(uint8_t b, std::vector<std::array<uint8_t, 32>>& out);
  void rescan(int from, std::vector<std::array<uint8_t, 32>>& out);
  uint8_t buf_[32] = {};
  int held_ = 0;
};

}  // namespace porthub

// What a window does for the manager (the program's window; tests may give their own).
class IPortOwner {
 public:
  virtual ~IPortOwner() = default;
  virtual void StopIdleTimer() = 0;
  virtual void StartIdleTimer() = 0;  // may be called from any thread
  virtual void UpdateStatus(int index, bool open, int count) = 0;
  virtual void Log(const std::string& text,
                   int kind) = 0;  // 0 recv/misc 1 send/serial 2 recv/serial 3 send/misc
  virtual DWORD WindowHandle() = 0;
};

struct CDeviceLock {
  uint8_t flags = 0;  // bit 0 locked, bit 1 remote mode held
  DWORD owner = 0;
};

struct CPortClient {
  CSharedBlock block;
  HANDLE mutex = nullptr;
  HANDLE consumed = nullptr;
  HANDLE ready = nullptr;
  BYTE ordinary = 1;
  int failures = 0;
  DWORD pid = 0;  // the client's process, checked on every request
};

struct CDelivery {
  DWORD thread = 0;
  devicelink::DeliveryRecord record;
};

// The 12-byte answer the request thread writes.
struct Answer {
  uint8_t status = 0;
  uint8_t reply = 0;
};

class CBusPort {
 public:
  CBusPort(CPortManager* manager, int index, bool debug);
  virtual ~CBusPort();
  CBusPort(const CBusPort&) = delete;
  CBusPort& operator=(const CBusPort&) = delete;

  virtual int CheckAccess(const devicelink::RequestRecord& request, Answer& answer);
  virtual int Write(const uint8_t* frame);
  virtual int StartThreads();
  virtual void Reserved() {}
  virtual int Open();
  // caller: 0 another thread, 1 the read thread, 2 the request thread, 3 the dispatch
  // thread; the close never waits for the thread that calls it.
  virtual void Close(int caller);

  // `pid` is the process that connects (checked against the thread id by the manager).
  int Connect(DWORD thread, bool ordinary, DWORD pid);
  int RemoveClient(DWORD thread, int caller);
  void RemoveAllClients();
  bool IsClient(DWORD thread);
  DWORD ClientProcess(DWORD thread);
  int Enqueue(DWORD thread, const devicelink::DeliveryRecord& record);
  void DispatchFrame(const uint8_t* frame);
  int ProcessRequest(const devicelink::RequestRecord& request, Answer& answer);
  // Removes clients whose process has ended (killed ones included).
  void SweepDeadClients(int caller);
  // A disconnect that came as a window message: obeyed when the client's process owns
  // the client's receive mutex (only it can) or has ended; else kRefused.
  int DisconnectByMessage(DWORD thread);

  // Device locks.
  bool SetLock(uint8_t device, uint8_t flags, DWORD owner);
  void ClearLock(uint8_t device) { SetLock(device, 0, 0); }
  bool FindLock(uint8_t device, CDeviceLock& out);
  void ClearAllLocks();
  void NotifyLock(uint8_t device, uint8_t flags, DWORD owner);

  bool IsOpen() const { return m_open.load(); }
  int ClientCount();
  int Index() const { return m_index; }
  const char* Name() const { return devicelink::port_name(m_index + 1); }

  // Spacing between frames written to a serial port (150 ms); tests that send bursts
  // may shorten it.
  static void SetPacing(DWORD ms);
  static DWORD Pacing();

 protected:
  static DWORD ReadThreadProc(LPVOID self);
  static DWORD RequestThreadProc(LPVOID self);
  static DWORD DispatchThreadProc(LPVOID self);
  virtual DWORD ReadLoop(uint32_t generation);
  DWORD RequestLoop(uint32_t generation);
  DWORD DispatchLoop(uint32_t generation);
  int Deliver(DWORD thread, const devicelink::DeliveryRecord& record);
  void RemoveClientLocked(DWORD thread);
  void Broadcast(const devicelink::DeliveryRecord& record);
  void Logging(const std::string& text, int kind);
  bool Running(uint32_t generation) const {
    return m_running.load() && m_generation.load() == generation;
  }
  void StopThreads(int caller);
  void FinishClose();
  // Waits until every thread of the port has left its loop, also one that is itself in
  // the middle of closing the port.
  void AwaitThreadsEnded();

  CPortManager* m_manager;
  int m_index;
  bool m_debug;
  CCommandTranslator m_translator;

  std::mutex m_lockMu;  // the lock table is used by the request and the read thread
  std::map<uint8_t, CDeviceLock> m_locks;

  std::recursive_mutex m_clientMu;
  std::map<DWORD, CPortClient*> m_clients;
  std::recursive_mutex m_portLock;

  HANDLE m_requestThread = nullptr;
  std::atomic<int> m_requestRunning{0};
  CSharedBlock m_requestBlock;
  HANDLE m_sendMutex = nullptr;  // the clients' request mutex: tells who is asking
  HANDLE m_answerEvent = nullptr;
  HANDLE m_requestEvent = nullptr;
  std::atomic<int> m_requestState{0};

  std::mutex m_queueMu;
  std::deque<CDelivery> m_queue;
  HANDLE m_queueEvent = nullptr;

  HANDLE m_dispatchThread = nullptr;
  HANDLE m_readThread = nullptr;
  std::atomic<int> m_running{0};
  std::atomic<uint32_t> m_generation{0};
  std::atomic<int> m_liveThreads{0};
  std::atomic<bool> m_open{false};
  std::mutex m_closeMu;
  bool m_closing = false;
  // Closes decided by the last client leaving and not yet finished; a connect waits for
  // them, since the close ends every client the port has by then.
  std::atomic<int> m_closesDue{0};

  std::recursive_mutex m_handleLock;
  platform::kernel::SerialPort m_serial;
  uint64_t m_nextWrite = 0;
  std::recursive_mutex m_deliveryLock;

  std::unique_ptr<CChangerStatus> m_changers[3];
};

// The deck driver's port "TUVO_MD" (index 4): frames go through the outside library
// DeckGate instead of a serial port.
class CDeckPort final : public CBusPort {
 public:
  CDeckPort(CPortManager* manager, bool debug);
  ~CDeckPort() override;
  int CheckAccess(const devicelink::RequestRecord& request, Answer& answer) override;
  int Write(const uint8_t* frame) override;
  int Open() override;
  void Close(int caller) override;

 protected:
  DWORD ReadLoop(uint32_t generation) override;

 private:
  int Bind();
  using OpenFn = int (*)(DWORD);
  using CloseFn = int (*)();
  using ReadFn = int (*)(uint8_t*, DWORD);
  using WriteFn = int (*)(const uint8_t*, DWORD);
  HMODULE m_module = nullptr;
  OpenFn m_open_ = nullptr;
  CloseFn m_close_ = nullptr;
  ReadFn m_read_ = nullptr;
  WriteFn m_write_ = nullptr;
  HANDLE m_lockFlagEvent = nullptr;
};

class CPortManager {
 public:
  CPortManager();
  ~CPortManager();

  // Result 0, or the port's code (-9, -1, -11).
  int Connect(DWORD thread, int index, bool ordinary);
  void Disconnect(DWORD thread, int index, bool byMessage);
  void CloseAll();
  bool AllIdle();
  bool IsOpen(int index);
  int ClientCount(int index);
  void SetOwner(IPortOwner* owner);
  IPortOwner* Owner() { return m_owner.load(); }
  void OnClientConnected();
  void OnPortClosed();
  void UpdateStatus(int index, bool open, int count);
  bool Polling() const { return m_polling; }
  bool Debug() const { return m_debug; }
  void SetDebug(bool on) { m_debug = on; }
  CBusPort* Port(int index);

  // Record-mode bridge (runs on the ports' request threads; its fields have a lock).
  int RegisterMdPlayer(DWORD thread, int port);
  void ResetBridge();
  void SetBarThread(DWORD thread);
  int RunOrvexRecMode(int mode, LONG package, int order);
  int BridgeRequest(CBusPort* port, const devicelink::RequestRecord& request);
  int ForwardToMdPlayer(CBusPort* port, const devicelink::RequestRecord& request);
  int ForwardToBar(CBusPort* port, const uint8_t* frame);
  void ForgetBridgeClient(DWORD thread);
  DWORD MdPlayerThread();
  DWORD BarThread();

 private:
  std::mutex m_portsMu;
  std::unique_ptr<CBusPort> m_ports[5];
  std::atomic<IPortOwner*> m_owner{nullptr};
  bool m_polling = false;
  bool m_debug = false;
  bool m_deckEnabled = true;

  std::recursive_mutex m_bridgeMu;
  DWORD m_mdThread = 0;
  int m_mdPort = -1;
  int m_recMode1 = 0;
  DWORD m_barThread = 0;
};

namespace porthub {

// True while the process `pid` runs (a zombie has ended).
bool process_alive(DWORD pid);
// True when thread `tid` belongs to process `pid`.
bool thread_of(DWORD pid, DWORD tid);

}  // namespace porthub

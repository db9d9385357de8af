// The transports behind CCommCtrl (inside PortCaller; tests reach them through
// CCommCtrl::GetCComm).
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "devicelink/Codes.h"
#include "devicelink/PortCaller.h"
#include "devicelink/SharedBlock.h"
#include "platform/kernel.h"

class CComm {
 public:
  virtual ~CComm() = default;
  virtual int Open(CString port, CCommCtrl* owner) = 0;
  virtual int Write(unsigned char* frame, unsigned char* reply) = 0;
  virtual int StartMonitor(CCommCtrl* owner) = 0;
  virtual void Close(int force) {
    (void)force;
    Close();
  }
  virtual void Close() = 0;
  virtual int LockComm(int) { return devicelink::bus::kNotSupported; }
  virtual int LockDev(unsigned char, int) { return devicelink::bus::kNotSupported; }
  virtual int RemoteOn(unsigned char address, int on) = 0;
  virtual int Reserved() { return devicelink::bus::kNotSupported; }

  bool IsOpen() const { return m_openMarker.load() != 0; }

 protected:
  std::atomic<int> m_running{0};
  std::atomic<intptr_t> m_openMarker{0};  // port handle, or the connected port number
  HANDLE m_thread = nullptr;
  CString m_portName;
};

// Reaches the bus through the port server.
//
// Each connection has its own receive side (objects and thread), shared with that thread.
// A close never waits for a receive thread that is inside a callback: the callback may be
// waiting for a lock the closing caller holds (a write that timed out, on any thread, or
// the callback's own write). That thread is left to end by itself once its callback
// returns, touching nothing but its own receive side; the destructor waits for it.
// Opens and closes of one transport never interleave.
class CServerComm final : public CComm {
 public:
  CServerComm();
  ~CServerComm() override;
  int Open(CString port, CCommCtrl* owner) override;
  int Write(unsigned char* frame, unsigned char* reply) override;
  int StartMonitor(CCommCtrl* owner) override;
  void Close(int force) override;
  void Close() override { Close(0); }
  int LockDev(unsigned char address, int lock) override;
  int RemoteOn(unsigned char address, int on) override;

  DWORD ThreadId() const { return m_threadId.load(); }

 private:
  struct Receiver;
  static DWORD ReceiveThread(LPVOID start);
  static DWORD ReceiveLoop(Receiver& r);
  // Runs `deliver` marked as inside a callback; false when the connection ended meanwhile
  // (then nothing of this transport may be touched: it may be gone).
  static bool Delivering(Receiver& r, unsigned char* record);
  static void EndedByServer(Receiver& r, int how);
  // The connection's state, when `r` is still this transport's receive side.
  void MarkBroken(const Receiver& r, int how);
  // Ends a receive side: waits for its thread, or leaves a thread inside a callback to end
  // by itself (kept until it has).
  void EndReceiver(const std::shared_ptr<Receiver>& r);
  void ReapReceivers();
  // One request and its answer; `closing` asks the caller to close the connection.
  int Exchange(unsigned char* frame, unsigned char* reply, bool& closing);
  // Starts the server when it does not run; a handle that is signalled when the
  // server's process ends, its window and its process id, or nullptr when no server can
  // be reached.
  HANDLE ReadyServer(DWORD& hwnd, DWORD& pid);
  // Waits for `event` of the server: WAIT_OBJECT_0, WAIT_TIMEOUT, or kServerEnded when
  // the server's process ended first.
  static constexpr DWORD kServerEnded = 0xFFFFFFF0u;
  DWORD AwaitServer(HANDLE event, DWORD ms);
  void CloseRequestObjects();
  int Fail(int code);

  int m_portNumber = 0;
  std::shared_ptr<Receiver> m_receiver;              // the open connection's
  std::vector<std::shared_ptr<Receiver>> m_retired;  // threads left inside a callback
  CSharedBlock m_sendBlock;
  HANDLE m_answerEvent = nullptr;
  HANDLE m_requestEvent = nullptr;
  HANDLE m_requestMutex = nullptr;
  bool m_holdingRequest = false;
  HANDLE m_serverProcess = nullptr;  // signalled when the server's process has ended
  std::atomic<DWORD> m_threadId{0};
  std::atomic<int> m_broken{0};  // 1: the server ended it; 2: the receive mutex timed out
  CRITICAL_SECTION m_openLock;   // one open or close at a time (taken before m_closeLock)
  CRITICAL_SECTION m_closeLock;  // writes and the connection's state
  std::atomic<BYTE> m_deliver{0};
  CCommCtrl* m_owner = nullptr;
};

// Opens the serial port itself (no program of the suite uses it).
class CDirectComm final : public CComm {
 public:
  CDirectComm();
  ~CDirectComm() override;
  int Open(CString port, CCommCtrl* owner) override;
  int Write(unsigned char* frame, unsigned char* reply) override;
  int StartMonitor(CCommCtrl* owner) override;
  void Close() override;
  int RemoteOn(unsigned char address, int on) override;
  void* PortHandle();

 private:
  static DWORD MonitorThread(LPVOID self);
  DWORD MonitorLoop();
  struct Port;
  Port* m_port;
  uint64_t m_nextWrite = 0;
  unsigned char m_remote[7] = {0x81, 0x07, 0x05, 'A', 0x10, 0x01, 0xFF};
  CCommCtrl* m_owner = nullptr;
};

// One entry of the process-wide table.
struct CConnectionData {
  CComm* transport = nullptr;
  FrameCallbackEx callback = nullptr;
  FrameCallback plain = nullptr;  // the callback of the constructor without a context
  void* context = nullptr;
  int monitor = 0;
};

namespace portcaller {
// Calls the frame callback of a CCommCtrl's entry (if it has one) with `buffer`; false
// when the CCommCtrl has no entry.
bool deliver(CCommCtrl* owner, unsigned char* buffer);
}  // namespace portcaller

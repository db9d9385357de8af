// The transports behind CCommCtrl (inside PortCaller; tests reach them through
// CCommCtrl::GetCComm).
#pragma once

#include <atomic>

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
  static DWORD ReceiveThread(LPVOID self);
  DWORD ReceiveLoop();
  // One request and its answer; `closing` asks the caller to close the connection.
  int Exchange(unsigned char* frame, unsigned char* reply, bool& closing);
  // Starts the server when it does not run; a handle that is signalled when the
  // server's process ends, and its window, or nullptr when no server can be reached.
  HANDLE ReadyServer(DWORD& hwnd);
  // Waits for `event` of the server: WAIT_OBJECT_0, WAIT_TIMEOUT, or kServerEnded when
  // the server's process ended first.
  static constexpr DWORD kServerEnded = 0xFFFFFFF0u;
  DWORD AwaitServer(HANDLE event, DWORD ms);
  void EndedByServer();
  void CloseReceiveObjects();
  void CloseRequestObjects();
  int Fail(int code);

  int m_portNumber = 0;
  CSharedBlock m_recvBlock;
  HANDLE m_recvReady = nullptr;     // the server wrote a record
  HANDLE m_recvConsumed = nullptr;  // the client took it
  HANDLE m_recvMutex = nullptr;
  CSharedBlock m_sendBlock;
  HANDLE m_answerEvent = nullptr;
  HANDLE m_requestEvent = nullptr;
  HANDLE m_requestMutex = nullptr;
  bool m_holdingRequest = false;
  HANDLE m_serverProcess = nullptr;  // signalled when the server's process has ended
  std::atomic<DWORD> m_threadId{0};
  std::atomic<DWORD> m_receiveThreadId{0};
  std::atomic<int> m_broken{0};  // 1: the server ended it; 2: the receive mutex timed out
  CRITICAL_SECTION m_closeLock;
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

// PortCaller: the bus client library. Every program of the suite reaches the serial
// control bus (the MD deck and the CD changers) through it: the class CCommCtrl, or the
// plain CAV* functions that wrap it.
//
// A CCommCtrl owns one transport: the server transport (through the port server
// PortHub, which several processes share; started on demand) or the direct transport
// (the serial port itself). Methods return 0 or a negative code (named in
// devicelink/Codes.h, devicelink::bus):
//   -1 no connection entry; -12 bad bar device number; -1001 port cannot be opened;
//   -1002 receive thread gave up; -1003 write failed or refused by the server;
//   -1004/-1005 serial settings; -1021 server could not prepare the port; -1022 a named
//   object cannot be made; -1023 not connected / server unreachable; -1025 device
//   locked by another client; -1101 thread cannot start; -1201 no "com port" setting;
//   -2102 not supported by the transport; -2110 frame longer than 32 bytes.
//
// Callbacks run on the transport's receive thread and get a buffer valid only during
// the call: with the server transport the 40-byte delivery record (frame first), with
// the direct transport the frame followed by a zero byte. A callback that touches
// windows should only post messages.
#pragma once

#include "platform/cstring.h"
#include "platform/types.h"

using FrameCallback = void (*)(unsigned char* frame);
using FrameCallbackEx = void (*)(unsigned char* frame, void* context);

class CComm;
struct CConnectionData;

class CCommCtrl {
 public:
  explicit CCommCtrl(FrameCallback cb = nullptr, int useServer = 1);
  CCommCtrl(FrameCallbackEx cb, void* context, int useServer);
  ~CCommCtrl();
  // Copy the open flag and the port name only.
  CCommCtrl(const CCommCtrl& other);
  CCommCtrl& operator=(const CCommCtrl& other);

  int OpenCom(CString port);
  void CloseCom();
  void CloseCom(int force);
  int WriteCom(unsigned char* frame, unsigned char* reply);
  int WriteAscii(CString hex, unsigned char* reply);
  int CheckLock(unsigned char address, unsigned char& state);
  int StartMonitor();
  int EndMonitor();
  int LockComm(int value);
  int LockDev(unsigned char address, int lock);
  int RemoteOn(unsigned char address, int on);
  void* GetComHandle();
  CComm* GetCComm();
  static CConnectionData* GetConnection(void* key);
  int LockOrvex(int lock, unsigned char device);
  int OrvexPlayPause(LONG value, short order);

  // The open flag and the name given to OpenCom.
  BOOL IsOpenFlag() const { return m_open; }
  const CString& PortName() const { return m_portName; }

 private:
  void Create(FrameCallbackEx cb, void* context, int useServer);
  int SetConnection(void* key, CComm* transport, FrameCallbackEx cb, void* context, int monitor);
  void DeleteConnection(void* key);
  static void ClearConnection();
  int ComForceOpen(CConnectionData* entry);
  // Runs `use` on this control's connection under the method lock once its port is open
  // (opened again when it was closed); the opening's code when it cannot be.
  template <class F>
  int WithOpenPort(F&& use);
  static unsigned char Atox(unsigned char c);

  BYTE m_open = 0;
  CString m_portName;
};

extern "C" {
CCommCtrl* CAVCreate(FrameCallback cb, int useServer);
CCommCtrl* CAVCreate2(FrameCallbackEx cb, void* context, int useServer);
void CAVDelete(CCommCtrl* handle);
int CAVOpen(CCommCtrl* handle, const char* port);
void CAVClose(CCommCtrl* handle);
int CAVWrite(CCommCtrl* handle, unsigned char* frame, unsigned char* reply);
int CAVWriteAscii(CCommCtrl* handle, const char* hex, unsigned char* reply);
int CAVStartMonitor(CCommCtrl* handle);
int CAVEndMonitor(CCommCtrl* handle);
int CAVLockDev(CCommCtrl* handle, unsigned char address, int lock);
int CAVRemoteOn(CCommCtrl* handle, unsigned char address, int on);
int CAVCheckLock(CCommCtrl* handle, unsigned char address, unsigned char* state);
int CAVLockOrvex(CCommCtrl* handle, int lock, unsigned char device);
int CAVOrvexPlayPause(CCommCtrl* handle, LONG value, short order);
}

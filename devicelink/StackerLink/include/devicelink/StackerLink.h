// StackerLink: the CD changer driver. CStackerLink drives up to three CD changers
// (bus addresses 'A'..'C', numbered 1..3) over the serial control bus through the bus
// client CCommCtrl and the port server.
//
// Commands return 0 or a negative code at once; what a changer answers comes back
// through a ChangerEventCallback, called on the bus client's receive thread, on a
// request's time-out worker, on the worker of ActiveDevReq, or on the caller's thread.
// A callback that touches windows only posts messages.
//
// Event word: code in bits 0..15; bits 16..23 the changer 1..3, 0xF1..0xF3 for MD
// player commands addressed to changer A..C, 0 for library events.
//
// Completion events of record requests carry the record's address as 8 bytes, most
// significant first (0 when the answer is unusable); ChangerRecordFromEvent reads it.
//
// Codes (named in devicelink/Codes.h, devicelink::changer): -1 delayed write still
// waiting; -1101 thread cannot start; -1201 no or unknown "com port"; -1202 cannot write
// it; -2001 bad changer, or a changer that has not answered yet; -2101 event without a
// frame form; -2102 feature missing; -2103 not possible now; -2110 argument out of range
// or null record; -2201 request mutex cannot be made; -2202 a request is pending on this
// changer (any process); -2211 a record is still registered; -2221 time-out; -2222 media
// key cannot be built. Other negative codes are the bus client's.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/cstring.h"
#include "platform/types.h"

using ChangerEventCallback = void (*)(unsigned event, const unsigned char* data, void* context);

// Reads the record address out of a completion event's data (null for "unusable").
inline void* ChangerRecordFromEvent(const unsigned char* data) {
  if (!data) return nullptr;
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 8) | data[i];
  return reinterpret_cast<void*>(static_cast<uintptr_t>(v));
}

class CCbData {
 public:
  virtual ~CCbData() = default;
  virtual void SetBytes(const void* raw4, uint8_t converted);
  virtual void SetValue(uint32_t value, uint8_t converted);
  virtual uint32_t GetValue() const { return value; }
  virtual const uint8_t* GetBytes() const { return raw; }

  uint32_t value = 0;
  uint8_t raw[4] = {};
  uint8_t converted = 0;
};

// A changer's model word: raw[1..2] the disc capacity (big-endian), raw[3] bit 0 memo
// operations, bit 5 CD-Text language operations.
class CCbModelData : public CCbData {
 public:
  // The model's value, plus 200 << 8 (200 discs more) when it came converted.
  void Assign(const CCbData& model);
  int Capacity() const { return (raw[1] << 8) | raw[2]; }
};

class CCbStatusData {
 public:
  virtual ~CCbStatusData() = default;
  virtual void SetBytes(const void* raw8);
  virtual const uint8_t* GetBytes() const { return raw; }

  uint32_t word[2] = {};
  uint16_t half[4] = {};
  uint8_t raw[8] = {};
};

struct CIndexCharData {
  uint32_t index = 0;
  uint8_t bytes[16] = {};
};

struct CTextStringData {
  uint32_t index = 0;
  uint8_t charset = 0;
  uint8_t second = 0;
  CString text;  // UTF-8
};

class CCommCtrl;
class CChangerDevice;
class CExtensionUnitTranslator;
class CRegistryKey;
struct StackerLinkLocks;

class CStackerLink {
 public:
  explicit CStackerLink(ChangerEventCallback callback = nullptr, void* context = nullptr);
  virtual ~CStackerLink();
  CStackerLink(const CStackerLink&) = delete;
  CStackerLink& operator=(const CStackerLink&) = delete;

  int SetCallbackFunction(ChangerEventCallback callback, void* context, int changer);

  int SetComPort(char* portName);
  int GetComPort();
  int OpenCom();
  // Asks the user for the port (COM1 or COM2), keeps it in the settings, opens it and
  // starts looking for the changers that answer.
  int OpenComDlg();
  int CloseCom();
  int WriteCom(CString frame);
  int ReadCom(CString* unused);

  int LockDevice(int changer, int lock);
  int RemoteOn(int changer, int on);
  int CheckLock(int changer, unsigned char& state);
  int PowerOn(int changer, int on);
  int Play(int changer, int track, int disc);
  int OneTrackPlay(int changer, int track, int disc, int flag);
  int SeekPlay(int changer, int minutes, int seconds);
  int SeekPlay(int changer, int seconds);
  int Pause(int changer, int on);
  int Pause(int changer, int track, int disc);
  int OneTrackPause(int changer, int track, int disc, int flag);
  int Stop(int changer, int closeWhenIdle);
  int REW(int changer, int on);
  int FF(int changer, int on);
  int Prev(int changer);
  int Next(int changer);
  int PeakSearch(int changer);
  int FadeOut(int changer, int seconds);
  int FadeIn(int changer, int seconds);

  int ModelNameReq(int changer, CString* name);
  int TocReq(int changer, CIndexCharData* record);
  int PosReq(int changer, CIndexCharData* record);
  int IsrcReq(int changer, CIndexCharData* record);
  int TextLangReq(int changer, CIndexCharData* record);
  int MemoReq(int changer, CTextStringData* record, int kind, int disc, int characterMode);
  int TextReq(int changer, CTextStringData* record, int kind, int index);

  int ModelReq(int changer);
  int StatusReq(int changer);
  int DiscDataReq(int changer);
  int TrackTimeReq(int changer, int track);
  int MemoSetReq(int changer, const CString& memo, int kind, int index);

  int GetModel(int changer, CCbModelData& model, unsigned timeoutMs);
  int GetMediaKey(int changer, CString* key, unsigned timeoutMs);
  int SetTextLang(int changer, unsigned char language, unsigned timeoutMs);
  int GetActiveDev(unsigned timeoutMs, bool pumpMessages);
  int ActiveDevReq();

  int IsRemote(int changer);
  int IsElapsedTimeOn(int changer);
  int ElapsedTimeReq(int changer, int on);
  int GetStatName(int changer, CString& name);
  int SendEventToMd(unsigned event, long value);

  static unsigned char* Xtoa(unsigned char byte);
  static unsigned char Atox(unsigned char digit);

  // The bus client's frame callback; `context` is the controller (frames that arrive
  // without one are dropped).
  static void CAVCallbackFunc(unsigned char* frame, void* context);

  // For tests: the device of a changer (null outside 1..3).
  CChangerDevice* Device(int changer) const;

 private:
  CChangerDevice* Valid(int changer) const;
  int NewDeviceObject(int changer);
  int CheckSelectDevice(int changer);
  void ReceiveCommResponse(const unsigned char* frame);
  void ControlTesslinkResponse(const unsigned char* frame, bool converted);
  void RiDezareCommand(const unsigned char* frame);
  void ExecCallback(unsigned event, const unsigned char* data);
  template <class F>
  int Command(int changer, F f);
  // A request with out-parameters: -2001 for an unknown changer, then -2110 unless
  // `argumentsOk`, then the command.
  template <class F>
  int Request(int changer, bool argumentsOk, F f);

  CRegistryKey* m_key;
  CChangerDevice* m_device[4] = {};
  CCommCtrl* m_comm = nullptr;
  // Set by callers and read by the receive thread as answers come in.
  std::atomic<int> m_activeQuery{0};
  std::atomic<int> m_activeMask{0};
  StackerLinkLocks* m_locks;
  int m_changerCount = 3;
  ChangerEventCallback m_callback = nullptr;
  void* m_context = nullptr;
  CExtensionUnitTranslator* m_translator = nullptr;
};

// The number of the registered message "WM_TESSLINK_CHANGER_CONTROL".
UINT StackerLinkControlMessage();

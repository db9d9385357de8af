// Bus frames, the port server's object names and records, and the port-number lookup,
// shared by the port server PortHub, the bus client library PortCaller and the changer
// driver.
//
// A frame: kind, total length (bytes 0..end byte, at most 32), category, device address,
// command code and parameters, end byte 0xFF.
#pragma once

#include <cstdint>
#include <string>

#include "devicelink/Codes.h"
#include "platform/cstring.h"
#include "platform/types.h"

namespace devicelink {

constexpr int kMaxFrame = 32;
constexpr int kBlockSize = 40;

// Frame kinds.
constexpr uint8_t kKindCommand = 0x81;   // to a bus device
constexpr uint8_t kKindDevice = 0x90;    // from a bus device
constexpr uint8_t kKindRequest = 0x6E;   // to the port server
constexpr uint8_t kKindServer = 0x2E;    // from the port server
constexpr uint8_t kKindMdPlayer = 0xA1;  // MD player to the server or the bar
constexpr uint8_t kKindBar = 0xB0;       // bar to the MD player

// Device addresses.
constexpr uint8_t kChangerA = 'A', kChangerB = 'B', kChangerC = 'C', kMdDeck = 'G';

// Answer status bytes (the low byte of the server's code).
constexpr uint8_t kStatusOk = 0x00;
constexpr uint8_t kStatusLocked = server::status_byte(server::kLocked);          // 0xFC
constexpr uint8_t kStatusBadFrame = server::status_byte(server::kBadRequest);    // 0xF4
constexpr uint8_t kStatusNotClient = server::status_byte(server::kNotClient);    // 0xF5
constexpr uint8_t kStatusRefused = server::status_byte(server::kRefused);        // 0xF7
constexpr uint8_t kStatusWriteFail = server::status_byte(server::kWriteFailed);  // 0xFD
constexpr uint8_t kStatusNotOpen = server::status_byte(server::kNotOpen);        // 0xFF
constexpr uint8_t kStatusClosing = 0x10;
constexpr DWORD kAnswerMarker = 0xFFFFFFFF;

// Records in the 40-byte blocks.
struct RequestRecord {  // written by a client into the port's request block
  DWORD thread_id = 0;
  uint8_t frame[kMaxFrame] = {};
  DWORD secret = 0;  // the client's connection secret (see PortProtocol in the server)
};
struct DeliveryRecord {  // written by the server into a client's delivery block
  uint8_t frame[kMaxFrame] = {};
  uint8_t status = 0;
  uint8_t lock_flags = 0;
  uint8_t reserved[2] = {};
  DWORD lock_owner = 0;
};
static_assert(sizeof(RequestRecord) == kBlockSize);
static_assert(sizeof(DeliveryRecord) == kBlockSize);

// Little-endian u32 in and out of a byte area.
DWORD get_u32(const uint8_t* p);
void put_u32(uint8_t* p, DWORD v);
void to_bytes(const RequestRecord& r, uint8_t out[kBlockSize]);
RequestRecord request_from_bytes(const uint8_t in[kBlockSize]);
void to_bytes(const DeliveryRecord& r, uint8_t out[kBlockSize]);
DeliveryRecord delivery_from_bytes(const uint8_t in[kBlockSize]);

// Copies a frame (its length byte's count, at most 32 bytes) into a zeroed 32-byte area.
void copy_frame(uint8_t out[kMaxFrame], const uint8_t* frame);
// "81070541..." (upper case, no separators) and lower case for the logs.
std::string hex(const uint8_t* bytes, int count, bool upper = true);
std::string frame_hex(const uint8_t* frame, bool upper = true);

// Ports: 1-4 "COM1".."COM4", 5 "TUVO_MD". The name of port n, or "" outside 1-5.
const char* port_name(int number);
// Exact comparison: the port number, or -1 for any other name ("com1" included).
int port_number(const CString& name);

// The named objects of the connection protocol ("%lX": upper-case hex thread id).
CString send_memory_name(int port);
CString send_mutex_name(int port);
CString send_srv_event_name(int port);
CString send_com_event_name(int port);
CString recv_memory_name(int port, DWORD thread);
CString recv_mutex_name(int port, DWORD thread);
CString recv_com_event_name(int port, DWORD thread);
CString recv_cli_event_name(int port, DWORD thread);
constexpr const char* kServerMutexName = "PortHub.exe";
constexpr const char* kConnectionMessage = "WM_CAV_CONNNECTION_REQUEST";

// Settings.
constexpr const char* kSectionPortHub = "PortHub";
constexpr const char* kSectionCdChanger = "CD Changer";
constexpr const char* kValueHwnd = "hWnd";
constexpr const char* kValuePortHubPath = "PortHub path";
constexpr const char* kValueComPort = "com port";

}  // namespace devicelink

// The "com port" setting of the section "CD Changer": "COM1".."COM4" give 1-4, "TUVO_MD"
// gives 5 (exact comparison); a missing value or any other text gives -1201.
int PortNumberFromSetting();

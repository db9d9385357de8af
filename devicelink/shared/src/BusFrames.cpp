/*
 * Turns request and delivery records into 40-byte images and back, builds the names of the kernel
 * objects that the port server and its clients share, and maps port names to numbers. Both records
 * carry a 32-byte frame, at offset 4 in a request and offset 0 in a delivery, so an image must be
 * decoded by the counterpart of the function that made it. The name functions take the port
 * number, and the receive names add a thread id; two processes meet at one object only when every
 * character agrees.
 */
#include "devicelink/BusFrames.h"

#include <cstring>

#include "common/RegistryKey.h"

namespace devicelink {

// Assembled byte by byte, so neither host byte order nor alignment of p matters: 01 02 03 04 gives
// 0x04030201.
DWORD get_u32(const uint8_t* p) {
  return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) |
         (static_cast<DWORD>(p[2]) << 16) | (static_cast<DWORD>(p[3]) << 24);
}

void put_u32(uint8_t* p, DWORD v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

// The frame fills bytes 4 to 35 and the other two fields bring the image to exactly 40 bytes. With
// the thread id in front, CSharedBlock::ReadHead on such a block returns it.
void to_bytes(const RequestRecord& r, uint8_t out[kBlockSize]) {
  put_u32(out, r.thread_id);
  std::memcpy(out + 4, r.frame, kMaxFrame);
  put_u32(out + 36, r.secret);
}

RequestRecord request_from_bytes(const uint8_t in[kBlockSize]) {
  RequestRecord r;
  r.thread_id = get_u32(in);
  std::memcpy(r.frame, in + 4, kMaxFrame);
  r.secret = get_u32(in + 36);
  return r;
}

void to_bytes(const DeliveryRecord& r, uint8_t out[kBlockSize]) {
  std::memcpy(out, r.frame, kMaxFrame);
  out[32] = r.status;
  out[33] = r.lock_flags;
  // Zeroed so that no stack garbage reaches the block; delivery_from_bytes ignores these two
  // bytes.
  out[34] = out[35] = 0;
  put_u32(out + 36, r.lock_owner);
}

DeliveryRecord delivery_from_bytes(const uint8_t in[kBlockSize]) {
  DeliveryRecord r;
  std::memcpy(r.frame, in, kMaxFrame);
  r.status = in[32];
  r.lock_flags = in[33];
  r.lock_owner = get_u32(in + 36);
  return r;
}

void copy_frame(uint8_t out[kMaxFrame], const uint8_t* frame) {
  std::memset(out, 0, kMaxFrame);
  if (!frame) return;
  // Byte 1 is the frame's own length, clamped to 2..32: 200 copies 32 bytes and 0 copies 2.
  int n = frame[1];
  if (n > kMaxFrame) n = kMaxFrame;
  if (n < 2) n = 2;
  std::memcpy(out, frame, static_cast<size_t>(n));
}

std::string hex(const uint8_t* bytes, int count, bool upper) {
  static const char* U = "0123456789ABCDEF";
  static const char* L = "0123456789abcdef";
  const char* d = upper ? U : L;
  std::string s;
  for (int i = 0; i < count; ++i) {
    s += d[bytes[i] >> 4];
    s += d[bytes[i] & 15];
  }
  return s;
}

// Clamps the length byte as copy_frame does, but the frame must not be null.
std::string frame_hex(const uint8_t* frame, bool upper) {
  int n = frame[1];
  if (n > kMaxFrame) n = kMaxFrame;
  if (n < 2) n = 2;
  return hex(frame, n, upper);
}

const char* port_name(int number) {
  static const char* names[] = {"COM1", "COM2", "COM3", "COM4", "TUVO_MD"};
  // An unknown number gives an empty string, not null, so callers can compare the result directly.
  return number >= 1 && number <= 5 ? names[number - 1] : "";
}

int port_number(const CString& name) {
  for (int n = 1; n <= 5; ++n)
    if (name == port_name(n)) return n;
  return -1;
}

CString send_memory_name(int port) {
  return CString::Formatted("__PORTHUB_SEND_MEMORY_COM%d__", port);
}
CString send_mutex_name(int port) {
  return CString::Formatted("__PORTHUB_SEND_MUTEX_COM%d__", port);
}
CString send_srv_event_name(int port) {
  return CString::Formatted("__PORTHUB_SEND_SRV_EVENT_COM%d__", port);
}
CString send_com_event_name(int port) {
  return CString::Formatted("__PORTHUB_SEND_COM_EVENT_COM%d__", port);
}
// The thread id is printed as unpadded upper-case hex: port 2 and thread 0xABC end in COM2_ABC__.
CString recv_memory_name(int port, DWORD t) {
  return CString::Formatted("__PORTHUB_RECV_MOMORY_COM%d_%lX__", port,
                            static_cast<unsigned long>(t));
}
CString recv_mutex_name(int port, DWORD t) {
  return CString::Formatted("__PORTHUB_RECV_MUTEX_COM%d_%lX)__", port,
                            static_cast<unsigned long>(t));
}
CString recv_com_event_name(int port, DWORD t) {
  return CString::Formatted("__PORTHUB_RECV_COM_EVENT_COM%d_%lX__", port,
                            static_cast<unsigned long>(t));
}
CString recv_cli_event_name(int port, DWORD t) {
  return CString::Formatted("__PORTHUB_RECV_CLI_EVENT_COM%d_%lX__", port,
                            static_cast<unsigned long>(t));
}

}  // namespace devicelink

int PortNumberFromSetting() {
  CRegistryKey key(kZentaroMaker, kZentaroFamily, devicelink::kSectionCdChanger);
  CString value;
  // A missing value and an unknown port name both end as kNoComPort, so callers test for one
  // result.
  if (!key.ReadString(devicelink::kValueComPort, value)) return devicelink::bus::kNoComPort;
  int n = devicelink::port_number(value);
  return n > 0 ? n : devicelink::bus::kNoComPort;
}

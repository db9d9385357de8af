// One 36-byte air-data packet of the FM multiplex data broadcast, exactly as the air-data
// driver delivers it, with the tuner whose reception thread received it.
//
//   byte 0   bit 1 reception good (must be 1), bit 4 reception error (must be 0)
//   byte 2   bits 0-3 data type, bit 5 last packet of its data group, bits 6-7 the
//            version, read swapped: bit 6 is its high bit, bit 7 its low bit
//   data types other than 13:
//   byte 3   program number; byte 4 bits 0-5 page number, bits 6-7 sub-number
//   byte 5   index of the packet in its data group; bytes 6-23 the payload (18 bytes)
//   data type 13:
//   byte 3   bits 4-7 the packet index; byte 4 bits 0-3 the sub-number, which is also
//            the first of the 20 payload bytes 4-23; program and page read as 0
// Bytes 1 and 24-35 are not read.
#pragma once

#include <cstring>

#include "platform/types.h"

class CBroadcastTuner;

class CAirPacket {
 public:
  static constexpr int kSize = 36;

  // All zero, no owner.
  CAirPacket() { std::memset(m_bytes, 0, kSize); }
  explicit CAirPacket(const BYTE* bytes, CBroadcastTuner* owner = nullptr) : m_pOwner(owner) {
    std::memcpy(m_bytes, bytes, kSize);
  }

  void SetBytes(const BYTE* bytes) { std::memcpy(m_bytes, bytes, kSize); }
  const BYTE* GetBytes() const { return m_bytes; }

  int GetDataType() const { return m_bytes[2] & 0x0F; }
  BOOL IsLastPacket() const { return (m_bytes[2] >> 5) & 1; }
  int GetVersion() const { return ((m_bytes[2] >> 6) & 1) * 2 + ((m_bytes[2] >> 7) & 1); }
  int GetProgramNumber() const { return IsShort() ? 0 : m_bytes[3]; }
  int GetPageNumber() const { return IsShort() ? 0 : m_bytes[4] & 0x3F; }
  int GetSubNumber() const { return IsShort() ? m_bytes[4] & 0x0F : m_bytes[4] >> 6; }
  int GetPacketIndex() const { return IsShort() ? m_bytes[3] >> 4 : m_bytes[5]; }
  // Where the payload starts and how long it is: 6 and 18, or 4 and 20 for data type 13.
  int GetPayloadOffset() const { return IsShort() ? 4 : 6; }
  int GetPayloadSize() const { return IsShort() ? 20 : 18; }
  // Reception not good, or in error: the packet is not used.
  BOOL IsRejected() const { return (m_bytes[0] & 0x02) == 0 || (m_bytes[0] & 0x10) != 0; }

  void SetOwner(CBroadcastTuner* owner) { m_pOwner = owner; }
  CBroadcastTuner* GetOwner() const { return m_pOwner; }

 private:
  bool IsShort() const { return GetDataType() == 13; }

  BYTE m_bytes[kSize];
  CBroadcastTuner* m_pOwner = nullptr;
};

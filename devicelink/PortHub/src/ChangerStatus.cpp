/*
 * Turns frames from a CD changer into a state code and a flag on the device-status object.
 * Register ties the object to one changer number; until then Update ignores what it is given.
 * Update reads the current state, works out the new values from the frame and writes the record
 * back, so fields it does not touch keep their contents. Frames it does not recognise cause no
 * write.
 */
#include "ChangerStatus.h"

#include "common/RegistryKey.h"
#include "devicelink/BusFrames.h"
#include "platform/com/com.h"

CChangerStatus::CChangerStatus() {
  CoInitialize(nullptr);
  m_client.Create();
}

bool CChangerStatus::Enabled() {
  CRegistryKey key(kZentaroMaker, kZentaroFamily, devicelink::kSectionPortHub);
  CString v;
  // A missing value counts as off.
  if (!key.ReadString("CD_STAT_NOTIFY", v)) return false;
  return v == "on" || v == "On" || v == "ON";
}

CChangerStatus::~CChangerStatus() {
  // The owner's last two calls; the client's own end repeats them and releases the object.
  m_client.Call14();
  m_client.Call8();
}

int CChangerStatus::Register(int number) {
  if (number < 1 || number > 3) return -1;
  int r = m_client.RegisterDevice(CString::Formatted("Tesslink_CD%d", number), 0, 0, 0);
  if (r < 0) return r;
  m_number = number;
  return m_client.Call13(1);
}

void CChangerStatus::Update(const uint8_t* f) {
  // Byte 3 names the changer: number 2 follows frames with 0x42 there.
  if (!m_number || f[0] != 0x90 || f[2] != 0x05 || f[3] != 0x40 + m_number) return;
  DeviceStateRecord s{};
  if (m_client.GetState(&s) != 0) return;
  const uint8_t code = f[4], p = f[5];
  int32_t value0 = s.code;
  int aux = -1;  // byte 1 of value 1
  bool match = true;
  if (code == 0x01 && p == 0x02) {
    // Lifts just the lower codes to 0x100; a state already at or above it is left as it is.
    if (value0 >= 0x100) return;
    value0 = 0x100;
  } else if (code == 0x01 && p == 0x03) {
    value0 = 0x001;
  } else if (code == 0x02) {
    switch (p) {
      case 0x01: value0 = 0x102; break;
      case 0x02: value0 = 0x101; break;
      case 0x03: value0 = 0x103; break;
      case 0x21: value0 = 0x201; break;
      case 0x25: value0 = 0x202; break;
      case 0x40:
        value0 = 0x101;
        aux = 2;
        break;
      default: match = false;
    }
  } else if (code == 0x20 && p == 0x20) {
    const uint8_t b6 = f[6];
    // Bit 0x10 overrides the low four bits, while bit 0x20 sets the flag separately. For 0x21 the
    // low bits give 0x102 and the flag becomes 2.
    if (b6 & 0x10) {
      value0 = 0x001;
    } else {
      switch (b6 & 0x0F) {
        case 0: value0 = 0x101; break;
        case 1: value0 = 0x102; break;
        case 2: value0 = 0x103; break;
        case 3:
        case 15: value0 = 0x004; break;
        case 4: value0 = 0x201; break;
        case 5: value0 = 0x202; break;
        case 6:
        case 8: value0 = 0x300; break;
        default: value0 = f[10] > 0 ? 0x100 : 0x101;
      }
    }
    if (b6 & 0x20) aux = 2;
  } else if (code == 0x20 && p == 0x50) {
    value0 = 0x102;
  } else if (code == 0x20 && (p == 0x80 || p == 0x93)) {
    // Changes the flag alone; the code read from the object is written back as it was.
    aux = 2;
  } else if (code == 0x20 && (p == 0x81 || p == 0x82 || p == 0x94 || p == 0x95)) {
    aux = 1;
  } else {
    match = false;
  }
  if (!match) return;
  s.code = value0;
  if (aux >= 0) s.flag = static_cast<uint8_t>(aux);
  m_client.SetState(s);
}

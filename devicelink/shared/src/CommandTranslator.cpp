/*
 * Rewrites 32-byte command frames from one address and key scheme into another. TranslateFrame
 * copies the input, points m_cursor at the output and passes the address byte onward; Translate
 * chooses a table and an output address, and TranslateChanger does the same for changers, whose
 * disc numbers need their own coding. The matching row supplies the new command bytes and length,
 * and Put appends the result over the copy. A frame with no matching row therefore leaves as it
 * came.
 */
#include "devicelink/CommandTranslator.h"

#include <cstring>
#include <initializer_list>

namespace {

// key is matched with the input's command byte. length counts the whole output frame: six leading
// bytes, the data and the closing 0xFF, so 7 means no data.
struct Row {
  uint8_t key, high, low, length;
};

#include "translator_tables.inc"

// The first row wins when a key occurs twice, so row order in a table matters.
template <size_t N>
const Row* find(const Row (&table)[N], uint8_t key) {
  for (const Row& r : table)
    if (r.key == key) return &r;
  return nullptr;
}

}  // namespace

uint8_t CCommandTranslator::ToBcd(uint8_t n) {
  if (n / 10 >= 10) return 0;
  return static_cast<uint8_t>(((n / 10) << 4) | (n % 10));
}

// Discs 1 to 99 are BCD and 100 is 0x00; higher ones continue above 0x99, so 101 + 0x36 gives 0x9B
// and 201 gives 0xFF.
uint8_t CCommandTranslator::DiscToCode(uint8_t disc) {
  if (disc == 100) return 0x00;
  if (disc > 100) return static_cast<uint8_t>((disc + 0x36) % 256);
  return ToBcd(disc);
}

uint8_t CCommandTranslator::FromBcd(uint8_t code) {
  if ((code >> 4) > 9 || (code & 15) > 9) return 0;
  return static_cast<uint8_t>(10 * (code >> 4) + (code & 15));
}

// Reverses DiscToCode. Digits are not checked here: 0x1A gives 10 + 10 = 20, where FromBcd would
// return 0.
uint8_t CCommandTranslator::CodeToDisc(uint8_t code) {
  if (code == 0x00) return 100;
  if (code > 0x99) return static_cast<uint8_t>(code - 0x36);
  return static_cast<uint8_t>(10 * (code >> 4) + (code & 15));
}

uint8_t CCommandTranslator::BcdToNumber(uint8_t code) {
  return static_cast<uint8_t>(10 * (code >> 4) + (code & 15));
}

void CCommandTranslator::TranslateChanger(const uint8_t* p, uint8_t address) {
  const Row* r = find(kChanger, p[1]);
  if (!r) return;
  const int L = r->length;
  for (uint8_t b : {uint8_t{0x90}, r->length, uint8_t{0x05}, address, r->high, r->low}) Put(b);
  if (L > 7) {
    const uint8_t key = p[1];
    switch (key) {
      case 0x40:
      case 0x41:
      case 0x42:
      case 0x43:
      case 0x44:
      case 0x48:
      case 0x4A:
      case 0x58:
      case 0x5A:
      case 0x61:
      case 0x63:
        Put(CodeToDisc(p[2]));
        // Seven framing bytes and the disc byte are already accounted for, which leaves L - 8.
        for (int i = 0; i < L - 8; ++i) Put(p[3 + i]);
        break;
      case 0x52:
      case 0x53:
      case 0x54:
      case 0x55: Put(CodeToDisc(p[2])); break;
      case 0x50:
      case 0x51:
      case 0x60:
      case 0x62:
        Put(CodeToDisc(p[2]));
        for (int i = 0; i < L - 8; ++i) Put(FromBcd(p[3 + i]));
        break;
      // The disc code is the fourth data byte here: 01 00 00 9B 12 becomes 01 00 00 65 0C, disc
      // 101 and number 12.
      case 0x70:
        Put(p[2]);
        Put(p[3]);
        Put(p[4]);
        Put(CodeToDisc(p[5]));
        Put(FromBcd(p[6]));
        break;
      default:
        for (int i = 0; i < L - 7; ++i) Put(p[2 + i]);
    }
  }
  Put(0xFF);
}

void CCommandTranslator::Translate(const uint8_t* p) {
  const uint8_t a = p[0];
  // Addresses 0x98 to 0x9A become 0x41 to 0x43.
  if (a >= 0x98 && a <= 0x9A) return TranslateChanger(p, static_cast<uint8_t>(a - 0x57));
  const Row* r = nullptr;
  uint8_t address = 0;
  bool md = false;
  switch (a) {
    case 0xAC:
      r = find(kTableAC, p[1]);
      address = 'D';
      break;
    case 0xB8:
    case 0xB9:
      r = find(kTableMd, p[1]);
      address = static_cast<uint8_t>(a - 0x71);
      md = true;
      break;
    case 0xC8:
      r = find(kTableC8, p[1]);
      address = 'a';
      break;
    case 0xC9:
      r = find(kTableC9, p[1]);
      address = 'E';
      break;
    case 0xCA:
      r = find(kTableCA, p[1]);
      address = 'b';
      break;
    default: return;
  }
  if (!r) return;
  const int L = r->length;
  for (uint8_t b : {uint8_t{0x90}, r->length, uint8_t{0x05}, address, r->high, r->low}) Put(b);
  if (L > 7) {
    // Only the fourth and fifth data bytes are BCD: 12 34 becomes 0C 22, and the rest pass
    // unchanged.
    if (md && p[1] == 0x60) {
      Put(p[2]);
      Put(p[3]);
      Put(p[4]);
      Put(BcdToNumber(p[5]));
      Put(BcdToNumber(p[6]));
      Put(p[7]);
    } else if (md && (p[1] == 0x50 || p[1] == 0x51 || p[1] == 0x62)) {
      Put(p[2]);
      Put(p[3]);
      Put(BcdToNumber(p[4]));
      Put(BcdToNumber(p[5]));
    } else if (md && p[1] == 0x54) {
      Put(p[2]);
      Put(BcdToNumber(p[3]));
      Put(BcdToNumber(p[4]));
    } else {
      for (int i = 0; i < L - 7; ++i) Put(p[2 + i]);
    }
  }
  Put(0xFF);
}

void CCommandTranslator::TranslateFrame(const uint8_t* frame, uint8_t* out) {
  m_cursor = out;
  // Copying first is what lets unmatched frames pass through. Both buffers must hold 32 bytes.
  std::memcpy(out, frame, 32);
  if (frame[2] != 0x07) return;
  const uint8_t a = frame[3];
  if ((a >= 0x90 && a <= 0x95) || a == 0xB0 || a == 0xB1 || a == 0xC0 || a == 0xC1 || a == 0xC2 ||
      a == 0xA4) {
    std::memset(out, 0, 32);
    return;
  }
  Translate(frame + 3);
}

// These addresses land on 0x41 to 0x43 too, the same outputs the base class gives 0x98 to 0x9A.
void CExtensionUnitTranslator::Translate(const uint8_t* p) {
  if (p[0] >= 0x9B && p[0] <= 0x9D) TranslateChanger(p, static_cast<uint8_t>(p[0] - 0x5A));
}

bool CExtensionUnitTranslator::TranslateExtensionFrame(const uint8_t* frame, uint8_t* out) {
  // Tested before anything is written, so false means out is untouched.
  if (frame[3] < 0x9B || frame[3] > 0x9D) return false;
  TranslateFrame(frame, out);
  return true;
}

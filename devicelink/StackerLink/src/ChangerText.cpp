/*
 * Turns single bytes of the changers' text into CP932 bytes appended to a caller's string. CD-Text
 * bytes are copied or folded to plain letters depending on the character set, while memo bytes go
 * either through a one-byte mapping or through two_byte, which yields a code written high byte
 * first. Nothing is kept between calls, so the caller feeds the bytes in order.
 */
#include "ChangerText.h"

namespace stackerlink {
namespace {

// Latin letters with marks fold to their plain letter (0xC0..0xFF).
const char kFold[] =
    "AAAAAA CEEEEIIIIDNOOOOO OUUUUY  "
    "aaaaaa ceeeeiiiidnooooo ouuuuy y";

// Needs b >= 0xC0, which both callers check first; 0xC9 reads entry 9 and gives 'E'.
char fold(uint8_t b) { return kFold[b - 0xC0]; }

const uint16_t k07[] = {0xF997, 0xF999, 0xF99B, 0xF99D, 0xF99F};
const uint16_t k0C[] = {0xF9D9, 0xF9DB, 0xF9DD, 0xF9B9};
const uint16_t k11[] = {0xF998, 0xF99A, 0xF99C, 0xF99E, 0xF9A0};
const uint16_t k16[] = {0xF9A1, 0xF9A3, 0xF9A5, 0xF9A7, 0xF9A9,
                        0xF9AB, 0xF9AD, 0xF9AF, 0xF9B1, 0xF9B3};
const uint16_t k80[] = {0xF9B5, 0xF9B7, 0xF9BA, 0xF9BC, 0xF9BE, 0xF9C0, 0xF9C1, 0xF9C2,
                        0xF9C3, 0xF9C4, 0xF9C5, 0xF9C8, 0xF9CB, 0xF9CE, 0xF9D1, 0xF9D4};
const uint16_t k90[] = {0xF9D5, 0xF9D6, 0xF9D7, 0xF9D8, 0xF9DA, 0xF9DC, 0xF9DE,
                        0xF9DF, 0xF9E0, 0xF9E1, 0xF9E2, 0xF9E3, 0xF9E5, 0xF9E9};

// Tests run in ascending order, so each range starts just after the one before it. 0x41 gives
// 0xF840 + 0x21 = 0xF861.
uint16_t two_byte(uint8_t b) {
  if (b <= 0x05 || b == 0x7F || b == 0xA0) return 0xF840;
  if (b == 0x06) return 0xF9E8;
  if (b <= 0x0B) return k07[b - 0x07];
  if (b <= 0x0F) return k0C[b - 0x0C];
  if (b == 0x10) return 0xF84D;
  if (b <= 0x15) return k11[b - 0x11];
  if (b <= 0x1F) return k16[b - 0x16];
  if (b <= 0x5E) return static_cast<uint16_t>(0xF840 + (b - 0x20));
  // The run restarts at 0xF880 because 0x7F can't be a CP932 trail byte; 0x5E still gives 0xF87E.
  if (b <= 0x7E) return static_cast<uint16_t>(0xF880 + (b - 0x5F));
  if (b <= 0x8F) return k80[b - 0x80];
  if (b <= 0x9D) return k90[b - 0x90];
  if (b <= 0x9F) return 0x0000;
  if (b <= 0xFC) return static_cast<uint16_t>(0xF800 + b);
  return static_cast<uint16_t>(0xF940 + (b - 0xFD));
}

}  // namespace

void append_cdtext(std::string& out, uint8_t b, uint8_t charset) {
  const bool raw = charset == 0x00 || (charset >= 0x3F && charset <= 0x80);
  if (raw || b < 0x80) {
    out.push_back(static_cast<char>(b));
    return;
  }
  out.push_back(b >= 0xC0 ? fold(b) : ' ');
}

void append_memo(std::string& out, uint8_t b, bool twoByte) {
  if (twoByte) {
    const uint16_t c = two_byte(b);
    out.push_back(static_cast<char>(c >> 8));
    out.push_back(static_cast<char>(c & 0xFF));
    return;
  }
  // This range and 0x80..0x9F land together on 0xA6..0xDF, half-width katakana in CP932.
  if (b >= 0x06 && b <= 0x1F)
    out.push_back(static_cast<char>(b + 0xA0));
  else if (b >= 0x80 && b <= 0x9F)
    out.push_back(static_cast<char>(b + 0x40));
  else if (b >= 0xA0 && b <= 0xBF)
    out.push_back(' ');
  else if (b >= 0xC0)
    out.push_back(fold(b));
  else
    out.push_back(static_cast<char>(b));
}

}  // namespace stackerlink

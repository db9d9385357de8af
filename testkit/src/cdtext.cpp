/*
 * Builds the 18-byte CD-Text packs for a test's titles and performers, and wraps them as a drive's
 * answer. In packs() each block starts its sequence count at zero, and the count runs on through
 * titles, performers and the optional three size packs.
 */
#include "testkit/cdtext.h"

#include <algorithm>

namespace testkit::cdtext {
namespace {

void text_packs(std::vector<uint8_t>& out, uint8_t type, const Block& b,
                const std::vector<std::string>& texts, uint8_t& sequence) {
  if (texts.empty()) return;
  // Codes from 0x80 up are double-byte, so their texts end in two zero bytes.
  const bool dbcc = b.code >= 0x80;
  // The stream of text bytes, with the track each byte belongs to.
  std::vector<uint8_t> bytes;
  std::vector<int> track_of;
  std::vector<int> pos_in_text;
  for (size_t t = 0; t < texts.size(); ++t) {
    std::string s = texts[t];
    s.push_back('\0');
    if (dbcc) s.push_back('\0');
    for (size_t i = 0; i < s.size(); ++i) {
      bytes.push_back(static_cast<uint8_t>(s[i]));
      track_of.push_back(static_cast<int>(t));
      pos_in_text.push_back(static_cast<int>(i));
    }
  }
  // A pack's header describes its first text byte. With "Greatest Hits" and "One", the second pack
  // starts at byte 12, the final "s": track 0, position 12. It also carries all of "One", then
  // zeros. Positions above 15 are given as 15, the most that four bits hold.
  for (size_t at = 0; at < bytes.size(); at += 12) {
    uint8_t p[18] = {};
    p[0] = type;
    p[1] = static_cast<uint8_t>(track_of[at]);
    p[2] = sequence++;
    p[3] = static_cast<uint8_t>((dbcc ? 0x80 : 0) | ((b.number & 7) << 4) |
                                std::min(pos_in_text[at], 15));
    for (size_t i = 0; i < 12 && at + i < bytes.size(); ++i) p[4 + i] = bytes[at + i];
    for (uint8_t v : p) out.push_back(v);
  }
}

}  // namespace

std::vector<uint8_t> packs(const std::vector<Block>& blocks) {
  std::vector<uint8_t> out;
  for (const Block& b : blocks) {
    uint8_t sequence = 0;
    text_packs(out, 0x80, b, b.titles, sequence);
    text_packs(out, 0x81, b, b.performers, sequence);
    if (!b.size_info) continue;
    for (uint8_t i = 0; i < 3; ++i) {
      uint8_t p[18] = {};
      p[0] = 0x8F;
      p[1] = i;
      p[2] = sequence++;
      p[3] = static_cast<uint8_t>((b.number & 7) << 4);
      if (i == 0) {
        p[4] = b.code;
        p[5] = 1;
        // The last track number: titles[0] belongs to track 0, so 11 titles give 10.
        p[6] = static_cast<uint8_t>(b.titles.empty() ? 1 : b.titles.size() - 1);
      }
      if (i == 2) p[12] = b.language;
      for (uint8_t v : p) out.push_back(v);
    }
  }
  return out;
}

std::vector<uint8_t> answer(const std::vector<Block>& blocks) {
  std::vector<uint8_t> body = packs(blocks);
  std::vector<uint8_t> out;
  out.reserve(body.size() + 4);
  // The length, high byte first, leaves out its own two bytes but counts the two zeros after it:
  // one pack gives 20.
  out.push_back(static_cast<uint8_t>((body.size() + 2) >> 8));
  out.push_back(static_cast<uint8_t>(body.size() + 2));
  out.push_back(0);
  out.push_back(0);
  for (uint8_t b : body) out.push_back(b);
  return out;
}

}  // namespace testkit::cdtext

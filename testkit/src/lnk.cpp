/*
 * Builds the bytes of a Windows shell link in memory from a set of fields. The fixed header comes
 * first, then the optional id list, the target block and the counted strings, and last an empty
 * end block. The parts follow each other without padding, so their order and the header flags are
 * all a reader has to find them.
 */
#include "testkit/lnk.h"

#include <cstdint>

#include "platform/text.h"

namespace testkit {

namespace {

void put16(std::string& out, uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

// Low half first, and low byte first within it: 0x12345678 is written as 78 56 34 12.
void put32(std::string& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

std::string utf16z(const std::string& utf8) {
  std::string out;
  for (char16_t c : platform::text::utf8_to_utf16(utf8)) put16(out, c);
  put16(out, 0);
  return out;
}

}  // namespace

std::string make_lnk(const LnkFields& fields) {
  // Each of the first five bits announces a part written below under the same condition. If the
  // two disagreed, a reader would take one part for another.
  uint32_t flags = 0;
  if (!fields.id_list.empty()) flags |= 0x1;
  if (!fields.target.empty()) flags |= 0x2;
  if (!fields.description.empty()) flags |= 0x4;
  if (!fields.working_dir.empty()) flags |= 0x10;
  if (!fields.arguments.empty()) flags |= 0x20;
  if (fields.unicode) flags |= 0x80;

  std::string out;
  // The header size, 76 bytes: 4 + 16 + 4 + 4 + 24 + 4 + 4 + 4 + 2 + 10.
  put32(out, 0x4C);
  out += std::string("\x01\x14\x02\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46", 16);
  put32(out, flags);
  put32(out, 0x20);              // attributes: archive
  out += std::string(24, '\0');  // creation, access and write times
  put32(out, 0);                 // file size
  put32(out, 0);                 // icon index
  put32(out, 1);                 // show normally
  put16(out, 0);                 // hot key
  out += std::string(10, '\0');  // reserved

  if (!fields.id_list.empty()) {
    put16(out, static_cast<uint32_t>(fields.id_list.size()));
    out += fields.id_list;
  }

  if (!fields.target.empty()) {
    // Header, volume id, local base path, common path suffix (empty) and, with the
    // longer header, their UTF-16 forms.
    const uint32_t header = fields.unicode_target ? 0x24 : 0x1C;
    std::string volume;
    // Four 32-bit fields and the one-byte empty label make 17; the label begins at 16.
    put32(volume, 0x11);  // size
    put32(volume, 3);     // fixed drive
    put32(volume, 0x12345678);
    put32(volume, 0x10);  // label offset
    volume += '\0';
    const std::string local = platform::text::utf8_to_cp932(fields.target) + '\0';
    const std::string suffix(1, '\0');
    std::string wide_local, wide_suffix;
    if (fields.unicode_target) {
      wide_local = utf16z(fields.target);
      wide_suffix = utf16z("");
    }
    // Offsets count from the size field of this block. With the short header and an eight-byte
    // target they are 28, 45 and 54, and the size is 55.
    const uint32_t volume_off = header;
    const uint32_t local_off = volume_off + static_cast<uint32_t>(volume.size());
    const uint32_t suffix_off = local_off + static_cast<uint32_t>(local.size());
    const uint32_t wide_local_off = suffix_off + static_cast<uint32_t>(suffix.size());
    const uint32_t wide_suffix_off = wide_local_off + static_cast<uint32_t>(wide_local.size());
    const uint32_t size = wide_suffix_off + static_cast<uint32_t>(wide_suffix.size());
    put32(out, size);
    put32(out, header);
    put32(out, 0x1);  // volume id and local base path
    put32(out, volume_off);
    put32(out, local_off);
    put32(out, 0);  // no network link
    put32(out, suffix_off);
    if (fields.unicode_target) {
      put32(out, wide_local_off);
      put32(out, wide_suffix_off);
    }
    out += volume + local + suffix + wide_local + wide_suffix;
  }

  for (const std::string* s : {&fields.description, &fields.working_dir, &fields.arguments}) {
    if (s->empty()) continue;
    if (fields.unicode) {
      const std::u16string w = platform::text::utf8_to_utf16(*s);
      // Counts UTF-16 units, not bytes, and no terminator is written.
      put16(out, static_cast<uint32_t>(w.size()));
      for (char16_t c : w) put16(out, c);
    } else {
      const std::string m = platform::text::utf8_to_cp932(*s);
      // Here the count is in CP932 bytes.
      put16(out, static_cast<uint32_t>(m.size()));
      out += m;
    }
  }
  put32(out, 0);  // no extra data blocks
  return out;
}

}  // namespace testkit

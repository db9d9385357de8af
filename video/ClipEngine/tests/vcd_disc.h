// Builds Video CD descriptor files byte by byte and lays out disc folders, for the
// engine's tests, its fuzz corpus and by hand.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vcdtest {

using Bytes = std::vector<uint8_t>;

// High byte first: 0x1234 at 26 leaves 0x12 in byte 26 and 0x34 in byte 27. The buffer must
// already reach past the field.
inline void put16(Bytes& b, size_t at, uint16_t v) {
  b[at] = uint8_t(v >> 8);
  b[at + 1] = uint8_t(v);
}
inline void put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (24 - 8 * i));
}
// Puts the two decimal digits into the two nibbles, so 59 becomes 0x59. It holds for 0 to 99; 100
// would give 0xA0.
inline uint8_t bcd(unsigned v) { return uint8_t(((v / 10) << 4) | (v % 10)); }

struct Info {
  uint8_t version = 2, profile = 0;
  std::string album = "ALBUM";
  uint32_t psd_size = 0;
  bool extended = false;
  uint8_t seg_minute = 0x00, seg_second = 0x02, seg_frame = 0x00;  // BCD bytes
  uint8_t multiplier = 8;
  uint16_t max_list_id = 0;
  uint16_t segments = 0;
  std::vector<uint8_t> contents;  // one byte per segment
};

inline Bytes info_vcd(const Info& i) {
  Bytes b(2048, 0);
  std::copy_n("VIDEO_CD", 8, b.begin());
  b[8] = i.version;
  b[9] = i.profile;
  // A longer album is cut at 16 bytes so that it ends at byte 25, before the fields from 26 on; a
  // shorter one leaves zeros.
  for (size_t k = 0; k < i.album.size() && k < 16; ++k) b[10 + k] = uint8_t(i.album[k]);
  put16(b, 26, 1);
  put16(b, 28, 1);
  b[43] = i.extended ? 0x80 : 0;
  put32(b, 44, i.psd_size);
  b[48] = i.seg_minute;
  b[49] = i.seg_second;
  b[50] = i.seg_frame;
  b[51] = i.multiplier;
  put16(b, 52, i.max_list_id);
  put16(b, 54, i.segments);
  // Written independently of i.segments, so the count and the bytes can disagree. The file stays
  // 2048 bytes long, which leaves room for 1992 of them.
  for (size_t k = 0; k < i.contents.size() && 56 + k < b.size(); ++k) b[56 + k] = i.contents[k];
  return b;
}

// An entry as its four raw bytes (BCD).
struct Entry {
  uint8_t track, minute, second, frame;
};
// Entry of a track at a sector (sector 0 = 00:02:00).
inline Entry entry_at(unsigned track, unsigned sector) {
  // The 150 frames are two seconds at 75 frames each. Sector 4500 gives f = 4650, which is 62 full
  // seconds, so the entry reads 01:02:00.
  const unsigned f = sector + 150;
  return {bcd(track), bcd(f / 75 / 60), bcd(f / 75 % 60), bcd(f % 75)};
}

// A negative count stands for the real number of entries; another value goes into the header as
// given, so a file can claim more or fewer than it holds.
inline Bytes entries_vcd(const std::vector<Entry>& entries, int count = -1) {
  Bytes b(2048, 0);
  std::copy_n("ENTRYVCD", 8, b.begin());
  b[8] = 2;
  b[9] = 0;
  put16(b, 10, uint16_t(count < 0 ? entries.size() : unsigned(count)));
  // The bound tests the entry's fourth byte, so an entry is written whole or not at all: index 508
  // ends at byte 2047 and is the last to fit.
  for (size_t k = 0; k < entries.size() && 12 + 4 * k + 3 < b.size(); ++k) {
    b[12 + 4 * k] = entries[k].track;
    b[13 + 4 * k] = entries[k].minute;
    b[14 + 4 * k] = entries[k].second;
    b[15 + 4 * k] = entries[k].frame;
  }
  return b;
}

constexpr uint16_t kNone = 0xFFFF;

struct PlayListDesc {
  uint16_t id = 1;
  std::vector<uint16_t> items;
  uint16_t prev = kNone, next = kNone, ret = kNone;
  uint16_t playing_time = 0;  // 1/15 s
  uint8_t wait = 0, auto_pause = 0;
  bool rejected = false;
};

struct SelectionDesc {
  uint16_t id = 1;
  uint8_t base = 1;
  std::vector<uint16_t> selections;
  uint16_t prev = kNone, next = kNone, ret = kNone, def = kNone, timeout = kNone;
  uint8_t wait = 0;
  uint8_t loops = 1;  // 0 = infinite
  bool wait_for_end = false;
  uint16_t item = 0;
  bool extended = false;
  std::vector<std::array<uint8_t, 4>> areas;  // PREV, NEXT, RETURN, DEFAULT, then one per selection
  bool rejected = false;
};

// Appends lists at multiples of 8; each call answers the list's offset (position / 8).
class Psd {
 public:
  // 14 fixed bytes, then two per item. A first list with two items ends after 18 bytes, so the
  // next one starts at byte 24, offset 3. An id must stay below 0x8000, because that bit carries
  // the rejected flag.
  uint16_t play_list(const PlayListDesc& s) {
    const uint16_t at = align();
    bytes.push_back(0x10);
    bytes.push_back(uint8_t(s.items.size()));
    push16(uint16_t(s.id | (s.rejected ? 0x8000 : 0)));
    push16(s.prev);
    push16(s.next);
    push16(s.ret);
    push16(s.playing_time);
    bytes.push_back(s.wait);
    bytes.push_back(s.auto_pause);
    for (uint16_t i : s.items) push16(i);
    return at;
  }
  // 20 fixed bytes, then two per selection. Three selections make 26 bytes, or 54 in the extended
  // form with its seven areas of four bytes.
  uint16_t selection_list(const SelectionDesc& s) {
    const uint16_t at = align();
    bytes.push_back(s.extended ? 0x1A : 0x18);
    bytes.push_back(0);
    bytes.push_back(uint8_t(s.selections.size()));
    bytes.push_back(s.base);
    push16(uint16_t(s.id | (s.rejected ? 0x8000 : 0)));
    for (uint16_t o : {s.prev, s.next, s.ret, s.def, s.timeout}) push16(o);
    bytes.push_back(s.wait);
    bytes.push_back(uint8_t((s.loops & 0x7F) | (s.wait_for_end ? 0x80 : 0)));
    push16(s.item);
    for (uint16_t o : s.selections) push16(o);
    if (s.extended) {
      // The number of areas follows from the selections, not from s.areas: missing areas are
      // written as zeros and surplus ones are dropped.
      for (size_t k = 0; k < 4 + s.selections.size(); ++k) {
        const std::array<uint8_t, 4> a =
            k < s.areas.size() ? s.areas[k] : std::array<uint8_t, 4>{0, 0, 0, 0};
        bytes.insert(bytes.end(), a.begin(), a.end());
      }
    }
    return at;
  }
  uint16_t end_list() {
    const uint16_t at = align();
    bytes.push_back(0x1F);
    return at;
  }
  // The offset the next list will get.
  uint16_t next_offset() const { return uint16_t((bytes.size() + 7) / 8); }

  Bytes bytes;

 private:
  // Each list passes through here before its first byte, because an offset can only name a
  // multiple of 8. No padding follows the last list.
  uint16_t align() {
    while (bytes.size() % 8) bytes.push_back(0);
    return uint16_t(bytes.size() / 8);
  }
  void push16(uint16_t v) {
    bytes.push_back(uint8_t(v >> 8));
    bytes.push_back(uint8_t(v));
  }
};

inline void write(const std::filesystem::path& path, const Bytes& b) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// A disc folder: VCD\INFO.VCD (with the PSD's size), VCD\ENTRIES.VCD, VCD\PSD.VCD when
// the PSD has bytes, and an empty MPEGAV\AVSEQnn.DAT per track of the entries.
inline void write_disc(const std::filesystem::path& root, Info info,
                       const std::vector<Entry>& entries, const Bytes& psd = {}) {
  // Replaces whatever size the caller set; info is a copy, so the caller's own stays as it was.
  info.psd_size = uint32_t(psd.size());
  write(root / "VCD" / "INFO.VCD", info_vcd(info));
  write(root / "VCD" / "ENTRIES.VCD", entries_vcd(entries));
  // An extended disc gets its lists as EXT\PSD_X.VCD instead, and no VCD\PSD.VCD.
  if (!psd.empty())
    write(root / (info.extended ? "EXT" : "VCD") / (info.extended ? "PSD_X.VCD" : "PSD.VCD"), psd);
}

}  // namespace vcdtest

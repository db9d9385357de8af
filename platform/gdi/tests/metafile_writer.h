// A small writer of Windows metafiles for tests and fuzz seeds: records are appended as
// 16-bit words, and `bytes` puts the header (and, when asked, the placeable header) in front.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace metafile_test {

// Builds a metafile in memory by appending records to one buffer in call order. The drawing
// methods put their arguments into the format's parameter order, mostly last argument first, and
// go through the two `record` overloads, which write the length and function number in front; each
// returns the writer, so calls chain. `bytes` closes and wraps a copy of the buffer, so it can be
// called again after more records. Arguments are not checked, which lets a test write records that
// make no sense.
class Writer {
 public:
  Writer& record(uint16_t fn, std::vector<int> words) {
    // The length is in words and counts itself (two) and the function number (one), so two
    // parameters give 5.
    put32(out_, uint32_t(3 + words.size()));
    put16(out_, fn);
    // Only the low 16 bits are kept: -1 is stored as 0xFFFF.
    for (int w : words) put16(out_, uint16_t(w));
    max_record_ = std::max<uint32_t>(max_record_, uint32_t(3 + words.size()));
    return *this;
  }
  // A record with raw bytes after `words` (padded to a whole word).
  Writer& record(uint16_t fn, std::vector<int> words, const std::string& raw,
                 std::vector<int> after = {}) {
    std::vector<uint8_t> body;
    for (int w : words) put16(body, uint16_t(w));
    body.insert(body.end(), raw.begin(), raw.end());
    if (body.size() % 2) body.push_back(0);
    for (int w : after) put16(body, uint16_t(w));
    put32(out_, uint32_t(3 + body.size() / 2));
    put16(out_, fn);
    out_.insert(out_.end(), body.begin(), body.end());
    return *this;
  }
  Writer& window(int x, int y, int w, int h) {
    return record(0x020B, {y, x}).record(0x020C, {h, w});
  }
  Writer& pen(int style, int width, uint32_t colour) {
    // The colour goes in low word first: 0x00112233 becomes 0x2233, then 0x0011.
    return record(0x02FA, {style, width, 0, int(colour & 0xFFFF), int(colour >> 16)});
  }
  Writer& brush(int style, uint32_t colour, int hatch = 0) {
    return record(0x02FC, {style, int(colour & 0xFFFF), int(colour >> 16), hatch});
  }
  Writer& font(int height, int weight, int charset, const std::string& face) {
    std::string raw;
    raw += char(0), raw += char(0), raw += char(0), raw += char(charset);
    raw += std::string(4, '\0');
    raw += face;
    raw += '\0';
    // Five words, eight single-byte fields and the terminated face name: "Arial" makes 14 raw
    // bytes, so the record is 3 + 5 + 7 = 15 words.
    return record(0x02FB, {height, 0, 0, 0, weight}, raw);
  }
  Writer& select(int i) { return record(0x012D, {i}); }
  Writer& remove(int i) { return record(0x01F0, {i}); }
  Writer& move_to(int x, int y) { return record(0x0214, {y, x}); }
  Writer& line_to(int x, int y) { return record(0x0213, {y, x}); }
  Writer& shape(uint16_t fn, const std::vector<std::pair<int, int>>& pts) {
    // The count is of points, not words, and each point stays x before y, unlike the reversed
    // order elsewhere.
    std::vector<int> w{int(pts.size())};
    for (auto [x, y] : pts) w.push_back(x), w.push_back(y);
    return record(fn, w);
  }
  Writer& rectangle(int l, int t, int r, int b) { return record(0x041B, {b, r, t, l}); }
  Writer& ellipse(int l, int t, int r, int b) { return record(0x0418, {b, r, t, l}); }
  Writer& text(int x, int y, const std::string& s) {
    // The count is the unpadded length: "abc" stores 3 but takes two words, and the position
    // follows the padding.
    return record(0x0521, {int(s.size())}, s, {y, x});
  }
  // A 24-bit bottom-up packed DIB of `w` x `h` pixels from 0x00RRGGBB values (row 0 on top).
  Writer& dib(int x, int y, int dw, int dh, int w, int h, const std::vector<uint32_t>& px) {
    std::string d;
    const auto p32 = [&](uint32_t v) {
      for (int i = 0; i < 4; ++i) d += char(v >> (8 * i));
    };
    const auto p16 = [&](uint16_t v) { d += char(v), d += char(v >> 8); };
    p32(40), p32(uint32_t(w)), p32(uint32_t(h)), p16(1), p16(24), p32(0), p32(0), p32(0), p32(0),
        p32(0), p32(0);
    // Rows are padded to a multiple of four bytes: 3 pixels take 9 bytes and a stride of 12.
    const int stride = (w * 3 + 3) / 4 * 4;
    // The positive height in the header means bottom row first, so the rows of `px` are written in
    // reverse.
    for (int row = h - 1; row >= 0; --row) {
      for (int c = 0; c < w; ++c) {
        const uint32_t v = px[size_t(row * w + c)];
        d += char(v), d += char(v >> 8), d += char(v >> 16);
      }
      d += std::string(size_t(stride - w * 3), '\0');
    }
    const uint32_t srccopy = 0x00CC0020;
    return record(0x0F43, {int(srccopy & 0xFFFF), int(srccopy >> 16), 0, h, w, 0, 0, dh, dw, y, x},
                  d);
  }

  // The whole file; `objects` is the header's object-table size.
  std::vector<uint8_t> bytes(int objects = 8) const {
    std::vector<uint8_t> body = out_;
    put32(body, 3), put16(body, 0);  // end of file
    std::vector<uint8_t> f;
    if (placeable_) {
      put32(f, 0x9AC6CDD7u), put16(f, 0);
      for (int v : {box_[0], box_[1], box_[2], box_[3]}) put16(f, uint16_t(v));
      put16(f, uint16_t(inch_)), put32(f, 0);
      uint16_t sum = 0;
      // The checksum is the XOR of the ten words before it, so it has to be taken before anything
      // else is appended.
      for (size_t i = 0; i + 1 < f.size(); i += 2) sum ^= uint16_t(f[i] | f[i + 1] << 8);
      put16(f, sum);
    }
    put16(f, 1), put16(f, 9), put16(f, 0x300);
    // The size in words covers the standard header and the records, without the placeable header;
    // with no records it is 9 + 3 = 12.
    put32(f, uint32_t(9 + body.size() / 2));
    put16(f, uint16_t(objects)), put32(f, max_record_), put16(f, 0);
    f.insert(f.end(), body.begin(), body.end());
    return f;
  }
  Writer& placeable(int l, int t, int r, int b, int inch = 1440) {
    placeable_ = true;
    box_[0] = l, box_[1] = t, box_[2] = r, box_[3] = b, inch_ = inch;
    return *this;
  }

 private:
  static void put16(std::vector<uint8_t>& v, uint16_t x) {
    v.push_back(uint8_t(x)), v.push_back(uint8_t(x >> 8));
  }
  static void put32(std::vector<uint8_t>& v, uint32_t x) {
    put16(v, uint16_t(x)), put16(v, uint16_t(x >> 16));
  }
  std::vector<uint8_t> out_;
  // Starts at the length of the closing record that `bytes` adds.
  uint32_t max_record_ = 3;
  bool placeable_ = false;
  int box_[4] = {};
  int inch_ = 1440;
};

}  // namespace metafile_test

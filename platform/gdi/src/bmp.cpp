// Windows bitmap files: uncompressed 1, 4, 8, 16, 24 and 32 bits per pixel and run-length
// encoded 4 and 8 bits are read; 8 bits (palette) and 24 bits are written.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "codecs.h"

namespace platform::gdi {

namespace {

// The bytes are joined by shifts, so the result does not depend on the host's byte order or on
// alignment: 36 00 00 00 (hex) gives 54. Each byte is widened first, because a top byte of 0x80 or
// more shifted by 24 would not fit a signed int.
uint32_t le32(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t le16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }
void put32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void put16(unsigned char* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

// Filled by read_header. The height is kept as a magnitude with its sign moved to top_down, and
// `stride` is the byte length of one stored row, padding included. `colours` is checked only for
// depths up to 8 bits.
struct BmpHeader {
  int64_t width = 0, height = 0;
  bool top_down = false;
  int bits = 0;
  uint32_t data_offset = 0;
  uint32_t header_size = 0;
  uint32_t colours = 0;  // palette entries
  int64_t stride = 0;
  uint32_t compression = 0;  // 0 plain, 1 RLE8, 2 RLE4, 3 bit fields
};

constexpr uint32_t kRle8 = 1, kRle4 = 2;

// Leaves the file position just behind the header bytes it read, so callers seek before reading
// the palette or pixels.
int32_t read_header(std::FILE* f, BmpHeader& h, int64_t& file_size) {
  std::fseek(f, 0, SEEK_END);
  file_size = std::ftell(f);
  std::rewind(f);
  unsigned char head[54] = {};
  // 26 bytes are the 14-byte file header and the 12-byte core header, the shortest accepted; the
  // longer headers need 28 more, 54 in all.
  if (std::fread(head, 1, 26, f) != 26) return kErrFormat;
  h.data_offset = le32(head + 10);
  h.header_size = le32(head + 14);
  if (h.header_size == 12) {  // OS/2 core header
    h.width = le16(head + 18);
    h.height = le16(head + 20);
    if (le16(head + 22) != 1) return kErrFormat;
    h.bits = le16(head + 24);
  } else if (h.header_size >= 40 && h.header_size <= 124) {
    if (std::fread(head + 26, 1, 28, f) != 28) return kErrFormat;
    h.width = int32_t(le32(head + 18));
    // Widened to 64 bits before the sign is dropped, since the lowest 32-bit value has no positive
    // counterpart in 32 bits.
    int64_t height = int32_t(le32(head + 22));
    h.top_down = height < 0;
    h.height = height < 0 ? -height : height;
    h.bits = le16(head + 28);
    const uint32_t compression = le32(head + 30);
    // Plain pixels, runs of 8-bit and 4-bit pixels (bottom-up only), and bit fields in the
    // standard 32-bit layout.
    const bool rle = (compression == kRle8 && h.bits == 8) || (compression == kRle4 && h.bits == 4);
    if (compression != 0 && !rle && !(compression == 3 && h.bits == 32)) return kErrFormat;
    if (rle && h.top_down) return kErrFormat;
    h.compression = compression;
    h.colours = le32(head + 46);
  } else {
    return kErrFormat;
  }
  int32_t rc = detail::check_size(h.width, h.height);
  if (rc != kImageOk) return rc;
  switch (h.bits) {
    case 1:
    case 4:
    case 8:
      // A count of zero means the full palette, 16 entries at 4 bits. A larger count than the
      // depth can index is refused, which also bounds the palette bmp_decode allocates.
      if (h.colours == 0) h.colours = 1u << h.bits;
      if (h.colours > (1u << h.bits)) return kErrFormat;
      break;
    case 16:
    case 24:
    case 32: break;
    default: return kErrFormat;
  }
  // Rows are padded to a multiple of 4 bytes: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32 =
  // 4 words, so 16 bytes for 15 of data.
  h.stride = ((h.width * h.bits + 31) / 32) * 4;
  // The pixels the header claims must be in the file (runs: at least their end mark).
  if (h.compression == kRle8 || h.compression == kRle4) {
    // The size of runs cannot be worked out from the dimensions. This test also keeps the byte
    // count bmp_decode computes for them from going negative.
    if (int64_t(h.data_offset) + 2 > file_size) return kErrFormat;
  } else if (int64_t(h.data_offset) + h.stride * h.height > file_size) {
    return kErrFormat;
  }
  return kImageOk;
}

// Run-length encoded rows, bottom row first: a count and a pixel (two alternating for
// 4 bits) repeat it; a 0 escape ends the row (0), the picture (1), moves on by a delta (2)
// or copies the next count pixels as they stand (padded to 16 bits). Pixels the runs skip
// keep the first palette colour. A run or delta that leaves the picture, or data that ends
// before the end mark, fails the whole picture.
int32_t decode_runs(const std::vector<unsigned char>& in, const BmpHeader& h,
                    const std::vector<uint32_t>& palette, Surface& s) {
  const int32_t w = int32_t(h.width), ht = int32_t(h.height);
  const bool four = h.compression == kRle4;
  const uint32_t blank = palette.empty() ? 0xFF000000u : palette[0];
  std::fill(s.pixels.begin(), s.pixels.end(), blank);
  auto put = [&](int32_t x, int32_t row, unsigned index) {
    s.pixels[size_t(ht - 1 - row) * size_t(w) + size_t(x)] =
        index < palette.size() ? palette[index] : 0xFF000000u;
  };
  size_t p = 0;
  int32_t x = 0, row = 0;
  while (p + 2 <= in.size()) {
    const unsigned count = in[p], value = in[p + 1];
    p += 2;
    if (count > 0) {
      // `row` may equal the height after the last row's end escape, which is fine if the end mark
      // follows; only drawing there is refused.
      if (row >= ht || x + int64_t(count) > w) return kErrFormat;
      // For 4 bits the high half comes first: count 3 with value 0x12 draws 1, 2, 1.
      for (unsigned i = 0; i < count; ++i, ++x)
        put(x, row, four ? ((i & 1) ? value & 0x0F : value >> 4) : value);
      continue;
    }
    switch (value) {
      case 0: x = 0, ++row; break;
      case 1: return kImageOk;
      case 2: {
        if (p + 2 > in.size()) return kErrFormat;
        x += in[p];
        row += in[p + 1];
        p += 2;
        // Landing exactly on the right or top edge is allowed, because the next run is tested
        // again before it draws.
        if (x > w || row > ht) return kErrFormat;
        break;
      }
      default: {
        // Five 4-bit pixels take 3 bytes, and the padding below then moves `p` by 4.
        const size_t bytes = four ? (value + 1) / 2 : value;
        if (p + bytes > in.size() || row >= ht || x + int64_t(value) > w) return kErrFormat;
        for (unsigned i = 0; i < value; ++i, ++x) {
          const unsigned b = in[p + (four ? i / 2 : i)];
          put(x, row, four ? ((i & 1) ? b & 0x0F : b >> 4) : b);
        }
        p += (bytes + 1) & ~size_t(1);
        break;
      }
    }
  }
  return kErrFormat;  // no end mark
  return kImageOk;
}

}  // namespace

namespace detail {

int32_t bmp_info(std::FILE* f, ImageInfo& info) {
  BmpHeader h;
  int64_t size = 0;
  int32_t rc = read_header(f, h, size);
  if (rc != kImageOk) return rc;
  info.width = int32_t(h.width);
  info.height = int32_t(h.height);
  info.bits = h.bits;
  info.format = kFormatBmp;
  return kImageOk;
}

// The picture is built in a local surface and moved to `out` at the end, so a failure leaves `out`
// as it was.
int32_t bmp_decode(std::FILE* f, Surface& out) {
  BmpHeader h;
  int64_t size = 0;
  int32_t rc = read_header(f, h, size);
  if (rc != kImageOk) return rc;
  std::vector<uint32_t> palette;
  if (h.bits <= 8) {
    // Core-header palettes have 3 bytes per entry, the others 4 with the last ignored; both start
    // blue, green, red.
    const size_t entry = h.header_size == 12 ? 3 : 4;
    std::vector<unsigned char> raw(h.colours * entry);
    if (std::fseek(f, long(14 + h.header_size), SEEK_SET) != 0 ||
        std::fread(raw.data(), 1, raw.size(), f) != raw.size())
      return kErrFormat;
    for (uint32_t i = 0; i < h.colours; ++i) {
      const unsigned char* p = &raw[i * entry];
      palette.push_back(0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
    }
  }
  // The pixels need not follow the palette directly, so the header's offset decides.
  if (std::fseek(f, long(h.data_offset), SEEK_SET) != 0) return kErrFormat;
  const int32_t w = int32_t(h.width), ht = int32_t(h.height);
  Surface s;
  s.width = w;
  s.height = ht;
  s.pixels.assign(size_t(w) * size_t(ht), 0xFF000000u);
  if (h.compression == kRle8 || h.compression == kRle4) {
    std::vector<unsigned char> runs(size_t(size - int64_t(h.data_offset)));
    if (std::fread(runs.data(), 1, runs.size(), f) != runs.size()) return kErrFormat;
    rc = decode_runs(runs, h, palette, s);
    if (rc != kImageOk) return rc;
    out = std::move(s);
    return kImageOk;
  }
  std::vector<unsigned char> row(size_t(h.stride));
  for (int32_t r = 0; r < ht; ++r) {
    if (std::fread(row.data(), 1, row.size(), f) != row.size()) return kErrFormat;
    const int32_t y = h.top_down ? r : ht - 1 - r;
    uint32_t* dst = &s.pixels[size_t(y) * size_t(w)];
    for (int32_t x = 0; x < w; ++x) {
      uint32_t px = 0xFF000000u;
      switch (h.bits) {
        case 1:
        case 4:
        case 8: {
          const int64_t bit = int64_t(x) * h.bits;
          const unsigned byte = row[size_t(bit / 8)];
          // The leftmost pixel sits in the highest bits. At 4 bits, x = 2 starts at bit 8: byte 1
          // shifted by 4, its high half; x = 3 shifts by 0.
          const unsigned index = (byte >> (8 - h.bits - bit % 8)) & ((1u << h.bits) - 1);
          px = index < palette.size() ? palette[index] : 0xFF000000u;
          break;
        }
        case 16: {
          const unsigned v = le16(&row[size_t(x) * 2]);
          const unsigned r5 = (v >> 10) & 31, g5 = (v >> 5) & 31, b5 = v & 31;
          // Stretches 0..31 to 0..255, so 31 becomes 255 and 16 becomes 131.
          px |= (r5 * 255 / 31) << 16 | (g5 * 255 / 31) << 8 | (b5 * 255 / 31);
          break;
        }
        case 24: {
          const unsigned char* p = &row[size_t(x) * 3];
          px |= uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
          break;
        }
        case 32: {
          // The fourth byte is ignored and the pixel stays opaque.
          const unsigned char* p = &row[size_t(x) * 4];
          px |= uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
          break;
        }
      }
      dst[x] = px;
    }
  }
  out = std::move(s);
  return kImageOk;
}

}  // namespace detail

int32_t write_bmp(const std::string& path, const Surface& image, int32_t bits) {
  if (bits != 8 && bits != 24) return kErrBadParameter;
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != size_t(image.width) * size_t(image.height))
    return kErrNoImage;
  const int64_t stride = ((int64_t(image.width) * bits + 31) / 32) * 4;
  Indexed indexed;
  if (bits == 8) indexed = quantize(image);
  const uint32_t palette_bytes = bits == 8 ? uint32_t(indexed.palette.size()) * 4 : 0;
  const uint32_t offset = 14 + 40 + palette_bytes;
  const int64_t total = offset + stride * image.height;
  // The zero fill supplies the row padding and the header fields not set below, among them
  // compression 0 for plain pixels.
  std::vector<unsigned char> file(size_t(total), 0);
  unsigned char* p = file.data();
  p[0] = 'B';
  p[1] = 'M';
  put32(p + 2, uint32_t(total));
  put32(p + 10, offset);
  put32(p + 14, 40);
  put32(p + 18, uint32_t(image.width));
  // A positive height declares bottom-up rows, which the row address in the pixel loop must match.
  put32(p + 22, uint32_t(image.height));
  put16(p + 26, 1);
  put16(p + 28, uint16_t(bits));
  put32(p + 34, uint32_t(stride * image.height));
  put32(p + 38, 2835);  // 72 dots per inch
  put32(p + 42, 2835);
  if (bits == 8) {
    put32(p + 46, uint32_t(indexed.palette.size()));
    for (size_t i = 0; i < indexed.palette.size(); ++i)
      put32(p + 54 + i * 4, indexed.palette[i] & 0x00FFFFFFu);
  }
  for (int32_t y = 0; y < image.height; ++y) {
    unsigned char* row = p + offset + size_t(image.height - 1 - y) * size_t(stride);
    for (int32_t x = 0; x < image.width; ++x) {
      const size_t i = size_t(y) * size_t(image.width) + size_t(x);
      if (bits == 8) {
        row[x] = indexed.index[i];
      } else {
        const uint32_t px = image.pixels[i];
        row[x * 3] = uint8_t(px);
        row[x * 3 + 1] = uint8_t(px >> 8);
        row[x * 3 + 2] = uint8_t(px >> 16);
      }
    }
  }
  std::FILE* f = std::fopen(path.c_str(), "wbe");  // e: close-on-exec
  if (!f) return kErrWrite;
  const bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
  // fclose comes first in the test so that the file is closed even after a short write. It can
  // itself fail when buffered data is flushed; either way the partial file is removed.
  if (std::fclose(f) != 0 || !ok) {
    std::remove(path.c_str());
    return kErrWrite;
  }
  return kImageOk;
}

}  // namespace platform::gdi

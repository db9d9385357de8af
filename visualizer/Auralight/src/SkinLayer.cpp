/*
 * Finds skins in a folder and shows one as a sound meter. Init loads a picture and two index masks
 * of the same size. For each frame, Render has UpdateTables turn the sound into two tables of 0 or
 * 255, Compose copies the pixels whose entries are set in both tables and blackens the rest, and
 * Blit puts the result into the target bitmap. The tables, the loaded blocks and m_output are
 * shared between these steps, so they must run in that order after Init.
 */
#include "SkinLayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/gdi/dc.h"
#include "platform/paths.h"
#include "platform/shell/file.h"

namespace auralight {

namespace {

constexpr const char* kTitleMark = "Auralight_Title:";
// Spectrum bands of the 256-point spectrum, lower bound inclusive, upper exclusive.
constexpr int kBands[10] = {2, 3, 5, 8, 12, 18, 27, 41, 63, 98};

std::optional<std::filesystem::path> Native(const CString& path) {
  return platform::path::to_native(std::string(path));
}

bool Exists(const CString& path) {
  std::error_code ec;
  // The error code overload reports a failed lookup as false instead of throwing.
  const auto native = Native(path);
  return native && std::filesystem::is_regular_file(*native, ec);
}

// The first line of a text file, without its line end.
bool FirstLine(const CString& path, std::string& line) {
  const auto native = Native(path);
  if (!native) return false;
  std::ifstream in(*native, std::ios::binary);
  if (!in) return false;
  // An empty file still counts as read and gives an empty line, which the caller's title test then
  // rejects.
  std::getline(in, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

// Where the pixels of a packed bitmap (a file less its 14-byte header) begin, and their
// bytes per pixel; nothing unless it is a bottom-up, uncompressed 320 x 240 bitmap of an
// allowed depth with all its pixels in the block.
struct Layout {
  size_t pixels = 0;
  int bytes = 0;
};
std::optional<Layout> Check(const std::vector<unsigned char>& block, unsigned offBits, bool mask) {
  if (block.size() < sizeof(BITMAPINFOHEADER)) return std::nullopt;
  BITMAPINFOHEADER h;
  std::memcpy(&h, block.data(), sizeof(h));
  // A top-down bitmap has a negative height and fails here, so the picture and both masks share
  // one row order.
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth != CSkinLayer::kWidth ||
      h.biHeight != CSkinLayer::kHeight || h.biCompression != BI_RGB)
    return std::nullopt;
  if (mask ? h.biBitCount != 8 : (h.biBitCount != 8 && h.biBitCount != 24 && h.biBitCount != 32))
    return std::nullopt;
  const int bytes = h.biBitCount / 8;
  if (offBits < 14) return std::nullopt;
  // The offset counts from the start of the file, but the block lacks the 14-byte header. The test
  // before this keeps the unsigned subtraction from wrapping.
  const size_t at = offBits - 14;
  // A colour count of 0 means the full 256. With a 40-byte info header the pixels then start at
  // 1064 in the block or later.
  const size_t colours = h.biBitCount == 8 ? (h.biClrUsed ? h.biClrUsed : 256) : 0;
  if (at < h.biSize + colours * 4) return std::nullopt;
  // Rows of 320 pixels are a multiple of 4 bytes at all three depths, so there is no row padding
  // to count: 76800 bytes at 8 bits, 230400 at 24.
  const size_t need = size_t(CSkinLayer::kWidth) * CSkinLayer::kHeight * size_t(bytes);
  // The first test protects the subtraction in the second from wrapping.
  if (at > block.size() || block.size() - at < need) return std::nullopt;
  return Layout{at, bytes};
}

// A bitmap file less its 14-byte header; empty when it cannot be read whole.
std::vector<unsigned char> ReadPacked(const CString& path, unsigned& offBits) {
  const auto native = Native(path);
  if (!native) return {};
  std::ifstream in(*native, std::ios::binary);
  BITMAPFILEHEADER fh;
  // The size comes from the file itself, so it is bounded before it sets the allocation below. A
  // file shorter than it claims fails the second read and yields an empty block.
  if (!in.read(reinterpret_cast<char*>(&fh), sizeof(fh)) || fh.bfType != 0x4D42 ||
      fh.bfSize <= 14 || fh.bfSize > 16u * 1024 * 1024)
    return {};
  std::vector<unsigned char> block(fh.bfSize - 14);
  if (!in.read(reinterpret_cast<char*>(block.data()), std::streamsize(block.size()))) return {};
  offBits = fh.bfOffBits;
  return block;
}

}  // namespace

SkinList BuildSkinList(const CString& folder, int& nLayer3Index, int& nMode) {
  SkinList list;
  if (!folder.IsEmpty()) {
    CFileFind finder;
    BOOL more = finder.FindFile(folder + "\\*.txt");
    while (more) {
      // The finder has to advance before the current entry can be asked for; the result tells
      // whether another one follows.
      more = finder.FindNextFile();
      if (finder.IsDirectory()) continue;
      const CString name = finder.GetFileTitle();
      const CString base = folder + "\\" + name;
      std::string line;
      if (!FirstLine(base + ".txt", line)) continue;
      // A line shorter than the mark compares as different, so the substr below starts within the
      // line.
      if (line.compare(0, std::strlen(kTitleMark), kTitleMark) != 0) continue;
      if (!Exists(base + ".bmp") || !Exists(base + "MaskAll.bmp") ||
          !Exists(base + "MaskLimit.bmp"))
        continue;
      // Both lists grow together, so one index finds a skin's title and its name.
      list.titles.push_back(CString(line.substr(std::strlen(kTitleMark)).c_str()));
      list.names.push_back(name);
    }
  }
  if (list.names.empty()) {
    nMode = 0;
    nLayer3Index = 0;
    return list;
  }
  if (nLayer3Index < 0 || nLayer3Index >= int(list.names.size())) nLayer3Index = 0;
  list.basePath = folder + "\\" + list.names[size_t(nLayer3Index)];
  return list;
}

int CSkinLayer::Init(int width, int height, const char* path, int count) {
  m_all.clear();
  m_limit.clear();
  // Compose copies the headers only when the output size changes. Without this clearing, a new
  // skin of the same size would be shown with the old colour table.
  m_output.clear();
  m_nWidth = width;
  m_nHeight = height;
  m_strBasePath = path ? path : "";
  // At least 256 entries, so that any mask byte is a valid index.
  m_nTableSize = std::max(count, 256);
  const int loaded = LoadFiles();
  // All entries set means the whole picture shows until UpdateTables runs.
  m_all.assign(size_t(m_nTableSize), 255);
  m_limit.assign(size_t(m_nTableSize), 255);
  return loaded;
}

int CSkinLayer::LoadFiles() {
  Packed* packed[3] = {&m_picture, &m_maskAll, &m_maskLimit};
  const char* suffixes[3] = {".bmp", "MaskAll.bmp", "MaskLimit.bmp"};
  int ok = 1;
  // A failed bitmap leaves its own slot empty and the result 0, but the others are still tried;
  // Compose refuses to work unless all three are there.
  for (int i = 0; i < 3; ++i) {
    *packed[i] = {};
    if (m_strBasePath.IsEmpty()) {
      ok = 0;
      continue;
    }
    unsigned offBits = 0;
    std::vector<unsigned char> block = ReadPacked(m_strBasePath + suffixes[i], offBits);
    // a bitmap that is not what the layer reads (size, depth, pixels short of the file)
    // is refused here rather than read past
    const auto layout = block.empty() ? std::nullopt : Check(block, offBits, i > 0);
    if (!layout) {
      ok = 0;
      continue;
    }
    *packed[i] = {std::move(block), layout->pixels};
  }
  return ok;
}

void CSkinLayer::UpdateTables(const LayerParams& p) {
  if (m_all.size() < 256 || m_limit.size() < 256) return;
  double bands[9];
  // Each band takes its loudest bin: band 0 is bin 2 alone, band 8 is bins 63 to 97. Without a
  // spectrum the bands stay at -1000.
  for (int i = 0; i < 9; ++i) {
    bands[i] = -1000.0;
    if (p.spectrum)
      for (int bin = kBands[i]; bin < kBands[i + 1]; ++bin)
        bands[i] = std::max(bands[i], p.spectrum[bin]);
  }
  // The steps below only clear entries, so both tables start full on each frame. Indexes 0 to 15
  // and 224 to 255 belong to no meter and stay visible.
  std::fill(m_all.begin(), m_all.end(), 255);
  std::fill(m_limit.begin(), m_limit.end(), 255);
  // int() of a level, held inside the range first so that any sound value is defined
  auto level_of = [](double v, int base) {
    // clamp would pass a NaN through and its conversion to int is undefined, so it counts as the
    // lowest level.
    if (std::isnan(v)) v = -1e6;
    return int(std::clamp(v, double(base) - 1e6, double(base) + 1e6));
  };
  const int w = m_nPeakWidth;
  // Makes a bar of a 16-entry segment: entries below the level stay, the level and those above go
  // out. A level at or under the base darkens the whole segment.
  auto clear_above = [&](int level, int base) {
    for (int i = std::max(level, base); i <= base + 15; ++i) m_all[size_t(i)] = 0;
  };
  // Makes a marker instead: only entries within w of the level stay lit, just one when w is 0.
  auto keep_only = [&](int level, int base) {
    for (int i = base; i <= base + 15; ++i)
      if (i < level - w || i > level + w) m_limit[size_t(i)] = 0;
  };
  double peakL = -1000.0, peakR = -1000.0;
  for (int i = 0; i < 256; ++i) {
    if (p.left) peakL = std::max(peakL, p.left[i]);
    if (p.right) peakR = std::max(peakR, p.right[i]);
  }
  // The meters are mono, left and right, at 16, 32 and 48. A mono peak of 0.25 gives 7.5 above the
  // base and so level 23: the bar keeps 16 to 22 and the marker keeps 23.
  const double meters[3] = {(peakL + peakR) * 0.5, peakL, peakR};
  for (int m = 0; m < 3; ++m) {
    const int base = 16 + 16 * m;
    const int level = level_of(std::fabs(meters[m]) * 2 * 15 + base, base);
    clear_above(level, base);
    keep_only(level, base);
  }
  for (int i = 0; i < 9; ++i) {
    const int base = 80 + 16 * i;
    // Maps -100 to the foot and 0 to the top of a segment. For band 0 at -35 the level is 89; the
    // extra 1 makes the bar keep 80 to 89, so that it includes the marker's entry.
    clear_above(std::max(level_of((bands[i] + 100) * 0.15 + base + 1.0, base), base), base);
    keep_only(std::max(level_of((bands[i] + 100) * 0.15 + base, base), base), base);
  }
}

int CSkinLayer::Compose() {
  if (m_picture.block.empty() || m_maskAll.block.empty() || m_maskLimit.block.empty() ||
      m_all.size() < 256)
    return 0;
  BITMAPINFOHEADER h;
  std::memcpy(&h, m_picture.block.data(), sizeof(h));
  const int p = h.biBitCount / 8 ? h.biBitCount / 8 : 1;
  const size_t headers = m_picture.pixels;  // info header and colour table
  const size_t count = size_t(kWidth) * kHeight;
  // The output is reused between frames; its headers are copied along so that Blit can pass the
  // block as a complete bitmap description.
  if (m_output.size() != headers + count * size_t(p)) {
    m_output.assign(headers + count * size_t(p), 0);
    std::memcpy(m_output.data(), m_picture.block.data(), headers);
  }
  unsigned char* out = &m_output[headers];
  const unsigned char* in = &m_picture.block[m_picture.pixels];
  const unsigned char* all = &m_maskAll.block[m_maskAll.pixels];
  const unsigned char* limit = &m_maskLimit.block[m_maskLimit.pixels];
  for (size_t i = 0; i < count; ++i) {
    // The same i addresses one point in picture and masks. Entries are 0 or 255, so the bitwise
    // and is non-zero just when both allow the pixel.
    if (m_all[all[i]] & m_limit[limit[i]])
      std::memcpy(out + i * size_t(p), in + i * size_t(p), size_t(p));
    else
      std::memset(out + i * size_t(p), 0, size_t(p));
  }
  return 1;
}

int CSkinLayer::Blit(HBITMAP target) {
  if (!target || m_output.empty()) return 0;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, target);
  const size_t headers = m_picture.pixels;
  const int lines =
      StretchDIBits(dc, 0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, &m_output[headers],
                    reinterpret_cast<const BITMAPINFO*>(m_output.data()), DIB_RGB_COLORS, SRCCOPY);
  SelectObject(dc, old);
  DeleteDC(dc);
  // Zero lines copied counts as a failure as well as the error value.
  return lines != int(GDI_ERROR) && lines > 0;
}

int CSkinLayer::Render(LayerParams* p) {
  if (!p) return 0;
  UpdateTables(*p);
  // Blit is skipped when Compose fails, so a previous frame's output is not shown again.
  if (!Compose() || !Blit(p->target)) {
    p->target = nullptr;
    return 0;
  }
  return 1;
}

}  // namespace auralight

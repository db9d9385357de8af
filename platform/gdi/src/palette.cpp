// Median-cut palette: the colours (reduced to 5 bits a channel for counting) are split
// repeatedly at the median of the box with the widest channel range until there are
// as many boxes as palette entries; each entry is the weighted mean of its box. Every
// pixel then takes its nearest entry.
#include <algorithm>
#include <array>
#include <climits>
#include <vector>

#include "platform/image.h"

namespace platform::gdi {

namespace {

struct Colour {
  uint16_t key;  // 5-5-5
  uint32_t count;
  int channel(int c) const { return (key >> (10 - 5 * c)) & 31; }
};

struct Box {
  size_t begin, end;  // into the colour list
  int widest = 0;
  int range = 0;
  uint64_t pixels = 0;
};

void measure(Box& b, const std::vector<Colour>& colours) {
  int lo[3] = {31, 31, 31}, hi[3] = {0, 0, 0};
  b.pixels = 0;
  for (size_t i = b.begin; i < b.end; ++i) {
    for (int c = 0; c < 3; ++c) {
      lo[c] = std::min(lo[c], colours[i].channel(c));
      hi[c] = std::max(hi[c], colours[i].channel(c));
    }
    b.pixels += colours[i].count;
  }
  b.range = -1;
  for (int c = 0; c < 3; ++c)
    if (hi[c] - lo[c] > b.range) {
      b.range = hi[c] - lo[c];
      b.widest = c;
    }
}

uint16_t key_of(uint32_t px) {
  return uint16_t(((px >> 19) & 31) << 10 | ((px >> 11) & 31) << 5 | ((px >> 3) & 31));
}

}  // namespace

Indexed quantize(const Surface& image, int max_colours) {
  Indexed out;
  max_colours = std::clamp(max_colours, 1, 256);
  // A picture of few colours keeps them exactly.
  {
    std::vector<uint32_t> distinct;
    for (uint32_t px : image.pixels) {
      const uint32_t c = px & 0x00FFFFFFu;
      if (std::find(distinct.begin(), distinct.end(), c) != distinct.end()) continue;
      distinct.push_back(c);
      if (int(distinct.size()) > max_colours) break;
    }
    if (int(distinct.size()) <= max_colours) {
      std::sort(distinct.begin(), distinct.end());
      out.palette = distinct;
      out.index.reserve(image.pixels.size());
      for (uint32_t px : image.pixels)
        out.index.push_back(
            uint8_t(std::lower_bound(distinct.begin(), distinct.end(), px & 0x00FFFFFFu) -
                    distinct.begin()));
      if (out.palette.empty()) out.palette.push_back(0);
      return out;
    }
  }
  std::vector<uint32_t> histogram(32768, 0);
  // Exact sums per 5-bit cell so the palette keeps the full 8-bit precision.
  std::vector<std::array<uint64_t, 3>> sums(32768, {0, 0, 0});
  for (uint32_t px : image.pixels) {
    const uint16_t k = key_of(px);
    ++histogram[k];
    sums[k][0] += (px >> 16) & 0xFF;
    sums[k][1] += (px >> 8) & 0xFF;
    sums[k][2] += px & 0xFF;
  }
  std::vector<Colour> colours;
  for (uint32_t k = 0; k < 32768; ++k)
    if (histogram[k]) colours.push_back({uint16_t(k), histogram[k]});
  std::vector<Box> boxes;
  if (!colours.empty()) {
    boxes.push_back({0, colours.size()});
    measure(boxes.back(), colours);
  }
  while (int(boxes.size()) < max_colours) {
    // Split the box with the most pixels among those that can still be split.
    Box* pick = nullptr;
    for (Box& b : boxes)
      if (b.end - b.begin > 1 && b.range > 0 && (!pick || b.pixels > pick->pixels)) pick = &b;
    if (!pick) break;
    const int c = pick->widest;
    std::sort(colours.begin() + long(pick->begin), colours.begin() + long(pick->end),
              [c](const Colour& a, const Colour& b) { return a.channel(c) < b.channel(c); });
    uint64_t half = pick->pixels / 2, run = 0;
    size_t cut = pick->begin;
    while (cut < pick->end - 1 && run + colours[cut].count <= half) run += colours[cut++].count;
    if (cut == pick->begin) cut = pick->begin + 1;
    Box upper{cut, pick->end};
    pick->end = cut;
    measure(*pick, colours);
    measure(upper, colours);
    boxes.push_back(upper);
  }
  std::vector<uint8_t> entry_of(32768, 0);
  for (const Box& b : boxes) {
    uint64_t r = 0, g = 0, bl = 0, n = 0;
    for (size_t i = b.begin; i < b.end; ++i) {
      const auto& s = sums[colours[i].key];
      r += s[0];
      g += s[1];
      bl += s[2];
      n += colours[i].count;
    }
    const uint8_t index = uint8_t(out.palette.size());
    out.palette.push_back(uint32_t((r + n / 2) / n) << 16 | uint32_t((g + n / 2) / n) << 8 |
                          uint32_t((bl + n / 2) / n));
    for (size_t i = b.begin; i < b.end; ++i) entry_of[colours[i].key] = index;
  }
  // The box a colour fell in is not always its nearest entry near box edges, so each
  // distinct colour (the mean of its cell) takes the nearest entry by a full search.
  for (const Colour& col : colours) {
    const auto& s = sums[col.key];
    const int r = int(s[0] / col.count), g = int(s[1] / col.count), b = int(s[2] / col.count);
    int best = INT_MAX;
    for (size_t i = 0; i < out.palette.size(); ++i) {
      const int pr = int(out.palette[i] >> 16 & 0xFF) - r, pg = int(out.palette[i] >> 8 & 0xFF) - g,
                pb = int(out.palette[i] & 0xFF) - b;
      const int d = pr * pr + pg * pg + pb * pb;
      if (d < best) {
        best = d;
        entry_of[col.key] = uint8_t(i);
      }
    }
  }
  out.index.resize(image.pixels.size());
  for (size_t i = 0; i < image.pixels.size(); ++i) out.index[i] = entry_of[key_of(image.pixels[i])];
  if (out.palette.empty()) out.palette.push_back(0);
  return out;
}

}  // namespace platform::gdi

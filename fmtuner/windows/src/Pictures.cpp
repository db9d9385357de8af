// The pictures the tuner program draws rather than ships: its icons, the status strip's
// marks, the time display's digits, the signal and reception icons with their masks, the
// colour buttons, the ticker's frame pieces and the saved-data window's button faces.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "RadioDeskResources.h"
#include "platform/resource_file.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF, kBlack = 0xFF000000, kAmber = 0xFFFF9408,
                   kDimAmber = 0xFF7F5A00, kGrey = 0xFF808080, kRed = 0xFFE02020,
                   kBlue = 0xFF2050A0;

struct Canvas {
  int w, h;
  std::vector<uint32_t> px;
  Canvas(int width, int height, uint32_t fill)
      : w(width), h(height), px(size_t(width) * height, fill) {}
  void Set(int x, int y, uint32_t c) {
    if (x >= 0 && y >= 0 && x < w && y < h) px[size_t(y) * w + x] = c;
  }
  void Rect(int x, int y, int rw, int rh, uint32_t c) {
    for (int j = y; j < y + rh; ++j)
      for (int i = x; i < x + rw; ++i) Set(i, j, c);
  }
  // Text in a 3 x 5 pixel font, `scale` times as large.
  void Text(int x, int y, const char* text, uint32_t c, int scale = 1) {
    for (; *text; ++text, x += 4 * scale) {
      const uint16_t g = Glyph(*text);
      for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 3; ++col)
          if (g & (1 << (14 - (row * 3 + col))))
            Rect(x + col * scale, y + row * scale, scale, scale, c);
    }
  }
  static uint16_t Glyph(char ch) {
    switch (ch) {
      case 'S': return 0b111100111001111;
      case 'T': return 0b111010010010010;
      case 'M': return 0b101111111101101;
      case 'O': return 0b111101101101111;
      case 'N': return 0b110101101101101;
      case 'D': return 0b110101101101110;
      case 'A': return 0b010101111101101;
      case 'U': return 0b101101101101111;
      case 'R': return 0b110101110101101;
      case 'E': return 0b111100110100111;
      case '?': return 0b111001011000010;
      case '-': return 0b000000111000000;
      default: return 0;
    }
  }
  std::string Bmp() const { return platform::res::icon_bmp(w, h, px.data()); }
};

// A seven-segment digit 7 x 14 at (x, y), lit segments in amber, unlit dim.
void Digit(Canvas& c, int x, int y, int d) {
  static constexpr uint8_t kSegments[] = {0x3F, 0x06, 0x5B, 0x4F, 0x66,
                                          0x6D, 0x7D, 0x07, 0x7F, 0x6F};
  const uint8_t on = kSegments[d % 10];
  auto seg = [&](int bit, int sx, int sy, int sw, int sh) {
    c.Rect(x + sx, y + sy, sw, sh, (on >> bit) & 1 ? kAmber : kDimAmber);
  };
  seg(0, 1, 0, 5, 1);
  seg(1, 6, 1, 1, 6);
  seg(2, 6, 8, 1, 5);
  seg(3, 1, 13, 5, 1);
  seg(4, 0, 8, 1, 5);
  seg(5, 0, 1, 1, 6);
  seg(6, 1, 7, 5, 1);
}

void Add(UINT id, const Canvas& c) {
  platform::res::add_resource(radiodesk::kModule, platform::res::kBitmap, LANGID_ENGLISH_US, id,
                              c.Bmp());
}

uint32_t Blend(uint32_t a, uint32_t b, double t) {
  auto ch = [&](int s) {
    return static_cast<uint32_t>(((a >> s) & 0xFF) * (1 - t) + ((b >> s) & 0xFF) * t) << s;
  };
  return 0xFF000000 | ch(16) | ch(8) | ch(0);
}

// The program icon on a 32 x 32 grid: a radio with a dial and an aerial.
uint32_t TunerIcon(double x, double y) {
  if (std::abs((x - 8) - (y - 4) * 0.8) < 0.9 && y >= 2 && y < 12) return 0xFF404040;
  if (x >= 3 && x < 29 && y >= 11 && y < 28) {
    if (x >= 6 && x < 18 && y >= 14 && y < 20) return 0xFFE8D890;
    if (std::hypot(x - 23, y - 20) < 3.5) return 0xFF303030;
    if (x >= 6 && x < 18 && y >= 22 && y < 25) return 0xFF606060;
    return 0xFFB03030;
  }
  return 0;
}

// The saved data's icon: a page with lines.
uint32_t SavedIcon(double x, double y) {
  if (x >= 7 && x < 25 && y >= 4 && y < 29) {
    if (x >= 10 && x < 22 && static_cast<int>(y) % 4 == 1 && y > 8) return 0xFF4060A0;
    return 0xFFF8F8F0;
  }
  return 0;
}

}  // namespace

namespace radiodesk {

void RegisterPictures() {
  namespace res = platform::res;
  res::add_resource(kModule, res::kIcon, LANGID_ENGLISH_US, IDI_TUNER, res::draw_icon(TunerIcon));
  res::add_resource(kModule, res::kIcon, LANGID_ENGLISH_US, IDI_SAVED, res::draw_icon(SavedIcon));

  // Signal level 0..3: four bars, as many black as the level (white shows the panel).
  for (int level = 0; level < 4; ++level) {
    Canvas c(24, 12, kWhite);
    for (int b = 0; b < 4; ++b)
      c.Rect(2 + b * 5, 10 - (b + 1) * 2, 4, (b + 1) * 2 + 1, b < level ? kBlack : 0xFFB0B0B0);
    Add(IDB_SIGNAL0 + static_cast<UINT>(level), c);
  }
  // The idle icon: "DATA" in grey; its mask black under the letters.
  {
    Canvas image(72, 12, kWhite), mask(72, 12, kWhite);
    image.Text(2, 3, "DATA", kGrey);
    mask.Text(2, 3, "DATA", kBlack);
    Add(IDB_IDLE, image);
    Add(IDB_IDLE_MASK, mask);
  }
  // The reception animation: "DATA" and eight dots, one of them lit, moving along.
  {
    Canvas mask(72, 12, kWhite);
    mask.Text(2, 3, "DATA", kBlack);
    for (int d = 0; d < 8; ++d) mask.Rect(22 + d * 6, 4, 4, 4, kBlack);
    Add(IDB_ANIMATION_MASK, mask);
    for (UINT frame = IDB_ANIMATION0; frame <= IDB_ANIMATION_LAST; ++frame) {
      Canvas c(72, 12, kWhite);
      c.Text(2, 3, "DATA", kBlue);
      const int lit = static_cast<int>(frame - IDB_ANIMATION0) % 8;
      for (int d = 0; d < 8; ++d) c.Rect(22 + d * 6, 4, 4, 4, d == lit ? kRed : 0xFFC0C8D8);
      Add(frame, c);
    }
  }
  // Status strip marks, on the strip's black.
  auto speaker = [](Canvas& c) {
    c.Rect(3, 7, 3, 5, kAmber);
    for (int i = 0; i < 4; ++i) c.Rect(6 + i, 6 - i, 1, 7 + 2 * i, kAmber);
  };
  {
    Canvas on(18, 18, kBlack);
    speaker(on);
    for (int r = 0; r < 2; ++r) on.Rect(12 + r * 2, 6 - r, 1, 7 + 2 * r, kAmber);
    Add(IDB_UNMUTED, on);
    Canvas off(18, 18, kBlack);
    speaker(off);
    for (int i = 0; i < 6; ++i) {
      off.Set(11 + i, 6 + i, kRed);
      off.Set(16 - i, 6 + i, kRed);
    }
    Add(IDB_MUTED, off);
  }
  {
    Canvas st(36, 18, kBlack), mono(36, 18, kBlack);
    st.Text(4, 4, "ST", kAmber, 2);
    mono.Text(1, 6, "MONO", kAmber, 2);
    Add(IDB_STEREO, st);
    Add(IDB_MONO, mono);
  }
  {
    Canvas a(28, 18, kBlack);
    a.Text(1, 6, "AUTO", kAmber);
    a.Rect(18, 8, 7, 1, kAmber);
    for (int i = 0; i < 3; ++i) a.Rect(22 + i, 6 + i, 1, 5 - 2 * i, kAmber);
    Add(IDB_AUTO_PAGE, a);
  }
  // The time display: digits, colon, labels.
  for (int d = 0; d < 10; ++d) {
    Canvas c(8, 18, kBlack);
    Digit(c, 0, 2, d);
    Add(IDB_DIGIT0 + static_cast<UINT>(d), c);
  }
  {
    Canvas colon(6, 18, kBlack);
    colon.Rect(2, 5, 2, 2, kAmber);
    colon.Rect(2, 11, 2, 2, kAmber);
    Add(IDB_COLON, colon);
    Canvas time(7, 18, kBlack), remain(7, 18, kBlack);
    time.Text(2, 6, "-", kBlack);
    remain.Text(2, 6, "-", kAmber);
    Add(IDB_TIME_LABEL, time);
    Add(IDB_REMAIN_LABEL, remain);
    Canvas md(27, 18, kBlack);
    md.Text(2, 4, "MD", kAmber, 2);
    Add(IDB_MD_LABEL, md);
    Canvas timer(18, 18, kBlack);
    for (int a = 0; a < 32; ++a) {
      const double t = a * 2 * M_PI / 32;
      timer.Set(9 + static_cast<int>(std::lround(6 * std::cos(t))),
                9 + static_cast<int>(std::lround(6 * std::sin(t))), kAmber);
    }
    timer.Rect(9, 5, 1, 5, kAmber);
    timer.Rect(9, 9, 3, 1, kAmber);
    Add(IDB_TIMER_LABEL, timer);
  }
  // The colour buttons: a swatch of each display colour with a thin frame.
  {
    static constexpr int kIndex[] = {5, 1, 2, 3, 4, 0, 6, 7};  // 1236..1243 -> colour index
    for (int i = 0; i < 8; ++i) {
      const COLORREF c = BaseColors(kIndex[i]).back;
      const uint32_t argb = 0xFF000000 | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
      Canvas swatch(20, 14, 0xFF606060);
      swatch.Rect(1, 1, 18, 12, argb);
      Add(IDB_COLOR_FIRST + static_cast<UINT>(i), swatch);
    }
  }
  // The ticker's frame pieces by font size: right, left, middle (small and medium), then
  // middle, left, right (large).
  {
    struct Piece {
      UINT id;
      int w, h;
      int kind;  // 0 left, 1 middle, 2 right
    };
    const Piece pieces[] = {{1245, 18, 33, 2}, {1246, 17, 33, 0}, {1247, 16, 33, 1},
                            {1248, 18, 36, 2}, {1249, 17, 36, 0}, {1250, 16, 36, 1},
                            {1251, 16, 42, 1}, {1252, 17, 42, 0}, {1253, 18, 42, 2}};
    for (const Piece& p : pieces) {
      Canvas c(p.w, p.h, kBlack);
      for (int y = 0; y < p.h; ++y) {
        const uint32_t row = Blend(0xFF5A6A8C, 0xFF28304A, static_cast<double>(y) / p.h);
        c.Rect(0, y, p.w, 1, row);
      }
      c.Rect(0, 0, p.w, 1, 0xFF9AA8C8);
      c.Rect(0, p.h - 1, p.w, 1, 0xFF101420);
      if (p.kind == 0) {
        c.Rect(0, 0, 1, p.h, 0xFF9AA8C8);
        for (int i = 0; i < 3; ++i) c.Rect(5 + i * 3, p.h / 2 - 5, 1, 10, 0xFF8090B0);
      }
      if (p.kind == 2) c.Rect(p.w - 1, 0, 1, p.h, 0xFF101420);
      Add(p.id, c);
    }
  }
  // The saved-data window's button faces (magenta shows the button).
  {
    const uint32_t kClear = 0x00000000;
    Canvas save(20, 20, kClear), erase(20, 20, kClear), find(20, 20, kClear), help(20, 20, kClear),
        capture(20, 20, kClear);
    save.Rect(3, 3, 14, 14, kBlue);
    save.Rect(6, 3, 8, 5, kWhite);
    save.Rect(5, 11, 10, 6, 0xFFD0D0D0);
    for (int i = 0; i < 10; ++i) {
      erase.Rect(5 + i, 5 + i, 2, 1, kRed);
      erase.Rect(14 - i, 5 + i, 2, 1, kRed);
    }
    for (int a = 0; a < 40; ++a) {
      const double t = a * 2 * M_PI / 40;
      find.Set(8 + static_cast<int>(std::lround(5 * std::cos(t))),
               8 + static_cast<int>(std::lround(5 * std::sin(t))), kBlack);
    }
    for (int i = 0; i < 5; ++i) find.Rect(12 + i, 12 + i, 2, 2, kBlack);
    help.Text(4, 3, "?", kBlue, 3);
    capture.Rect(4, 4, 12, 12, kGrey);
    for (auto [id, canvas] :
         {std::pair{1329u, &save}, std::pair{1305u, &erase}, std::pair{1313u, &find},
          std::pair{1321u, &help}, std::pair{421u, &capture}})
      Add(id, *canvas);
  }
}

}  // namespace radiodesk

// The movie window's resources: the two marker bitmaps (8 bits a pixel, one row, three
// pixels per colour), menu 331 and the strings, in English and Japanese.
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "MoviePaneResources.h"
#include "platform/controls/menu.h"
#include "platform/resource_file.h"
#include "platform/resources.h"
#include "video/MovieLayout.h"

namespace moviepane {

namespace {

// The values are indexes into kPalette and are written as pixel bytes by MarkBitmap, so both lists
// must keep the same order.
enum Colour : uint8_t { kBlack, kBlue, kRed, kMagenta, kGreen, kCyan, kYellow, kWhite };
constexpr uint32_t kPalette[] = {0x000000, 0x0000FF, 0xFF0000, 0xFF00FF,
                                 0x00FF00, 0x00FFFF, 0xFFFF00, 0xFFFFFF};

// Writes the low byte first, as BMP fields need, whatever the machine's own byte order.
void put16(std::string& s, uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& s, uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}

// A one-row 8-bit BMP file of the colours, each three pixels wide.
std::string MarkBitmap(std::initializer_list<Colour> colours) {
  // Rows are padded to a multiple of 4 bytes. For ENDMARK's 11 colours the width is 33 and the
  // stride 36; the pixels start at 14 + 40 + 32 = 86 and the file has 122 bytes.
  const uint32_t width = static_cast<uint32_t>(colours.size()) * 3;
  const uint32_t stride = (width + 3) & ~3U;
  const uint32_t palette_bytes = 4 * 8;
  const uint32_t offset = 14 + 40 + palette_bytes;
  std::string s = "BM";
  // From here the order and width of the writes are the format: the rest of the 14-byte file
  // header, then the 40-byte info header. A field added or dropped would shift everything behind
  // it.
  put32(s, offset + stride);
  put32(s, 0);
  put32(s, offset);
  put32(s, 40);
  put32(s, width);
  put32(s, 1);
  put16(s, 1);
  put16(s, 8);
  put32(s, 0);
  put32(s, stride);
  put32(s, 2835);
  put32(s, 2835);
  // Both colour counts must equal the entries of kPalette, as must the 8 in palette_bytes.
  put32(s, 8);
  put32(s, 8);
  for (uint32_t rgb : kPalette) put32(s, rgb);  // blue, green, red, 0 in the file's order
  for (Colour c : colours) s.append(3, static_cast<char>(c));
  s.append(stride - width, '\0');
  return s;
}

// The two tables below fill this by position. A new member needs its text at the same place in
// both, or the later texts move by one and the last becomes null.
struct Texts {
  const char *window, *original, *restore, *normal, *wide, *config, *effects, *quorvel, *top;
  const char *cannot_open, *unsupported, *monitor, *config_label;
};
constexpr Texts kEnglish{"Window",
                         "Ori&ginal Size",
                         "Restore",
                         "&Normal Size",
                         "&Wide Size",
                         "CONFIG...",
                         "EFFECTS...",
                         "Quorvel...",
                         "Always top...",
                         "Cannot open contents.\n",
                         " is unsupported file format.\n",
                         "MONITOR",
                         "CONFIG"};
// Here the access letters stand in brackets behind the text, as the words have no Latin letter to
// underline.
constexpr Texts kJapanese{"ウィンドウ",
                          "オリジナル サイズ(&G)",
                          "元に戻す",
                          "ノーマル サイズ(&N)",
                          "ワイド サイズ(&W)",
                          "設定...",
                          "エフェクト...",
                          "Quorvel...",
                          "常に手前に表示...",
                          "コンテンツを開けません。\n",
                          " はサポートされていないファイル形式です。\n",
                          "MONITOR",
                          "CONFIG"};

// Callers find the two popups by position: 0 is the context menu, 1 the configuration menu. The
// configuration commands occur in both under different ids, and an item with id 0 is a popup
// holding its last field.
MenuTemplate Menu(const Texts& t) {
  MenuTemplate m;
  m.items.push_back({0,
                     t.window,
                     0,
                     {{kOriginalSize, t.original, 0, {}},
                      {kRestore, t.restore, 0, {}},
                      {kNormalSize, t.normal, 0, {}},
                      {kWideSize, t.wide, 0, {}},
                      {0,
                       "Config",
                       0,
                       {{kConfig, t.config, 0, {}},
                        {kEffects, t.effects, 0, {}},
                        {kQuorvel, t.quorvel, 0, {}},
                        {kTop, t.top, 0, {}}}}}});
  m.items.push_back({0,
                     "Config",
                     0,
                     {{kConfig2, t.config, 0, {}},
                      {kEffects2, t.effects, 0, {}},
                      {kQuorvel2, t.quorvel, 0, {}},
                      {kTop2, t.top, 0, {}}}});
  return m;
}

// The window's icon: a film frame with its sprocket holes and a play mark, on the 32x32 grid.
uint32_t FilmFrame(double x, double y) {
  // The top byte is alpha, so these colours are opaque and a returned 0 is see-through.
  constexpr uint32_t kFilm = 0xFF202020, kHole = 0xFFE0E0E0, kPicture = 0xFF3070C0,
                     kMark = 0xFFFFFFFF;
  if (x < 3 || x >= 29 || y < 5 || y >= 27) return 0;  // transparent around the frame
  if (x < 7 || x >= 25) {
    // the strips: a hole every 5 pixels
    const double in_hole = std::fmod(y - 6, 5.0);
    // Each strip is 4 wide (3 to 7 and 25 to 29), so its holes are centred on 5 and 27. They are
    // 2.5 tall, from y 6 to 8.5, then 11 to 13.5 and so on; above y 6 the remainder is negative
    // and no hole is drawn.
    const double cx = x < 7 ? 5 : 27;
    return (in_hole >= 0 && in_hole < 2.5 && std::abs(x - cx) < 1.2) ? kHole : kFilm;
  }
  // the picture with a play mark: a triangle pointing right
  const double dx = x - 12, dy = std::abs(y - 16);
  // The triangle is tallest at x = 12, reaching 9 * 0.6 = 5.4 above and below y = 16, and narrows
  // to a point at x = 21.
  return (dx >= 0 && dx < 9 && dy < (9 - dx) * 0.6) ? kMark : kPicture;
}

}  // namespace

void RegisterResources() {
  // The initialiser of a local static runs once, on the first call, so calling again adds nothing
  // twice.
  static const bool registered = [] {
    using platform::res::add_resource;
    // These 20 colours make 60 pixels, the start run of a marker line; ENDMARK's 11 make its end
    // run of 33. MovieLayout_test spells out both sequences, so a change here needs one there.
    add_resource(kModule, platform::res::kBitmap, LANGID_ENGLISH_US, "STARTMARK",
                 MarkBitmap({kBlack, kBlack,   kBlue,   kRed,   kMagenta, kGreen,  kCyan,
                             kRed,   kMagenta, kBlack,  kBlue,  kBlack,   kYellow, kWhite,
                             kBlack, kBlue,    kYellow, kWhite, kBlack,   kBlue}));
    add_resource(kModule, platform::res::kBitmap, LANGID_ENGLISH_US, "ENDMARK",
                 MarkBitmap({kGreen, kCyan, kGreen, kCyan, kYellow, kWhite, kRed, kMagenta, kBlack,
                             kBlue, kBlack}));
    add_resource(kModule, platform::res::kIcon, LANGID_ENGLISH_US, kIconId,
                 platform::res::draw_icon(FilmFrame));
    // Both languages use the same ids, so code that loads a text or the menu need not know the
    // language.
    for (const auto& [lang, t] :
         {std::pair{LANGID_ENGLISH_US, kEnglish}, std::pair{LANGID_JAPANESE, kJapanese}}) {
      platform::res::add_menu(kModule, lang, kMenuId, Menu(t));
      platform::res::add_strings(kModule, lang,
                                 {{kCannotOpenString, t.cannot_open},
                                  {kUnsupportedString, t.unsupported},
                                  {kMonitorString, t.monitor},
                                  {kConfigLabelString, t.config_label}});
    }
    return true;
  }();
  (void)registered;
}

}  // namespace moviepane

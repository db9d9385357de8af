/*
 * Computes the screen's pictures from formulas and writes them, with eight definition files, into
 * the install folder. WriteArtwork drives it: DefinitionText gives the text for one combination of
 * installed players, and Pictures gives the images those texts refer to. Both build file names
 * from the stems in kDevices and from kFrames, so a change to either name pattern must be made on
 * both sides. Each image goes through Bmp24, which asks a callback for the colour of each pixel;
 * the icon shapes pass through Mask first to get smooth edges.
 */
#include "Artwork.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>

#include "screen/SpringboardNames.h"

namespace springboard {

namespace {

// ---- BMP files -------------------------------------------------------------------------------

void Put16(std::string& s, uint16_t v) { s.append(reinterpret_cast<const char*>(&v), 2); }
// The bytes are copied as they lie in memory. BMP fields are little-endian, so this relies on a
// little-endian machine.
void Put32(std::string& s, uint32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); }

}  // namespace

// The callback gets y = 0 for the top row and returns 0xRRGGBB.
std::string Bmp24(int width, int height, const std::function<uint32_t(int x, int y)>& rgb) {
  // Rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and gets (120 + 31) / 32
  // * 4 = 16.
  const int stride = (24 * width + 31) / 32 * 4;
  std::string out = "BM";
  // The 54 bytes are the 14 of the file header and the 40 of the info header. A 320 x 44 picture
  // has rows of 960 bytes and a file of 54 + 42240 = 42294.
  Put32(out, static_cast<uint32_t>(54 + stride * height));
  Put32(out, 0);
  Put32(out, 54);
  Put32(out, 40);
  Put32(out, static_cast<uint32_t>(width));
  Put32(out, static_cast<uint32_t>(height));
  Put16(out, 1);
  Put16(out, 24);
  // The last six header fields, from compression to the colour counts, are 0: plain pixels, no
  // palette.
  for (int i = 0; i < 6; ++i) Put32(out, 0);
  // A positive height means that the bottom row is stored first.
  for (int y = height - 1; y >= 0; --y) {
    std::string row(static_cast<size_t>(stride), '\0');
    for (int x = 0; x < width; ++x) {
      const uint32_t c = rgb(x, y);
      // The format stores blue first, then green and red.
      row[static_cast<size_t>(x) * 3] = static_cast<char>(c & 0xFF);
      row[static_cast<size_t>(x) * 3 + 1] = static_cast<char>((c >> 8) & 0xFF);
      row[static_cast<size_t>(x) * 3 + 2] = static_cast<char>((c >> 16) & 0xFF);
    }
    out += row;
  }
  return out;
}

namespace {

// A gray mask: the opacity (0..1) at each pixel, averaged over 4 x 4 samples so that edges
// are smooth.
std::string Mask(int width, int height, const std::function<double(double x, double y)>& cover) {
  return Bmp24(width, height, [&](int x, int y) {
    double sum = 0;
    for (int sy = 0; sy < 4; ++sy)
      for (int sx = 0; sx < 4; ++sx) sum += cover(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4);
    // The sum of 16 samples becomes a rounded gray: 8 covered samples give 0.5 * 255 + 0.5 = 128.
    // The clamp keeps the value in one byte, so that it can be repeated in all three channels.
    const auto v = static_cast<uint32_t>(std::clamp(sum / 16, 0.0, 1.0) * 255 + 0.5);
    return v << 16 | v << 8 | v;
  });
}

// The shapes below have their centre and edges written for this size, so changing it does not
// scale them.
constexpr int kIconW = 28, kIconH = 18;

// The right and bottom edges are outside, so rectangles that touch do not overlap.
bool InRect(double x, double y, double l, double t, double r, double b) {
  return x >= l && x < r && y >= t && y < b;
}

// The shapes of the icons on their 28 x 18 grid: 1 opaque, 0 transparent, between them the
// shading of the picture.
double DiscShape(double x, double y) {
  // Distance from the centre at 14, 9. The disc has a hole of radius 2 and an opaque rim one unit
  // wide at both edges.
  const double r = std::hypot(x - 14, y - 9);
  if (r > 8.5 || r < 2) return 0;
  if (r > 7.5 || r < 3) return 1;
  return 0.55;
}

double ScreenShape(double x, double y) {
  // Outside the frame, the one opaque part is the stand below it.
  if (!InRect(x, y, 3, 1, 25, 15)) return InRect(x, y, 10, 15, 18, 17) ? 1 : 0;
  if (!InRect(x, y, 5, 3, 23, 13)) return 1;
  // A play mark in the screen.
  const double px = x - 11, py = y - 8;
  // A triangle pointing right: half its height is 4.2 at px = 0 and shrinks to 0.6 at px = 6.
  return px >= 0 && px < 7 && std::abs(py) <= (7 - px) * 0.6 ? 1 : 0.35;
}

double ClapperShape(double x, double y) {
  if (InRect(x, y, 3, 7, 25, 17)) return InRect(x, y, 5, 9, 23, 15) ? 0.45 : 1;
  // Diagonal stripes: x + y repeats every 6 units, 3 opaque and 3 faint.
  if (InRect(x, y, 3, 2, 25, 6)) return static_cast<int>(x + y) % 6 < 3 ? 1 : 0.3;
  return 0;
}

// The shutter and the label are tested before the opaque body that surrounds them.
double CartridgeShape(double x, double y) {
  if (!InRect(x, y, 6, 1, 22, 17)) return 0;
  if (InRect(x, y, 9, 2, 19, 8)) return 0.4;    // the shutter
  if (InRect(x, y, 8, 11, 20, 15)) return 0.7;  // the label
  return 1;
}

double NoteShape(double x, double y) {
  // Dividing by the half axes turns each note head into a unit circle, so a distance up to 1 is
  // inside.
  const double head1 = std::hypot((x - 8) / 3.2, (y - 14) / 2.4);
  const double head2 = std::hypot((x - 19) / 3.2, (y - 12) / 2.4);
  if (head1 <= 1 || head2 <= 1) return 1;
  if (InRect(x, y, 10, 3, 11.6, 14) || InRect(x, y, 21, 1, 22.6, 12)) return 1;
  // The beam between the stems, falling to the right.
  if (x >= 10 && x < 22.6 && std::abs(y - (3 - (x - 10) * 2 / 12.6)) < 1.4) return 1;
  return 0;
}

struct DeviceArt {
  const char* device;  // the screen's device name
  const char* file;    // the pictures' file stem
  const char* label;   // the label under the icon
  const char* hint;    // the tool tip
  double (*shape)(double, double);
};

// DefinitionText matches these rows by index with its list of present players, so the order here
// is also the order on the screen and must change together with that list.
const DeviceArt kDevices[] = {
    {kDeviceBar, "sb_cddvd", "CD/DVD", "Orvex: CDs, DVDs and media files", DiscShape},
    {kDeviceVideoCd, "sb_videocd", "VIDEO CD", "Video CD player", ScreenShape},
    {kDeviceDvd, "sb_dvd", "DVD", "DVD player", ClapperShape},
    {kDeviceMd, "sb_md", "MD", "MD player", CartridgeShape},
    {kDeviceJukebox, "sb_jukebox", "JUKEBOX", "Jukebox", NoteShape},
};

// Both the number of frame files for each icon and the number of sectors in a turn.
constexpr int kFrames = 4;

// An animation frame: the picture dimmed, with a bright sector turning around its centre.
double Frame(double (*shape)(double, double), int k, double x, double y) {
  const double v = shape(x, y);
  // Transparent pixels stay so, which keeps the bright sector within the picture.
  if (v == 0) return 0;
  const double angle = std::atan2(y - 9, x - 14) + M_PI;  // 0 .. 2 pi
  // A point straight right of the centre has the angle pi and falls in sector 2. The final % folds
  // an angle of exactly 2 pi back to sector 0. As y grows downwards, the sector moves clockwise
  // from frame to frame.
  const int sector = static_cast<int>(angle / (2 * M_PI) * kFrames) % kFrames;
  return sector == k ? 1.0 : v * 0.6;
}

// ---- Labels: a 4 x 7 font of the letters the labels use ----------------------------------------

struct Glyph {
  // Each row string must be as long as width, because Label indexes it by column.
  char c;
  int width;
  const char* rows[7];
};

const Glyph kGlyphs[] = {
    {'C', 4, {".##.", "#..#", "#...", "#...", "#...", "#..#", ".##."}},
    {'D', 4, {"###.", "#..#", "#..#", "#..#", "#..#", "#..#", "###."}},
    {'/', 4, {"...#", "...#", "..#.", ".##.", ".#..", "#...", "#..."}},
    {'V', 4, {"#..#", "#..#", "#..#", "#..#", "#..#", ".##.", ".##."}},
    {'I', 3, {"###", ".#.", ".#.", ".#.", ".#.", ".#.", "###"}},
    {'E', 4, {"####", "#...", "#...", "###.", "#...", "#...", "####"}},
    {'O', 4, {".##.", "#..#", "#..#", "#..#", "#..#", "#..#", ".##."}},
    {'M', 5, {"#...#", "##.##", "#.#.#", "#...#", "#...#", "#...#", "#...#"}},
    {'J', 4, {"..##", "...#", "...#", "...#", "...#", "#..#", ".##."}},
    {'U', 4, {"#..#", "#..#", "#..#", "#..#", "#..#", "#..#", ".##."}},
    {'K', 4, {"#..#", "#.#.", "##..", "##..", "#.#.", "#..#", "#..#"}},
    {'B', 4, {"###.", "#..#", "#..#", "###.", "#..#", "#..#", "###."}},
    {'X', 4, {"#..#", "#..#", ".##.", ".##.", ".##.", "#..#", "#..#"}},
    {' ', 2, {"..", "..", "..", "..", "..", "..", ".."}},
};

const Glyph* GlyphOf(char c) {
  for (const Glyph& g : kGlyphs)
    if (g.c == c) return &g;
  // Label skips a character that has no glyph, so a new label may need new letters above.
  return nullptr;
}

// Adds up the glyph widths with one empty column between letters: "MD" is 5 + 1 + 4 = 10 wide.
std::string Label(const char* text) {
  int width = 0;
  for (const char* p = text; *p; ++p)
    if (const Glyph* g = GlyphOf(*p)) width += g->width + (p[1] ? 1 : 0);
  return Bmp24(width, 7, [text](int x, int y) -> uint32_t {
    // Walks the text again for each pixel to find the letter that covers column x. In "MD", column
    // 5 lies between the letters and comes out black.
    int left = 0;
    for (const char* p = text; *p; ++p) {
      const Glyph* g = GlyphOf(*p);
      if (!g) continue;
      if (x >= left && x < left + g->width) return g->rows[y][x - left] == '#' ? 0xFFFFFF : 0;
      left += g->width + 1;
    }
    return 0;
  });
}

// The screen's background: a dark blue, lighter towards the top, one tile of 8 x 36.
std::string Background() {
  return Bmp24(8, 36, [](int, int y) {
    // v falls from 44 in the top row to 9 in row 35, so the colour at the top is 34, 49, 84.
    const auto v = static_cast<uint32_t>(std::max(0, 44 - y));
    return (12 + v / 2) << 16 | (20 + v * 2 / 3) << 8 | (40 + v);
  });
}

}  // namespace

// The bits of row say which players are installed: 1 for Video CD, 2 for DVD, 4 for MD. The same
// number indexes kDefinitionFiles.
std::string DefinitionText(int row) {
  std::string text =
      "// The launcher's screen: one icon per installed player, 40 pixels apart, in the\n"
      "// launcher's view. The jukebox comes last, outside the screen when it is absent.\n"
      "BG\n"
      "\tBMP\t\"sb_bg.bmp\"\n"
      "END\n"
      "COLOR\tNORMAL\t232,238,246\n"
      "COLOR\tSELECT\t110,200,255\n"
      "COLOR\tGRAY\t110,114,122\n";
  // The first icon and the jukebox are listed whatever the bits say.
  const bool present[5] = {true, (row & 1) != 0, (row & 2) != 0, (row & 4) != 0, true};
  int slot = 0;
  for (int i = 0; i < 5; ++i) {
    if (!present[i]) continue;
    const DeviceArt& d = kDevices[i];
    const std::string stem = d.file;
    text += "DEVICE\n";
    text += "\tNAME\t\"" + std::string(d.device) + "\"\n";
    text += "\tVIEW\tLUNCHER\n";
    // slot counts just the icons written, so absent players leave no gap. Row 5 has Video CD and
    // MD: the four icons stand at 8, 48, 88 and 128.
    text += "\tPOSITION\t" + std::to_string(8 + 40 * slot) + ",2\n";
    text += "\tS\tICON\t\"" + stem + ".bmp\"\n";
    for (int k = 0; k < kFrames; ++k)
      text += "\tS\tICONANIME\t\"" + stem + "_" + std::to_string(k) + ".bmp\"\n";
    text += "\tS\tANIMESPEED\t150\n";
    text += "\tS\tDEVICENAME\t\"" + stem + "_name.bmp\"\n";
    text += "\tTOOLHINT\tALL:-1\t\"" + std::string(d.hint) + "\"\n";
    text += "END\n";
    ++slot;
  }
  return text;
}

// Gives 31 files: the background, and for each of five devices an icon, four frames and a label.
std::vector<ArtFile> Pictures() {
  std::vector<ArtFile> files;
  files.push_back({"sb_bg.bmp", Background()});
  for (const DeviceArt& d : kDevices) {
    const std::string stem = d.file;
    auto shape = d.shape;
    files.push_back({stem + ".bmp", Mask(kIconW, kIconH, shape)});
    for (int k = 0; k < kFrames; ++k)
      files.push_back(
          {stem + "_" + std::to_string(k) + ".bmp",
           Mask(kIconW, kIconH, [shape, k](double x, double y) { return Frame(shape, k, x, y); })});
    files.push_back({stem + "_name.bmp", Label(d.label)});
  }
  return files;
}

// Returns false if any file failed, but still tries the others. detail may be null; otherwise text
// is appended to what it holds.
bool WriteArtwork(const std::filesystem::path& installFolder, std::string* detail) {
  namespace fs = std::filesystem;
  // With an error code these calls do not throw. A folder that could not be created shows up when
  // the files in it fail to open.
  std::error_code ec;
  const fs::path ini = installFolder / "SpringboardINI";
  fs::create_directories(ini, ec);
  int written = 0;
  auto write = [&](const fs::path& path, const std::string& bytes) {
    // An existing file is kept, even if its contents differ, and counts as success. A changed
    // picture therefore reaches a folder only after the old file is removed.
    if (fs::exists(path, ec)) return true;
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    if (!out) {
      if (detail) *detail += "cannot write " + path.string() + "; ";
      return false;
    }
    ++written;
    return true;
  };
  bool ok = true;
  // write stands before && ok, so an earlier failure does not skip the files that follow.
  for (int row = 0; row < 8; ++row)
    ok = write(ini / kDefinitionFiles[row], DefinitionText(row)) && ok;
  for (const ArtFile& f : Pictures()) ok = write(installFolder / f.name, f.bytes) && ok;
  // A fresh folder gets 8 + 31 = 39 files; a repeated run reports 0 and still returns true.
  if (detail) *detail += std::to_string(written) + " files written";
  return ok;
}

}  // namespace springboard

// Stand-in for the label tool of the photo application. Started as
//   PhotoTag -t <title> /d <label file> [<cover picture>]
// it records its arguments in $ZENTARO_HOME/PhotoTag/arguments.txt (each followed by a
// zero byte) and draws the text objects of the label file into
// a PNG beside it ("PRT.plm" gives "PRT.png"), so that a user sees what was handed over.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/dc.h"
#include "platform/gdi/text.h"
#include "platform/home.h"
#include "platform/image.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace {

// One text object of a label file.
struct text_object {
  // Millimetres from the label's top left corner; draw() turns them into pixels.
  float x = 0, y = 0;
  std::string face, style, text;
  // In points, 72 to the inch.
  int size = 10;
  COLORREF color = 0;
  // Set once a tbcolor line is seen; until then the text is drawn without a background and `back`
  // has no effect.
  bool opaque = false;
  COLORREF back = 0xFFFFFF;
};

struct label_file {
  float width = 0, height = 0;  // millimetres; 0: not given
  std::vector<text_object> objects;
};

// The value between the first and the last double quote of a line, as text of the suite.
std::string quoted_value(std::string_view value) {
  const size_t first = value.find('"');
  const size_t last = value.rfind('"');
  // With fewer than two quotes the value comes back as it is, without conversion. Quotes further
  // inside are kept: "a"b" gives a"b.
  if (first == std::string_view::npos || last <= first) return std::string(value);
  return platform::text::cp932_to_utf8(value.substr(first + 1, last - first - 1));
}

// Walks the bytes line by line. Size lines count anywhere, while key=value lines go to the object
// begun by the latest "Text" line.
label_file parse(const std::string& bytes) {
  label_file file;
  size_t pos = 0;
  // Points into file.objects, which may move its elements when it grows, so it is set anew right
  // after each emplace_back.
  text_object* current = nullptr;
  while (pos < bytes.size()) {
    size_t end = bytes.find('\n', pos);
    // A last line without a newline runs to the end of the data; pos then passes the size and the
    // loop stops.
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    unsigned skip = 0;
    float number = 0;
    if (std::sscanf(line.c_str(), "bdatasize = %u", &skip) == 1) {
      // Skipping keeps picture bytes from being read as lines, where a chance "Text" would start
      // an object. The min stops a size larger than the rest of the file at its end.
      pos = std::min(bytes.size(), pos + skip);  // the picture's bytes follow the line
      continue;
    }
    if (std::sscanf(line.c_str(), "pwidth = %f", &number) == 1) file.width = number;
    if (std::sscanf(line.c_str(), "pheight = %f", &number) == 1) file.height = number;
    if (line == "Text") {
      file.objects.emplace_back();
      current = &file.objects.back();
      continue;
    }
    if (!current) continue;
    // Splits at the first equals sign, so the value may hold more of them. The key must match
    // exactly: "tsize =12" gives the key "tsize " and is ignored.
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = line.substr(0, equals);
    const std::string value = line.substr(equals + 1);
    if (key == "toffsetX") current->x = std::strtof(value.c_str(), nullptr);
    if (key == "toffsetY") current->y = std::strtof(value.c_str(), nullptr);
    if (key == "tfont") current->face = quoted_value(value);
    if (key == "tstyle") current->style = quoted_value(value);
    if (key == "tsize") current->size = std::atoi(value.c_str());
    if (key == "tcolor")
      current->color = static_cast<COLORREF>(std::strtoul(value.c_str(), nullptr, 16));
    if (key == "tbcolor") {
      current->opaque = true;
      current->back = static_cast<COLORREF>(std::strtoul(value.c_str(), nullptr, 16));
    }
    if (key == "tdata") current->text = quoted_value(value);
  }
  return file;
}

constexpr float kPixelsPerMm = 4.0f;

// The label drawn on white, each object at its place in its font and colours.
bool draw(const label_file& file, const std::string& png) {
  float width = file.width > 0 ? file.width : 0, height = file.height > 0 ? file.height : 0;
  // Widens the label where the estimated text would pass the given size, and never shrinks it. A
  // 10 point text of 5 bytes at x = 10 has a reach of 3.53 mm and needs 10 + 3.53 * 5 * 0.6 + 2 =
  // 22.6 mm. The length is in bytes, so multibyte characters are estimated wider.
  for (const text_object& o : file.objects) {
    const float reach = o.size * 25.4f / 72.0f;
    width = std::max(width, o.x + reach * static_cast<float>(o.text.size()) * 0.6f + 2);
    height = std::max(height, o.y + reach * 1.5f + 2);
  }
  // Even a label with no size and no objects gets a bitmap of 16 by 16 pixels, and a huge one
  // stops at 4000 a side.
  const int w = std::clamp(static_cast<int>(width * kPixelsPerMm), 16, 4000);
  const int h = std::clamp(static_cast<int>(height * kPixelsPerMm), 16, 4000);
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO info{};
  info.bmiHeader.biWidth = w;
  // A negative height makes the rows run from the top down.
  info.bmiHeader.biHeight = -h;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
  // At 32 bits a pixel the rows have no padding, so one fill covers the bitmap.
  std::fill_n(static_cast<uint32_t*>(bits), static_cast<size_t>(w) * h, 0xFFFFFFu);
  for (const text_object& o : file.objects) {
    // 10 points are 3.53 mm, or 14 pixels. At least 1 is kept because a font height of 0 would ask
    // for a default size.
    const int pixels = std::max(1, static_cast<int>(o.size * 25.4f / 72.0f * kPixelsPerMm));
    const bool bold = o.style.find("Bold") != std::string::npos;
    const bool italic = o.style.find("Italic") != std::string::npos;
    HFONT font = CreateFont(-pixels, 0, 0, 0, bold ? 700 : 400, italic, 0, 0, 128, 0, 0, 0, 0,
                            o.face.c_str());
    HGDIOBJ old_font = SelectObject(dc, font);
    SetTextColor(dc, o.color);
    SetBkColor(dc, o.back);
    SetBkMode(dc, o.opaque ? OPAQUE : TRANSPARENT);
    TextOut(dc, static_cast<int>(o.x * kPixelsPerMm), static_cast<int>(o.y * kPixelsPerMm),
            o.text.c_str(), static_cast<int>(o.text.size()));
    // The font must leave the DC before it is deleted.
    SelectObject(dc, old_font);
    DeleteObject(font);
  }
  platform::gdi::Surface surface;
  // Copies the picture while the bitmap is still selected; the clean-up below then runs whether or
  // not this worked.
  const bool captured = platform::gdi::surface_from_dc(dc, surface);
  SelectObject(dc, old_bitmap);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return captured && platform::gdi::write_png(png, surface) == 0;
}

// Includes argv[0], and replaces the record of the previous run. main calls it before checking
// anything, so a failed start is recorded too.
void record(int argc, char** argv) {
  const std::filesystem::path dir = platform::ensure_home() / "PhotoTag";
  std::filesystem::create_directories(dir);
  std::ofstream out(dir / "arguments.txt", std::ios::binary | std::ios::trunc);
  for (int i = 0; i < argc; ++i) out << argv[i] << '\0';
}

}  // namespace

int main(int argc, char** argv) {
  record(argc, argv);
  std::string label_path;
  // The last /d wins, and one without a following argument is ignored.
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "/d") == 0) label_path = argv[i + 1];
  if (label_path.empty()) {
    std::fprintf(stderr, "PhotoTag: no label file (/d <file>)\n");
    return 2;
  }
  const auto native = platform::path::to_native(label_path);
  std::ifstream in(native ? *native : std::filesystem::path(label_path), std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "PhotoTag: cannot read %s\n", label_path.c_str());
    return 1;
  }
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::path png = *native;
  png.replace_extension(".png");
  if (!draw(parse(bytes), png.string())) {
    std::fprintf(stderr, "PhotoTag: cannot write %s\n", png.c_str());
    return 1;
  }
  return 0;
}

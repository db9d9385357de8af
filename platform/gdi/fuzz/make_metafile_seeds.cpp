// Writes the metafile_fuzz seed corpus with the tests' writer: pictures using every record
// kind that is drawn, and damaged copies (cut short, or claiming sizes they do not hold).
// Run by hand when the seeds need remaking:
//   c++ -std=c++20 -I../tests make_metafile_seeds.cpp -o /tmp/mms && /tmp/mms metafile_corpus
#include <cstdio>
#include <string>
#include <vector>

#include "metafile_writer.h"

using metafile_test::Writer;
using Bytes = std::vector<uint8_t>;

// Builds pictures in memory with the chained Writer and saves each as one file in the directory
// given, or in the current one when no argument comes. Two sound pictures are made first, one of
// shapes and one of text with a bitmap. Most of the damaged seeds are then copies of these, halved
// or with bytes overwritten, so the copies must follow them. The rest are short pictures written
// for one limit each.
static void save(const std::string& dir, const char* name, const Bytes& b) {
  FILE* f = std::fopen((dir + "/" + name).c_str(), "wb");
  if (!f) return;
  std::fwrite(b.data(), 1, b.size(), f);
  std::fclose(f);
}

int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : ".";
  Writer shapes;
  shapes.placeable(0, 0, 2000, 1000).window(0, 0, 2000, 1000);
  // Objects are selected by slot, counted from 0 in the order they are made: the pen is 0 and the
  // brushes are 1 and 2.
  shapes.pen(0, 3, 0xFF0000).select(0).brush(0, 0x00C000).select(1).brush(2, 0x0000FF, 4).select(2);
  shapes.move_to(0, 0).line_to(1999, 999);
  shapes.shape(0x0325, {{100, 100}, {500, 100}, {500, 400}});
  shapes.shape(0x0324, {{1000, 100}, {1400, 900}, {600, 900}});
  shapes.record(0x0538, {2, 3, 3, 0, 0, 10, 0, 0, 10, 20, 20, 30, 20, 20, 30});
  shapes.rectangle(1500, 100, 1900, 400).ellipse(1500, 500, 1900, 900);
  shapes.record(0x001E, {})
      .record(0x020D, {10, 10})
      .record(0x020E, {500, 1000})
      .record(0x020F, {5, 5});
  shapes.record(0x0211, {3, 3}).rectangle(0, 0, 100, 100).record(0x0127, {0xFFFF}).remove(2);
  shapes.record(0x0104, {7}).record(0x0106, {2}).record(0x0107, {3}).record(0x012E, {24});
  const Bytes a = shapes.bytes();
  save(dir, "shapes", a);

  Writer text;
  text.window(0, 0, 400, 200)
      .font(-40, 700, 0, "Arial")
      .select(0)
      .font(-30, 400, 128, "\x82\x6c\x82\x72")
      .select(1);
  // A colour takes two 16-bit words, low half first: {0xFF, 0} is 0x0000FF and {0, 0xFF} is
  // 0xFF0000.
  text.record(0x0209, {0xFF, 0}).record(0x0201, {0, 0xFF}).record(0x0102, {2});
  text.text(10, 10, "Label").text(10, 80, "\x83\x65\x83\x58\x83\x67");
  text.record(0x0A32, {150, 10, 4, 6, 0, 140, 100, 190}, "ext!", {});
  text.dib(200, 100, 180, 90, 4, 2, {0xFF0000, 0xC000, 0xFF, 0, 0xFF, 0, 0xFF0000, 0xC000});
  const Bytes b = text.bytes();
  save(dir, "text_dib", b);

  Bytes cut(a.begin(), a.begin() + long(a.size() / 2));
  save(dir, "shapes_cut", cut);
  Bytes liar = a;
  // The 22 skips the placeable header, which only the shapes picture has. Low byte first, the two
  // bytes read 0x7FFF.
  liar[22 + 6] = 0xFF, liar[22 + 7] = 0x7F;  // size field past the data
  save(dir, "placeable_liar", liar);
  Bytes record_liar = b;
  // The text picture has no placeable header, so its first record starts right after the 18-byte
  // standard header.
  record_liar[18] = 0xFF, record_liar[19] = 0x00;  // first record longer than the file
  save(dir, "record_liar", record_liar);
  // The first raw record claims 500 points and holds one more word; the second claims 300 and
  // holds nothing after it.
  Bytes short_params =
      Writer().window(0, 0, 8, 8).record(0x0324, {500, 1}).record(0x0521, {300}).bytes();
  save(dir, "short_params", short_params);
  // Three pens go in while bytes() is given 2, and slot 2, the third pen, is then selected and
  // removed.
  Bytes many = Writer()
                   .window(0, 0, 8, 8)
                   .pen(0, 1, 0)
                   .pen(0, 1, 0)
                   .pen(0, 1, 0)
                   .select(2)
                   .remove(2)
                   .bytes(2);
  save(dir, "object_table_overflow", many);
  Bytes saves;
  {
    Writer w;
    w.window(0, 0, 8, 8);
    for (int i = 0; i < 80; ++i) w.record(0x001E, {});
    // Masked to 16 bits, -100 is stored as 0xFF9C, further back than the 80 saves made above.
    w.record(0x0127, {-100 & 0xFFFF}).record(0x0127, {5});
    saves = w.bytes();
  }
  save(dir, "save_restore_deep", saves);
  save(dir, "empty", {});
  return 0;
}

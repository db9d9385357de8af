// Resource files: reading and writing the container, and the forms of dialog and icon
// entries inside it. Every length is checked against what is left before it is used.
#include "platform/resource_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/fd.h"

namespace platform::res {
namespace {

constexpr char kMagic[4] = {'Z', 'R', 'E', 'S'};
constexpr uint16_t kVersion = 1;
// For the largest files this cap is the tighter bound: 64 MiB at 14 bytes an entry would allow
// 4793490 entries, while this stops at 1048576.
constexpr uint32_t kMaxEntries = 1u << 20;
// A module's strings, templates and pictures: a file beyond this is not one.
constexpr uint64_t kMaxFileBytes = 64u << 20;

// Writes the low 16 bits, low byte first, whatever the byte order of the host: 0x1234 goes out as
// 34 12.
void put16(std::string& out, uint32_t v) {
  out.push_back(char(v & 0xFF));
  out.push_back(char((v >> 8) & 0xFF));
}
void put32(std::string& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}
// The length goes first and no terminator follows, so a text may itself hold zero bytes.
// Reader::text reads the same form.
void put_text(std::string& out, std::string_view s) {
  put32(out, uint32_t(s.size()));
  out.append(s);
}

// Reads numbers and texts from bytes; the first read past the end fails this and every
// later read, and says where.
class Reader {
 public:
  // Keeps a view, not a copy: the bytes must outlive the reader.
  explicit Reader(std::string_view data) : data_(data) {}
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  size_t left() const { return data_.size() - pos_; }
  size_t pos() const { return pos_; }

  // Gives 0 once the reader has failed, so a caller can read a run of fields and check ok() once
  // before using them.
  uint32_t u16(const char* what) {
    if (!need(2, what)) return 0;
    // Without the uint8_t casts a signed char of 0x80 or more would spread its sign over the upper
    // bits.
    uint32_t v = uint8_t(data_[pos_]) | uint32_t(uint8_t(data_[pos_ + 1])) << 8;
    pos_ += 2;
    return v;
  }
  uint32_t u32(const char* what) {
    // Read in a statement of its own, because the order in which the two sides of | are evaluated
    // is not fixed.
    uint32_t lo = u16(what);
    return lo | u16(what) << 16;
  }
  int32_t i32(const char* what) { return int32_t(u32(what)); }
  std::string bytes(size_t n, const char* what) {
    if (!need(n, what)) return {};
    std::string s(data_.substr(pos_, n));
    pos_ += n;
    return s;
  }
  std::string text(const char* what) {
    // A failed length reads as 0; bytes() then sees the failed reader and returns an empty text.
    uint32_t n = u32(what);
    return bytes(n, what);
  }
  void fail(std::string message) {
    // The first message stays, since it names the place where the data went wrong.
    if (error_.empty()) error_ = std::move(message);
  }

 private:
  // Compares n with what is left instead of adding it to pos_, so a huge n cannot wrap around.
  // pos_ never passes the end, which keeps left() from wrapping too.
  bool need(size_t n, const char* what) {
    if (!ok()) return false;
    if (n > left()) {
      fail(std::string(what) + " at byte " + std::to_string(pos_) + " needs " + std::to_string(n) +
           " bytes, only " + std::to_string(left()) + " are left");
      return false;
    }
    return true;
  }
  std::string_view data_;
  size_t pos_ = 0;
  std::string error_;
};

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

// All or nothing: a single bad entry discards the whole file. `error` may be null; when given, it
// is set only on failure and begins with the path.
std::optional<std::vector<ResourceEntry>> read_resource_file(const std::string& path,
                                                             std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<std::vector<ResourceEntry>> {
    if (error) *error = "resource file " + path + ": " + why;
    return std::nullopt;
  };
  int why = 0;
  const std::optional<std::string> data = platform::read_regular_file(path, kMaxFileBytes, &why);
  if (!data) {
    if (why == ENODEV) return fail("is not a regular file");
    if (why == EFBIG) return fail("is larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB");
    return fail(std::string("cannot be read (") + std::strerror(why) + ")");
  }
  Reader r(*data);
  std::string magic = r.bytes(4, "the header");
  // The ok() test comes first because a failed read leaves `magic` empty, with no four bytes to
  // compare. A file that short is reported as truncated below.
  if (r.ok() && std::memcmp(magic.data(), kMagic, 4) != 0) return fail("is not a resource file");
  uint32_t version = r.u16("the header");
  r.u16("the header");
  uint32_t count = r.u32("the header");
  // Checked before the version, since a failed read gives 0 and would be reported as version 0.
  if (!r.ok()) return fail("is truncated: " + r.error());
  if (version != kVersion) return fail("has version " + std::to_string(version) + ", not 1");
  // each entry takes at least 14 bytes, so a count the file cannot hold is a lie
  if (count > kMaxEntries || count > r.left() / 14)
    return fail("claims " + std::to_string(count) + " entries, more than its " +
                std::to_string(data->size()) + " bytes can hold");
  std::vector<ResourceEntry> entries;
  // The reservation is bounded by the check above. The 14 bytes are type 2, language 2, id 4, name
  // length 2 and data size 4, so 140 bytes after the header allow at most 10 entries.
  entries.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    ResourceEntry e;
    std::string what = "entry " + std::to_string(i);
    e.type = WORD(r.u16(what.c_str()));
    e.lang = LANGID(r.u16(what.c_str()));
    e.id = r.u32(what.c_str());
    uint32_t name_len = r.u16(what.c_str());
    e.name = r.bytes(name_len, (what + "'s name").c_str());
    uint32_t size = r.u32(what.c_str());
    e.data = r.bytes(size, (what + "'s data").c_str());
    if (!r.ok()) return fail("is truncated or lies about a size: " + r.error());
    // The two sides are equal when both an id and a name are given, or neither; exactly one must
    // be there.
    if ((e.id == 0) == e.name.empty()) return fail(what + " needs either an id or a name");
    entries.push_back(std::move(e));
  }
  if (r.left() != 0) return fail(std::to_string(r.left()) + " bytes follow the last entry");
  return entries;
}

// Writes the fields in the order read_resource_file reads them. Each entry must have either an id
// or a name, not both, or the reader refuses the file.
bool write_resource_file(const std::string& path, const std::vector<ResourceEntry>& entries,
                         std::string* error) {
  std::string out(kMagic, 4);
  put16(out, kVersion);
  put16(out, 0);
  put32(out, uint32_t(entries.size()));
  for (const ResourceEntry& e : entries) {
    put16(out, e.type);
    put16(out, e.lang);
    put32(out, e.id);
    put16(out, uint32_t(e.name.size()));
    out.append(e.name);
    put_text(out, e.data);
  }
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "wbe"));
  bool ok = f && std::fwrite(out.data(), 1, out.size(), f.get()) == out.size();
  // Closed by hand because buffered bytes may only reach the disk here, so a full disk can show up
  // as a failed close. release() keeps FileCloser from closing the file a second time.
  if (f && std::fclose(f.release()) != 0) ok = false;
  if (!ok && error) *error = "resource file " + path + " cannot be written";
  return ok;
}

std::string encode_dialog(const DialogTemplate& t) {
  std::string out;
  put_text(out, t.caption);
  put32(out, t.style);
  put32(out, t.ex_style);
  // Negative numbers survive the trip: -1 goes out as FF FF FF FF, and Reader::i32 turns it back
  // into -1.
  for (int v : {t.x, t.y, t.cx, t.cy, t.point_size}) put32(out, uint32_t(v));
  put_text(out, t.font);
  put32(out, uint32_t(t.items.size()));
  for (const DialogItem& i : t.items) {
    put32(out, uint32_t(i.id));
    put_text(out, i.class_name);
    put_text(out, i.text);
    put32(out, i.style);
    put32(out, i.ex_style);
    for (int v : {i.x, i.y, i.cx, i.cy}) put32(out, uint32_t(v));
    put16(out, i.hidden ? 1 : 0);
  }
  return out;
}

std::optional<DialogTemplate> decode_dialog(std::string_view data) {
  Reader r(data);
  DialogTemplate t;
  t.caption = r.text("caption");
  t.style = r.u32("style");
  t.ex_style = r.u32("style");
  for (int* v : {&t.x, &t.y, &t.cx, &t.cy, &t.point_size}) *v = r.i32("size");
  t.font = r.text("font");
  uint32_t count = r.u32("items");
  // The 38 bytes are the id 4, two text lengths 8, two styles 8, four numbers 16 and the hidden
  // flag 2.
  if (!r.ok() || count > r.left() / 38) return std::nullopt;  // an item takes at least 38 bytes
  for (uint32_t n = 0; n < count && r.ok(); ++n) {
    DialogItem i;
    i.id = r.i32("item");
    i.class_name = r.text("item");
    i.text = r.text("item");
    i.style = r.u32("item");
    i.ex_style = r.u32("item");
    for (int* v : {&i.x, &i.y, &i.cx, &i.cy}) *v = r.i32("item");
    i.hidden = r.u16("item") != 0;
    t.items.push_back(std::move(i));
  }
  // Bytes left over mean the data is not in this form, so they fail the whole dialog.
  if (!r.ok() || r.left() != 0) return std::nullopt;
  return t;
}

namespace {

// Depth first: each item is followed by the list of its own popup, and an item without one writes
// a count of 0.
void put_menu_items(std::string& out, const std::vector<MenuTemplateItem>& items) {
  put32(out, uint32_t(items.size()));
  for (const MenuTemplateItem& i : items) {
    put32(out, i.id);
    put_text(out, i.text);
    put32(out, i.flags);
    put_menu_items(out, i.items);
  }
}

// Popups nest no deeper than this: a file that claims more is damaged, and the limit keeps
// the reading of a hostile one off the end of the stack.
constexpr int kMaxMenuDepth = 16;

// The top list has depth 0. Even a plain item needs a call one level deeper to read its zero
// count, so lists at depths 0 to 15 can hold items, and one at depth 16 can only be empty.
bool read_menu_items(Reader& r, std::vector<MenuTemplateItem>& items, int depth) {
  uint32_t count = r.u32("menu items");
  // an item takes at least 16 bytes: id, text length, flags, its own item count
  if (!r.ok() || depth > kMaxMenuDepth || count > r.left() / 16) return false;
  for (uint32_t n = 0; n < count && r.ok(); ++n) {
    MenuTemplateItem i;
    i.id = r.u32("menu item");
    i.text = r.text("menu item");
    i.flags = r.u32("menu item");
    if (!r.ok() || !read_menu_items(r, i.items, depth + 1)) return false;
    items.push_back(std::move(i));
  }
  return r.ok();
}

}  // namespace

std::string encode_menu(const MenuTemplate& menu) {
  std::string out;
  put_menu_items(out, menu.items);
  return out;
}

std::optional<MenuTemplate> decode_menu(std::string_view data) {
  Reader r(data);
  MenuTemplate m;
  if (!read_menu_items(r, m.items, 0) || r.left() != 0) return std::nullopt;
  return m;
}

std::string encode_accelerators(const std::vector<AcceleratorEntry>& table) {
  std::string out;
  for (const AcceleratorEntry& a : table) {
    put16(out, a.flags);
    put16(out, a.key);
    put16(out, a.cmd);
  }
  return out;
}

std::optional<std::vector<AcceleratorEntry>> decode_accelerators(std::string_view data) {
  // The table has no count of its own: 18 bytes are three entries and no bytes are an empty table.
  // A whole multiple of six also means the reads below cannot run out.
  if (data.size() % 6 != 0) return std::nullopt;
  Reader r(data);
  std::vector<AcceleratorEntry> table(data.size() / 6);
  for (AcceleratorEntry& a : table) {
    uint32_t flags = r.u16("key"), key = r.u16("key"), cmd = r.u16("key");
    // The flags take 16 bits in the file but are kept in a BYTE, so a larger value is refused
    // instead of cut.
    if (flags > 0xFF) return std::nullopt;
    a = {BYTE(flags), WORD(key), WORD(cmd)};
  }
  return table;
}

std::string encode_icon(const std::vector<IconImage>& images) {
  std::string out;
  put16(out, uint32_t(images.size()));
  for (const IconImage& i : images) {
    put16(out, uint32_t(i.hot_x));
    put16(out, uint32_t(i.hot_y));
    put_text(out, i.bmp);
  }
  return out;
}

std::string icon_bmp(int width, int height, const uint32_t* pixels) {
  if (width <= 0 || height <= 0 || !pixels) return {};
  // BMP rows are padded to a multiple of four bytes: a width of 5 gives 15 bytes of colour and a
  // row of 16.
  const uint32_t row = (uint32_t(width) * 3 + 3) & ~3u;
  const uint32_t image = row * uint32_t(height);
  std::string out = "BM";
  // The pixels start at 54, after the file header of 14 bytes and the info header of 40. A 32 by
  // 32 picture takes 54 + 32 * 96 = 3126 bytes.
  put32(out, 54 + image);
  put32(out, 0);
  put32(out, 54);
  put32(out, 40);
  put32(out, uint32_t(width));
  put32(out, uint32_t(height));  // bottom-up
  put16(out, 1);
  put16(out, 24);
  // Compression (0 is none), image size, two resolutions and two palette counts, which may all be
  // 0 for plain 24-bit pixels.
  for (int n = 0; n < 6; ++n) put32(out, 0);
  // The source has its top row first, while a BMP with a positive height stores the bottom row
  // first.
  for (int y = height - 1; y >= 0; --y) {
    const size_t start = out.size();
    for (int x = 0; x < width; ++x) {
      uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
      // 24-bit pixels have no alpha, so a pixel whose top byte is 0 becomes magenta. Other alpha
      // values are dropped and the colour is written as it is.
      if ((p >> 24) == 0) p = 0xFF00FF;
      out.push_back(char(p & 0xFF));
      out.push_back(char((p >> 8) & 0xFF));
      out.push_back(char((p >> 16) & 0xFF));
    }
    out.resize(start + row, '\0');
  }
  return out;
}

// `shape` sees the same 32 by 32 plane at both sizes and is asked at pixel centres: at size 16 the
// step is 2, so x runs from 1 to 31; at size 32 it runs from 0.5 to 31.5.
std::string draw_icon(uint32_t (*shape)(double x, double y)) {
  std::vector<IconImage> images;
  for (int size : {32, 16}) {
    std::vector<uint32_t> pixels(size_t(size) * size_t(size));
    const double step = 32.0 / size;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x)
        pixels[size_t(y) * size_t(size) + size_t(x)] = shape((x + 0.5) * step, (y + 0.5) * step);
    images.push_back({0, 0, icon_bmp(size, size, pixels.data())});
  }
  return encode_icon(images);
}

std::optional<std::vector<IconImage>> decode_icon(std::string_view data) {
  Reader r(data);
  uint32_t count = r.u16("images");
  // An icon without pictures is refused, though encode_icon would write one.
  if (!r.ok() || count == 0) return std::nullopt;
  std::vector<IconImage> images;
  for (uint32_t n = 0; n < count && r.ok(); ++n) {
    IconImage i;
    i.hot_x = int(r.u16("image"));
    i.hot_y = int(r.u16("image"));
    i.bmp = r.text("image");
    images.push_back(std::move(i));
  }
  if (!r.ok() || r.left() != 0) return std::nullopt;
  return images;
}

}  // namespace platform::res

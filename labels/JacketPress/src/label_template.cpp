/*
 * Reads label templates in a line-based text format, keeps the rectangles and text styles of their
 * blocks, and writes text objects placed by them. load takes the file's bytes, load_bytes walks
 * the lines, and read_block fills rectangles and default styles until the block's END line.
 * load_styles and save_styles exchange the styles with the registry under the file title. For
 * lists, line_capacity and line_position turn heights, font size and pitch into line slots where
 * the write functions put text. template_catalog owns the loaded templates; its first_ calls set
 * the cursors that the next_ calls advance, so they come first.
 */
#include "labels/label_template.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/gdi/text.h"
#include "platform/paths.h"
#include "platform/shell/files.h"
#include "platform/text.h"

namespace {

constexpr std::string_view kHeader = "# Text Arrangement Information version 1.0";
// Longest names the template file may give, in bytes; longer ones are cut on a
// character boundary.
constexpr size_t kMediaBytes = 59, kSheetBytes = 99, kFaceBytes = 31, kStyleBytes = 255;

// The order must follow the values of label_block: load_bytes casts a position in this array to
// the enum, and read_block looks the name up again for the END line.
constexpr const char* kBlockNames[] = {"PACKAGE", "ARTIST", "CONTENTS", "ORDER", "DURATIONS"};

}  // namespace

// The lines of a text file read in text mode: LF or CR LF ends a line.
class tai_line_reader {
 public:
  // Keeps a view, not a copy, so the bytes must outlive the reader.
  explicit tai_line_reader(std::string_view bytes) : rest_(bytes) {}
  bool next(std::string& line) {
    if (rest_.empty()) return false;
    const size_t end = rest_.find('\n');
    std::string_view piece = rest_.substr(0, end);
    rest_ = end == std::string_view::npos ? std::string_view() : rest_.substr(end + 1);
    // A CR is dropped only in front of an LF. "a\r\nb\r" gives "a" and then "b\r", since the last
    // line has no LF.
    if (end != std::string_view::npos && !piece.empty() && piece.back() == '\r')
      piece.remove_suffix(1);
    line.assign(piece);
    return true;
  }

 private:
  std::string_view rest_;
};

namespace {

bool starts_with(const std::string& line, std::string_view key) {
  return line.compare(0, key.size(), key) == 0;
}

// A name from the file's bytes, cut to `limit` bytes, as text of the suite.
CString file_text(std::string_view bytes, size_t limit) {
  // The cut comes before the conversion, so the limit counts CP932 bytes of the file and not the
  // longer UTF-8 form.
  return CString(platform::text::cp932_to_utf8(platform::text::cut_cp932_bytes(bytes, limit)));
}

// "KEY="name"...": the name after the first quote up to the next quote or the line end;
// false when no quote follows the key or the name is empty.
bool quoted_name(const std::string& line, size_t key_length, size_t limit, CString& name) {
  if (line.size() <= key_length || line[key_length] != '"') return false;
  const size_t start = key_length + 1;
  // npos is the largest size_t, so min picks whichever end mark exists; a NUL byte ends the name
  // as a quote does.
  const size_t end = std::min(line.find('"', start), line.find('\0', start));
  std::string_view value =
      std::string_view(line).substr(start, end == std::string::npos ? end : end - start);
  if (value.empty()) return false;
  name = file_text(value, limit);
  return true;
}

// The whole part of a non-negative computed value, kept within an int.
int whole(float value) {
  // Written as a negated test so that NaN also gives 0.
  if (!(value > 0.0f)) return 0;
  // As a float this constant rounds up to 2147483648, so a value below it fits an int and the cast
  // stays defined.
  if (value >= 2147483647.0f) return 2147483647;
  return static_cast<int>(value);
}

// Lines of size s and pitch p (points) that fit a rectangle h millimetres high: at least one.
int rect_lines(float h, int s, float p) {
  const float sp = static_cast<float>(s) + p;
  // Size 0 with pitch 0 is accepted by the parser and would divide by zero here.
  if (sp == 0.0f) return 1;
  const float lines = (h * 72.0f + p * 25.4f) / (sp * 25.4f);
  return std::max(1, whole(lines));
}

// A value written into the label file: bytes of the file's code page, on one line.
std::string file_value(const CString& text) {
  // Replacing single bytes after the conversion cannot split a character, because a CP932 trail
  // byte is never CR or LF.
  std::string bytes = platform::text::utf8_to_cp932(text);
  std::replace_if(
      bytes.begin(), bytes.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  return bytes;
}

}  // namespace

// The slots of styles_ are package, contents, artist, which is not the order of the block names.
// Order and durations fall into the contents slot, so a change to any of the three list blocks
// shows in the others.
int label_template::style_index(label_block block) {
  switch (block) {
    case label_block::package: return 0;
    case label_block::artist: return 2;
    default: return 1;
  }
}

bool label_template::load(const CString& path) {
  // Stored before the file is opened, so template_file and file_title have the path even after a
  // failed load.
  path_ = path;
  clear();
  const auto native = platform::path::to_native(path);
  if (!native) return false;
  std::FILE* file = std::fopen(native->c_str(), "rb");
  if (!file) return false;
  std::string bytes;
  char buffer[4096];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
  // The error flag has to be read before fclose, which ends the stream's life. A partly read file
  // is refused as a whole.
  const bool read_error = std::ferror(file) != 0;
  if (std::fclose(file) != 0 || read_error) return false;
  return load_bytes(bytes);
}

bool label_template::load_bytes(std::string_view bytes) {
  clear();
  tai_line_reader reader(bytes);
  std::string line;
  // The header must match the first line exactly, trailing blanks included.
  if (!reader.next(line) || line != kHeader) return false;
  // A missing line counts as empty, so a template with nothing after its header still loads,
  // without names or blocks.
  if (!reader.next(line)) line.clear();
  // The names are tied to the second and third lines. A line with another key is consumed and
  // passed over, but the right key with an unquoted or empty name fails the load.
  if (starts_with(line, "MEDIA_NAME=") && !quoted_name(line, 11, kMediaBytes, media_)) return false;
  if (!reader.next(line)) line.clear();
  if (starts_with(line, "SHEET_NAME=") && !quoted_name(line, 11, kSheetBytes, sheet_)) return false;
  while (reader.next(line)) {
    const auto kind =
        std::find_if(std::begin(kBlockNames), std::end(kBlockNames),
                     [&](const char* name) { return line == std::string("BEGIN ") + name; });
    // An unknown line between blocks, even a blank one, ends the reading without failing it; the
    // blocks read so far stay.
    if (kind == std::end(kBlockNames)) break;
    if (!read_block(static_cast<label_block>(kind - std::begin(kBlockNames)), reader)) break;
  }
  return true;
}

// Returns true only on the block's own END line. On false the rectangles and styles taken so far
// remain, and load_bytes stops there but still reports success.
bool label_template::read_block(label_block block, tai_line_reader& reader) {
  const std::string end = std::string("END ") + kBlockNames[index(block)];
  const bool styled = block == label_block::package || block == label_block::artist ||
                      block == label_block::contents;
  text_block_style& block_style = style(block);
  std::string line;
  while (reader.next(line)) {
    if (line == end) return true;
    text_rect r;
    // Tried first and in every block, because four numbers need no key; lines with fewer fall
    // through to the keys.
    if (std::sscanf(line.c_str(), "%f,%f,%f,%f", &r.x, &r.y, &r.width, &r.height) == 4) {
      // Negative values and NaN become 0. Such a rectangle still counts, since rect_lines grants
      // at least one line.
      for (float* v : {&r.x, &r.y, &r.width, &r.height})
        if (!(*v > 0.0f)) *v = 0.0f;
      rects_[index(block)].push_back(r);
      continue;
    }
    // Order and durations blocks may hold rectangles only, as their text uses the contents style.
    if (!styled) return false;
    if (starts_with(line, "FONT=")) {
      // FONT=<face>,<style>,<size>
      const size_t face_end = line.find(',', 5);
      if (face_end == std::string::npos || face_end == 5) return false;
      const size_t style_end = line.find(',', face_end + 1);
      if (style_end == std::string::npos || style_end == face_end + 1) return false;
      int size = 0;
      // Size 0 passes, a negative one ends the block; line_capacity uses negative sizes to mean
      // that none was given.
      if (std::sscanf(line.c_str() + style_end + 1, "%d", &size) != 1 || size < 0) return false;
      // In "FONT=Arial,Bold,12" the commas are at 10 and 15, so the face is 5 bytes from 5, the
      // style 4 bytes from 11, and the size starts at 16.
      const std::string_view text(line);
      block_style.set_default_font(
          file_text(text.substr(5, face_end - 5), kFaceBytes),
          file_text(text.substr(face_end + 1, style_end - face_end - 1), kStyleBytes), size);
      continue;
    }
    if (starts_with(line, "COLOR=")) {
      unsigned text = 0, back = 0;
      // Values are hexadecimal. One value means text on a transparent ground, with white only as a
      // filler; two mean an opaque background.
      const int values = std::sscanf(line.c_str() + 6, "%x,%x", &text, &back);
      if (values < 1) return false;
      if (values == 1)
        block_style.set_default_colors(text, 0xFFFFFF, 1);
      else
        block_style.set_default_colors(text, back, 0);
      continue;
    }
    if (block == label_block::contents && starts_with(line, "PITCH=")) {
      float pitch = 0;
      // The negated comparison refuses NaN along with negative pitches.
      if (std::sscanf(line.c_str() + 6, "%f", &pitch) != 1 || !(pitch >= 0.0f)) return false;
      block_style.set_default_pitch(pitch);
      continue;
    }
    return false;
  }
  return false;
}

// Empties the rectangle lists, because read_block appends and a second load would otherwise add to
// the first.
void label_template::clear() {
  for (auto& list : rects_) list.clear();
}

// Leaves name untouched on false. The catalogue passes in fresh empty strings, so templates
// without a media name are grouped under the empty name.
bool label_template::media_name(CString& name) const {
  if (media_.IsEmpty()) return false;
  name = media_;
  return true;
}

bool label_template::sheet_name(CString& name) const {
  if (sheet_.IsEmpty()) return false;
  name = sheet_;
  return true;
}

bool label_template::template_file(CString& path) const {
  if (path_.IsEmpty()) return false;
  path = path_;
  return true;
}

bool label_template::get_font(label_block block, CString& face, CString& style_name,
                              int& size) const {
  return style(block).get_font(face, style_name, size);
}

bool label_template::get_font(label_block block, CString& face, CString& style_name, int& size,
                              float& pitch) const {
  return style(block).get_pitch(pitch) && style(block).get_font(face, style_name, size);
}

bool label_template::set_font(label_block block, const CString& face, const CString& style_name,
                              int size) {
  return style(block).set_font(face, style_name, size);
}

bool label_template::set_font(label_block block, const CString& face, const CString& style_name,
                              int size, float pitch) {
  // The pitch goes first, and the font is set only if the pitch was accepted.
  return style(block).set_pitch(pitch) && style(block).set_font(face, style_name, size);
}

bool label_template::get_default_font(label_block block, CString& face, CString& style_name,
                                      int& size) const {
  return style(block).get_default_font(face, style_name, size);
}

bool label_template::get_default_font(label_block block, CString& face, CString& style_name,
                                      int& size, float& pitch) const {
  return style(block).get_default_pitch(pitch) &&
         style(block).get_default_font(face, style_name, size);
}

bool label_template::get_colors(label_block block, COLORREF& text, COLORREF& back,
                                int& transparent) const {
  return style(block).get_colors(text, back, transparent);
}

bool label_template::set_colors(label_block block, COLORREF text, COLORREF back, int transparent) {
  return style(block).set_colors(text, back, transparent);
}

bool label_template::get_default_colors(label_block block, COLORREF& text, COLORREF& back,
                                        int& transparent) const {
  return style(block).get_default_colors(text, back, transparent);
}

bool label_template::file_title(CString& title) const {
  // A path without a backslash has no title, which makes load_styles and save_styles fail.
  const size_t slash = path_.rfind('\\');
  if (slash == std::string::npos) return false;
  CString name = path_.Mid(static_cast<int>(slash) + 1);
  // Only a .tai ending is removed, in either letter case: "C:\labels\Disc.TAI" gives "Disc", while
  // "Disc.v2" keeps its ending.
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos &&
      platform::text::equal_nocase(std::string_view(name).substr(dot), ".tai"))
    name.resize(dot);
  title = name;
  return true;
}

bool label_template::load_styles() {
  CString title;
  if (!file_title(title)) return false;
  // &= does not short-circuit, so the later blocks are still loaded when an earlier one fails. The
  // indices must agree with style_index, and the section names with save_styles.
  bool all = styles_[0].load_from_registry(title, "Package");
  all &= styles_[1].load_from_registry(title, "Contents");
  all &= styles_[2].load_from_registry(title, "Artist");
  return all;
}

bool label_template::save_styles() const {
  CString title;
  if (!file_title(title)) return false;
  bool all = styles_[0].save_to_registry(title, "Package");
  all &= styles_[1].save_to_registry(title, "Contents");
  all &= styles_[2].save_to_registry(title, "Artist");
  return all;
}

// A negative size or pitch is replaced by that of the contents style, whichever block is asked
// about. Two rectangles 25.4 mm high at size 10 and pitch 3 give 5 + 5 = 10 lines.
bool label_template::line_capacity(label_block block, int& lines, int size, float pitch) const {
  const text_block_style& contents = style(label_block::contents);
  if (size < 0) {
    CString face, style_name;
    if (!contents.get_font(face, style_name, size)) return false;
  }
  if (pitch < 0.0f && !contents.get_pitch(pitch)) return false;
  const auto& list = rects_[index(block)];
  if (list.empty()) return false;
  // Summed in 64 bits, since a single rectangle may already yield the largest int.
  int64_t total = 0;
  for (const text_rect& r : list) total += rect_lines(r.height, size, pitch);
  lines = static_cast<int>(std::min<int64_t>(total, 2147483647));
  return true;
}

bool label_template::line_position(label_block block, int line, float& x, float& y) const {
  if (line < 0) return false;
  int total = 0;
  // total must come from the same size and pitch as the rect_lines calls below; then r is smaller
  // than their sum and the loop finds a slot.
  if (!line_capacity(block, total) || total < 1) return false;
  const text_block_style& contents = style(label_block::contents);
  CString face, style_name;
  int s = 0;
  float p = 0;
  if (!contents.get_font(face, style_name, s) || !contents.get_pitch(p)) return false;
  const int passes = line / total;  // every full pass shifts the lines by 1 mm
  const float wrap = static_cast<float>(passes);
  int r = line % total;
  for (const text_rect& rect : rects_[index(block)]) {
    const int n = rect_lines(rect.height, s, p);
    if (r < n) {
      x = rect.x + wrap;
      // One step is size plus pitch in points, turned into millimetres: for r = 2, s = 10, p = 3
      // it is 26 * 25.4 / 72 = 9.17 mm.
      y = rect.y + static_cast<float>(r) * (static_cast<float>(s) + p) * 25.4f / 72.0f + wrap;
      return true;
    }
    r -= n;
  }
  return false;
}

namespace {

struct object_style {
  CString face, style;
  int size = 0;
  COLORREF text = 0, back = 0;
  int transparent = 0;
};

void write_object(std::FILE* file, float x, float y, const object_style& s, const CString& text) {
  std::string out = "Text\n";
  // The longest float prints as 39 digits before the point, so two of them with their keys stay
  // well inside the buffer.
  char number[512];
  std::snprintf(number, sizeof number, "toffsetX=%f\ntoffsetY=%f\n", static_cast<double>(x),
                static_cast<double>(y));
  out += number;
  out += "tfont=\"" + file_value(s.face) + "\"\n";
  out += "tstyle=\"" + file_value(s.style) + "\"\n";
  out += "trotate=0\n";
  // The colour is written as bare hexadecimal, the form that read_block accepts after COLOR=. A
  // COLORREF has red in its low byte, so pure red is "ff".
  std::snprintf(number, sizeof number, "tsize=%d\ntcolor=%x\n", s.size,
                static_cast<unsigned>(s.text));
  out += number;
  // Transparency is expressed by leaving the background line out.
  if (!s.transparent) {
    std::snprintf(number, sizeof number, "tbcolor=%x\n", static_cast<unsigned>(s.back));
    out += number;
  }
  out += "tdirection=\"horizontal\"\n";
  out += "tdata=\"" + file_value(text) + "\"\n";
  std::fwrite(out.data(), 1, out.size(), file);
}

}  // namespace

// Repeats the same text in every rectangle of the block. Empty text, a missing font or colour, or
// a block without rectangles returns false before anything is written.
bool label_template::write_block_text(std::FILE* file, label_block block,
                                      const CString& text) const {
  if (text.IsEmpty()) return false;
  object_style s;
  if (!style(block).get_font(s.face, s.style, s.size) ||
      !style(block).get_colors(s.text, s.back, s.transparent))
    return false;
  const auto& list = rects_[index(block)];
  if (list.empty()) return false;
  for (const text_rect& r : list) write_object(file, r.x, r.y, s, text);
  return true;
}

// Takes font, colours and pitch from the contents style for any list block; only the rectangles
// come from the block itself. Titles, orders and durations therefore line up only if their
// rectangles have matching tops and heights.
bool label_template::write_list_line(std::FILE* file, label_block block, int line,
                                     const CString& text) const {
  if (text.IsEmpty()) return false;
  const text_block_style& contents = style(label_block::contents);
  object_style s;
  float pitch = 0;
  if (!contents.get_pitch(pitch) || !contents.get_font(s.face, s.style, s.size) ||
      !contents.get_colors(s.text, s.back, s.transparent))
    return false;
  float x = 0, y = 0;
  if (!line_position(block, line, x, y)) return false;
  write_object(file, x, y, s, text);
  return true;
}

bool label_template::write_package_text(std::FILE* file, const CString& text) const {
  return write_block_text(file, label_block::package, text);
}

bool label_template::write_creator_text(std::FILE* file, const CString& text) const {
  return write_block_text(file, label_block::artist, text);
}

bool label_template::write_contents_line(std::FILE* file, int line, const CString& text) const {
  return write_list_line(file, label_block::contents, line, text);
}

bool label_template::write_order_line(std::FILE* file, int line, const CString& text) const {
  return write_list_line(file, label_block::order, line, text);
}

bool label_template::write_duration_line(std::FILE* file, int line, const CString& text) const {
  return write_list_line(file, label_block::durations, line, text);
}

// Appends to the catalogue without emptying it, so a second scan would list the same files again.
// Files that fail to load are passed over.
void template_catalog::scan_folders() {
  label_settings settings;
  CString folder;
  for (bool more = settings.first_template_folder(folder); more;
       more = settings.next_template_folder(folder)) {
    WIN32_FIND_DATAA found{};
    HANDLE find = FindFirstFileA(platform::path::join(folder, "*.tai").c_str(), &found);
    // continue still runs the loop's step, so a folder without templates does not end the scan.
    if (find == INVALID_HANDLE_VALUE) continue;
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        add_template(platform::path::join(folder, found.cFileName));
    } while (FindNextFileA(find, &found));
    FindClose(find);
  }
}

// The template joins the list only after a successful load. Each has its own allocation, so
// pointers from find_template stay valid when the list grows.
bool template_catalog::add_template(const CString& path) {
  auto t = std::make_unique<label_template>();
  if (!t->load(path)) return false;
  templates_.push_back(std::move(t));
  return true;
}

// Rebuilds the list of distinct media names in load order and resets the cursor; the order of
// templates_ thus decides the order shown.
bool template_catalog::first_media(CString& name) {
  if (templates_.empty()) return false;
  media_.clear();
  for (const auto& t : templates_) {
    CString media;
    t->media_name(media);
    if (std::find(media_.begin(), media_.end(), media) == media_.end()) media_.push_back(media);
  }
  media_pos_ = 0;
  name = media_[0];
  return true;
}

bool template_catalog::next_media(CString& name) {
  if (media_pos_ + 1 >= media_.size()) return false;
  name = media_[++media_pos_];
  return true;
}

bool template_catalog::first_sheet(const CString& media, CString& sheet) {
  if (templates_.empty()) return false;
  sheet_media_ = media;
  // The largest size_t wraps to 0 when next_sheet adds 1, so the search starts at the first
  // template.
  sheet_pos_ = static_cast<size_t>(-1);
  return next_sheet(sheet);
}

bool template_catalog::next_sheet(CString& sheet) {
  for (size_t i = sheet_pos_ + 1; i < templates_.size(); ++i) {
    CString media;
    templates_[i]->media_name(media);
    if (media != sheet_media_) continue;
    sheet_pos_ = i;
    CString name;
    templates_[i]->sheet_name(name);
    sheet = name;
    return true;
  }
  // Parks the cursor at the end, so further calls keep returning false. Unlike media names, equal
  // sheet names are returned repeatedly.
  sheet_pos_ = templates_.size();
  return false;
}

// The first loaded template wins when two share both names. The catalogue keeps ownership of the
// result.
label_template* template_catalog::find_template(const CString& media, const CString& sheet) const {
  for (const auto& t : templates_) {
    CString m, s;
    t->media_name(m);
    t->sheet_name(s);
    if (m == media && s == sheet) return t.get();
  }
  return nullptr;
}

bool template_catalog::template_path(const CString& media, const CString& sheet,
                                     CString& path) const {
  const label_template* t = find_template(media, sheet);
  return t && t->template_file(path);
}

bool template_catalog::load_styles(const CString& media, const CString& sheet) const {
  label_template* t = find_template(media, sheet);
  return t && t->load_styles();
}

bool template_catalog::save_styles(const CString& media, const CString& sheet) const {
  const label_template* t = find_template(media, sheet);
  return t && t->save_styles();
}

// Measures with the font currently selected into dc, so the caller must select the right one
// first.
bool text_measure::measure_width(HDC dc, const CString& text, int& width) {
  SIZE size{};
  GetTextExtentPoint32(dc, text.c_str(), text.GetLength(), &size);
  width = size.cx;
  return true;
}

CString companion_path(const CString& template_path) {
  const size_t slash = template_path.rfind('\\');
  const size_t dot = template_path.rfind('.');
  // A dot before the last backslash belongs to a folder: "C:\a.b\disc" becomes "C:\a.b\disc.plm",
  // not "C:\a.plm".
  const bool has_extension =
      dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return CString(template_path.substr(0, has_extension ? dot : std::string::npos)) + ".plm";
}

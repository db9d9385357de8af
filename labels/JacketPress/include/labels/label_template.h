// Label templates: the ".tai" text arrangement file that says where, and in which font and
// colours, the texts of one package go on one label sheet of one medium; the catalogue of
// every template of the template folders; the count and places of list lines in a block;
// and the text objects appended to a label file for the label tool.
#pragma once

#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

#include "labels/label_settings.h"
#include "platform/cstring.h"
#include "platform/gdi/types.h"

class tai_line_reader;

// The five kinds of text a template places. ORDER and DURATIONS use the CONTENTS style.
enum class label_block { package, artist, contents, order, durations };

// One rectangle of a block, in millimetres in the label tool's page (y grows downwards).
struct text_rect {
  float x = 0, y = 0, width = 0, height = 0;
};

class label_template {
 public:
  label_template() = default;
  label_template(const label_template&) = delete;
  label_template& operator=(const label_template&) = delete;
  label_template(label_template&&) = default;
  label_template& operator=(label_template&&) = default;

  // Reads the .tai file at `path` (a Windows path); false when the file cannot be read or
  // is not a template. Reading stops at the first malformed line, keeping what came before.
  bool load(const CString& path);
  // The same over the file's bytes.
  bool load_bytes(std::string_view bytes);
  void clear();

  bool has_package_rects() const { return !rects_[0].empty(); }
  bool has_creator_rects() const { return !rects_[1].empty(); }
  bool has_contents_rects() const { return !rects_[2].empty(); }
  const std::vector<text_rect>& rects(label_block block) const { return rects_[index(block)]; }

  // False, with the result as it was, when the value is empty.
  bool media_name(CString& name) const;
  bool sheet_name(CString& name) const;
  bool template_file(CString& path) const;

  // Fonts and colours of the PACKAGE, ARTIST and CONTENTS styles (ORDER and DURATIONS
  // name the CONTENTS style). The forms with a pitch read or set the line pitch too; a
  // negative pitch is refused before anything is stored.
  bool get_font(label_block block, CString& face, CString& style, int& size) const;
  bool get_font(label_block block, CString& face, CString& style, int& size, float& pitch) const;
  bool set_font(label_block block, const CString& face, const CString& style, int size);
  bool set_font(label_block block, const CString& face, const CString& style, int size,
                float pitch);
  bool get_default_font(label_block block, CString& face, CString& style, int& size) const;
  bool get_default_font(label_block block, CString& face, CString& style, int& size,
                        float& pitch) const;
  bool get_colors(label_block block, COLORREF& text, COLORREF& back, int& transparent) const;
  bool set_colors(label_block block, COLORREF text, COLORREF back, int transparent);
  bool get_default_colors(label_block block, COLORREF& text, COLORREF& back,
                          int& transparent) const;
  text_block_style& style(label_block block) { return styles_[style_index(block)]; }
  const text_block_style& style(label_block block) const { return styles_[style_index(block)]; }

  // The current styles in the registry under the template's title (its file name
  // without the extension); true when all three were read or written.
  bool load_styles();
  bool save_styles() const;
  // The registry subkey of the template's styles; false when the path names no folder.
  bool file_title(CString& title) const;

  // How many lines of the CONTENTS style fit all rectangles of a list block. A negative
  // size or pitch means the CONTENTS style's current one.
  bool line_capacity(label_block block, int& lines, int size = -1, float pitch = -1.0f) const;
  // The top-left corner, in millimetres, of list line `line` (from 0) of a list block.
  // Lines beyond the capacity start again at the top, 1 mm further right and down for
  // every full pass.
  bool line_position(label_block block, int line, float& x, float& y) const;

  // Text objects appended to an open label file; true when an object was written.
  bool write_package_text(std::FILE* file, const CString& text) const;
  bool write_creator_text(std::FILE* file, const CString& text) const;
  bool write_contents_line(std::FILE* file, int line, const CString& text) const;
  bool write_order_line(std::FILE* file, int line, const CString& text) const;
  bool write_duration_line(std::FILE* file, int line, const CString& text) const;

 private:
  static int index(label_block block) { return static_cast<int>(block); }
  // PACKAGE, CONTENTS, ARTIST in that order; the list blocks share CONTENTS.
  static int style_index(label_block block);
  bool read_block(label_block block, tai_line_reader& reader);
  bool write_block_text(std::FILE* file, label_block block, const CString& text) const;
  bool write_list_line(std::FILE* file, label_block block, int line, const CString& text) const;

  std::vector<text_rect> rects_[5];
  CString path_;
  text_block_style styles_[3];
  CString sheet_;
  CString media_;
};

// Every template of every template folder.
class template_catalog {
 public:
  // Loads the templates of the folders listed in the settings (added to those loaded).
  void scan_folders();
  // Adds the template at `path` when it loads.
  bool add_template(const CString& path);

  // The distinct media names, in the order of their first template.
  bool first_media(CString& name);
  bool next_media(CString& name);
  // The sheet names of one medium's templates, in template order.
  bool first_sheet(const CString& media, CString& sheet);
  bool next_sheet(CString& sheet);

  // The first template of the pair; the catalogue keeps owning it.
  label_template* find_template(const CString& media, const CString& sheet) const;
  bool template_path(const CString& media, const CString& sheet, CString& path) const;
  bool load_styles(const CString& media, const CString& sheet) const;
  bool save_styles(const CString& media, const CString& sheet) const;

 private:
  CString sheet_media_;
  size_t sheet_pos_ = 0;
  size_t media_pos_ = 0;
  std::vector<std::unique_ptr<label_template>> templates_;
  std::vector<CString> media_;
};

// Widths of texts in a device context's current font.
struct text_measure {
  static bool measure_width(HDC dc, const CString& text, int& width);
};

// The label tool document beside a template: the template's path with the file name's
// extension replaced by ".plm".
CString companion_path(const CString& template_path);

// Fonts made ready for drawing: a face at a pixel size, its metrics and its glyphs.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/gdi/types.h"

namespace platform::gdi::detail {

struct Glyph {
  int left = 0;   // ink's left edge from the pen position
  int top = 0;    // rows of ink above the baseline
  int width = 0;  // ink size
  int rows = 0;
  int pitch = 0;      // bytes per row of `bits`
  bool grey = false;  // 8-bit coverage, else 1 bit per pixel (most significant first)
  int advance = 0;    // pixels
  std::vector<uint8_t> bits;
};

struct FontMetrics {
  int ascent = 0, descent = 0, height = 0;  // pixels; height = ascent + descent
  int internal_leading = 0, external_leading = 0;
  int average_width = 0, max_width = 0;
  int underline_pos = 0, underline_size = 1;  // rows below the baseline, thickness
  int strike_pos = 0, strike_size = 1;        // rows above the baseline
};

class RealFont {
 public:
  ~RealFont();
  const FontMetrics& metrics() const { return metrics_; }
  const LOGFONT& logfont() const { return lf_; }
  const std::string& family() const { return family_; }
  const std::string& file() const { return file_; }
  bool synthetic_bold() const { return bold_; }
  bool synthetic_italic() const { return italic_; }
  int em() const { return em_; }
  bool fixed_pitch() const { return fixed_; }

  // The glyphs of the characters, under one lock for the whole text.
  class Glyphs {
   public:
    explicit Glyphs(RealFont& f) : font_(f), lock_(f.mutex_) {}
    const Glyph& operator()(char32_t c) { return font_.glyph(c); }

   private:
    RealFont& font_;
    std::lock_guard<std::mutex> lock_;
  };

 private:
  friend std::shared_ptr<RealFont> realize(const LOGFONT& lf, int device_height, int device_width);
  const Glyph& glyph(char32_t c);
  void render(const void* face, unsigned index, bool primary, Glyph& out);

  LOGFONT lf_;
  std::string family_, file_;
  bool bold_ = false, italic_ = false, fixed_ = false, grey_ = false;
  int em_ = 0;
  FontMetrics metrics_;
  void* face_ = nullptr;             // FT_Face
  void* fallback_ = nullptr;         // FT_Face of the Japanese face, opened on first need
  int64_t x_size_ = 0, y_size_ = 0;  // 26.6 pixels per em
  std::mutex mutex_;
  std::unordered_map<char32_t, Glyph> glyphs_;
};

// The font for a LOGFONT at a height and width in device pixels (lfHeight and lfWidth
// already mapped); shared by every DC that asks for the same. Never null: a font that
// cannot be found falls back to the Japanese face, and failing that to any face.
std::shared_ptr<RealFont> realize(const LOGFONT& lf, int device_height, int device_width);

// UTF-8 decoding for text calls: the next character, or U+FFFD for a bad byte.
char32_t next_char(std::string_view s, size_t& pos);

}  // namespace platform::gdi::detail

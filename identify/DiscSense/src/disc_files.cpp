/*
 * Reads small description files of a disc from bytes already in memory, and masks characters in
 * single-byte and Shift JIS text. One parser takes the open and icon entries of an autorun file;
 * two others take the language choice and the typed text items of a CD Extra disc, handing items
 * to a callback as they are met. The functions share no state, and the CD Extra parsers check
 * offsets against the size before reading, while correct_string relies on a zero byte at the end.
 */
#include "identify/disc_files.h"

#include "platform/cstring.h"

namespace identify::disc_files {

Autorun parse_autorun(std::string_view text) {
  Autorun out;
  bool in_section = false;
  size_t pos = 0;
  while (pos < text.size()) {
    // One read of the line reader: up to a line feed, at most 255 characters.
    size_t end = text.find('\n', pos);
    size_t stop = end == std::string_view::npos ? text.size() : end + 1;
    // The rest of a longer line is read as a line of its own, so a key or a bracket at its 256th
    // character counts as a line start.
    if (stop - pos > 255) stop = pos + 255;
    CString line(std::string(text.substr(pos, stop - pos)));
    pos = stop;
    // Compared before trimming: a header with a blank in front is not recognised, while text after
    // the ninth character is ignored.
    if (line.Left(9).CompareNoCase("[autorun]") == 0) {
      in_section = true;
      continue;
    }
    if (!line.empty() && line[0] == '[') {
      in_section = false;
      continue;
    }
    if (!in_section) continue;
    line.Trim();
    CString key = line.Left(4);
    bool open = key.CompareNoCase("open") == 0;
    if (!open && key.CompareNoCase("icon") != 0) continue;
    CString rest = line.Mid(4);
    rest.TrimLeft();
    // With only four letters compared, this check rejects longer keys: "openx=a" leaves "x=a" and
    // is skipped, "open = a" leaves "= a".
    if (rest.empty() || rest[0] != '=') continue;
    rest = rest.Mid(1);
    rest.TrimLeft();
    (open ? out.open : out.icon) = rest;
  }
  return out;
}

std::optional<bool> cd_extra_language(std::string_view info, int language) {
  if (info.size() < 33) return std::nullopt;
  bool english = false, japanese = false;
  int entries = static_cast<unsigned char>(info[32]);
  for (int i = 0; i < entries; ++i) {
    size_t at = 48 + static_cast<size_t>(i) * 10;
    // Entry 1 starts at byte 58 and needs 60 bytes. A count beyond the data fails the whole call,
    // even if a wanted language was already found.
    if (at + 2 > info.size()) return std::nullopt;
    std::string_view code = info.substr(at, 2);
    if (code == "en") english = true;
    if (code == "ja") japanese = true;
  }
  // True stands for Japanese and false for English. Languages 1 and 2 accept no substitute; other
  // values prefer Japanese, then English.
  if (language == 1) return english ? std::optional<bool>(false) : std::nullopt;
  if (language == 2) return japanese ? std::optional<bool>(true) : std::nullopt;
  if (japanese) return true;
  if (english) return false;
  return std::nullopt;
}

bool cd_extra_items(std::string_view s, int tracks,
                    const std::function<void(int type, int track, std::string& text)>& item) {
  if (s.size() < 46) return false;
  int count = (static_cast<unsigned char>(s[44]) << 8) | static_cast<unsigned char>(s[45]);
  size_t pos = 46;
  // Items before the first type 1 item are reported with track -1. A track number above tracks
  // ends the loop, and the call still succeeds.
  int d = -1;
  // Exactly `count` items: a file that ends after its last item is whole.
  for (int i = 0; i < count && d <= tracks; ++i) {
    if (pos + 2 > s.size()) return false;
    int type = static_cast<unsigned char>(s[pos]);
    size_t len = static_cast<unsigned char>(s[pos + 1]);
    // Odd texts are followed by a padding byte: length 5 advances by 6, and the padding must be
    // present too.
    if (len & 1) ++len;
    pos += 2;
    if (len > s.size() - pos) return false;
    std::string text(s.substr(pos, len));
    pos += len;
    if (type == 1) {
      d = (len >= 2 && text[0] >= '0' && text[0] <= '9' && text[1] >= '0' && text[1] <= '9')
              ? (text[0] - '0') * 10 + (text[1] - '0')
              : -1;
      continue;
    }
    if (type != 2 && type != 6 && type != 8) continue;
    // The text ends at its first zero byte.
    text = text.substr(0, text.find('\0'));
    item(type, d, text);
  }
  return true;
}

void correct_string(unsigned char* text, int mode, unsigned char single,
                    const unsigned char pair[2]) {
  if (!text) return;
  if (mode == 1) {
    for (unsigned char* p = text; *p; ++p) {
      if ((*p >= 0x01 && *p <= 0x1F) || (*p >= 0x80 && *p <= 0x9F)) *p = single;
    }
    return;
  }
  if (mode != 2) return;
  for (size_t i = 0; text[i];) {
    unsigned char b = text[i];
    // At worst this reads the terminating zero, because text[i] is not zero.
    unsigned char next = text[i + 1];
    if ((b >= 0x21 && b <= 0x7F) || (b >= 0xA1 && b <= 0xDF)) {
      ++i;
    } else if (b <= 0x20 || b == 0xA0) {
      text[i++] = single;
    } else if (((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEF)) && next >= 0x40 &&
               next <= 0xFC && next != 0x7F) {
      // Replacement keeps the byte count, so the text never grows: 88 9E becomes the pair, 88 9F
      // stays.
      if ((b >= 0x85 && b <= 0x87) || (b == 0x88 && next <= 0x9E) || b >= 0xEB) {
        text[i] = pair[0];
        text[i + 1] = pair[1];
      }
      i += 2;
    } else if (next) {
      text[i] = pair[0];
      text[i + 1] = pair[1];
      i += 2;
    } else {
      text[i++] = single;
    }
  }
}

}  // namespace identify::disc_files

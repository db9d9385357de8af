// The files on a disc that disc identification reads, parsed from their bytes:
// AUTORUN.INF, the CD Extra files INFO.CDP and SUB_INFO.xx. Everything is bounds-checked;
// a file that ends early is a file error.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace identify::disc_files {

// The "open" command and the "icon" text of the [autorun] section (later lines win),
// as the disc's bytes. The text is read in lines of at most 255 characters, as a line
// reader with a 256-byte buffer reads it.
struct Autorun {
  std::string open;
  std::string icon;
};
Autorun parse_autorun(std::string_view text);

// INFO.CDP: the languages listed (entries "en", "ja"); for the language asked (1
// English, 2 Japanese, else Japanese when listed, else English) whether Japanese is to
// be read; nullopt when that language is not there or the file is cut short.
std::optional<bool> cd_extra_language(std::string_view info, int language);

// SUB_INFO.xx: calls item(type, track, text) for each text item of types 2, 6 and 8 in
// order, track being the number set by the last type-1 item (-1 before any, or when its
// text is not two digits); stops before an item once the track number is above
// `tracks`. The text holds at most 256 bytes. False when the file ends inside its items.
bool cd_extra_items(std::string_view sub, int tracks,
                    const std::function<void(int type, int track, std::string& text)>& item);

// Replaces, in place, characters that cannot be shown: mode 1 single-byte text (0x01-0x1F
// and 0x80-0x9F), mode 2 Shift JIS text; other modes change nothing.
void correct_string(unsigned char* text, int mode, unsigned char single,
                    const unsigned char pair[2]);

}  // namespace identify::disc_files

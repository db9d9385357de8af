/*
 * Keeps the label maker's choices and text styles in the registry. label_registry builds a key
 * path from maker, family, section and an optional subkey, reads the current user's value before
 * the machine's, and writes for the current user only, so set_key must come first. label_settings
 * uses it to remember the medium and a template per medium, and to step through the template
 * folders. text_block_style holds current values beside defaults; loading falls back to the
 * defaults value by value, so these must be set before load_from_registry.
 */
#include "labels/label_settings.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/registry.h"
#include "resources.h"

namespace {

constexpr const char* kMaker = "Kova Corporation";

// The data of the value named exactly `name` of the key `path` below `root`.
bool read_exact(HKEY root, const CString& path, const char* name, CString& data) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD count = 0, longest_name = 0, longest_data = 0;
  bool found = false;
  if (RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count,
                       &longest_name, &longest_data, nullptr, nullptr) == ERROR_SUCCESS) {
    // The reported name length leaves out the closing zero, which RegEnumValueA also writes. The
    // spare data byte keeps that buffer from being empty.
    std::vector<char> name_buffer(longest_name + 1);
    std::vector<BYTE> data_buffer(longest_data + 1);
    // A registry query by name ignores case; listing the values and comparing them here demands an
    // exact match.
    for (DWORD i = 0; i < count && !found; ++i) {
      // Both lengths are overwritten by the call, so they are reset on each pass; otherwise a
      // short name would leave too little room for a longer one after it.
      DWORD name_length = static_cast<DWORD>(name_buffer.size());
      DWORD data_length = static_cast<DWORD>(data_buffer.size());
      if (RegEnumValueA(key, i, name_buffer.data(), &name_length, nullptr, nullptr,
                        data_buffer.data(), &data_length) != ERROR_SUCCESS)
        continue;
      if (std::string_view(name_buffer.data(), name_length) != name) continue;
      // Raw bytes, with the closing zero of a string still included; callers cut or convert them.
      data.assign(reinterpret_cast<const char*>(data_buffer.data()), data_length);
      found = true;
    }
  }
  RegCloseKey(key);
  return found;
}

// A registry string up to its first zero byte.
CString until_zero(const CString& data) { return CString(data.substr(0, data.find('\0'))); }

}  // namespace

bool label_registry::set_key(const CString& maker, const CString& family, const CString& section) {
  maker_ = maker;
  family_ = family;
  section_ = section;
  return true;
}

// Maker M, family F, section S and subkey T give "Software\M\F\S\T". With section and subkey empty
// the last backslash is dropped, leaving "Software\M\F".
CString label_registry::key_path(const CString& subkey) const {
  CString path = "Software\\" + maker_ + "\\" + family_ + "\\";
  if (!section_.IsEmpty()) path += section_ + "\\";
  path += subkey;
  if (!path.empty() && path.back() == '\\') path.pop_back();
  return path;
}

bool label_registry::read_raw(const char* name, const CString& subkey, CString& data) const {
  const CString path = key_path(subkey);
  // The fallback works per value: one missing from the user's key is still looked for in the
  // machine's, even when the user's key exists.
  return read_exact(HKEY_CURRENT_USER, path, name, data) ||
         read_exact(HKEY_LOCAL_MACHINE, path, name, data);
}

bool label_registry::read_string(const char* name, CString& result, const CString& subkey) const {
  CString data;
  if (!read_raw(name, subkey, data)) return false;
  result = until_zero(data);
  return true;
}

bool label_registry::read_dword(const char* name, DWORD& result, const CString& subkey) const {
  CString data;
  if (!read_raw(name, subkey, data)) return false;
  DWORD value = 0;
  // Copies at most four bytes onto a zero, so shorter data leaves the high bytes zero: the single
  // byte 0A reads as 10.
  std::memcpy(&value, data.data(), std::min<size_t>(data.size(), sizeof value));
  result = value;
  return true;
}

bool label_registry::write_raw(const char* name, DWORD type, const BYTE* data, DWORD size,
                               const CString& subkey) const {
  const CString path = key_path(subkey);
  HKEY key = nullptr;
  LONG opened = RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_ALL_ACCESS, &key);
  // Only a missing key is created and opened again. Other errors, such as denied access, end the
  // write.
  if (opened == ERROR_FILE_NOT_FOUND && create_key_path(path))
    opened = RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_ALL_ACCESS, &key);
  if (opened != ERROR_SUCCESS) return false;
  const bool written = RegSetValueExA(key, name, 0, type, data, size) == ERROR_SUCCESS;
  RegCloseKey(key);
  return written;
}

bool label_registry::write_string(const char* name, const CString& value,
                                  const CString& subkey) const {
  return write_raw(name, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1), subkey);
}

bool label_registry::write_dword(const char* name, DWORD value, const CString& subkey) const {
  return write_raw(name, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value, subkey);
}

bool label_registry::create_key_path(const CString& path) const {
  HKEY key = nullptr;
  // Creates missing parent keys too. The handle is closed at once because write_raw opens the key
  // itself.
  if (RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                      nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

// Reads the machine's key only, unlike read_raw. An index past the last value gives false, which
// is how the walk over the folders ends. Without a section the values of the family key itself are
// listed.
bool label_registry::enum_tai_file_path(DWORD index, CString& name, CString& data) const {
  CString path = "Software\\" + maker_ + "\\" + family_;
  if (!section_.IsEmpty()) path += "\\" + section_ + "\\TaiFilePath";
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD longest_name = 0, longest_data = 0;
  bool found = false;
  if (RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       &longest_name, &longest_data, nullptr, nullptr) == ERROR_SUCCESS) {
    std::vector<char> name_buffer(longest_name + 1);
    std::vector<BYTE> data_buffer(longest_data + 1);
    DWORD name_length = static_cast<DWORD>(name_buffer.size());
    DWORD data_length = static_cast<DWORD>(data_buffer.size());
    if (RegEnumValueA(key, index, name_buffer.data(), &name_length, nullptr, nullptr,
                      data_buffer.data(), &data_length) == ERROR_SUCCESS) {
      name.assign(name_buffer.data(), name_length);
      data.assign(reinterpret_cast<const char*>(data_buffer.data()), data_length);
      found = true;
    }
  }
  RegCloseKey(key);
  return found;
}

label_settings::label_settings() { set_key(kMaker, "Zentaro", "JacketPress"); }

bool label_settings::read_selected_media(CString& media) const {
  return read_string("SelectedMedia", media);
}

bool label_settings::write_selected_media(const CString& media) const {
  return write_string("SelectedMedia", media);
}

bool label_settings::read_selected_sheet(const CString& media, CString& sheet) const {
  // The values are numbered from 0 and the first missing number ends the search, so a gap would
  // hide the entries behind it.
  for (int n = 0;; ++n) {
    CString value;
    if (!read_string(CString::Formatted("SelectedSheet%d", n), value)) return false;
    const size_t comma = value.find(',');
    // The medium is what stands before the first comma, compared whole: "CD,Case" matches "CD" and
    // gives "Case", while "CD-R,Case" doesn't match. A medium's name therefore can't contain a
    // comma, but a template's can.
    if (comma != std::string::npos && value.compare(0, comma, media) == 0) {
      sheet = value.Mid(static_cast<int>(comma) + 1);
      return true;
    }
    // A value without a comma is a media name alone.
    if (comma == std::string::npos && value == media) {
      sheet.Empty();
      return true;
    }
  }
}

// Stops at the medium's own entry or at the first free number, which keeps one entry per medium
// and the numbers without gaps. With "CD,A" at 0 and "MD,B" at 1, a new template for MD rewrites
// 1, and a first one for DVD goes to 2.
bool label_settings::write_selected_sheet(const CString& media, const CString& sheet) const {
  for (int n = 0;; ++n) {
    const CString name = CString::Formatted("SelectedSheet%d", n);
    CString value;
    const bool exists = read_string(name, value);
    if (exists && value.substr(0, value.find(',')) != media) continue;
    return write_string(name, media + "," + sheet);
  }
}

bool label_settings::first_template_folder(CString& folder) {
  // The position is kept in the object, so a new walk must begin here; next_template_folder goes
  // on from wherever the last call stopped.
  folder_index_ = 0;
  CString name, data;
  if (!enum_tai_file_path(static_cast<DWORD>(folder_index_), name, data)) return false;
  folder = until_zero(data);
  return true;
}

bool label_settings::next_template_folder(CString& folder) {
  ++folder_index_;
  CString name, data;
  if (!enum_tai_file_path(static_cast<DWORD>(folder_index_), name, data)) return false;
  folder = until_zero(data);
  return true;
}

// Fills only the defaults, white behind black text and transparent; the current values stay as
// they are. A size or pitch text that isn't a number becomes 0.
void text_block_style::set_defaults() {
  default_face_ = labels::res::string(labels::res::kDefaultFace);
  default_style_ = labels::res::string(labels::res::kDefaultStyle);
  default_size_ = std::atoi(labels::res::string(labels::res::kDefaultSize));
  default_pitch_ = std::strtof(labels::res::string(labels::res::kDefaultPitch), nullptr);
  default_back_ = 0xFFFFFF;
  default_text_ = 0x000000;
  default_transparent_ = 1;
}

bool text_block_style::set_font(const CString& face, const CString& style, int size) {
  // Checked before anything is stored, so a refused font leaves the old one whole. Size 0 is
  // accepted.
  if (face.IsEmpty() || style.IsEmpty() || size < 0) return false;
  face_ = face;
  style_ = style;
  size_ = size;
  return true;
}

bool text_block_style::set_default_font(const CString& face, const CString& style, int size) {
  if (face.IsEmpty() || style.IsEmpty() || size < 0) return false;
  default_face_ = face;
  default_style_ = style;
  default_size_ = size;
  return true;
}

bool text_block_style::set_pitch(float pitch) {
  // Written as a negated comparison so that NaN is refused along with negative values.
  if (!(pitch >= 0.0f)) return false;
  pitch_ = pitch;
  return true;
}

bool text_block_style::set_default_pitch(float pitch) {
  if (!(pitch >= 0.0f)) return false;
  default_pitch_ = pitch;
  return true;
}

bool text_block_style::get_font(CString& face, CString& style, int& size) const {
  // False means no usable font is set, and the caller's variables are left untouched.
  if (face_.IsEmpty() || style_.IsEmpty() || size_ < 0) return false;
  face = face_;
  style = style_;
  size = size_;
  return true;
}

bool text_block_style::get_default_font(CString& face, CString& style, int& size) const {
  if (default_face_.IsEmpty() || default_style_.IsEmpty() || default_size_ < 0) return false;
  face = default_face_;
  style = default_style_;
  size = default_size_;
  return true;
}

bool text_block_style::get_pitch(float& pitch) const {
  if (!(pitch_ >= 0.0f)) return false;
  pitch = pitch_;
  return true;
}

bool text_block_style::get_default_pitch(float& pitch) const {
  if (!(default_pitch_ >= 0.0f)) return false;
  pitch = default_pitch_;
  return true;
}

bool text_block_style::set_colors(COLORREF text, COLORREF back, int transparent) {
  text_ = text;
  back_ = back;
  transparent_ = transparent;
  return true;
}

bool text_block_style::set_default_colors(COLORREF text, COLORREF back, int transparent) {
  default_text_ = text;
  default_back_ = back;
  default_transparent_ = transparent;
  return true;
}

bool text_block_style::get_colors(COLORREF& text, COLORREF& back, int& transparent) const {
  // One unset colour is enough to refuse the whole set, so a caller never gets a mix of set and
  // unset values.
  if (text_ == kUnsetColor || back_ == kUnsetColor) return false;
  text = text_;
  back = back_;
  transparent = transparent_;
  return true;
}

bool text_block_style::get_default_colors(COLORREF& text, COLORREF& back, int& transparent) const {
  text = default_text_;
  back = default_back_;
  transparent = default_transparent_;
  return true;
}

// The template's title is the subkey and the block name a prefix of the value names, so the blocks
// of one template share a key.
bool text_block_style::save_to_registry(const CString& title, const CString& block) const {
  const label_settings settings;
  bool all = true;
  // The &= still performs the write after an earlier one failed, so as much as possible is saved
  // and the result tells whether everything was.
  all &= settings.write_string(block + "FontFaceName", face_, title);
  all &= settings.write_string(block + "FontStyle", style_, title);
  all &= settings.write_dword(block + "FontSize", static_cast<DWORD>(size_), title);
  all &= settings.write_dword(block + "TextColor", text_, title);
  all &= settings.write_dword(block + "BackColor", back_, title);
  all &= settings.write_dword(block + "Transparent", static_cast<DWORD>(transparent_), title);
  // A pitch of -1 or less isn't written.
  if (pitch_ > -1.0f) {
    // Millionths of a point, whole; a pitch too large for the value keeps the largest.
    const double millionths = std::trunc(static_cast<double>(pitch_) * 1000000.0);
    // A pitch of 3.5 is stored as 3500000. The bounds are tested before the conversion, since
    // converting a double outside the range of DWORD is undefined; anything between -1 and 0
    // becomes 0.
    const DWORD stored = millionths >= 4294967295.0 ? 0xFFFFFFFFu
                         : millionths > 0           ? DWORD(millionths)
                                                    : 0;
    all &= settings.write_dword(block + "LinePitch", stored, title);
  }
  return all;
}

bool text_block_style::load_from_registry(const CString& title, const CString& block) {
  const label_settings settings;
  // Each value falls back by itself, so a half-filled key gives a mix of saved values and
  // defaults.
  if (!settings.read_string(block + "FontFaceName", face_, title)) face_ = default_face_;
  if (!settings.read_string(block + "FontStyle", style_, title)) style_ = default_style_;
  DWORD value = 0;
  size_ = settings.read_dword(block + "FontSize", value, title) ? static_cast<int>(value)
                                                                : default_size_;
  text_ = settings.read_dword(block + "TextColor", value, title) ? value : default_text_;
  back_ = settings.read_dword(block + "BackColor", value, title) ? value : default_back_;
  transparent_ = settings.read_dword(block + "Transparent", value, title) ? static_cast<int>(value)
                                                                          : default_transparent_;
  // Only a block whose name contains "Contents" has its pitch read, 3500000 giving 3.5 again; for
  // other blocks pitch_ keeps its value.
  if (block.Find("Contents") >= 0)
    pitch_ = settings.read_dword(block + "LinePitch", value, title)
                 ? static_cast<float>(value * 0.000001)
                 : default_pitch_;
  return true;
}

// Resource files: the resources of one module (strings, dialogs, bitmaps, icons, cursors,
// menus, accelerator tables), each by type, language and id or name, in one file shipped
// beside the programs ("<module>.zres"). A satellite file of the same form can stand in for
// a module's own resources.
//
// The form, all numbers little-endian:
//   "ZRES", u16 version (1), u16 0, u32 entry count,
//   then each entry: u16 type, u16 language, u32 id (0 when named), u16 name length, the
//   name (UTF-8), u32 data length, the data.
// A reader checks every length against what is left of the file, so a truncated file or one
// that lies about a size is refused with a message that names the file and the fault.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/resources.h"

namespace platform::res {

// The types of resources, numbered as the programs name them.
enum ResourceType : WORD {
  kCursor = 1,
  kBitmap = 2,
  kIcon = 3,
  kMenu = 4,
  kDialog = 5,
  kString = 6,
  kAccelerators = 9,
};

struct ResourceEntry {
  WORD type = 0;
  LANGID lang = LANGID_ENGLISH_US;
  UINT id = 0;       // 0 when the entry is named
  std::string name;  // empty when it has an id
  std::string data;  // the resource's bytes: a string's UTF-8 text, a bitmap's BMP file, ...
};

// Reads a whole resource file; nothing (and the reason in *error) when it cannot be read or
// is not a well-formed one.
std::optional<std::vector<ResourceEntry>> read_resource_file(const std::string& path,
                                                             std::string* error);
// Writes one; false (and the reason) when it cannot be written.
bool write_resource_file(const std::string& path, const std::vector<ResourceEntry>& entries,
                         std::string* error);

// A dialog template as the bytes of a kDialog entry, and back (nothing when they are not one).
std::string encode_dialog(const DialogTemplate& tmpl);
std::optional<DialogTemplate> decode_dialog(std::string_view data);

// A menu (popups nested in it) and an accelerator table as the bytes of their entries, and
// back.
std::string encode_menu(const MenuTemplate& menu);
std::optional<MenuTemplate> decode_menu(std::string_view data);
std::string encode_accelerators(const std::vector<AcceleratorEntry>& table);
std::optional<std::vector<AcceleratorEntry>> decode_accelerators(std::string_view data);

// The pictures of an icon or a cursor entry: one or more images (an icon has a large and a
// small one), each a BMP file whose magenta (255, 0, 255) pixels are transparent, with the
// hot spot a cursor points with.
struct IconImage {
  int hot_x = 0, hot_y = 0;
  std::string bmp;
};
std::string encode_icon(const std::vector<IconImage>& images);
// A 24-bit BMP file of `width` x `height` pixels (0xAARRGGBB, top row first) as an icon
// image: pixels whose alpha is 0 become magenta, the transparent colour.
std::string icon_bmp(int width, int height, const uint32_t* pixels);
std::optional<std::vector<IconImage>> decode_icon(std::string_view data);
// An icon drawn in code: a large (32 x 32) and a small (16 x 16) image of `shape`, the
// colour (0xAARRGGBB, alpha 0 for transparent) at a point (x, y) of a 32 x 32 grid, taken
// at each pixel's centre.
std::string draw_icon(uint32_t (*shape)(double x, double y));

// Makes the entries of a resource file part of `module`'s resources (beside those its code
// registered). Without it, the first look-up of a module reads "<module>.zres" beside the
// program when there is one. False, with the reason, when the file is missing or bad.
bool load_module_file(std::string_view module, const std::string& path,
                      std::string* error = nullptr);
// A satellite: its resources win over the module's own in every language; what it lacks
// still comes from the module. False (and the module's own stay in use) when it is missing
// or bad.
bool load_satellite(std::string_view module, const std::string& path, std::string* error = nullptr);
void drop_satellite(std::string_view module);

// Makes `data` a resource of `module` from the module's own code (pictures it draws rather
// than ships). A satellite's entry still wins over it; it wins over the module's file.
void add_resource(std::string_view module, WORD type, LANGID lang, UINT id, std::string data);
void add_resource(std::string_view module, WORD type, LANGID lang, std::string_view name,
                  std::string data);

// Everything `module`'s code registered (strings, dialogs, menus, accelerator tables and
// resources added as bytes), as the entries of its resource file: what the build writes
// into "<module>.zres".
std::vector<ResourceEntry> registered_resources(std::string_view module);

// A resource's bytes in the current language, else in English; the satellite's first.
std::optional<std::string> find_resource(std::string_view module, WORD type, UINT id);
std::optional<std::string> find_resource(std::string_view module, WORD type, std::string_view name);

}  // namespace platform::res

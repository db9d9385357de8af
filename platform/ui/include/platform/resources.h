// Resources defined in code: string tables, dialog templates, menus and accelerator tables
// per module and language.
// A module (a program or library, by name such as "ShelfView") registers its tables at
// start-up; lookups fall back from the current language to English (1033). Usable
// without any window (COM servers load their strings by id).
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/types.h"

using LANGID = WORD;
constexpr LANGID LANGID_ENGLISH_US = 1033;
constexpr LANGID LANGID_JAPANESE = 1041;

// One control of a dialog template. Geometry in dialog units.
struct DialogItem {
  int id = 0;
  std::string
      class_name;  // "Button", "Edit", "Static", "ListBox", "ComboBox", or a registered class
  std::string text;
  DWORD style = 0;  // WS_CHILD is added, and WS_VISIBLE unless `hidden`
  DWORD ex_style = 0;
  int x = 0, y = 0, cx = 0, cy = 0;
  bool hidden = false;
  bool operator==(const DialogItem&) const = default;
};

struct DialogTemplate {
  std::string caption;
  DWORD style = 0;
  DWORD ex_style = 0;
  int x = 0, y = 0, cx = 0, cy = 0;
  std::string font = "MS Shell Dlg";
  int point_size = 8;
  std::vector<DialogItem> items;
  bool operator==(const DialogTemplate&) const = default;
};

// One entry of a menu template: a command (id, text, MF_* state flags), a separator
// (MF_SEPARATOR) or, when `items` is not empty, a popup holding them.
struct MenuTemplateItem {
  UINT id = 0;
  std::string text;
  UINT flags = 0;
  std::vector<MenuTemplateItem> items;
  bool operator==(const MenuTemplateItem&) const = default;
};
struct MenuTemplate {
  std::vector<MenuTemplateItem> items;
  bool operator==(const MenuTemplate&) const = default;
};

// One key of an accelerator table: FVIRTKEY (`key` a virtual key, else a character) and
// the FSHIFT/FCONTROL/FALT modifiers, and the command it gives.
struct AcceleratorEntry {
  BYTE flags = 0;
  WORD key = 0;
  WORD cmd = 0;
  bool operator==(const AcceleratorEntry&) const = default;
};

namespace platform::res {

void add_strings(std::string_view module, LANGID lang,
                 std::initializer_list<std::pair<UINT, const char*>> strings);
void add_dialog(std::string_view module, LANGID lang, UINT id, DialogTemplate tmpl);
void add_dialog(std::string_view module, LANGID lang, std::string_view name, DialogTemplate tmpl);
void add_menu(std::string_view module, LANGID lang, UINT id, MenuTemplate tmpl);
void add_accelerators(std::string_view module, LANGID lang, UINT id,
                      std::vector<AcceleratorEntry> table);

// Registers a string table from a static object of the module that owns it.
struct StringTable {
  StringTable(std::string_view module, LANGID lang,
              std::initializer_list<std::pair<UINT, const char*>> strings) {
    add_strings(module, lang, strings);
  }
};

// The language resources are chosen in: at first the user's locale's (LC_ALL, LC_MESSAGES
// or LANG: Japanese for a Japanese one, else English), until set.
void set_language(LANGID lang);
LANGID language();

// The string, in the current language, else in English; nothing when neither has it.
std::optional<std::string> find_string(std::string_view module, UINT id);
std::optional<DialogTemplate> find_dialog(std::string_view module, UINT id);
std::optional<DialogTemplate> find_dialog(std::string_view module, std::string_view name);
std::optional<MenuTemplate> find_menu(std::string_view module, UINT id);
std::optional<std::vector<AcceleratorEntry>> find_accelerators(std::string_view module, UINT id);

// The module whose resources the calling thread uses when none is named (the
// program's own, set once; a library switches to its own while it runs).
void set_program_module(std::string_view module);
std::string current_module();
class ModuleScope {
 public:
  explicit ModuleScope(std::string_view module);
  ~ModuleScope();
  ModuleScope(const ModuleScope&) = delete;
  ModuleScope& operator=(const ModuleScope&) = delete;

 private:
  std::string previous_;
  bool had_;
};

}  // namespace platform::res

// Copies string `id` of `module` (nullptr: the current module) into `buffer`, cut to
// max_count - 1 bytes on a character boundary; returns its length, or 0 with
// ERROR_RESOURCE_NAME_NOT_FOUND when the module has no such string.
int LoadString(const char* module, UINT id, char* buffer, int max_count);

// The same calls under the names of their multibyte forms.
inline constexpr auto& LoadStringA = LoadString;

/*
 * Keeps strings, dialogs, menus, accelerator tables and raw entries by module and language, and
 * answers lookups from them. Code registers its resources through the add_ functions, while
 * resource files and satellites arrive as encoded bytes that are decoded at each lookup. A
 * satellite wins over registered code, which wins over the module's file, and each source is tried
 * in the current language and then in US English. One mutex guards all the tables, so lookups
 * return copies. A thread can name its own current module through ModuleScope; otherwise the
 * program's module applies.
 */
#include "platform/resources.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>

#include "platform/locale.h"
#include "platform/log.h"
#include "platform/resource_file.h"

namespace platform::res {
namespace {

// `mu` guards every other member. Functions ending in _locked expect the caller to hold it.
struct Tables {
  std::mutex mu;
  std::map<std::tuple<std::string, LANGID, UINT>, std::string> strings;
  std::map<std::tuple<std::string, LANGID, UINT>, DialogTemplate> dialogs;
  std::map<std::tuple<std::string, LANGID, std::string>, DialogTemplate> named_dialogs;
  std::map<std::tuple<std::string, LANGID, UINT>, MenuTemplate> menus;
  std::map<std::tuple<std::string, LANGID, UINT>, std::vector<AcceleratorEntry>> accelerators;
  // the user's locale chooses: Japanese resources for a Japanese one, else English
  LANGID language =
      PRIMARYLANGID(GetUserDefaultLCID()) == LANG_JAPANESE ? LANGID_JAPANESE : LANGID_ENGLISH_US;
  std::string program;
  // Entries of resource files: (module, type, language, id, name) -> bytes; a satellite's
  // entries apart from the module's own.
  using BlobKey = std::tuple<std::string, WORD, LANGID, UINT, std::string>;
  std::map<BlobKey, std::string> files, satellites;
  std::map<BlobKey, std::string> own;  // registered by the module's code
  // Also holds modules given a file through load_module_file, for which no search is made any
  // more.
  std::set<std::string> looked_for;    // modules whose file beside the program was looked for
};

Tables& tables() {
  static Tables* t = new Tables;  // filled by static objects of other units; never destroyed
  return *t;
}

// Unset means that the program's module applies; an empty string is an override like any other.
thread_local std::optional<std::string> tl_module;

template <typename Map, typename Key>
auto lookup(Map& map, const std::string& module, const Key& key, LANGID lang)
    -> decltype(&map.begin()->second) {
  // The result points into the map, so it may be used only while the lock is held. When `lang` is
  // already US English, the second round repeats the same miss.
  for (LANGID l : {lang, LANGID_ENGLISH_US}) {
    auto it = map.find({module, l, key});
    if (it != map.end()) return &it->second;
  }
  return nullptr;
}

// The directory of the running program.
std::filesystem::path program_dir() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : exe.parent_path();
}

void add_entries(std::map<Tables::BlobKey, std::string>& into, const std::string& module,
                 std::vector<ResourceEntry>& entries) {
  // Moves the bytes out of `entries`, which the caller should not use again. A later entry with
  // the same key replaces the earlier one.
  for (ResourceEntry& e : entries) into[{module, e.type, e.lang, e.id, e.name}] = std::move(e.data);
}

// With the lock held: reads "<module>.zres" beside the program the first time the module is
// asked for, when nothing loaded a file for it yet.
void look_for_file_locked(Tables& t, const std::string& module) {
  // The name is recorded before the file is looked at, so a missing or damaged file is not tried
  // again at every lookup.
  if (module.empty() || !t.looked_for.insert(module).second) return;
  auto path = program_dir() / (module + ".zres");
  std::error_code ec;
  // Having no file is normal and stays silent; only a file that is there but cannot be read is
  // logged.
  if (!std::filesystem::exists(path, ec)) return;
  std::string error;
  auto entries = read_resource_file(path.string(), &error);
  if (!entries) {
    platform::log_error("resources", "%s", error.c_str());
    return;
  }
  add_entries(t.files, module, *entries);
}

// With the lock held: the bytes of a file entry, the satellite's first, each in the
// language, then in English.
const std::string* find_blob_locked(Tables& t, const std::string& module, WORD type, UINT id,
                                    const std::string& name) {
  // The first lookup for a module may therefore read a file while the lock is held.
  look_for_file_locked(t, module);
  // The source is the outer loop and the language the inner one: with Japanese current, a
  // satellite's English entry wins over a Japanese one in `own`.
  for (auto* map : {&t.satellites, &t.own, &t.files})
    for (LANGID l : {t.language, LANGID_ENGLISH_US}) {
      auto it = map->find({module, type, l, id, name});
      if (it != map->end()) return &it->second;
    }
  return nullptr;
}

// Tells whether the satellite is the source of what find_blob_locked found, so it must try the
// same languages.
bool find_in_satellite_locked(Tables& t, const std::string& module, WORD type, UINT id,
                              const std::string& name) {
  for (LANGID l : {t.language, LANGID_ENGLISH_US})
    if (t.satellites.count({module, type, l, id, name})) return true;
  return false;
}

}  // namespace

bool load_module_file(std::string_view module, const std::string& path, std::string* error) {
  // Read before the lock is taken, so other lookups do not wait for the disk. A failure leaves the
  // tables and looked_for unchanged.
  auto entries = read_resource_file(path, error);
  if (!entries) return false;
  auto& t = tables();
  std::lock_guard g(t.mu);
  // Keeps a later lookup from reading the file beside the program over these entries. Entries of
  // an earlier load stay unless this file has the same key.
  t.looked_for.insert(std::string(module));
  add_entries(t.files, std::string(module), *entries);
  return true;
}

bool load_satellite(std::string_view module, const std::string& path, std::string* error) {
  auto entries = read_resource_file(path, error);
  if (!entries) return false;
  auto& t = tables();
  std::lock_guard g(t.mu);
  std::string m(module);
  // A new satellite replaces the old one whole, so entries it lacks do not linger from the
  // previous one. Both steps happen under one lock, and no lookup sees a half-changed set.
  std::erase_if(t.satellites, [&](const auto& kv) { return std::get<0>(kv.first) == m; });
  add_entries(t.satellites, m, *entries);
  return true;
}

void drop_satellite(std::string_view module) {
  auto& t = tables();
  std::lock_guard g(t.mu);
  std::erase_if(t.satellites, [&](const auto& kv) { return std::get<0>(kv.first) == module; });
}

void add_resource(std::string_view module, WORD type, LANGID lang, UINT id, std::string data) {
  auto& t = tables();
  std::lock_guard g(t.mu);
  // An entry with an id has an empty name, and one with a name has id 0; find_resource builds its
  // keys in the same way.
  t.own[{std::string(module), type, lang, id, std::string()}] = std::move(data);
}

void add_resource(std::string_view module, WORD type, LANGID lang, std::string_view name,
                  std::string data) {
  auto& t = tables();
  std::lock_guard g(t.mu);
  t.own[{std::string(module), type, lang, 0, std::string(name)}] = std::move(data);
}

std::optional<std::string> find_resource(std::string_view module, WORD type, UINT id) {
  auto& t = tables();
  std::lock_guard g(t.mu);
  // Copied while the lock is held, because another thread may replace or erase the entry
  // afterwards.
  if (auto* b = find_blob_locked(t, std::string(module), type, id, std::string())) return *b;
  return std::nullopt;
}

std::optional<std::string> find_resource(std::string_view module, WORD type,
                                         std::string_view name) {
  auto& t = tables();
  std::lock_guard g(t.mu);
  if (auto* b = find_blob_locked(t, std::string(module), type, 0, std::string(name))) return *b;
  return std::nullopt;
}

void add_strings(std::string_view module, LANGID lang,
                 std::initializer_list<std::pair<UINT, const char*>> strings) {
  auto& t = tables();
  std::lock_guard g(t.mu);
  // A null text is stored as an empty string: it is then found, not missing.
  for (auto& [id, text] : strings) t.strings[{std::string(module), lang, id}] = text ? text : "";
}

void add_dialog(std::string_view module, LANGID lang, UINT id, DialogTemplate tmpl) {
  auto& t = tables();
  std::lock_guard g(t.mu);
  t.dialogs[{std::string(module), lang, id}] = std::move(tmpl);
}

void add_dialog(std::string_view module, LANGID lang, std::string_view name, DialogTemplate tmpl) {
  auto& t = tables();
  std::lock_guard g(t.mu);
  t.named_dialogs[{std::string(module), lang, std::string(name)}] = std::move(tmpl);
}

void add_menu(std::string_view module, LANGID lang, UINT id, MenuTemplate tmpl) {
  auto& t = tables();
  std::lock_guard g(t.mu);
  t.menus[{std::string(module), lang, id}] = std::move(tmpl);
}

void add_accelerators(std::string_view module, LANGID lang, UINT id,
                      std::vector<AcceleratorEntry> table) {
  auto& t = tables();
  std::lock_guard g(t.mu);
  t.accelerators[{std::string(module), lang, id}] = std::move(table);
}

void set_language(LANGID lang) {
  auto& t = tables();
  std::lock_guard g(t.mu);
  // Takes effect at the next lookup, since entries of all languages stay loaded.
  t.language = lang;
}

LANGID language() {
  auto& t = tables();
  std::lock_guard g(t.mu);
  return t.language;
}

// A satellite's entry wins over what the module's code registered, which wins over the
// module's own file.
std::optional<std::string> find_string(std::string_view module, UINT id) {
  auto& t = tables();
  std::lock_guard g(t.mu);
  std::string m(module);
  const std::string* blob = find_blob_locked(t, m, kString, id, std::string());
  // The blob may come from `own` or the module's file instead of the satellite. In that case a
  // text from add_strings goes first, and the blob is only the fallback.
  if (blob && find_in_satellite_locked(t, m, kString, id, std::string())) return *blob;
  if (auto* s = lookup(t.strings, m, id, t.language)) return *s;
  if (blob) return *blob;
  return std::nullopt;
}

namespace {
// A template of the module: the satellite's, else the one its code registered, else its
// file's, decoded (a damaged entry is reported and treated as missing).
template <typename T, typename Decode>
std::optional<T> template_of(Tables& t, const std::string& m, WORD type, UINT id,
                             const std::string& name, const T* from_code, Decode decode,
                             const char* what) {
  const std::string* blob = find_blob_locked(t, m, type, id, name);
  bool from_satellite = blob && find_in_satellite_locked(t, m, type, id, name);
  // from_code points into the tables and is copied out here, under the lock that the caller holds.
  if (from_code && !from_satellite) return *from_code;
  if (!blob) return std::nullopt;
  std::optional<T> d = decode(*blob);
  if (!d)
    platform::log_error("resources", "%s %s of %s is damaged", what,
                        name.empty() ? std::to_string(id).c_str() : name.c_str(), m.c_str());
  return d;
}
}  // namespace

std::optional<DialogTemplate> find_dialog(std::string_view module, UINT id) {
  auto& t = tables();
  std::lock_guard g(t.mu);
  std::string m(module);
  // The pointer from lookup stays valid through template_of: a file read there adds only to
  // `files`, not to the dialog map.
  return template_of(t, m, kDialog, id, std::string(), lookup(t.dialogs, m, id, t.language),
                     decode_dialog, "dialog");
}

std::optional<DialogTemplate> find_dialog(std::string_view module, std::string_view name) {
  auto& t = tables();
  std::lock_guard g(t.mu);
  std::string m(module), n(name);
  return template_of(t, m, kDialog, 0, n, lookup(t.named_dialogs, m, n, t.language), decode_dialog,
                     "dialog");
}

std::optional<MenuTemplate> find_menu(std::string_view module, UINT id) {
  auto& t = tables();
  std::lock_guard g(t.mu);
  std::string m(module);
  return template_of(t, m, kMenu, id, std::string(), lookup(t.menus, m, id, t.language),
                     decode_menu, "menu");
}

std::optional<std::vector<AcceleratorEntry>> find_accelerators(std::string_view module, UINT id) {
  auto& t = tables();
  std::lock_guard g(t.mu);
  std::string m(module);
  return template_of(t, m, kAccelerators, id, std::string(),
                     lookup(t.accelerators, m, id, t.language), decode_accelerators,
                     "accelerator table");
}

// Gathers what code registered, in the form write_resource_file takes: templates are encoded, and
// loaded files and satellites are left out. Entries come grouped by table, and in key order within
// each.
std::vector<ResourceEntry> registered_resources(std::string_view module) {
  auto& t = tables();
  std::lock_guard g(t.mu);
  std::vector<ResourceEntry> out;
  auto add = [&](WORD type, LANGID lang, UINT id, const std::string& name, std::string data) {
    out.push_back({type, lang, id, name, std::move(data)});
  };
  for (auto& [key, text] : t.strings)
    if (std::get<0>(key) == module) add(kString, std::get<1>(key), std::get<2>(key), {}, text);
  for (auto& [key, tmpl] : t.dialogs)
    if (std::get<0>(key) == module)
      add(kDialog, std::get<1>(key), std::get<2>(key), {}, encode_dialog(tmpl));
  for (auto& [key, tmpl] : t.named_dialogs)
    if (std::get<0>(key) == module)
      add(kDialog, std::get<1>(key), 0, std::get<2>(key), encode_dialog(tmpl));
  for (auto& [key, menu] : t.menus)
    if (std::get<0>(key) == module)
      add(kMenu, std::get<1>(key), std::get<2>(key), {}, encode_menu(menu));
  for (auto& [key, table] : t.accelerators)
    if (std::get<0>(key) == module)
      add(kAccelerators, std::get<1>(key), std::get<2>(key), {}, encode_accelerators(table));
  for (auto& [key, data] : t.own)
    if (std::get<0>(key) == module)
      add(std::get<1>(key), std::get<2>(key), std::get<3>(key), std::get<4>(key), data);
  return out;
}

void set_program_module(std::string_view module) {
  auto& t = tables();
  std::lock_guard g(t.mu);
  t.program = module;
}

std::string current_module() {
  // The thread's own override needs no lock and goes before the program's module.
  if (tl_module) return *tl_module;
  auto& t = tables();
  std::lock_guard g(t.mu);
  return t.program;
}

// Saves the override in force so that scopes can nest. Each scope must end on the thread that
// opened it, in reverse order of opening, or the wrong module is put back.
ModuleScope::ModuleScope(std::string_view module) : had_(tl_module.has_value()) {
  if (had_) previous_ = *tl_module;
  tl_module = std::string(module);
}

ModuleScope::~ModuleScope() {
  // had_ keeps "no override" apart from an override with an empty name, so the outermost scope
  // leaves the thread following the program's module again.
  if (had_)
    tl_module = previous_;
  else
    tl_module.reset();
}

}  // namespace platform::res

int LoadString(const char* module, UINT id, char* buffer, int max_count) {
  std::string m = module ? module : platform::res::current_module();
  auto s = platform::res::find_string(m, id);
  if (!s) {
    if (buffer && max_count > 0) *buffer = 0;
    SetLastError(1814 /* ERROR_RESOURCE_NAME_NOT_FOUND */);
    return 0;
  }
  // The string exists here, so no error is set even though 0 is returned.
  if (!buffer || max_count <= 0) return 0;
  // The loop below keeps a UTF-8 character whole. For the bytes 61 C3 A9 and max_count 3, n starts
  // at 2; byte 2 is a continuation (A9), so n drops to 1 and only 61 is copied.
  size_t n = std::min(s->size(), static_cast<size_t>(max_count - 1));
  while (n > 0 && n < s->size() && (static_cast<unsigned char>((*s)[n]) & 0xC0) == 0x80) --n;
  std::memcpy(buffer, s->data(), n);
  buffer[n] = 0;
  return static_cast<int>(n);
}

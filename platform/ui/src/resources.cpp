#include "platform/resources.h"

#include <cstring>
#include <map>
#include <mutex>

namespace platform::res {
namespace {

struct Tables {
  std::mutex mu;
  std::map<std::tuple<std::string, LANGID, UINT>, std::string> strings;
  std::map<std::tuple<std::string, LANGID, UINT>, DialogTemplate> dialogs;
  std::map<std::tuple<std::string, LANGID, std::string>, DialogTemplate> named_dialogs;
  std::map<std::tuple<std::string, LANGID, UINT>, MenuTemplate> menus;
  std::map<std::tuple<std::string, LANGID, UINT>, std::vector<AcceleratorEntry>> accelerators;
  LANGID language = LANGID_ENGLISH_US;
  std::string program;
};

Tables& tables() {
  static Tables* t = new Tables;  // filled by static objects of other units; never destroyed
  return *t;
}

thread_local std::optional<std::string> tl_module;

template <typename Map, typename Key>
auto lookup(Map& map, const std::string& module, const Key& key, LANGID lang) -> decltype(&map.begin()->second) {
  for (LANGID l : {lang, LANGID_ENGLISH_US}) {
    auto it = map.find({module, l, key});
    if (it != map.end()) return &it->second;
  }
  return nullptr;
}

}  // namespace

void add_strings(std::string_view module, LANGID lang, std::initializer_list<std::pair<UINT, const char*>> strings) {
  auto& t = tables();
  std::lock_guard g(t.mu);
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

void add_accelerators(std::string_view module, LANGID lang, UINT id, std::vector<AcceleratorEntry> table) {
  auto& t = tables();
  std::lock_guard g(t.mu);
  t.accelerators[{std::string(module), lang, id}] = std::move(table);
}

void set_language(LANGID lang) {
  auto& t = tables();
  std::lock_guard g(t.mu);
  t.language = lang;
}

LANGID language() {
  auto& t = tables();
  std::lock_guard g(t.mu);
  return t.language;
}

std::optional<std::string> find_string(std::string_view module, UINT id) {
  auto& t = tables();
  std::lock_guard g(t.mu);
  if (auto* s = lookup(t.strings, std::string(module), id, t.language)) return *s;
  return std::nullopt;
}

std::optional<DialogTemplate> find_dialog(std::string_view module, UINT id) {
  auto& t = tables();
  std::lock_guard g(t.mu);
  if (auto* d = lookup(t.dialogs, std::string(module), id, t.language)) return *d;
  return std::nullopt;
}

std::optional<DialogTemplate> find_dialog(std::string_view module, std::string_view name) {
  auto& t = tables();
  std::lock_guard g(t.mu);
  if (auto* d = lookup(t.named_dialogs, std::string(module), std::string(name), t.language)) return *d;
  return std::nullopt;
}

std::optional<MenuTemplate> find_menu(std::string_view module, UINT id) {
  auto& t = tables();
  std::lock_guard g(t.mu);
  if (auto* m = lookup(t.menus, std::string(module), id, t.language)) return *m;
  return std::nullopt;
}

std::optional<std::vector<AcceleratorEntry>> find_accelerators(std::string_view module, UINT id) {
  auto& t = tables();
  std::lock_guard g(t.mu);
  if (auto* a = lookup(t.accelerators, std::string(module), id, t.language)) return *a;
  return std::nullopt;
}

void set_program_module(std::string_view module) {
  auto& t = tables();
  std::lock_guard g(t.mu);
  t.program = module;
}

std::string current_module() {
  if (tl_module) return *tl_module;
  auto& t = tables();
  std::lock_guard g(t.mu);
  return t.program;
}

ModuleScope::ModuleScope(std::string_view module) : had_(tl_module.has_value()) {
  if (had_) previous_ = *tl_module;
  tl_module = std::string(module);
}

ModuleScope::~ModuleScope() {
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
  if (!buffer || max_count <= 0) return 0;
  size_t n = std::min(s->size(), static_cast<size_t>(max_count - 1));
  while (n > 0 && n < s->size() && (static_cast<unsigned char>((*s)[n]) & 0xC0) == 0x80) --n;
  std::memcpy(buffer, s->data(), n);
  buffer[n] = 0;
  return static_cast<int>(n);
}

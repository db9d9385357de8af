/*
 * Writes filters' class and category entries into the registry and reads them back as FilterSetup
 * values. Registration turns each template's static setup structures into a FilterSetup, packs
 * merit, pins and media types into one binary value, and stores it under the category key by class
 * id. Reading walks that key, unpacks each value through a bounds-checked Reader and drops the
 * entries that do not parse. The encoder and decoder share one byte layout and must change
 * together. Lookups are served from a process-wide table that is rebuilt when the registry's
 * change mark moves.
 */
#include "platform/media/filterreg.h"

#include <cstring>
#include <mutex>

#include "platform/com/server.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace platform::media {
namespace {

constexpr char kCategory[] = "CLSID\\{083863F1-70DE-11D0-BD40-00A0C911CE86}\\Instance";
// Written first in the data, and the decoder refuses any other value, so a change of layout needs
// a new number here.
constexpr DWORD kDataVersion = 2;
// Limits the decoder puts on counts and lengths read from the registry, so a damaged value cannot
// ask for huge allocations. kMaxName counts UTF-8 bytes, not characters.
constexpr size_t kMaxPins = 64, kMaxTypes = 256, kMaxName = 1024;

// Pin flag bits as stored. An output pin that allows many instances is 2 | 8 = 10. Entries already
// registered hold these values, so they cannot be renumbered freely.
constexpr DWORD kRendered = 1, kOutput = 2, kZero = 4, kMany = 8;

// A null string gives an empty one, so optional names in the setup structures need no check by the
// caller.
std::string utf8(const WCHAR* s) {
  if (!s) return {};
  std::u16string w;
  while (*s) w.push_back(*s++);
  return platform::text::utf16_to_utf8(w);
}

// Low byte first whatever the machine's byte order: 0x01020304 is stored as 04 03 02 01.
void put32(std::vector<BYTE>& b, DWORD v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<BYTE>(v >> (8 * i)));
}
void put_guid(std::vector<BYTE>& b, const GUID& g) {
  put32(b, g.Data1);
  b.push_back(static_cast<BYTE>(g.Data2));
  b.push_back(static_cast<BYTE>(g.Data2 >> 8));
  b.push_back(static_cast<BYTE>(g.Data3));
  b.push_back(static_cast<BYTE>(g.Data3 >> 8));
  for (BYTE x : g.Data4) b.push_back(x);
}

// A cursor over borrowed bytes, which must outlive it. at_ never passes n_, so the unsigned n_ -
// at_ cannot wrap. A failed read may already have moved the cursor, so the caller has to give up
// on the whole buffer.
class Reader {
 public:
  Reader(const BYTE* p, size_t n) : p_(p), n_(n) {}
  bool u32(DWORD* v) {
    if (n_ - at_ < 4) return false;
    *v = DWORD(p_[at_]) | (DWORD(p_[at_ + 1]) << 8) | (DWORD(p_[at_ + 2]) << 16) |
         (DWORD(p_[at_ + 3]) << 24);
    at_ += 4;
    return true;
  }
  bool guid(GUID* g) {
    DWORD d1;
    // u32 has taken the first 4 of the 16 bytes; the 12 left are two 16-bit fields and the 8 bytes
    // of Data4.
    if (!u32(&d1) || n_ - at_ < 12) return false;
    g->Data1 = d1;
    g->Data2 = static_cast<uint16_t>(p_[at_] | (p_[at_ + 1] << 8));
    g->Data3 = static_cast<uint16_t>(p_[at_ + 2] | (p_[at_ + 3] << 8));
    std::memcpy(g->Data4, p_ + at_ + 4, 8);
    at_ += 12;
    return true;
  }
  bool text(std::string* s) {
    DWORD len;
    // The length is checked against what remains before anything is copied; the text has no
    // terminator in the data.
    if (!u32(&len) || len > kMaxName || n_ - at_ < len) return false;
    s->assign(reinterpret_cast<const char*>(p_ + at_), len);
    at_ += len;
    return true;
  }
  bool done() const { return at_ == n_; }

 private:
  const BYTE* p_;
  size_t n_;
  size_t at_ = 0;
};

}  // namespace

// Deep copy: the result keeps no pointer into the setup structures. A pin or type count with a
// null array is taken as none.
FilterSetup filter_setup_from(const AMOVIESETUP_FILTER& setup) {
  FilterSetup f;
  if (setup.clsID) f.clsid = *setup.clsID;
  f.name = utf8(setup.strName);
  f.merit = setup.dwMerit;
  for (UINT i = 0; i < setup.nPins && setup.lpPin; ++i) {
    const AMOVIESETUP_PIN& p = setup.lpPin[i];
    PinSetup pin;
    pin.name = utf8(p.strName);
    pin.rendered = p.bRendered;
    pin.output = p.bOutput;
    pin.zero = p.bZero;
    pin.many = p.bMany;
    for (UINT t = 0; t < p.nMediaTypes && p.lpMediaType; ++t) {
      const REGPINTYPES& type = p.lpMediaType[t];
      // A missing major or minor type becomes GUID_NULL, so the pair keeps its place and its fixed
      // 32 bytes in the encoded data.
      pin.types.emplace_back(type.clsMajorType ? *type.clsMajorType : GUID_NULL,
                             type.clsMinorType ? *type.clsMinorType : GUID_NULL);
    }
    f.pins.push_back(std::move(pin));
  }
  return f;
}

// Layout: version, merit and pin count, then for each pin its flags, name length, name, type count
// and GUID pairs. One pin named "In" with one type takes 12 + 4 + 4 + 2 + 4 + 32 = 58 bytes. The
// class id and filter name are not included; they are stored beside this value.
std::vector<BYTE> encode_filter_data(const FilterSetup& setup) {
  std::vector<BYTE> b;
  put32(b, kDataVersion);
  put32(b, setup.merit);
  put32(b, static_cast<DWORD>(setup.pins.size()));
  for (const PinSetup& p : setup.pins) {
    put32(b, (p.rendered ? kRendered : 0) | (p.output ? kOutput : 0) | (p.zero ? kZero : 0) |
                 (p.many ? kMany : 0));
    put32(b, static_cast<DWORD>(p.name.size()));
    b.insert(b.end(), p.name.begin(), p.name.end());
    put32(b, static_cast<DWORD>(p.types.size()));
    for (const auto& [major, minor] : p.types) {
      put_guid(b, major);
      put_guid(b, minor);
    }
  }
  return b;
}

// On false, setup may already hold the new merit and some of the pins, so the caller must discard
// it. clsid and name are left untouched.
bool decode_filter_data(const BYTE* data, size_t size, FilterSetup* setup) {
  Reader r(data, size);
  DWORD version, merit, pins;
  if (!r.u32(&version) || version != kDataVersion || !r.u32(&merit) || !r.u32(&pins) ||
      pins > kMaxPins)
    return false;
  setup->merit = merit;
  setup->pins.clear();
  for (DWORD i = 0; i < pins; ++i) {
    PinSetup p;
    DWORD flags, types;
    if (!r.u32(&flags) || !r.text(&p.name) || !r.u32(&types) || types > kMaxTypes) return false;
    p.rendered = flags & kRendered;
    p.output = flags & kOutput;
    p.zero = flags & kZero;
    p.many = flags & kMany;
    for (DWORD t = 0; t < types; ++t) {
      GUID major, minor;
      if (!r.guid(&major) || !r.guid(&minor)) return false;
      p.types.emplace_back(major, minor);
    }
    setup->pins.push_back(std::move(p));
  }
  // Bytes left over after the last pin make the data invalid too.
  return r.done();
}

// A null setup removes the entry. A category that does not open or an entry that is not there
// counts as success, so unregistering twice does no harm.
HRESULT register_filter_setup(const FilterSetup* setup, REFCLSID clsid) {
  const std::string id = platform::com::guid_to_string(clsid);
  if (!setup) {
    auto category = registry::Key::open(HKEY_CLASSES_ROOT, kCategory, KEY_ALL_ACCESS);
    if (!category) return S_OK;
    const LONG rc = category.remove_tree(id);
    return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND ? S_OK : SELFREG_E_CLASS;
  }
  auto key = registry::Key::create(HKEY_CLASSES_ROOT, std::string(kCategory) + "\\" + id);
  if (!key) return SELFREG_E_CLASS;
  const std::vector<BYTE> data = encode_filter_data(*setup);
  if (key.set_string("FriendlyName", setup->name) != ERROR_SUCCESS ||
      key.set_string("CLSID", id) != ERROR_SUCCESS ||
      key.set("FilterData", REG_BINARY,
              std::string_view(reinterpret_cast<const char*>(data.data()), data.size())) !=
          ERROR_SUCCESS)
    return SELFREG_E_CLASS;
  return S_OK;
}

// Registering stops at the first failure and leaves what was written before it. Unregistering goes
// on through the whole table and reports a failure at the end, so one stuck key does not keep the
// others registered.
HRESULT register_filter_templates(const CFactoryTemplate* templates, int count,
                                  const std::string& module_path, bool do_register) {
  if (count < 0 || (count > 0 && !templates)) return E_INVALIDARG;
  HRESULT result = S_OK;
  for (int i = 0; i < count; ++i) {
    const CFactoryTemplate& t = templates[i];
    if (!t.m_ClsID) continue;
    const std::string id = platform::com::guid_to_string(*t.m_ClsID);
    const std::string key_path = "CLSID\\" + id;
    if (do_register) {
      auto key = registry::Key::create(HKEY_CLASSES_ROOT, key_path);
      auto server = registry::Key::create(HKEY_CLASSES_ROOT, key_path + "\\InprocServer32");
      if (!key || !server || key.set_string("", utf8(t.m_Name)) != ERROR_SUCCESS ||
          server.set_string("", module_path) != ERROR_SUCCESS ||
          server.set_string("ThreadingModel", "Both") != ERROR_SUCCESS)
        return SELFREG_E_CLASS;
      if (t.m_pAMovieSetup_Filter) {
        FilterSetup setup = filter_setup_from(*t.m_pAMovieSetup_Filter);
        // The template's class id replaces the one in the setup structure, so the category entry
        // and the CLSID key name the same class.
        setup.clsid = *t.m_ClsID;
        if (setup.name.empty()) setup.name = utf8(t.m_Name);
        const HRESULT hr = register_filter_setup(&setup, *t.m_ClsID);
        if (FAILED(hr)) return hr;
      }
    } else {
      if (t.m_pAMovieSetup_Filter && FAILED(register_filter_setup(nullptr, *t.m_ClsID)))
        result = SELFREG_E_CLASS;
      // Removes the class key with its InprocServer32 subkey; a key already gone is no failure.
      const LONG rc = RegDeleteTreeA(HKEY_CLASSES_ROOT, key_path.c_str());
      if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) result = SELFREG_E_CLASS;
    }
    // The template's own hook runs after the registry work, and when registering only if that work
    // succeeded.
    if (t.m_lpfnInit) t.m_lpfnInit(do_register, t.m_ClsID);
  }
  return result;
}

namespace {

std::vector<FilterSetup> read_registered_filters() {
  std::vector<FilterSetup> out;
  auto category = registry::Key::open(HKEY_CLASSES_ROOT, kCategory);
  if (!category) return out;
  for (const std::string& name : category.subkeys()) {
    FilterSetup f;
    // The subkey's name is the source of the class id; a name that is no GUID is skipped.
    if (!platform::com::guid_from_string(name, &f.clsid)) continue;
    auto key = registry::Key::open(category.handle(), name);
    if (!key) continue;
    auto data = key.get("FilterData");
    if (!data || data->type != REG_BINARY ||
        !decode_filter_data(reinterpret_cast<const BYTE*>(data->data.data()), data->data.size(),
                            &f))
      continue;
    f.name = key.get_string("FriendlyName").value_or("");
    out.push_back(std::move(f));
  }
  return out;
}

}  // namespace

// Returns a copy, so the caller can use it without the lock while another thread rebuilds the
// table.
std::vector<FilterSetup> registered_filters() {
  static std::mutex mutex;
  static registry::ChangeMark mark;
  static std::vector<FilterSetup> table;
  // Taken before the registry is read. A change made during the read then leaves the stored mark
  // behind the current one, and the next call reads again; a mark taken afterwards would hide that
  // change.
  const registry::ChangeMark now = registry::change_mark();
  std::lock_guard lock(mutex);
  if (now != mark) {
    table = read_registered_filters();
    mark = now;
  }
  return table;
}

}  // namespace platform::media

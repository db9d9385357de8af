// Stand-ins for the UI library's automation objects. They draw nothing: each call is
// checked against the argument list the suite uses, logged, and answered as the
// callers rely on (0 for success, a cookie per registered control, colours).
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/com/dispatch.h"
#include "platform/com/server.h"
#include "platform/fd.h"
#include "platform/guard.h"
#include "platform/registry.h"
#include "uilibrary/calls.h"
#include "uilibrary/uilibrary.h"

namespace {

using namespace outside::uilibrary;
using platform::com::DispArgs;

LONG setting(const char* name, LONG fallback) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Zentaro\\Outside\\UILibrary", 0, KEY_READ, &key) != ERROR_SUCCESS)
    return fallback;
  DWORD value = 0, size = sizeof value, type = 0;
  LONG rc = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS && type == REG_DWORD ? static_cast<LONG>(value) : fallback;
}

void log_line(const std::string& line) {
  platform::quietly("writing the call log", [&] {
    std::error_code ec;
    std::filesystem::create_directories(log_path().parent_path(), ec);
    const std::string entry = std::to_string(::getpid()) + " " + line + "\n";
    const platform::UniqueFd fd(::open(log_path().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
    if (fd) (void)!::write(fd.get(), entry.data(), entry.size());  // one write: lines do not mix
  });
}

// Kinds of the objects.
enum Kind { kLibrary, kStartup, kWindowClass, kButton, kColours };

struct KindEntry {
  const char* name;
  Kind kind;
};
const KindEntry kDescs[] = {{"UILibrary", kLibrary},  {"UIStartup", kStartup},       {"UIWindowClass", kWindowClass},
                       {"UIButtonSkin", kButton}, {"UITextButton", kButton}, {"UIBitmapButton", kButton},
                       {"UIColourScheme", kColours}};

// Argument lists accepted per kind and dispid: 'i' I4, 't' text, 'p' pointer to I4.
const char* signatures(Kind kind, DISPID id, UINT count) {
  switch (kind) {
    case kLibrary: return id == 1 && count == 3 ? "iit" : nullptr;
    case kStartup: return id == 1 ? (count == 2 ? "ii" : count == 3 ? "iit" : nullptr) : nullptr;
    case kWindowClass: return id == 1 && count == 1 ? "t" : nullptr;
    case kButton: return id == 1 && count == 6 ? "iiiiip" : id == 2 && count == 2 ? "ii" : nullptr;
    case kColours: return id == 1 && count == 2 ? "ip" : id == 2 && count == 4 ? "iiip" : nullptr;
  }
  return nullptr;
}

bool known_member(Kind kind, DISPID id) {
  return id == 1 || (id == 2 && (kind == kButton || kind == kColours));
}

std::atomic<LONG> g_next_cookie{0x1001};

LONG system_colour(LONG index) {
  switch (index) {
    case 16: return 0x808080;  // shadow
    case 20: return 0xFFFFFF;  // highlight
    case 21: return 0x404040;  // dark shadow
    default: return 0xC0C0C0;
  }
}

class UiObjectBase : public platform::com::DispatchObject<IDispatch> {
 public:
  UiObjectBase(IUnknown* outer, const KindEntry& kind_entry) : DispatchObject(outer), desc_(kind_entry) {}

 protected:
  HRESULT InvokeMember(DISPID id, WORD flags, const DispArgs& args, VARIANT* result, EXCEPINFO*) override {
    if (!known_member(desc_.kind, id) || !(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
    const char* sig = signatures(desc_.kind, id, args.count());
    if (!sig) return DISP_E_BADPARAMCOUNT;
    std::vector<LONG> numbers;
    std::vector<LONG*> outs;
    std::vector<std::string> texts;
    for (UINT n = 0; sig[n]; ++n) {
      if (sig[n] == 'i') {
        LONG v;
        if (FAILED(args.get_long(n, &v))) return DISP_E_TYPEMISMATCH;
        numbers.push_back(v);
      } else if (sig[n] == 't') {
        std::string t;
        if (FAILED(args.get_text(n, &t))) return DISP_E_TYPEMISMATCH;
        texts.push_back(t);
      } else {
        LONG* p;
        if (FAILED(args.get_long_ref(n, &p))) return DISP_E_TYPEMISMATCH;
        outs.push_back(p);
      }
    }
    LONG r = 0;
    bool wrote = false;
    LONG written = 0;
    switch (desc_.kind) {
      case kLibrary: r = setting("StartupResult", 0); break;
      case kStartup:
      case kWindowClass: r = 0; break;
      case kButton:
        if (id == 1) {
          written = g_next_cookie++;
          wrote = true;
          std::lock_guard lock(mu_);
          cookies_.insert(written);
        } else {
          std::lock_guard lock(mu_);
          r = cookies_.count(numbers[0]) ? 0 : 1;
        }
        break;
      case kColours:
        r = setting("ColourResult", 0);
        if (r == 0) {
          wrote = true;
          written = id == 1 ? system_colour(numbers[0])
                            : 0x02000000 | ((((numbers[0] >> 16) & 0xFF) * 0x202020 + numbers[1] * 0x10 + numbers[2]) &
                                            0xFFFFFF);
        }
        break;
    }
    if (wrote) *outs[0] = written;

    // "<object> <id>(<args>) = <result>"
    std::string line = std::string(desc_.name) + " " + std::to_string(id) + "(";
    size_t ni = 0, nt = 0;
    for (UINT n = 0; sig[n]; ++n) {
      if (n) line += ", ";
      if (sig[n] == 'i') line += std::to_string(numbers[ni++]);
      if (sig[n] == 't') line += "\"" + texts[nt++] + "\"";
      if (sig[n] == 'p') line += wrote ? "&" + std::to_string(written) : "&";
    }
    log_line(line + ") = " + std::to_string(r));
    if (result) {
      result->vt = VT_I4;
      result->lVal = r;
    }
    return S_OK;
  }

 private:
  const KindEntry& desc_;
  std::mutex mu_;
  std::set<LONG> cookies_;
};

template <int N>
class UiObject final : public UiObjectBase {
 public:
  explicit UiObject(IUnknown* outer) : UiObjectBase(outer, kDescs[N]) {}
};

const platform::com::ClassEntry kClasses[] = {
    {CLSID_UILibrary, nullptr, "UI library (stand-in)", &platform::com::make_factory<UiObject<0>>},
    {CLSID_UIStartup, nullptr, "UI library start-up (stand-in)", &platform::com::make_factory<UiObject<1>>},
    {CLSID_UIWindowClass, nullptr, "UI library window class (stand-in)", &platform::com::make_factory<UiObject<2>>},
    {CLSID_UIButtonSkin, kProgIdButtonSkin, "UI library button skin (stand-in)",
     &platform::com::make_factory<UiObject<3>>},
    {CLSID_UITextButton, kProgIdTextButton, "UI library text button (stand-in)",
     &platform::com::make_factory<UiObject<4>>},
    {CLSID_UIBitmapButton, nullptr, "UI library bitmap button (stand-in)", &platform::com::make_factory<UiObject<5>>},
    {CLSID_UIColourScheme, nullptr, "UI library colour scheme (stand-in)", &platform::com::make_factory<UiObject<6>>},
};

}  // namespace

ZENTARO_COM_SERVER_EXPORTS(kClasses)

// Stand-ins for the UI library's objects. Each call is checked against the argument list
// the suite uses, logged, and answered as the callers rely on (0 for success, a cookie per
// registered control, colours); the button skins give their controls a plain look, and the
// painters (painters.cpp) draw into the caller's device context. Any object can be made
// absent by a switch, so that the callers' paths without it can be run.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "painter_objects.h"
#include "platform/com/dispatch.h"
#include "platform/com/server.h"
#include "platform/fd.h"
#include "platform/guard.h"
#include "platform/registry.h"
#include "stand_in.h"
#include "uilibrary/calls.h"
#include "uilibrary/painters.h"
#include "uilibrary/uilibrary.h"

namespace outside::uilibrary {

namespace {

// Yields `fallback` for a missing key, a missing value, a value that is not a REG_DWORD and one
// too large for the four-byte buffer, so a badly typed switch behaves like an unset one.
LONG dword_value(const char* key_name, const char* name, LONG fallback) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, key_name, 0, KEY_READ, &key) != ERROR_SUCCESS)
    return fallback;
  DWORD value = 0, size = sizeof value, type = 0;
  LONG rc = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS && type == REG_DWORD ? static_cast<LONG>(value) : fallback;
}

}  // namespace

LONG setting(const char* name, LONG fallback) { return dword_value(kSwitchesKey, name, fallback); }

// A missing switch reads as 0 and so means present; any nonzero number means absent. The registry
// is read at each call, so a changed switch counts from the next request.
bool absent(const char* name) { return dword_value(kAbsentKey, name, 0) != 0; }

void log_line(const std::string& line) {
  platform::quietly("writing the call log", [&] {
    // A failure to create the directory is not reported here: the open below then fails too and
    // the line is dropped, while the logged call still gets its normal answer.
    std::error_code ec;
    std::filesystem::create_directories(log_path().parent_path(), ec);
    const std::string entry = std::to_string(::getpid()) + " " + line + "\n";
    // O_APPEND puts each write at the current end of the file, so several processes can share one
    // log.
    const platform::UniqueFd fd(
        ::open(log_path().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
    if (fd) (void)!::write(fd.get(), entry.data(), entry.size());  // one write: lines do not mix
  });
}

}  // namespace outside::uilibrary

namespace {

using namespace outside::uilibrary;
using platform::com::DispArgs;

// Kinds of the objects.
enum Kind { kLibrary, kStartup, kWindowClass, kButton, kColours };

struct KindEntry {
  const char* name;
  Kind kind;
};
// The position in this table is the N of UiObject<N>, and kClasses pairs those numbers with class
// ids. Reordering the entries without changing kClasses would give a class id another object's
// name and behaviour. Three names share kButton; InvokeMember tells them apart by name.
const KindEntry kDescs[] = {{"UILibrary", kLibrary},         {"UIStartup", kStartup},
                            {"UIWindowClass", kWindowClass}, {"UIButtonSkin", kButton},
                            {"UITextButton", kButton},       {"UIBitmapButton", kButton},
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

// Lets InvokeMember tell an unknown member from a wrong argument count: on kLibrary, id 2 gives
// DISP_E_MEMBERNOTFOUND, while id 1 with two arguments gives DISP_E_BADPARAMCOUNT.
bool known_member(Kind kind, DISPID id) {
  return id == 1 || (id == 2 && (kind == kButton || kind == kColours));
}

// Shared by all button objects in the process, because the skins look up a window by cookie alone,
// whichever object issued it. Atomic, since objects on different threads may register at once.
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
  UiObjectBase(IUnknown* outer, const KindEntry& kind_entry)
      : DispatchObject(outer), desc_(kind_entry) {}

 protected:
  // Every argument is converted before anything is done, so a call refused for its member, count
  // or types changes no state and leaves no line in the log.
  HRESULT InvokeMember(DISPID id, WORD flags, const DispArgs& args, VARIANT* result,
                       EXCEPINFO*) override {
    if (!known_member(desc_.kind, id) || !(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
    const char* sig = signatures(desc_.kind, id, args.count());
    if (!sig) return DISP_E_BADPARAMCOUNT;
    std::vector<LONG> numbers;
    std::vector<LONG*> outs;
    std::vector<std::string> texts;
    // Each type goes into its own list, so an index counts only arguments of that type. For
    // "iiiiip", numbers[4] is the fifth argument and outs[0] the sixth.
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
          {
            // The lock covers only this object's cookie set. It is released before attach_skin,
            // which takes the skins' own lock and calls into the window system.
            std::lock_guard lock(mu_);
            cookies_.insert(written);
          }
          Face face = Face::kText;
          UINT bitmap = 0;
          // Only UIButtonSkin derives a face from its flags (second number) and code (fifth).
          // UITextButton keeps the text face.
          if (desc_.name == std::string("UIButtonSkin")) {
            face = button_face(numbers[0], numbers[1], numbers[4]);
          } else if (desc_.name == std::string("UIBitmapButton")) {
            face = Face::kPicture;  // (window, instance, bitmap id, ...)
            bitmap = static_cast<UINT>(numbers[2]);
          }
          attach_skin(numbers[0], written, face, bitmap);
        } else {
          // Only cookies this object issued are accepted; another button object's cookie answers 1
          // and changes nothing. A cookie stays known after its window is destroyed: the answer is
          // still 0, but set_skin_state finds no window and does nothing.
          bool known;
          {
            std::lock_guard lock(mu_);
            known = cookies_.count(numbers[0]) != 0;
          }
          r = known ? 0 : 1;
          if (known) set_skin_state(numbers[0], numbers[1]);
        }
        break;
      case kColours:
        r = setting("ColourResult", 0);
        // A nonzero ColourResult is returned as the call's result, and the caller's colour
        // variable is left untouched.
        if (r == 0) {
          wrote = true;
          // For id 2, bits 16 to 23 of the first number give a grey level and the other two
          // numbers are added to it. With (0x10000, 2, 3) the sum is 0x202020 + 0x20 + 3 =
          // 0x202043, and the answer 0x02202043. The mask keeps a large sum out of the top byte.
          written = id == 1 ? system_colour(numbers[0])
                            : 0x02000000 | ((((numbers[0] >> 16) & 0xFF) * 0x202020 +
                                             numbers[1] * 0x10 + numbers[2]) &
                                            0xFFFFFF);
        }
        break;
    }
    // `wrote` is set only for members whose signature ends in 'p', so outs[0] exists here.
    if (wrote) *outs[0] = written;

    // "<object> <id>(<args>) = <result>"
    std::string line = std::string(desc_.name) + " " + std::to_string(id) + "(";
    // Separate counters walk the typed lists back into argument order. Asking UIColourScheme for
    // colour 16 logs "UIColourScheme 1(16, &8421504) = 0"; when nothing was written, the pointer
    // shows as a bare "&".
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
    // A nonzero `r` still returns S_OK: the object's own failure code travels in `result`, and the
    // HRESULT reports only whether the call was accepted.
    return S_OK;
  }

 private:
  const KindEntry& desc_;
  std::mutex mu_;
  std::set<LONG> cookies_;
};

// Making the index a template parameter gives each table entry its own type, so
// factory_unless_absent can ask for the name before any object exists.
template <int N>
class UiObject final : public UiObjectBase {
 public:
  explicit UiObject(IUnknown* outer) : UiObjectBase(outer, kDescs[N]) {}
  static const char* object_name() { return kDescs[N].name; }
};

// The factory of class T, unless its "Absent" switch is set: then the class is not
// available, as when the library lacks it.
template <typename T>
HRESULT factory_unless_absent(REFIID iid, void** ppv) {
  // Checked when a factory is requested, not when it creates an object, so a factory obtained
  // earlier is not stopped by setting the switch.
  if (absent(T::object_name())) {
    if (ppv) *ppv = nullptr;
    return CLASS_E_CLASSNOTAVAILABLE;
  }
  return platform::com::make_factory<T>(iid, ppv);
}

// Each UiObject number must match the kDescs entry of the class id beside it. The painters are not
// in kDescs and supply their own object_name.
const platform::com::ClassEntry kClasses[] = {
    {CLSID_UILibrary, nullptr, "UI library (stand-in)", &factory_unless_absent<UiObject<0>>},
    {CLSID_UIStartup, nullptr, "UI library start-up (stand-in)",
     &factory_unless_absent<UiObject<1>>},
    {CLSID_UIWindowClass, nullptr, "UI library window class (stand-in)",
     &factory_unless_absent<UiObject<2>>},
    {CLSID_UIButtonSkin, kProgIdButtonSkin, "UI library button skin (stand-in)",
     &factory_unless_absent<UiObject<3>>},
    {CLSID_UITextButton, kProgIdTextButton, "UI library text button (stand-in)",
     &factory_unless_absent<UiObject<4>>},
    {CLSID_UIBitmapButton, nullptr, "UI library bitmap button (stand-in)",
     &factory_unless_absent<UiObject<5>>},
    {CLSID_UIColourScheme, nullptr, "UI library colour scheme (stand-in)",
     &factory_unless_absent<UiObject<6>>},
    {CLSID_UIBitmapPainter, nullptr, "UI library bitmap painter (stand-in)",
     &factory_unless_absent<BitmapPainter>},
    {CLSID_UIFramePainter, nullptr, "UI library frame painter (stand-in)",
     &factory_unless_absent<FramePainter>},
};

}  // namespace

ZENTARO_COM_SERVER_EXPORTS(kClasses)

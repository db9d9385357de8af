// Local servers: a program serves a class to the other processes of its user through a
// Unix-domain socket in $ZENTARO_HOME/run/com, named after the class, its process and the
// registration; a caller connects, asks for one object and then carries the object's
// dispatch calls over that connection, one request and its answer at a time. The end of
// the connection releases the object.
//
// Frames: a 32-bit length, then the body; the first byte of a request says what it is.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "local.h"
#include "platform/com/dispatch.h"
#include "platform/com/object.h"
#include "platform/com/variant.h"
#include "platform/fd.h"
#include "platform/home.h"
#include "platform/kernel/process.h"
#include "platform/registry.h"

namespace platform::com::detail {
namespace {

// recv_frame refuses a longer announced length before it resizes its buffer, so a bad length
// cannot ask for more than 1,048,576 bytes.
constexpr uint32_t kMaxFrame = 1u << 20;
constexpr uint32_t kMaxNames = 64;
constexpr uint32_t kMaxArgs = 64;
enum Request : uint8_t { kCreate = 1, kGetIds = 2, kInvoke = 3, kTypeInfoCount = 4 };

// ---- frames -------------------------------------------------------------------------

struct Writer {
  // Values go in as raw bytes in the machine's own order, which both ends share because a
  // Unix-domain socket stays on one machine. Reader must take the fields in the order they were
  // put.
  std::vector<uint8_t> b;
  void raw(const void* p, size_t n) {
    const auto* c = static_cast<const uint8_t*>(p);
    b.insert(b.end(), c, c + n);
  }
  void u8(uint8_t v) { b.push_back(v); }
  void u16(uint16_t v) { raw(&v, sizeof v); }
  void u32(uint32_t v) { raw(&v, sizeof v); }
  void i32(int32_t v) { raw(&v, sizeof v); }
  void i64(int64_t v) { raw(&v, sizeof v); }
  void f64(double v) { raw(&v, sizeof v); }
  // A 32-bit byte count and then the bytes, with no terminator: "abc" takes 4 + 3 = 7 bytes.
  void text(const std::string& s) {
    u32(static_cast<uint32_t>(s.size()));
    raw(s.data(), s.size());
  }
  void guid(const GUID& g) { raw(&g, sizeof g); }
};

// Walks a frame body it does not own. Once one read runs past the end, ok stays false and later
// reads give zeros or empty strings, so callers can read a run of fields and test ok once, before
// they use them.
struct Reader {
  const uint8_t* p;
  size_t n;
  size_t at = 0;
  bool ok = true;
  bool take(void* out, size_t k) {
    // at never passes n, so the subtraction cannot wrap. With n = 6 and at = 4, a request for 4
    // bytes finds 2 left and fails.
    if (!ok || n - at < k) return ok = false;
    std::memcpy(out, p + at, k);
    at += k;
    return true;
  }
  template <typename T>
  T get() {
    T v{};
    take(&v, sizeof v);
    return v;
  }
  std::string text() {
    uint32_t k = get<uint32_t>();
    if (!ok || n - at < k) {
      ok = false;
      return {};
    }
    std::string s(reinterpret_cast<const char*>(p + at), k);
    at += k;
    return s;
  }
};

// A stream socket may accept only part of the data, so the loop goes on from where the last send
// stopped. MSG_NOSIGNAL turns a closed peer into an error return; without it SIGPIPE would by
// default end the process.
bool send_all(int fd, const void* data, size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (n > 0) {
    ssize_t k = ::send(fd, p, n, MSG_NOSIGNAL);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    p += k;
    n -= static_cast<size_t>(k);
  }
  return true;
}

// False on an error and also when the peer closes before all n bytes have come, even in the middle
// of a frame. With n = 0 it succeeds without touching the socket.
bool recv_all(int fd, void* data, size_t n) {
  auto* p = static_cast<uint8_t*>(data);
  while (n > 0) {
    ssize_t k = ::recv(fd, p, n, 0);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    p += k;
    n -= static_cast<size_t>(k);
  }
  return true;
}

bool send_frame(int fd, const Writer& w) {
  uint32_t len = static_cast<uint32_t>(w.b.size());
  return send_all(fd, &len, sizeof len) && send_all(fd, w.b.data(), w.b.size());
}

bool recv_frame(int fd, std::vector<uint8_t>* body) {
  uint32_t len = 0;
  if (!recv_all(fd, &len, sizeof len) || len > kMaxFrame) return false;
  body->resize(len);
  return recv_all(fd, body->data(), len);
}

// ---- values -------------------------------------------------------------------------

// The types that travel; anything else (references, objects, arrays) does not.
bool carried(VARTYPE vt) {
  switch (vt) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_DATE:
    case VT_BSTR:
    case VT_ERROR:
    case VT_BOOL:
    case VT_I1:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_INT:
    case VT_UINT: return true;
    default: return false;
  }
}

// Integers travel as 64 bits and floating-point values as a double, so get_variant reads one width
// for many types and narrows by vt. An unsigned 4294967295 in VT_UI4 stays positive on the way and
// narrows back to itself. For a type outside carried only the type would be written, so callers
// test that first.
void put_variant(Writer& w, const VARIANT& v) {
  w.u16(v.vt);
  switch (v.vt) {
    case VT_I2: w.i64(v.iVal); break;
    case VT_BOOL: w.i64(v.boolVal); break;
    case VT_I4: w.i64(v.lVal); break;
    case VT_ERROR: w.i64(v.scode); break;
    case VT_INT: w.i64(v.intVal); break;
    case VT_I1: w.i64(v.cVal); break;
    case VT_UI1: w.i64(v.bVal); break;
    case VT_UI2: w.i64(v.uiVal); break;
    case VT_UI4: w.i64(v.ulVal); break;
    case VT_UINT: w.i64(v.uintVal); break;
    case VT_R4: w.f64(v.fltVal); break;
    case VT_R8: w.f64(v.dblVal); break;
    case VT_DATE: w.f64(v.date); break;
    case VT_BSTR: w.text(utf8_from_bstr(v.bstrVal)); break;
    default: break;  // VT_EMPTY, VT_NULL
  }
}

// False for a type that does not travel or a short frame; `v` is then VT_EMPTY.
bool get_variant(Reader& r, VARIANT* v) {
  VariantInit(v);
  VARTYPE vt = r.get<uint16_t>();
  if (!r.ok || !carried(vt)) return false;
  switch (vt) {
    case VT_R4: v->fltVal = static_cast<FLOAT>(r.get<double>()); break;
    case VT_R8: v->dblVal = r.get<double>(); break;
    case VT_DATE: v->date = r.get<double>(); break;
    case VT_BSTR: {
      std::string s = r.text();
      if (!r.ok) return false;
      v->bstrVal = bstr_from_utf8(s);
      break;
    }
    case VT_EMPTY:
    case VT_NULL: break;
    default: {
      int64_t i = r.get<int64_t>();
      switch (vt) {
        case VT_I2: v->iVal = static_cast<SHORT>(i); break;
        case VT_BOOL: v->boolVal = static_cast<VARIANT_BOOL>(i); break;
        case VT_I4: v->lVal = static_cast<LONG>(i); break;
        case VT_ERROR: v->scode = static_cast<SCODE>(i); break;
        case VT_INT: v->intVal = static_cast<INT>(i); break;
        case VT_I1: v->cVal = static_cast<CHAR>(i); break;
        case VT_UI1: v->bVal = static_cast<BYTE>(i); break;
        case VT_UI2: v->uiVal = static_cast<USHORT>(i); break;
        case VT_UI4: v->ulVal = static_cast<ULONG>(i); break;
        case VT_UINT: v->uintVal = static_cast<UINT>(i); break;
        default: break;
      }
    }
  }
  if (!r.ok) return false;
  // Set last, so that the failing returns above leave VT_EMPTY. None of them strands a string,
  // because r.ok is tested before bstr_from_utf8 allocates one.
  v->vt = vt;
  return true;
}

// ---- rendezvous ---------------------------------------------------------------------

std::string rendezvous_dir() {
  auto dir = platform::home_subdir("run") / "com";
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
  return dir.string();
}

// The class's part of a socket name: its 32 hex digits.
std::string class_stem(REFCLSID clsid) {
  // Both the registering side and the searching side build the stem from guid_to_string, which
  // prints capitals, so a plain prefix comparison finds the class.
  // {00020400-0000-0000-C000-000000000046} becomes 0002040000000000C000000000000046.
  std::string text;
  for (char c : guid_to_string(clsid))
    if (std::isxdigit(static_cast<unsigned char>(c))) text += c;
  return text;
}

// sun_path must hold the terminator too, so a path as long as the array is refused, not cut short:
// a cut name would lead to another file.
bool make_address(const std::string& path, sockaddr_un* a) {
  std::memset(a, 0, sizeof *a);
  a->sun_family = AF_UNIX;
  if (path.size() >= sizeof a->sun_path) return false;
  std::memcpy(a->sun_path, path.c_str(), path.size() + 1);
  return true;
}

// Both sides ask this: the acceptor before it starts a thread for the caller, the caller before it
// sends its request.
bool peer_is_us(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::geteuid();
}

// ---- serving side -------------------------------------------------------------------

struct Registration {
  // The map, the acceptor and the connection threads share a registration through shared_ptr, so
  // the factory outlives a revocation while a caller is still connected.
  DWORD cookie = 0;
  CLSID clsid{};
  IClassFactory* factory = nullptr;  // one reference, given back when the last user goes
  bool single_use = false;
  std::string path;
  std::mutex listener_mu;  // the acceptor may close the listener while a revocation wakes it
  platform::UniqueFd listener;
  std::atomic<bool> used{false};
  ~Registration() {
    if (factory) factory->Release();
  }
};

struct Served {
  std::shared_ptr<Registration> reg;
  std::thread acceptor;
};
std::mutex g_regs_mu;
// Guarded by g_regs_mu, like g_next_cookie. The map is not destroyed at exit, since destroying a
// Served whose acceptor is still joinable would call std::terminate.
std::map<DWORD, Served>& registrations() {
  static auto* m = new std::map<DWORD, Served>();  // lives to the end
  return *m;
}
// Starts at 1 so that the 0 CoRegisterClassObject stores on failure does not name the first
// registration.
DWORD g_next_cookie = 1;

void answer_hr(int fd, HRESULT hr) {
  Writer w;
  w.i32(hr);
  send_frame(fd, w);
}

// Serves one caller: its creation, then its object's calls until it goes.
void serve_connection(std::shared_ptr<Registration> reg, platform::UniqueFd fd) {
  std::vector<uint8_t> body;
  if (!recv_frame(fd.get(), &body)) return;
  Reader r{body.data(), body.size()};
  if (r.get<uint8_t>() != kCreate) return;
  IID iid = r.get<GUID>();
  if (!r.ok) return;
  // exchange returns the earlier value, so one thread sees false and goes on while later ones see
  // true. CO_E_SERVER_STOPPING is the one refusal after which create_from_running tries the next
  // socket.
  if (reg->single_use && reg->used.exchange(true)) {
    answer_hr(fd.get(), CO_E_SERVER_STOPPING);
    return;
  }
  if (iid != IID_IUnknown && iid != IID_IDispatch) {
    answer_hr(fd.get(), E_NOINTERFACE);
    return;
  }
  // IDispatch is asked for even when the caller wants IUnknown, because the requests below are
  // dispatch calls.
  IDispatch* object = nullptr;
  HRESULT hr =
      reg->factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&object));
  if (FAILED(hr) || !object) {
    answer_hr(fd.get(), FAILED(hr) ? hr : E_UNEXPECTED);
    return;
  }
  answer_hr(fd.get(), S_OK);
  while (recv_frame(fd.get(), &body)) {
    Reader q{body.data(), body.size()};
    Writer w;
    switch (q.get<uint8_t>()) {
      case kTypeInfoCount: {
        UINT count = 0;
        w.i32(object->GetTypeInfoCount(&count));
        w.u32(count);
        break;
      }
      case kGetIds: {
        LCID lcid = q.get<uint32_t>();
        uint32_t n = q.get<uint32_t>();
        if (!q.ok || n == 0 || n > kMaxNames) goto broken;
        std::vector<std::u16string> names(n);
        std::vector<LPOLESTR> pointers(n);
        // names has its final size before a pointer into it is taken; growing the vector would
        // move short strings and leave pointers dangling.
        for (uint32_t k = 0; k < n; ++k) {
          names[k] = platform::text::utf8_to_utf16(q.text());
          pointers[k] = names[k].data();
        }
        if (!q.ok) goto broken;
        std::vector<DISPID> ids(n, DISPID_UNKNOWN);
        // The interface argument is reserved in IDispatch and must be IID_NULL, so the caller's
        // own is not sent. All n ids follow the result even on failure, since the proxy reads that
        // many.
        w.i32(object->GetIDsOfNames(GUID{}, pointers.data(), n, lcid, ids.data()));
        for (DISPID id : ids) w.i32(id);
        break;
      }
      case kInvoke: {
        DISPID id = q.get<int32_t>();
        LCID lcid = q.get<uint32_t>();
        WORD flags = q.get<uint16_t>();
        bool wants_result = q.get<uint8_t>() != 0;
        uint32_t count = q.get<uint32_t>();
        if (!q.ok || count > kMaxArgs) goto broken;
        std::vector<VARIANT> args(count);
        bool whole = true;
        // After the first bad argument the rest are not read. They stay zeroed, which is VT_EMPTY,
        // so the cleanup can run VariantClear over the whole vector.
        for (VARIANT& a : args) whole = whole && get_variant(q, &a);
        uint32_t named = q.get<uint32_t>();
        std::vector<DISPID> named_ids;
        if (q.ok && named <= count)
          for (uint32_t k = 0; k < named; ++k) named_ids.push_back(q.get<int32_t>());
        if (!whole || !q.ok || named > count) {
          for (VARIANT& a : args) VariantClear(&a);
          goto broken;
        }
        DISPPARAMS params{args.data(), named_ids.data(), count, named};
        VARIANT result;
        VariantInit(&result);
        EXCEPINFO excep{};
        UINT arg_err = 0;
        HRESULT call = object->Invoke(id, GUID{}, lcid, flags, &params,
                                      wants_result ? &result : nullptr, &excep, &arg_err);
        for (VARIANT& a : args) VariantClear(&a);
        // The method has already run by now; its result just cannot travel, and the caller gets
        // the mismatch with an empty value.
        if (SUCCEEDED(call) && !carried(result.vt)) call = DISP_E_TYPEMISMATCH;
        w.i32(call);
        if (!carried(result.vt)) VariantClear(&result);
        put_variant(w, result);
        VariantClear(&result);
        // These fields follow the result whether or not there was an exception, in the order
        // RemoteObject::Invoke reads them. The help file is freed but not sent.
        w.u32(arg_err);
        w.u16(excep.wCode);
        w.i32(excep.scode);
        w.text(excep.bstrSource ? utf8_from_bstr(excep.bstrSource) : std::string());
        w.text(excep.bstrDescription ? utf8_from_bstr(excep.bstrDescription) : std::string());
        SysFreeString(excep.bstrSource);
        SysFreeString(excep.bstrDescription);
        SysFreeString(excep.bstrHelpFile);
        break;
      }
      default: goto broken;
    }
    if (!send_frame(fd.get(), w)) break;
  }
// Reached by a malformed request as well as by the normal end. The connection closes before
// Release, so a caller waiting for an answer is not held up by the object's teardown.
broken:
  fd.reset();
  object->Release();
}

void accept_loop(std::shared_ptr<Registration> reg) {
  for (;;) {
    int listener = -1;
    {
      std::lock_guard lock(reg->listener_mu);
      listener = reg->listener.get();
    }
    // Waits without listener_mu: CoRevokeClassObject needs that mutex to shut the socket down and
    // would otherwise block until the next caller came.
    int c = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;  // shut down by the revocation
    }
    platform::UniqueFd conn(c);
    if (!peer_is_us(conn.get())) continue;
    if (reg->single_use) {
      // One caller only: no later one finds the class here, and one already waiting
      // behind it is turned away (it goes on looking).
      ::unlink(reg->path.c_str());
      {
        std::lock_guard lock(reg->listener_mu);
        reg->listener.reset();
      }
      std::thread(serve_connection, reg, std::move(conn)).detach();
      return;
    }
    // Detached threads hold their own reference to the registration, so revoking it stops new
    // callers but leaves live connections running.
    std::thread(serve_connection, reg, std::move(conn)).detach();
  }
}

// ---- calling side -------------------------------------------------------------------

// A caller's view of an object in another program.
class RemoteObject final : public ComObject<IDispatch> {
 public:
  explicit RemoteObject(platform::UniqueFd fd) : fd_(std::move(fd)) {}

  HRESULT GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    Writer w;
    w.u8(kTypeInfoCount);
    std::vector<uint8_t> body;
    if (HRESULT hr = exchange(w, &body); FAILED(hr)) return hr;
    Reader r{body.data(), body.size()};
    HRESULT hr = r.get<int32_t>();
    *count = r.get<uint32_t>();
    return r.ok ? hr : RPC_E_DISCONNECTED;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override {
    if (!names || !ids) return E_POINTER;
    if (count == 0 || count > kMaxNames) return E_INVALIDARG;
    Writer w;
    w.u8(kGetIds);
    w.u32(lcid);
    w.u32(count);
    for (UINT k = 0; k < count; ++k) w.text(utf8_from_olestr(names[k]));
    std::vector<uint8_t> body;
    for (UINT k = 0; k < count; ++k) ids[k] = DISPID_UNKNOWN;
    if (HRESULT hr = exchange(w, &body); FAILED(hr)) return hr;
    Reader r{body.data(), body.size()};
    HRESULT hr = r.get<int32_t>();
    for (UINT k = 0; k < count; ++k) ids[k] = r.get<int32_t>();
    return r.ok ? hr : RPC_E_DISCONNECTED;
  }
  HRESULT Invoke(DISPID id, REFIID, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excep, UINT* arg_err) override {
    const UINT count = params ? params->cArgs : 0;
    const UINT named = params ? params->cNamedArgs : 0;
    if (count > kMaxArgs || named > count) return E_INVALIDARG;
    if ((count && !params->rgvarg) || (named && !params->rgdispidNamedArgs)) return E_POINTER;
    Writer w;
    w.u8(kInvoke);
    w.i32(id);
    w.u32(lcid);
    w.u16(flags);
    w.u8(result ? 1 : 0);
    w.u32(count);
    for (UINT k = 0; k < count; ++k) {
      // Checked before anything is sent, so a refused argument leaves the connection usable. The
      // index is the position in rgvarg, as the object's own arg_err would be.
      if (!carried(params->rgvarg[k].vt)) {
        if (arg_err) *arg_err = k;
        return DISP_E_TYPEMISMATCH;
      }
      put_variant(w, params->rgvarg[k]);
    }
    w.u32(named);
    for (UINT k = 0; k < named; ++k) w.i32(params->rgdispidNamedArgs[k]);
    std::vector<uint8_t> body;
    if (HRESULT hr = exchange(w, &body); FAILED(hr)) return hr;
    Reader r{body.data(), body.size()};
    HRESULT hr = r.get<int32_t>();
    VARIANT value;
    bool whole = get_variant(r, &value);
    UINT err = r.get<uint32_t>();
    WORD code = r.get<uint16_t>();
    SCODE scode = r.get<int32_t>();
    std::string source = r.text(), description = r.text();
    if (!whole || !r.ok) {
      VariantClear(&value);
      return RPC_E_DISCONNECTED;
    }
    if (result) {
      // result must already be an initialised VARIANT, because its old content is freed. The plain
      // copy then hands any string in value over to the caller, so value is not cleared here.
      VariantClear(result);
      *result = value;
    } else {
      VariantClear(&value);
    }
    if (arg_err) *arg_err = err;
    if (hr == DISP_E_EXCEPTION && excep) {
      std::memset(excep, 0, sizeof *excep);
      excep->wCode = code;
      excep->scode = scode;
      if (!source.empty()) excep->bstrSource = bstr_from_utf8(source);
      if (!description.empty()) excep->bstrDescription = bstr_from_utf8(description);
    }
    return hr;
  }

 private:
  HRESULT exchange(const Writer& w, std::vector<uint8_t>* body) {
    // Held across both halves: frames carry no call number, so an answer belongs to whichever
    // request went before it. A failure closes the socket, since a partly read frame would put
    // later ones out of step.
    std::lock_guard lock(mu_);
    if (!fd_ || !send_frame(fd_.get(), w) || !recv_frame(fd_.get(), body)) {
      fd_.reset();  // the serving program has gone: every later call says so
      return RPC_E_DISCONNECTED;
    }
    return S_OK;
  }

  std::mutex mu_;
  platform::UniqueFd fd_;
};

// Connects to a live registration of the class and asks it for an object: S_OK with the
// proxy, the server's refusal, or S_FALSE when no registration answered.
HRESULT create_from_running(const std::string& dir, REFCLSID clsid, REFIID iid, void** ppv) {
  const std::string stem = class_stem(clsid) + "-";
  std::error_code error;
  // Gathered first, because the loop below may unlink entries while it works.
  std::vector<std::string> paths;
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    std::string name = entry.path().filename().string();
    // A socket still being set up ends in .sock.new, whose extension is .new, so it is passed
    // over.
    if (name.rfind(stem, 0) == 0 && entry.path().extension() == ".sock")
      paths.push_back(entry.path().string());
  }
  for (const std::string& path : paths) {
    sockaddr_un a;
    if (!make_address(path, &a)) continue;
    platform::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) return E_FAIL;
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      if (errno == ECONNREFUSED) ::unlink(path.c_str());  // its program has gone
      continue;
    }
    if (!peer_is_us(fd.get())) continue;
    Writer w;
    w.u8(kCreate);
    w.guid(iid);
    std::vector<uint8_t> body;
    if (!send_frame(fd.get(), w) || !recv_frame(fd.get(), &body)) continue;
    Reader r{body.data(), body.size()};
    HRESULT hr = r.get<int32_t>();
    if (!r.ok || hr == CO_E_SERVER_STOPPING) continue;
    if (FAILED(hr)) return hr;
    auto* proxy = new (std::nothrow) RemoteObject(std::move(fd));
    if (!proxy) return E_OUTOFMEMORY;
    hr = proxy->InternalQueryInterface(iid, ppv);
    proxy->InternalRelease();
    return hr;
  }
  return S_FALSE;
}

bool read_local_server(REFCLSID clsid, std::string* command) {
  std::string key = "CLSID\\" + guid_to_string(clsid) + "\\LocalServer32";
  HKEY h = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
  char data[2048] = {};
  // One byte is kept back, so the zeroed buffer still ends in a zero when the stored value has
  // none. A value over 2047 bytes fails the query.
  DWORD type = 0, size = sizeof data - 1;
  bool ok = RegQueryValueExA(h, "", nullptr, &type, reinterpret_cast<BYTE*>(data), &size) ==
                ERROR_SUCCESS &&
            (type == REG_SZ || type == REG_EXPAND_SZ);
  RegCloseKey(h);
  if (ok) *command = std::string(data, strnlen(data, sizeof data));
  return ok && !command->empty();
}

}  // namespace

// Tries the programs already serving the class, then starts the registered one and keeps looking
// until it answers, ends or the time runs out. S_FALSE from create_from_running means go on; any
// other result, good or bad, is returned.
HRESULT create_local_object(REFCLSID clsid, IUnknown* outer, REFIID iid, void** ppv) {
  if (outer) return CLASS_E_NOAGGREGATION;
  const std::string dir = rendezvous_dir();
  if (dir.empty()) return E_FAIL;
  if (HRESULT hr = create_from_running(dir, clsid, iid, ppv); hr != S_FALSE) return hr;
  std::string command;
  if (!read_local_server(clsid, &command)) return REGDB_E_CLASSNOTREG;
  // serve_connection refuses other interfaces, so starting a program for one would be wasted.
  if (iid != IID_IUnknown && iid != IID_IDispatch) return E_NOINTERFACE;
  std::vector<std::string> args = platform::kernel::split_command_line(command);
  if (args.empty()) return CO_E_SERVER_EXEC_FAILURE;
  auto program = platform::kernel::resolve_program(args[0]);
  if (!program) return CO_E_SERVER_EXEC_FAILURE;
  args.push_back("/Embedding");
  auto process = platform::kernel::start_process({*program, args, {}});
  if (!process) return CO_E_SERVER_EXEC_FAILURE;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kLocalServerStartMs);
  for (;;) {
    // Looked for before the exit test, so that a program that handed over to a running copy and
    // ended is no failure if that copy has registered.
    if (HRESULT hr = create_from_running(dir, clsid, iid, ppv); hr != S_FALSE) return hr;
    // Ended without registering (a second copy that handed over and went, a failure).
    if (process->exit_code() != STILL_ACTIVE) return CO_E_SERVER_EXEC_FAILURE;
    if (std::chrono::steady_clock::now() >= deadline) return CO_E_SERVER_EXEC_FAILURE;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace platform::com::detail

using platform::com::detail::Registration;

HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* factory, DWORD context, DWORD flags,
                              DWORD* cookie) {
  if (!cookie) return E_POINTER;
  *cookie = 0;
  if (!factory) return E_INVALIDARG;
  if (!(context & CLSCTX_LOCAL_SERVER)) return E_INVALIDARG;
  if (flags != REGCLS_SINGLEUSE && flags != REGCLS_MULTIPLEUSE) return E_INVALIDARG;
  if (!platform::com::detail::thread_initialised()) return CO_E_NOTINITIALIZED;
  auto reg = std::make_shared<Registration>();
  // The reference belongs to reg from here on; the early returns below drop reg, which releases
  // the factory and closes the listener.
  if (FAILED(factory->QueryInterface(IID_IClassFactory, reinterpret_cast<void**>(&reg->factory))))
    return E_NOINTERFACE;
  reg->clsid = clsid;
  reg->single_use = flags == REGCLS_SINGLEUSE;
  const std::string dir = platform::com::detail::rendezvous_dir();
  if (dir.empty()) return E_FAIL;
  {
    std::lock_guard lock(platform::com::detail::g_regs_mu);
    reg->cookie = platform::com::detail::g_next_cookie++;
  }
  // The process id and the cookie keep several registrations of one class apart: cookie 2 in
  // process 4321 gives a name ending in -4321-2.sock.
  reg->path = dir + "/" + platform::com::detail::class_stem(clsid) + "-" +
              std::to_string(::getpid()) + "-" + std::to_string(reg->cookie) + ".sock";
  // Bound under a name of its own and published under the class's name only once it
  // listens: a caller that found it earlier would be refused and take it for a program
  // that has gone.
  const std::string unpublished = reg->path + ".new";
  sockaddr_un a;
  // Checking the longer temporary name covers the final one, which is four characters shorter.
  if (!platform::com::detail::make_address(unpublished, &a)) return E_FAIL;
  reg->listener.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!reg->listener) return E_FAIL;
  ::unlink(unpublished.c_str());
  if (::bind(reg->listener.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::listen(reg->listener.get(), 16) != 0 ||
      ::rename(unpublished.c_str(), reg->path.c_str()) != 0) {
    ::unlink(unpublished.c_str());
    return E_FAIL;
  }
  // The acceptor starts after the name is public; a caller that connects in between waits in the
  // listen queue.
  std::lock_guard lock(platform::com::detail::g_regs_mu);
  platform::com::detail::registrations()[reg->cookie] = {
      reg, std::thread(platform::com::detail::accept_loop, reg)};
  *cookie = reg->cookie;
  return S_OK;
}

HRESULT CoRevokeClassObject(DWORD cookie) {
  platform::com::detail::Served served;
  {
    std::lock_guard lock(platform::com::detail::g_regs_mu);
    auto& regs = platform::com::detail::registrations();
    auto it = regs.find(cookie);
    if (it == regs.end()) return CO_E_OBJNOTREG;
    // Taken out of the map under the lock and joined outside it, so other registrations are not
    // held up by the wait. A second revocation of the same cookie finds nothing and gets
    // CO_E_OBJNOTREG.
    served = std::move(it->second);
    regs.erase(it);
  }
  Registration& reg = *served.reg;
  ::unlink(reg.path.c_str());
  {
    std::lock_guard lock(reg.listener_mu);
    if (reg.listener) ::shutdown(reg.listener.get(), SHUT_RDWR);  // wakes the acceptor
  }
  // The socket is closed here only after the acceptor has ended: closed earlier, its descriptor
  // number could be reused while accept4 was still about to use it.
  if (served.acceptor.joinable()) served.acceptor.join();
  std::lock_guard lock(reg.listener_mu);
  reg.listener.reset();
  return S_OK;
}

// Drag and drop: the registered targets of this process, the source's modal loop, the
// events carried to targets in any process, and the shell's file lists.
#include "platform/dragdrop.h"

#include <sys/mman.h>  // memfd_create
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "core/local.h"
#include "core/state.h"
#include "dragdrop_ops.h"
#include "platform/clipboard.h"
#include "platform/fd.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "remote/remote.h"
#include "remote/wire.h"

namespace platform::ui {

// The pointer reaches into the blocks, so it is valid only while this DragData lives unchanged. If
// a format occurs twice, the first block is found.
const std::vector<uint8_t>* DragData::find(UINT format) const {
  for (const auto& [f, bytes] : blocks)
    if (f == format) return &bytes;
  return nullptr;
}

namespace {
// The highest block count unflatten accepts, which bounds its loop before any block has been read.
constexpr uint32_t kMaxBlocks = 1024;
}

// Writes the block count, then the format and the bytes of each block in order. unflatten reads
// the same layout, so the two must change together.
std::vector<uint8_t> flatten(const DragData& data) {
  wire::Writer w;
  w.u32(static_cast<uint32_t>(data.blocks.size()));
  for (const auto& [format, bytes] : data.blocks) {
    w.u32(format);
    w.bytes(bytes.data(), bytes.size());
  }
  return std::move(w.data());
}

// Rebuilds the blocks from bytes another process wrote, and gives nothing at all when any part
// does not fit; no partial result comes out.
std::optional<DragData> unflatten(const uint8_t* bytes, size_t size) {
  wire::Reader r(bytes, size);
  uint32_t count;
  if (!r.u32(count) || count > kMaxBlocks) return std::nullopt;
  DragData d;
  // Bytes not yet accounted for, after the 4 of the count. For one block of 3 bytes, size is 15:
  // left starts at 11, falls to 3 after format and length, and to 0 after the bytes. Checking n
  // against it comes before the allocation, so a false length cannot ask for more memory than was
  // sent.
  size_t left = size - 4;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t format, n;
    if (!r.u32(format) || !r.u32(n)) return std::nullopt;
    left -= 8;
    // a block may claim no more than is left of the transfer, nor more than a clipboard block
    if (n > left || n > kMaxClipboardBlock || format == 0) return std::nullopt;
    std::vector<uint8_t> block(n);
    if (!r.raw(block.data(), n)) return std::nullopt;
    left -= n;
    d.blocks.emplace_back(format, std::move(block));
  }
  // Bytes after the last block mean the count and the contents disagree, so the whole transfer is
  // refused.
  if (!r.at_end()) return std::nullopt;
  return d;
}

}  // namespace platform::ui

using platform::ui::DragData;
using platform::ui::DropTarget;

namespace platform::ui::detail {

namespace {

// The values travel between processes inside EventArgs, so source and target must agree on them;
// drag_event_here refuses other kinds.
enum Event : uint32_t { kEnter = 1, kOver = 2, kLeave = 3, kDrop = 4 };

struct Targets {
  std::mutex mu;
  // The pointers are not owned: a target must stay alive until it has been revoked.
  std::unordered_map<uint32_t, DropTarget*> registered;
  // the data of the drag now over each window (taken on entering)
  std::unordered_map<uint32_t, std::shared_ptr<const DragData>> entered;
};

Targets& targets() {
  static Targets* t = new Targets;  // reached from the serving thread, which may outlive main
  return *t;
}

// The drag this process runs, as other processes fetch it.
struct Source {
  std::mutex mu;
  bool running = false;
  // Tells one drag from the next, so a request that arrives late for an earlier drag gets nothing
  // instead of the current data.
  uint64_t session = 0;
  std::shared_ptr<const DragData> data;
};

Source& source() {
  static Source* s = new Source;
  return *s;
}

// The lock covers the lookup alone; the target's methods are called without it.
DropTarget* target_of(uint32_t h) {
  auto& t = targets();
  std::lock_guard g(t.mu);
  auto it = t.registered.find(h);
  return it == t.registered.end() ? nullptr : it->second;
}

// The registered window at or above `w` (0 when none): the drop goes to the nearest one.
uint32_t registered_at(HWND w) {
  // The climb checks each window before its parent and stops after the first one without WS_CHILD,
  // so a drop never passes from a popup to its owner.
  while (w) {
    if (target_of(hval(w))) return hval(w);
    if (!(GetWindowLongPtr(w, GWL_STYLE) & WS_CHILD)) break;
    w = GetParent(w);
  }
  return 0;
}

// 64 MiB, the most fetch will read for one drag, checked against the file size before the buffer
// is allocated.
constexpr size_t kMaxTransfer = 64u * 1024 * 1024;

// The blocks of drag `session` of the process of `slot`.
std::shared_ptr<const DragData> fetch(uint32_t slot, uint64_t session) {
  // Within one process the blocks are shared, not copied, and only while that very drag is
  // running.
  if (slot == my_slot()) {
    auto& s = source();
    std::lock_guard g(s.mu);
    return s.running && s.session == session ? s.data : nullptr;
  }
  // Another process answers with a file descriptor holding the flattened blocks, which
  // drag_data_here prepares.
  Reply r = call_process_op(slot, Op::kDragData, {0, static_cast<int64_t>(session), {}, {}});
  if (!r.ok || !r.fd || !*r.fd) return nullptr;
  struct stat st {};
  if (::fstat(r.fd->get(), &st) != 0 || st.st_size <= 0 ||
      static_cast<uint64_t>(st.st_size) > kMaxTransfer)
    return nullptr;
  // read, not mapped: a file the peer shrinks meanwhile gives a short read, never a fault
  std::vector<uint8_t> flat(static_cast<size_t>(st.st_size));
  size_t got = 0;
  while (got < flat.size()) {
    // Reading at an explicit offset matters: the writer filled the file through the same
    // descriptor, which may have left the position at the end. The loop goes on after short reads
    // and interruptions, and end of file before the expected size is a failure.
    ssize_t n = ::pread(r.fd->get(), flat.data() + got, flat.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return nullptr;
    got += static_cast<size_t>(n);
  }
  auto data = unflatten(flat.data(), flat.size());
  if (!data) return nullptr;
  return std::make_shared<const DragData>(std::move(*data));
}

// One event on its way to a target. The slot and session name the process and the drag to fetch
// data from, so the blocks themselves are not sent with every move.
struct EventArgs {
  uint32_t kind = 0, keys = 0, allowed = 0, slot = 0;
  POINT pt;
  uint64_t session = 0;
};

// The field order here must match decode exactly, since nothing in the bytes names the fields.
std::string encode(const EventArgs& e) {
  wire::Writer w;
  w.u32(e.kind);
  w.u32(e.keys);
  w.u32(e.allowed);
  w.u32(static_cast<uint32_t>(e.pt.x));
  w.u32(static_cast<uint32_t>(e.pt.y));
  w.u32(e.slot);
  w.u64(e.session);
  return std::string(w.data().begin(), w.data().end());
}

// Refuses text that is too short or has bytes left over. The fields are filled in as they are
// read, so *e is not to be used after a false.
bool decode(const std::string& s, EventArgs* e) {
  wire::Reader r(reinterpret_cast<const uint8_t*>(s.data()), s.size());
  uint32_t x, y;
  if (!r.u32(e->kind) || !r.u32(e->keys) || !r.u32(e->allowed) || !r.u32(x) || !r.u32(y) ||
      !r.u32(e->slot) || !r.u64(e->session) || !r.at_end())
    return false;
  e->pt = POINT{static_cast<LONG>(x), static_cast<LONG>(y)};
  return true;
}

}  // namespace

// Takes a screen point packed into arg, x in the low and y in the high 32 bits. Going through
// int32_t keeps negative coordinates, as on a monitor left of the main one.
Reply drag_hit_here(const OpArgs& a) {
  POINT p{static_cast<LONG>(static_cast<int32_t>(a.arg & 0xFFFFFFFF)),
          static_cast<LONG>(static_cast<int32_t>(a.arg >> 32))};
  HWND w = WindowFromPoint(p);
  Reply r;
  r.ok = true;
  r.value = w ? registered_at(w) : 0;
  // Separates "a window of mine is there but takes no drops" (1, value 0) from "none of my windows
  // is there" (0). The source stops asking further processes in the first case.
  r.list = {w ? 1u : 0u};
  return r;
}

// Delivers one event to the registered target. The data is fetched on entering and kept per
// window; over, leave and drop do nothing without that entry, so a refused enter silences the rest
// of the visit. A missing target or entry is ok with value 0, meaning no effect.
Reply drag_event_here(const OpArgs& a) {
  Reply r;
  if (!IsWindow(hwnd_of(a.hwnd))) {
    return no_such_window();
  }
  EventArgs e;
  if (!decode(a.s1, &e)) {
    r.error = ERROR_INVALID_PARAMETER;
    return r;
  }
  r.ok = true;
  DropTarget* target = target_of(a.hwnd);
  if (!target) return r;  // revoked meanwhile: no effect
  HWND h = hwnd_of(a.hwnd);
  auto& t = targets();
  std::shared_ptr<const DragData> data;
  switch (e.kind) {
    case kEnter:
      data = fetch(e.slot, e.session);
      if (!data) return r;  // nothing readable: refused
      {
        // Stored before DragEnter is called, and the lock is dropped first, since the target may
        // register or revoke windows from inside the call.
        std::lock_guard g(t.mu);
        t.entered[a.hwnd] = data;
      }
      r.value = target->DragEnter(h, data, e.keys, e.pt, e.allowed);
      return r;
    case kOver: {
      std::lock_guard g(t.mu);
      if (!t.entered.count(a.hwnd)) return r;
    }
      r.value = target->DragOver(h, e.keys, e.pt, e.allowed);
      return r;
    case kLeave: {
      std::lock_guard g(t.mu);
      // Erasing doubles as the test: a second leave finds nothing and is not passed on.
      if (!t.entered.erase(a.hwnd)) return r;
    }
      target->DragLeave(h);
      return r;
    case kDrop: {
      std::lock_guard g(t.mu);
      auto it = t.entered.find(a.hwnd);
      if (it == t.entered.end()) return r;
      // The local pointer keeps the data alive through Drop after the entry is erased, so no later
      // event can use this visit again.
      data = it->second;
      t.entered.erase(it);
    }
      r.value = target->Drop(h, data, e.keys, e.pt, e.allowed);
      return r;
    default:
      r.ok = false;
      r.error = ERROR_INVALID_PARAMETER;
      return r;
  }
}

// Hands the running drag's blocks to another process through a memory file. A session that is not
// the current one is answered with ERROR_NOT_FOUND.
Reply drag_data_here(const OpArgs& a) {
  Reply r;
  std::vector<uint8_t> flat;
  {
    auto& s = source();
    std::lock_guard g(s.mu);
    if (!s.running || s.session != static_cast<uint64_t>(a.arg)) {
      r.error = ERROR_NOT_FOUND;
      return r;
    }
    // Copied under the lock and written after it is released, so the drag may end meanwhile
    // without affecting the file.
    flat = platform::ui::flatten(*s.data);
  }
  auto fd = std::make_shared<platform::UniqueFd>(::memfd_create("zentaro-drag", MFD_CLOEXEC));
  bool written = fd->valid();
  for (size_t done = 0; written && done < flat.size();) {
    ssize_t w = ::write(fd->get(), flat.data() + done, flat.size() - done);
    if (w < 0 && errno == EINTR) continue;
    // A write of 0 bytes counts as failure just like an error; otherwise the loop could run on
    // without progress.
    written = w > 0;
    if (written) done += static_cast<size_t>(w);
  }
  if (!written) {
    r.error = ERROR_NOT_ENOUGH_MEMORY;
    return r;
  }
  r.fd = std::move(fd);
  r.ok = true;
  return r;
}

}  // namespace platform::ui::detail

using namespace platform::ui::detail;

// Remote windows are refused because the target is a pointer that means something in this process
// only. A second registration leaves the first in place.
HRESULT RegisterDragDrop(HWND hwnd, DropTarget* target) {
  if (!target) return E_INVALIDARG;
  if (!IsWindow(hwnd) || is_remote(hval(hwnd))) return E_INVALIDARG;  // only this process's windows
  auto& t = targets();
  std::lock_guard g(t.mu);
  if (!t.registered.emplace(hval(hwnd), target).second) return DRAGDROP_E_ALREADYREGISTERED;
  return S_OK;
}

HRESULT RevokeDragDrop(HWND hwnd) {
  auto& t = targets();
  std::lock_guard g(t.mu);
  // Dropping the entry also releases the data of a drag that is over the window at this moment.
  t.entered.erase(hval(hwnd));
  return t.registered.erase(hval(hwnd)) ? S_OK : DRAGDROP_E_NOTREGISTERED;
}

namespace {

constexpr const char* kCaptureClass = "ZentaroDragCapture";
constexpr UINT_PTR kRepeatTimer = 1;

// An empty window that is not visible; it exists to hold the mouse capture and the repeat timer.
// The class is registered once, however many drags follow.
HWND make_capture_window() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASS wc;
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = kCaptureClass;
    RegisterClass(&wc);
  });
  return CreateWindowEx(0, kCaptureClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr);
}

// GetKeyState sets the high bit for a key that is down, which makes its result negative.
DWORD keys_now() {
  DWORD k = 0;
  if (GetKeyState(VK_LBUTTON) < 0) k |= MK_LBUTTON;
  if (GetKeyState(VK_RBUTTON) < 0) k |= MK_RBUTTON;
  if (GetKeyState(VK_MBUTTON) < 0) k |= MK_MBUTTON;
  if (GetKeyState(VK_SHIFT) < 0) k |= MK_SHIFT;
  if (GetKeyState(VK_CONTROL) < 0) k |= MK_CONTROL;
  if (GetKeyState(VK_MENU) < 0) k |= MK_ALT;
  return k;
}

// One drag as its source sees it: the window it is over and the last answer.
class Drag {
 public:
  Drag(uint64_t session, DROPEFFECT allowed) : session_(session), allowed_(allowed) {}

  // Finds the target under the point and sends what the change calls for: leave to the old one and
  // enter to the new, or over when it is the same. Going from A to B sends leave to A before enter
  // to B. Other processes are asked only when no window is found here.
  void move(POINT pt, DWORD keys) {
    uint32_t t = 0;
    if (HWND w = WindowFromPoint(pt)) {
      t = registered_at(w);
    } else {
      // Goes through uint32_t so that a negative x does not spread its sign into the half for y:
      // (-5, 10) gives 0xFFFFFFFB below and 10 above, which drag_hit_here turns back into the same
      // point.
      int64_t arg =
          static_cast<int64_t>(static_cast<uint32_t>(pt.x)) | (static_cast<int64_t>(pt.y) << 32);
      for (uint32_t slot : live_slots()) {
        Reply r = call_process_op(slot, Op::kDragHit, {0, arg, {}, {}});
        // The first process with a window at the point settles it, even when t is 0 because that
        // window takes no drops.
        if (r.ok && !r.list.empty() && r.list[0]) {
          t = static_cast<uint32_t>(r.value);
          break;
        }
      }
    }
    if (t != over_) {
      if (over_) event(kLeave, pt, keys);
      over_ = t;
      effect_ = t ? event(kEnter, pt, keys) : DROPEFFECT_NONE;
    } else {
      effect_ = t ? event(kOver, pt, keys) : DROPEFFECT_NONE;
    }
  }

  void leave(POINT pt) {
    if (over_) event(kLeave, pt, 0);
    over_ = 0;
    effect_ = DROPEFFECT_NONE;
  }

  // The drop's effect (the target's answer); nothing, and the target told to leave, when
  // the last answer was no effect: the drag is cancelled.
  std::optional<DROPEFFECT> drop(POINT pt, DWORD keys) {
    // A lone scroll flag is not an effect: if the answer held nothing else and `allowed_` lacks
    // that bit, the test gives 0 and the drag is cancelled.
    if (!over_ || !(effect_ & allowed_)) {
      leave(pt);
      return std::nullopt;
    }
    DROPEFFECT e = event(kDrop, pt, keys) & allowed_;
    // Cleared without a leave event, since the drop itself has ended the visit and removed the
    // target's entry.
    over_ = 0;
    return e;
  }

 private:
  // Sends one event to the window in over_, which must not be 0, and returns its answer. A local
  // target is reached through the same drag_event_here that other processes use, so both follow
  // the same rules.
  DROPEFFECT event(uint32_t kind, POINT pt, DWORD keys) {
    EventArgs e{kind, keys, allowed_, my_slot(), pt, session_};
    OpArgs a{over_, 0, encode(e), {}};
    Reply r;
    if (is_remote(over_))
      // a drop may take its target a while (it may ask its user): longer than a query
      r = remote_operation(slot_of(over_), static_cast<uint32_t>(Op::kDragEvent), over_, 0, a.s1,
                           {}, kind == kDrop ? 600000 : 5000);
    else
      r = drag_event_here(a);
    // The answer is cut down to what the source allows, plus the scroll flag. A failed call counts
    // as no effect, so a target that has gone cannot hold up the drag.
    return r.ok ? static_cast<DROPEFFECT>(r.value) & (allowed_ | DROPEFFECT_SCROLL)
                : DROPEFFECT_NONE;
  }

  uint64_t session_;
  DROPEFFECT allowed_;
  uint32_t over_ = 0;
  DROPEFFECT effect_ = DROPEFFECT_NONE;
};

}  // namespace

// Runs its own message loop until a button is released, Escape is pressed, the capture is lost or
// the loop is told to quit. *effect is DROPEFFECT_NONE unless a drop took place, and a process
// runs one drag at a time.
HRESULT DoDragDrop(std::shared_ptr<const DragData> data, DROPEFFECT allowed, DROPEFFECT* effect) {
  if (effect) *effect = DROPEFFECT_NONE;
  if (!data) return E_INVALIDARG;
  static std::atomic<uint64_t> sessions{0};
  uint64_t session = ++sessions;
  auto& s = source();
  {
    std::lock_guard g(s.mu);
    // Catches a drag started from inside another one, for example by a target's handler, before it
    // can replace the shared data.
    if (s.running) return E_UNEXPECTED;
    s.running = true;
    s.session = session;
    s.data = data;
  }
  ensure_slot();  // targets in other processes fetch the blocks from this process's server
  HWND cap = make_capture_window();
  // The source was marked as running above, so this early way out must undo it; otherwise every
  // later drag would be refused.
  if (!cap) {
    std::lock_guard g(s.mu);
    s.running = false;
    s.data.reset();
    return E_OUTOFMEMORY;
  }
  // With the capture, mouse messages come to this window wherever the pointer is, which is what
  // the loop below relies on.
  SetCapture(cap);
  SetTimer(cap, kRepeatTimer, platform::ui::kDragRepeatMs, nullptr);
  Drag drag(session, allowed);
  // the targets hear of the drag from the first move of the mouse on
  POINT pt;
  GetCursorPos(&pt);
  DWORD keys = keys_now();
  bool moved = false;
  HRESULT result = DRAGDROP_S_CANCEL;
  DROPEFFECT done = DROPEFFECT_NONE;
  MSG m;
  for (;;) {
    BOOL got = GetMessage(&m, nullptr, 0, 0);
    // 0 is the quit message and a negative value an error. Either way the target is told to leave,
    // so that it does not keep the data.
    if (got <= 0) {
      if (got == 0) PostQuitMessage(static_cast<int>(m.wParam));  // the loop above ends too
      drag.leave(pt);
      break;
    }
    if (m.hwnd == cap &&
        (m.message == WM_MOUSEMOVE || m.message == WM_LBUTTONUP || m.message == WM_RBUTTONUP)) {
      pt = m.pt;
      // The mouse message reports buttons, Shift and Control but not Alt, which is asked for
      // separately.
      keys = static_cast<DWORD>(m.wParam &
                                (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON | MK_SHIFT | MK_CONTROL));
      if (GetKeyState(VK_MENU) < 0) keys |= MK_ALT;
      if (m.message == WM_MOUSEMOVE) {
        moved = true;
        drag.move(pt, keys);
        continue;
      }
      // Without a move no target has been entered yet and the drop would have nowhere to go, so
      // the enter event is sent first.
      if (!moved) drag.move(pt, keys);  // released where it began
      if (auto dropped = drag.drop(pt, keys)) {
        done = *dropped;
        result = DRAGDROP_S_DROP;
      }
      break;
    }
    if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE) {
      drag.leave(pt);
      break;
    }
    if (m.message == WM_KEYDOWN || m.message == WM_KEYUP) {
      // the keys belong to the drag; the modifiers change the answer at once
      keys = (keys & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) |
             (keys_now() & (MK_SHIFT | MK_CONTROL | MK_ALT));
      if (moved) drag.move(pt, keys);
      continue;
    }
    // Repeats the last position while the mouse rests, so the target keeps getting over events,
    // for instance to go on scrolling.
    if (m.hwnd == cap && m.message == WM_TIMER) {
      if (moved) drag.move(pt, keys);
      continue;
    }
    TranslateMessage(&m);
    DispatchMessage(&m);
    // Checked after dispatching because a handler may just have taken or released the capture.
    if (GetCapture() != cap) {  // taken away: the drag ends
      drag.leave(pt);
      break;
    }
  }
  // The capture is released only if it is still this window's, so one taken by somebody else is
  // left alone.
  KillTimer(cap, kRepeatTimer);
  if (GetCapture() == cap) ReleaseCapture();
  DestroyWindow(cap);
  {
    // Ends the session before returning; from here on fetch requests for it are refused. Targets
    // that hold the data keep their own shared pointer.
    std::lock_guard g(s.mu);
    s.running = false;
    s.data.reset();
  }
  if (effect) *effect = done;
  return result;
}

// ---- The shell's file drop ----------------------------------------------------------

namespace {

// The paths of a file list; nothing when the block is not one (every path must end
// inside the block).
std::optional<std::vector<std::string>> paths_of(HDROP drop) {
  SIZE_T size = GlobalSize(drop);
  if (size < sizeof(DROPFILES)) return std::nullopt;
  const auto* base = static_cast<const uint8_t*>(GlobalLock(drop));
  if (!base) return std::nullopt;
  DROPFILES head;
  // Copied out, so the header can be read whatever the alignment of the block.
  std::memcpy(&head, base, sizeof head);
  std::optional<std::vector<std::string>> out;
  // The list has to start behind the header and inside the block; any other offset leaves the
  // result empty.
  if (head.pFiles >= sizeof(DROPFILES) && head.pFiles <= size) {
    out.emplace();
    size_t at = head.pFiles;
    const size_t unit = head.fWide ? 2 : 1;
    for (;;) {
      size_t end = at;
      auto unit_at = [&](size_t i) { return unit == 2 ? (base[i] | base[i + 1] << 8) : base[i]; };
      while (end + unit <= size && unit_at(end)) end += unit;
      // The size test comes before each read, so a wide unit is never read half outside. A list
      // without its closing empty path also ends here and is refused as a whole.
      if (end + unit > size) {  // a path runs off the block
        out.reset();
        break;
      }
      // An empty path closes the list: in a\0b\0\0 the paths a and b are taken, and the third
      // round starts on the last NUL.
      if (end == at) break;  // the final NUL
      if (unit == 1) {
        out->emplace_back(reinterpret_cast<const char*>(base + at), end - at);
      } else {
        std::u16string w;
        for (size_t i = at; i < end; i += 2) w.push_back(static_cast<char16_t>(unit_at(i)));
        out->push_back(platform::text::utf16_to_utf8(w));
      }
      at = end + unit;
    }
  }
  GlobalUnlock(drop);
  return out;
}

}  // namespace

void DragAcceptFiles(HWND hwnd, BOOL accept) {
  LONG_PTR ex = GetWindowLongPtr(hwnd, GWL_EXSTYLE);
  SetWindowLongPtr(hwnd, GWL_EXSTYLE,
                   accept ? (ex | WS_EX_ACCEPTFILES) : (ex & ~LONG_PTR{WS_EX_ACCEPTFILES}));
}

// Index 0xFFFFFFFF asks for the number of paths. Without a buffer the full length of the path is
// returned, not counting the NUL, so the caller needs one byte more than that.
UINT DragQueryFile(HDROP drop, UINT index, char* buffer, UINT size) {
  auto paths = paths_of(drop);
  if (!paths) return 0;
  if (index == 0xFFFFFFFFu) return static_cast<UINT>(paths->size());
  if (index >= paths->size()) return 0;
  const std::string& p = (*paths)[index];
  if (!buffer || size == 0) return static_cast<UINT>(p.size());
  // Cut to leave room for the NUL: with size 4, "/abcd" becomes "/ab" and 3 is returned.
  size_t n = std::min<size_t>(p.size(), size - 1);
  std::memcpy(buffer, p.data(), n);
  buffer[n] = 0;
  return static_cast<UINT>(n);
}

// Gives the point stored in the header. The result tells where it lies: TRUE inside the client
// area, FALSE outside it, and also FALSE when there is no usable list.
BOOL DragQueryPoint(HDROP drop, POINT* pt) {
  if (!pt || GlobalSize(drop) < sizeof(DROPFILES)) return FALSE;
  DROPFILES head;
  std::memcpy(&head, GlobalLock(drop), sizeof head);
  GlobalUnlock(drop);
  *pt = head.pt;
  return head.fNC ? FALSE : TRUE;
}

// Whoever handled WM_DROPFILES calls this when done, because the block belongs to the receiver
// once the message has been posted.
void DragFinish(HDROP drop) { GlobalFree(drop); }

namespace platform::ui {

// Builds the block that paths_of reads: header, then each path with its NUL, then one more NUL.
// The caller owns the result until it hands it on.
HDROP make_file_drop(const std::vector<std::string>& paths, POINT pt) {
  // The extra 1 is for the closing NUL. "/a" and "/bc" need 3 + 4 + 1 = 8 bytes behind the header.
  // The NULs themselves are never written; they come from GMEM_ZEROINIT.
  size_t size = sizeof(DROPFILES) + 1;
  for (const auto& p : paths) size += p.size() + 1;
  HDROP h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  if (!h) return nullptr;
  auto* base = static_cast<uint8_t*>(GlobalLock(h));
  DROPFILES head;
  head.pt = pt;
  std::memcpy(base, &head, sizeof head);
  size_t at = sizeof(DROPFILES);
  for (const auto& p : paths) {
    // a path is one NUL-ended text: one with a NUL inside would end early
    std::string_view v(p.data(), ::strnlen(p.data(), p.size()));
    std::memcpy(base + at, v.data(), v.size());
    at += v.size() + 1;
  }
  GlobalUnlock(h);
  return h;
}

// Posts the files to the nearest window at or above hwnd that accepts them. `pt` is in screen
// coordinates and is converted for the window that was actually found.
BOOL drop_files(HWND hwnd, const std::vector<std::string>& paths, POINT pt) {
  if (paths.empty()) return FALSE;
  HWND w = hwnd;
  // Climbs through child windows only: a top-level window without WS_EX_ACCEPTFILES ends the
  // search, and its owner is not tried.
  while (w && !is_remote(hval(w)) && !(GetWindowLongPtr(w, GWL_EXSTYLE) & WS_EX_ACCEPTFILES)) {
    if (!(GetWindowLongPtr(w, GWL_STYLE) & WS_CHILD)) return FALSE;
    w = GetParent(w);
  }
  // the list is a block of this process: a window of another one cannot take it
  if (!w || is_remote(hval(w))) return FALSE;
  POINT client = pt;
  ScreenToClient(w, &client);
  HDROP drop = make_file_drop(paths, client);
  if (!drop) return FALSE;
  // Ownership passes to the receiver only when the post succeeds; on failure the block has to be
  // freed here.
  if (!PostMessage(w, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0)) {
    GlobalFree(drop);
    return FALSE;
  }
  return TRUE;
}

}  // namespace platform::ui

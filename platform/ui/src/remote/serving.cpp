// The serving side: what this process does with the frames other processes send it. A
// post or send reaches only the window it names (and a window of this process only); a
// broadcast reaches every top-level window here; an operation runs the local function of
// the operation table.
#include "messages/messages.h"
#include "remote/operations.h"
#include "remote/remote.h"
#include "remote/transport.h"

namespace platform::ui::detail {

namespace {

void reply_to(const std::shared_ptr<remote::Link>& link, uint64_t id, const Reply& r) {
  wire::Frame f;
  f.kind = wire::kReply;
  f.id = id;
  f.ok = r.ok;
  f.lparam = r.value;
  f.error = r.error;
  f.s1 = r.text;
  f.list = r.list;
  link->send(f);
}

Reply failed(DWORD error) {
  Reply r;
  r.error = error;
  return r;
}

bool mine(uint32_t h) { return !is_system_window_value(h) && slot_of(h) == my_slot(); }

class WindowServer final : public remote::FrameHandler {
 public:
  void on_frame(wire::Frame& f, const std::shared_ptr<remote::Link>& from) override {
    switch (f.kind) {
      case wire::kPost:
        if (!mine(f.hwnd)) {
          debug_log("post to a window not of this process (%08x) dropped", f.hwnd);
          return;
        }
        local_post(f.hwnd, f.msg, f.wparam, f.lparam);
        return;
      case wire::kBroadcast:
        local_broadcast(f.msg, f.wparam, f.lparam);
        return;
      case wire::kSend:
        return send(f, from);
      case wire::kQuery:
        return query(f, from);
      default:
        debug_log("unexpected frame kind %d dropped", static_cast<int>(f.kind));
    }
  }

 private:
  static void send(wire::Frame& f, const std::shared_ptr<remote::Link>& from) {
    if (!mine(f.hwnd)) return reply_to(from, f.id, failed(ERROR_INVALID_WINDOW_HANDLE));
    auto item = std::make_shared<SentItem>();
    item->hwnd = f.hwnd;
    item->msg = f.msg;
    item->wparam = f.wparam;
    item->lparam = f.lparam;
    if (!f.blob.empty() || f.msg == WM_COPYDATA) {
      item->has_blob = true;
      item->blob = std::move(f.blob);
    }
    uint64_t id = f.id;
    item->done = [from, id](bool ok, LRESULT v, DWORD err) {
      Reply r;
      r.ok = ok;
      r.value = v;
      r.error = err;
      reply_to(from, id, r);
    };
    deliver_sent(std::move(item));
  }

  static void query(const wire::Frame& f, const std::shared_ptr<remote::Link>& from) {
    const Operation* op = find_operation(f.msg);
    if (!op) return reply_to(from, f.id, failed(ERROR_INVALID_FUNCTION));
    // an operation about a window answers only for this process's windows; one about the
    // whole process names none
    if (f.hwnd && !mine(f.hwnd)) return reply_to(from, f.id, failed(ERROR_INVALID_WINDOW_HANDLE));
    OpArgs a{f.hwnd, f.lparam, f.s1, f.s2};
    uint64_t id = f.id;
    if (!op->on_window_thread || !f.hwnd) return reply_to(from, id, op->local(a));
    auto local = op->local;
    run_on_window_thread(
        f.hwnd, [local, a, from, id]() -> LRESULT {
          reply_to(from, id, local(a));
          return 0;
        },
        [from, id](bool ok, LRESULT, DWORD error) {
          if (!ok) reply_to(from, id, failed(error));
        });
  }
};

}  // namespace

remote::FrameHandler& window_server() {
  static WindowServer* server = new WindowServer;  // lives as long as the reader threads
  return *server;
}

}  // namespace platform::ui::detail

// The serving side: what this process does with the frames other processes send it. A
// post or send reaches only the window it names (and a window of this process only); a
// broadcast reaches every top-level window here; an operation runs the local function of
// the operation table. A message whose parameters are not carried as they must be (see
// marshal.h) is refused. Every answer is queued on its connection: nothing here waits
// for the peer.
#include "messages/messages.h"
#include "platform/log.h"
#include "remote/marshal.h"
#include "remote/operations.h"
#include "remote/remote.h"
#include "remote/transport.h"
#include "remote/wire.h"

namespace platform::ui::detail {

namespace {

constexpr const char* kTag = "ui";

// Answers a request of `link` (and ends it); a text or list longer than a frame carries is
// cut.
void reply_to(const std::shared_ptr<remote::Link>& link, uint64_t id, const Reply& r) {
  wire::Frame f;
  f.kind = wire::kReply;
  f.id = id;
  f.ok = r.ok;
  f.lparam = r.value;
  f.error = r.error;
  f.s1 = r.text.substr(0, wire::kMaxText);
  f.fd = r.fd;
  f.list.assign(r.list.begin(), r.list.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(
                                                     r.list.size(), wire::kMaxList)));
  link->send(f);
  link->finish_request();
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
      case wire::kPost: post(f, from); return;
      case wire::kBroadcast:
        if (carry_of(f.msg, f.wparam, f.lparam) == Carry::kNumbers)
          local_broadcast(f.msg, f.wparam, f.lparam);
        return;
      case wire::kSend:
        if (from->begin_request()) send(f, from);
        return;
      case wire::kQuery:
        if (from->begin_request()) query(f, from);
        return;
      default:
        platform::log_debug(kTag, "unexpected frame kind %d dropped", static_cast<int>(f.kind));
    }
  }

 private:
  // A post with no id is not answered: the poster checked the window and its queue's room in
  // this process's table of live windows; one that cannot be queued here (its window went
  // since, queues beyond the quota are full, it carries what is never posted) is dropped. A
  // post with an id is answered with the result of queuing it within the quota.
  static void post(const wire::Frame& f, const std::shared_ptr<remote::Link>& from) {
    const bool answered = f.id != 0;
    if (answered && !from->begin_request()) return;
    DWORD error = 0;
    if (!mine(f.hwnd))
      error = ERROR_INVALID_WINDOW_HANDLE;
    else if (carry_of(f.msg, f.wparam, f.lparam) != Carry::kNumbers)
      error = ERROR_MESSAGE_SYNC_ONLY;
    else
      error = local_post(f.hwnd, f.msg, f.wparam, f.lparam,
                         answered ? kPostQuota : kPostQuota + kUnansweredPostRoom);
    if (answered) {
      Reply r;
      r.ok = error == 0;
      r.value = r.ok ? 1 : 0;
      r.error = error;
      return reply_to(from, f.id, r);
    }
    if (error) platform::log_debug(kTag, "post %04x to %08x dropped (%u)", f.msg, f.hwnd, error);
  }

  static void send(wire::Frame& f, const std::shared_ptr<remote::Link>& from) {
    if (!mine(f.hwnd)) return reply_to(from, f.id, failed(ERROR_INVALID_WINDOW_HANDLE));
    if (!carried_well(f.msg, f.wparam, f.lparam, f.blob)) {
      platform::log_debug(kTag, "message %04x with a parameter that is not carried refused", f.msg);
      return reply_to(from, f.id, failed(ERROR_INVALID_PARAMETER));
    }
    auto item = std::make_shared<SentItem>();
    item->hwnd = f.hwnd;
    item->msg = f.msg;
    item->wparam = f.wparam;
    item->lparam = f.lparam;
    auto text = std::make_shared<std::string>();
    item->call = [h = f.hwnd, msg = f.msg, w = f.wparam, l = f.lparam, blob = std::move(f.blob),
                  text]() mutable { return deliver_marshalled(h, msg, w, l, blob, text.get()); };
    uint64_t id = f.id;
    item->done = [from, id, text](bool ok, LRESULT v, DWORD err) {
      Reply r;
      r.ok = ok;
      r.value = v;
      r.error = err;
      r.text = std::move(*text);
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
    auto answer = std::make_shared<Reply>();
    run_on_window_thread(
        f.hwnd,
        [local, a, answer]() -> LRESULT {
          *answer = local(a);
          return 0;
        },
        [from, id, answer](bool ok, LRESULT, DWORD error) {
          reply_to(from, id, ok ? *answer : failed(error));
        });
  }
};

}  // namespace

remote::FrameHandler& window_server() {
  static WindowServer* server = new WindowServer;  // lives as long as the serving thread
  return *server;
}

}  // namespace platform::ui::detail

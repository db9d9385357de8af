// Frames exchanged on the window sockets. Every frame is a 32-bit little-endian body
// length followed by the body; every field is read with a bounds check, and a body that
// does not parse is dropped.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fd.h"

namespace platform::ui::wire {

// The largest text or block a frame carries (a window text, a copied block, a name), and
// the largest list of windows. What the suite sends between processes is far smaller.
constexpr uint32_t kMaxText = 64u * 1024;
constexpr uint32_t kMaxList = 16u * 1024;
// Largest body accepted: two texts (a query's class and title) and the fixed fields, or a
// reply's text and list.
constexpr uint32_t kMaxBody = 2 * kMaxText + 4 * kMaxList + 256;

// kPost: a posted message for one window; with id 0 not answered (the poster checked the window
// and its queue's room in the receiver's table of live windows), else answered by a kReply of
// that id saying whether it was queued (error ERROR_NOT_ENOUGH_QUOTA: the queue is full).
// kBroadcast: a posted message for every top-level window of the receiving process (no window
// field: it names no window; not answered). kSend: a sent message, answered by a kReply of the same
// id. kQuery: an operation of the table in operations.h (its code in `msg`), answered by a kReply
// of the same id. kReplyFd: a kReply that carries one descriptor, sent with the frame's first byte
// (decoded as a kReply with `carries_fd`).
enum Kind : uint8_t { kPost = 1, kSend = 2, kQuery = 3, kReply = 4, kBroadcast = 5, kReplyFd = 6 };

struct Frame {
  Kind kind = kPost;
  uint64_t id = 0;
  uint32_t hwnd = 0;
  uint32_t msg = 0;  // message, or the operation code of a query
  uint64_t wparam = 0;
  int64_t lparam = 0;  // or the query argument, or the reply value
  uint32_t error = 0;
  bool ok = false;
  std::string s1, s2;          // query strings; reply text in s1 (each at most kMaxText)
  std::vector<uint8_t> blob;   // copied block of a send (at most kMaxText)
  std::vector<uint32_t> list;  // reply list (at most kMaxList)
  // A reply's descriptor: given to the transport with the frame when sending (the frame is
  // then a kReplyFd); set by the transport on a received frame that `carries_fd`, or left
  // null when the peer sent none with it.
  std::shared_ptr<platform::UniqueFd> fd;
  bool carries_fd = false;
};

class Writer {
 public:
  void u8(uint8_t v) { b_.push_back(v); }
  void u32(uint32_t v) { raw(&v, 4); }
  void u64(uint64_t v) { raw(&v, 8); }
  void i64(int64_t v) { raw(&v, 8); }
  void bytes(const void* p, size_t n) {
    u32(static_cast<uint32_t>(n));
    raw(p, n);
  }
  void str(std::string_view s) { bytes(s.data(), s.size()); }
  void raw(const void* p, size_t n) {
    const auto* c = static_cast<const uint8_t*>(p);
    b_.insert(b_.end(), c, c + n);
  }
  std::vector<uint8_t>& data() { return b_; }

 private:
  std::vector<uint8_t> b_;
};

class Reader {
 public:
  Reader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
  bool u8(uint8_t& v) { return raw(&v, 1); }
  bool u32(uint32_t& v) { return raw(&v, 4); }
  bool u64(uint64_t& v) { return raw(&v, 8); }
  bool i64(int64_t& v) { return raw(&v, 8); }
  bool str(std::string& s) {
    uint32_t n;
    if (!u32(n) || n > kMaxText || n > n_ - pos_) return false;
    s.assign(reinterpret_cast<const char*>(p_ + pos_), n);
    pos_ += n;
    return true;
  }
  bool blob(std::vector<uint8_t>& b) {
    uint32_t n;
    if (!u32(n) || n > kMaxText || n > n_ - pos_) return false;
    b.assign(p_ + pos_, p_ + pos_ + n);
    pos_ += n;
    return true;
  }
  bool raw(void* out, size_t n) {
    if (n > n_ - pos_) return false;
    std::memcpy(out, p_ + pos_, n);
    pos_ += n;
    return true;
  }
  bool at_end() const { return pos_ == n_; }

 private:
  const uint8_t* p_;
  size_t n_;
  size_t pos_ = 0;
};

// The whole frame (length prefix included); empty when a text, block or list is over
// its limit (such a frame is never sent).
std::vector<uint8_t> encode(const Frame& f);
// The frame of a body (without its length prefix); nothing when malformed.
std::optional<Frame> decode(const uint8_t* body, size_t n);

}  // namespace platform::ui::wire

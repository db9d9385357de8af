/*
 * Turns a Frame into length-prefixed bytes and a body back into a Frame. Each kind writes only its
 * own fields, in a fixed order that encode and decode must share, so a change to one switch needs
 * the same change in the other. The transport strips the four-byte prefix before it calls decode.
 */
#include "remote/wire.h"

namespace platform::ui::wire {

std::vector<uint8_t> encode(const Frame& f) {
  if (f.s1.size() > kMaxText || f.s2.size() > kMaxText || f.blob.size() > kMaxText ||
      f.list.size() > kMaxList)
    return {};
  Writer w;
  w.u32(0);  // length, filled in below
  // Only the kind tells the receiver to expect a descriptor; the descriptor itself travels beside
  // the bytes.
  w.u8(f.kind == kReply && f.fd ? kReplyFd : f.kind);
  switch (f.kind) {
    case kPost:
      w.u64(f.id);
      w.u32(f.hwnd);
      w.u32(f.msg);
      w.u64(f.wparam);
      w.i64(f.lparam);
      break;
    case kBroadcast:
      w.u32(f.msg);
      w.u64(f.wparam);
      w.i64(f.lparam);
      break;
    case kSend:
      w.u64(f.id);
      w.u32(f.hwnd);
      w.u32(f.msg);
      w.u64(f.wparam);
      w.i64(f.lparam);
      w.bytes(f.blob.data(), f.blob.size());
      break;
    case kQuery:
      w.u64(f.id);
      w.u32(f.msg);
      w.u32(f.hwnd);
      w.i64(f.lparam);
      w.str(f.s1);
      w.str(f.s2);
      break;
    case kReply:
    case kReplyFd:
      w.u64(f.id);
      w.u8(f.ok ? 1 : 0);
      w.i64(f.lparam);
      w.u32(f.error);
      w.str(f.s1);
      w.u32(static_cast<uint32_t>(f.list.size()));
      for (uint32_t v : f.list) w.u32(v);
      break;
  }
  auto& d = w.data();
  uint32_t len = static_cast<uint32_t>(d.size() - 4);
  // A buffer of 25 bytes announces 21, as the prefix is not counted.
  std::memcpy(d.data(), &len, 4);
  // d is a reference, so without the move the bytes would be copied.
  return std::move(d);
}

std::optional<Frame> decode(const uint8_t* body, size_t n) {
  Reader r(body, n);
  Frame f;
  uint8_t kind;
  if (!r.u8(kind)) return std::nullopt;
  f.kind = static_cast<Kind>(kind);
  bool good = false;
  switch (kind) {
    case kPost:
      good = r.u64(f.id) && r.u32(f.hwnd) && r.u32(f.msg) && r.u64(f.wparam) && r.i64(f.lparam);
      break;
    case kBroadcast: good = r.u32(f.msg) && r.u64(f.wparam) && r.i64(f.lparam); break;
    case kSend:
      good = r.u64(f.id) && r.u32(f.hwnd) && r.u32(f.msg) && r.u64(f.wparam) && r.i64(f.lparam) &&
             r.blob(f.blob);
      break;
    case kQuery:
      good = r.u64(f.id) && r.u32(f.msg) && r.u32(f.hwnd) && r.i64(f.lparam) && r.str(f.s1) &&
             r.str(f.s2);
      break;
    case kReplyFd:
      f.kind = kReply;
      f.carries_fd = true;
      [[fallthrough]];
    case kReply: {
      uint8_t ok;
      uint32_t count;
      good = r.u64(f.id) && r.u8(ok) && r.i64(f.lparam) && r.u32(f.error) && r.str(f.s1) &&
             r.u32(count);
      if (good) {
        f.ok = ok != 0;
        // Checked before the resize, so that a short body cannot claim a huge list: 40 bytes allow
        // at most 10 entries.
        if (count > kMaxList || count > (n / 4)) return std::nullopt;
        f.list.resize(count);
        for (uint32_t i = 0; good && i < count; ++i) good = r.u32(f.list[i]);
      }
      break;
    }
    default: return std::nullopt;
  }
  // Bytes left over make the frame malformed too.
  if (!good || !r.at_end()) return std::nullopt;
  return f;
}

}  // namespace platform::ui::wire

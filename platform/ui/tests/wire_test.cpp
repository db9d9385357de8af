// Frames of the window sockets: every kind survives a round trip; a body that is short,
// long or lying about its lengths is refused.
#include <gtest/gtest.h>

#include "remote/wire.h"

namespace w = platform::ui::wire;

namespace {

std::optional<w::Frame> round(const w::Frame& f) {
  auto bytes = w::encode(f);
  uint32_t len;
  std::memcpy(&len, bytes.data(), 4);
  EXPECT_EQ(len, bytes.size() - 4);
  return w::decode(bytes.data() + 4, len);
}

TEST(Wire, EveryKindRoundTrips) {
  w::Frame send;
  send.kind = w::kSend;
  send.id = 0x1122334455667788ull;
  send.hwnd = 0x00300001;
  send.msg = 0xC001;
  send.wparam = ~0ull;
  send.lparam = -5;
  send.blob = {0, 1, 2, 255};
  auto s = round(send);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->id, send.id);
  EXPECT_EQ(s->lparam, -5);
  EXPECT_EQ(s->blob, send.blob);
  w::Frame reply;
  reply.kind = w::kReply;
  reply.ok = true;
  reply.s1 = "テキスト";
  reply.list = {1, 2, 3};
  auto r = round(reply);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->s1, "テキスト");
  EXPECT_EQ(r->list, reply.list);
  EXPECT_TRUE(r->ok);
  w::Frame q;
  q.kind = w::kQuery;
  q.msg = 4;  // an operation code
  q.s1 = "cls";
  q.s2 = "";
  auto qq = round(q);
  ASSERT_TRUE(qq);
  EXPECT_EQ(qq->s1, "cls");
}

TEST(Wire, MalformedBodiesAreRefused) {
  w::Frame reply;
  reply.kind = w::kReply;
  reply.list = {1, 2};
  auto bytes = w::encode(reply);
  const uint8_t* body = bytes.data() + 4;
  size_t n = bytes.size() - 4;
  EXPECT_FALSE(w::decode(body, 0));
  for (size_t cut = 1; cut < n; ++cut)
    EXPECT_FALSE(w::decode(body, cut)) << cut;  // every truncation
  std::vector<uint8_t> longer(body, body + n);
  longer.push_back(0);
  EXPECT_FALSE(w::decode(longer.data(), longer.size()));  // trailing bytes
  std::vector<uint8_t> lying(body, body + n);
  uint32_t count = 0x40000000;  // list count far beyond the body
  std::memcpy(lying.data() + n - 12, &count, 4);
  EXPECT_FALSE(w::decode(lying.data(), lying.size()));
  uint8_t unknown[] = {9, 0, 0, 0};
  EXPECT_FALSE(w::decode(unknown, sizeof unknown));
}

}  // namespace

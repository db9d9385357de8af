/*
 * Turns a package list into its fixed-size byte image and back. WriteTo is the single writer,
 * which ToBytes and ToGlobalMemory call on memory of their own, and FromBytes is the single
 * reader, which FromGlobalMemory calls on a locked block. Both sides use the same offset constants
 * and the same clamp, so an entry index stays below 128 whatever the count says.
 */
#include "common/PackageListBlock.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/text.h"

namespace {

// Offsets from the start of an entry. Bytes 8 to 11 have no constant because neither direction
// touches the reserved word.
constexpr size_t kPackageIdAt = 0, kOrderAt = 4, kLocationAt = 12, kNameAt = 273, kSecondsAt = 404,
                 kTypeNameAt = 408, kSourceAt = 440;

// 16 + 128 * 444 = 56,848.
static_assert(kPackageListHeaderSize + kPackageListMaxEntries * kPackageListEntrySize ==
              kPackageListBlockSize);
// The text fields adjoin what follows them: 12 + 261 = 273, 273 + 131 = 404, 408 + 32 = 440. A
// width changed without its offsets stops the build.
static_assert(kLocationAt + kPackageListLocationField == kNameAt);
static_assert(kNameAt + kPackageListNameField == kSecondsAt);
static_assert(kTypeNameAt + kPackageListTypeNameField == kSourceAt);
static_assert(kSourceAt + 4 == kPackageListEntrySize);

// Goes byte by byte, so the order does not depend on the host and `at` may be unaligned.
void put32(uint8_t* at, int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  at[0] = static_cast<uint8_t>(v);
  at[1] = static_cast<uint8_t>(v >> 8);
  at[2] = static_cast<uint8_t>(v >> 16);
  at[3] = static_cast<uint8_t>(v >> 24);
}

int32_t get32(const uint8_t* at) {
  // Each byte is widened to unsigned first; a byte of 0x80 or more shifted by 24 as a signed int
  // would reach the sign bit.
  return static_cast<int32_t>(static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
                              static_cast<uint32_t>(at[2]) << 16 |
                              static_cast<uint32_t>(at[3]) << 24);
}

// The UTF-8 text as CP932, cut on a character boundary so that it fits `field` bytes
// with its terminator; the rest of the field stays zero.
void put_text(uint8_t* at, size_t field, const std::string& utf8) {
  const std::string cp932 =
      platform::text::cut_cp932_bytes(platform::text::utf8_to_cp932(utf8), field - 1);
  // No terminator is copied: it is there because WriteTo has already zeroed the block.
  std::memcpy(at, cp932.data(), cp932.size());
}

// The text of a field: up to its terminator, or, without one, cut before the field's
// last byte on a character boundary.
std::string get_text(const uint8_t* at, size_t field) {
  const auto* chars = reinterpret_cast<const char*>(at);
  // The search is bounded by the field, so a missing terminator never leads into the next one.
  const auto* end = static_cast<const char*>(std::memchr(chars, 0, field));
  std::string_view bytes(chars, end ? static_cast<size_t>(end - chars) : field);
  if (!end) return platform::text::cp932_to_utf8(platform::text::cut_cp932_bytes(bytes, field - 1));
  return platform::text::cp932_to_utf8(bytes);
}

int clamp_count(int32_t count) { return std::clamp(count, 0, kPackageListMaxEntries); }

}  // namespace

void CPackageListBlock::Assign(const CPackageListBlock& other) {
  form = other.form;
  kind = other.kind;
  id = other.id;
  // Set before the loop, which uses the clamped value to decide what to copy and what to empty.
  count = clamp_count(other.count);
  for (int i = 0; i < kPackageListMaxEntries; ++i) {
    PackageListEntry& to = entries[static_cast<size_t>(i)];
    if (i >= count) {
      to = PackageListEntry{};
      continue;
    }
    const PackageListEntry& from = other.entries[static_cast<size_t>(i)];
    to.packageId = from.packageId;
    to.order = from.order;
    to.reserved = 0;
    to.location = from.location;
    to.name = from.name;
    to.seconds = from.seconds;
    to.typeName = from.typeName;
    to.source = from.source;
  }
}

void CPackageListBlock::Clear() {
  form = kind = id = count = 0;
  for (PackageListEntry& e : entries) e = PackageListEntry{};
}

int CPackageListBlock::ValidCount() const { return clamp_count(count); }

void CPackageListBlock::WriteTo(uint8_t* out) const {
  // Must come first: the terminators, the reserved words and the entries past the count are
  // written nowhere else.
  std::memset(out, 0, kPackageListBlockSize);
  const int n = ValidCount();
  put32(out + 0, form);
  put32(out + 4, kind);
  put32(out + 8, id);
  put32(out + 12, n);
  for (int i = 0; i < n; ++i) {
    const PackageListEntry& e = entries[static_cast<size_t>(i)];
    uint8_t* at = out + kPackageListHeaderSize + kPackageListEntrySize * static_cast<size_t>(i);
    put32(at + kPackageIdAt, e.packageId);
    put32(at + kOrderAt, e.order);
    put_text(at + kLocationAt, kPackageListLocationField, e.location);
    put_text(at + kNameAt, kPackageListNameField, e.name);
    put32(at + kSecondsAt, e.seconds);
    put_text(at + kTypeNameAt, kPackageListTypeNameField, e.typeName);
    put32(at + kSourceAt, e.source);
  }
}

std::array<uint8_t, kPackageListBlockSize> CPackageListBlock::ToBytes() const {
  std::array<uint8_t, kPackageListBlockSize> bytes;
  WriteTo(bytes.data());
  return bytes;
}

HGLOBAL CPackageListBlock::ToGlobalMemory() const {
  // GHND gives moveable memory, so the handle has to be locked to obtain an address.
  HGLOBAL mem = GlobalAlloc(GHND, kPackageListBlockSize);
  if (!mem) return nullptr;
  auto* at = static_cast<uint8_t*>(GlobalLock(mem));
  if (!at) {
    GlobalFree(mem);
    return nullptr;
  }
  WriteTo(at);
  GlobalUnlock(mem);
  // The handle is returned unlocked, and the caller now owns it.
  return mem;
}

std::optional<CPackageListBlock> CPackageListBlock::FromBytes(const void* data, size_t size) {
  if (!data || size != kPackageListBlockSize) return std::nullopt;
  const auto* in = static_cast<const uint8_t*>(data);
  CPackageListBlock block;
  block.form = get32(in + 0);
  block.kind = get32(in + 4);
  block.id = get32(in + 8);
  // Clamped before it bounds the loop: a stored 129 reads 128 entries, a stored -5 none.
  block.count = clamp_count(get32(in + 12));
  for (int i = 0; i < block.count; ++i) {
    PackageListEntry& e = block.entries[static_cast<size_t>(i)];
    const uint8_t* at =
        in + kPackageListHeaderSize + kPackageListEntrySize * static_cast<size_t>(i);
    e.packageId = get32(at + kPackageIdAt);
    e.order = get32(at + kOrderAt);
    e.location = get_text(at + kLocationAt, kPackageListLocationField);
    e.name = get_text(at + kNameAt, kPackageListNameField);
    e.seconds = get32(at + kSecondsAt);
    e.typeName = get_text(at + kTypeNameAt, kPackageListTypeNameField);
    e.source = get32(at + kSourceAt);
  }
  return block;
}

std::optional<CPackageListBlock> CPackageListBlock::FromGlobalMemory(HGLOBAL mem) {
  if (!mem || GlobalSize(mem) != kPackageListBlockSize) return std::nullopt;
  const void* at = GlobalLock(mem);
  if (!at) return std::nullopt;
  // The texts are copied into the block's own strings, so the result outlives the unlock.
  std::optional<CPackageListBlock> block = FromBytes(at, kPackageListBlockSize);
  GlobalUnlock(mem);
  return block;
}

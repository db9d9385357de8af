// The suite's private clipboard and drag format "CF_Orvex": one fixed-size block of
// 56,848 bytes that hands a package, a list of contents, a changer disc or a drive from
// one program to another (the bar, the search window, the library browser, the MD
// player).
//
// Layout (all integers 32-bit little-endian signed, texts NUL-terminated in fixed
// fields, CP932 in the bytes):
//
//   header, 16 bytes:  form @0, kind @4, id @8, count @12
//   128 entries of 444 bytes from offset 16 (entry i at 16 + 444 * i):
//     packageId @0, order @4, reserved @8, location[261] @12, name[131] @273,
//     seconds @404, typeName[32] @408, source @440
//
// In memory the texts are UTF-8. Written out, each is converted to CP932 and cut on a
// character boundary to fit its field with its terminator (260, 130 and 31 bytes).
// Only the first `count` entries travel, and never their `reserved` word; everything
// else in the bytes is zero.
//
// A block read from outside is untrusted: it is taken only at exactly 56,848 bytes, each
// text is read within its field (a field without a terminator is cut before its last
// byte, on a character boundary), and `count` is clamped to 0..128. `form`, `kind` and
// `id` arrive as they were written; the reader decides what they may mean.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/kernel/global_memory.h"

// The registered name of the clipboard format, and the registered message (wParam 0,
// lParam 0) that tells a window a block waits for it on the clipboard.
inline constexpr char kOrvexClipboardFormat[] = "CF_Orvex";
inline constexpr char kOrvexClipboardMessage[] = "WM_QVCLIPBOARD";

inline constexpr size_t kPackageListBlockSize = 56848;
inline constexpr size_t kPackageListHeaderSize = 16;
inline constexpr size_t kPackageListEntrySize = 444;
inline constexpr int kPackageListMaxEntries = 128;

// Field widths in the bytes, terminator included.
inline constexpr size_t kPackageListLocationField = 261;
inline constexpr size_t kPackageListNameField = 131;
inline constexpr size_t kPackageListTypeNameField = 32;

// Values of `kind`.
enum PackageListKind : int32_t {
  kPackageListPackage = 1,   // id: a catalogue package
  kPackageListContents = 2,  // the entries (with form 2: id is the package)
  kPackageListChanger = 3,   // id: changer number * 1000 + disc number
  kPackageListDrive = 4,     // id: drive number (1 = A:)
};

struct PackageListEntry {
  int32_t packageId = 0;
  int32_t order = 0;
  // The writer's own mark; never written into the bytes, never copied by Assign.
  int32_t reserved = 0;
  std::string location;  // UTF-8
  std::string name;      // UTF-8
  int32_t seconds = 0;
  std::string typeName;  // UTF-8
  int32_t source = 0;
};

class CPackageListBlock {
 public:
  // Header all zero, every entry empty.
  CPackageListBlock() = default;
  // Copies as Assign does.
  CPackageListBlock(const CPackageListBlock& other) { Assign(other); }
  CPackageListBlock& operator=(const CPackageListBlock& other) {
    if (this != &other) Assign(other);
    return *this;
  }

  // Copies the four header words, then for each of the first `count` entries (count
  // taken as 128 when above, none when below 1) every field but `reserved`; the other
  // entries become empty. `count` is kept clamped to 0..128.
  void Assign(const CPackageListBlock& other);

  // Empties every entry and zeroes the header.
  void Clear();

  // The entry count as it will travel: `count` clamped to 0..128.
  int ValidCount() const;

  // The 56,848 bytes of the block.
  std::array<uint8_t, kPackageListBlockSize> ToBytes() const;
  // Writes the block into `out`, which holds at least kPackageListBlockSize bytes.
  void WriteTo(uint8_t* out) const;
  // A moveable global-memory block of exactly kPackageListBlockSize bytes holding the
  // block (the form the clipboard and a data source take); null when it cannot be had.
  HGLOBAL ToGlobalMemory() const;

  // Reads a block from bytes of unknown origin; nothing unless `size` is exactly
  // kPackageListBlockSize.
  static std::optional<CPackageListBlock> FromBytes(const void* data, size_t size);
  // The same over a global-memory block (left as it was); nothing for a handle that is
  // not a block or a block of another size.
  static std::optional<CPackageListBlock> FromGlobalMemory(HGLOBAL mem);

  int32_t form = 0;
  int32_t kind = 0;
  int32_t id = 0;
  int32_t count = 0;
  std::array<PackageListEntry, kPackageListMaxEntries> entries{};
};

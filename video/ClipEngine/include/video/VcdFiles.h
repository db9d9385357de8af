// The descriptor files of a Video CD, as the engine reads them: VCD\INFO.VCD (disc
// information), VCD\ENTRIES.VCD (entry points into the MPEG tracks) and the play
// sequence descriptor VCD\PSD.VCD or EXT\PSD_X.VCD (play lists and selection lists).
//
// Multi-byte numbers are big-endian; BCD bytes hold two decimal digits. Time on the
// disc counts sectors of 1/75 s; the sector of a disc address m:s:f is
// (m * 60 + s) * 75 + f - 150. Every file is named by the drive root (a Windows-style
// root such as "Q:\" or a native folder ending in "/") followed by its relative path,
// and is looked up without regard to case. Failures are thrown as CVcdCtrlException.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/cstring.h"
#include "platform/geometry.h"
#include "platform/object.h"
#include "platform/types.h"

class CDgvCtrl;
class CPlayItem;

// The value of a BCD byte, or -1 when a digit is above 9.
int BcdToBinary(BYTE bcd);

// Size of INFO.VCD and ENTRIES.VCD.
constexpr DWORD kVcdDescriptorSize = 2048;
// Room for segment play items (numbers 1000 to 2979).
constexpr unsigned kMaxSegmentItems = 1980;
// Link offsets of the lists.
constexpr WORD kNoLink = 0xFFFF;
constexpr WORD kMultiDefault = 0xFFFE;
constexpr WORD kMultiDefaultNoNumeric = 0xFFFD;
constexpr DWORD kInfiniteTime = 0xFFFFFFFF;

class CInfoVcd : public CObject {
 public:
  explicit CInfoVcd(const char* drive_root);

  // Reads and checks the file; throws causes 64001 to 64008.
  virtual void Read();
  // The same over the file's bytes (the checks from the length on).
  void Parse(const BYTE* data, size_t size);

  virtual unsigned GetVersion() const;  // 257 (1.1) or 512 (2.0); 0 before a read
  virtual CString GetAlbumId() const;
  virtual unsigned GetMaxListId() const;
  virtual unsigned GetOffsetMultiplier() const;
  virtual unsigned GetPsdSize() const;
  virtual unsigned IsExtendedPsd() const;
  virtual int IsSegmentItemStart(unsigned segment) const;

  int IsPalTrack(unsigned track) const;
  unsigned GetSegmentItemCount() const { return m_wSegmentItems; }
  DWORD GetFirstSegmentSector() const { return m_dwFirstSegment; }
  WORD GetVolumeCount() const { return m_wVolumes; }
  WORD GetVolumeNumber() const { return m_wVolume; }

 private:
  CString m_strRoot;
  BOOL m_bRead = FALSE;
  unsigned m_nVersion = 0;
  CString m_strAlbumId;
  WORD m_wVolumes = 0;
  WORD m_wVolume = 0;
  BYTE m_bPal[99] = {};
  BYTE m_bFlags = 0;
  DWORD m_dwPsdSize = 0;
  DWORD m_dwFirstSegment = 0;
  BYTE m_bOffsetMultiplier = 0;
  WORD m_wMaxListId = 0;
  WORD m_wSegmentItems = 0;
  BYTE m_bSegmentContent[kMaxSegmentItems] = {};
};

class CEntryPoint : public CObject {
 public:
  explicit CEntryPoint(const BYTE raw[4]);
  virtual unsigned GetTrack() const;  // 0 when a field is not BCD
  virtual unsigned GetSector() const;

 private:
  BYTE m_bTrack, m_bMinute, m_bSecond, m_bFrame;
  BOOL m_bInvalid;
};

class CEntriesVcd : public CObject {
 public:
  explicit CEntriesVcd(const char* drive_root);
  ~CEntriesVcd() override;

  // Reads and checks the file; throws causes 64021 to 64027.
  virtual void Read();
  void Parse(const BYTE* data, size_t size);

  // The item of entry e (from 1), to = from + playing time p (sectors) when p is given;
  // null when e is not an entry. Throws 64101 when the track's file is missing.
  virtual CPlayItem* CreatePlayItem(CDgvCtrl& player, const char* drive_root, unsigned entry,
                                    DWORD playing_time);
  virtual int IsValidEntry(unsigned entry) const;
  virtual unsigned GetEntryCountOfTrack(unsigned track) const;
  virtual int GetEntryIndexInTrack(unsigned index, unsigned* track) const;
  virtual unsigned GetEntrySector(unsigned track, unsigned n) const;

  unsigned GetVersion() const { return m_nVersion; }
  unsigned GetEntryCount() const { return static_cast<unsigned>(m_entries.size()); }

 private:
  CString m_strRoot;
  BOOL m_bRead = FALSE;
  unsigned m_nVersion = 0;
  WORD m_wEntries = 0;
  unsigned m_nPerTrack[100] = {};
  std::vector<std::unique_ptr<CEntryPoint>> m_entries;
};

// Reads a PSD list from the bytes after its type byte.
class CPsdReader {
 public:
  CPsdReader(const BYTE* data, size_t size) : data_(data), size_(size) {}
  // Copies n bytes; false (and nothing consumed) when fewer remain.
  bool Take(void* out, size_t n);
  // Skips up to the next multiple of m; false when the data ends first.
  bool Align(unsigned m);
  size_t Position() const { return pos_; }
  bool AtEnd() const { return pos_ >= size_; }

 private:
  const BYTE* data_;
  size_t size_;
  size_t pos_ = 0;
};

// A list of the PSD, known by the byte position of its type byte.
class CPsdList : public CObject {
 public:
  // Reads the list after its type byte (position = that byte's); throws 64043 when the
  // data ends inside it.
  virtual void Read(CPsdReader& in, DWORD position) = 0;
  virtual DWORD GetOffset() const { return m_dwOffset; }
  virtual WORD GetListId() const { return m_wListId; }
  virtual BOOL IsRejected() const { return m_bRejected; }
  // The link offset for a transition code (kNoLink when none).
  virtual WORD GetLinkOffset(unsigned code, const POINT& point) = 0;
  virtual unsigned HitTest(const POINT& point) const = 0;
  virtual unsigned GetItemCount() const = 0;
  virtual WORD GetItem(unsigned index) const = 0;
  virtual BOOL IsMultiDefault() const = 0;
  virtual DWORD GetWaitTime() const = 0;
  virtual DWORD GetAutoPauseTime() const = 0;
  virtual DWORD GetPlayingTimeInSectors() const = 0;
  virtual DWORD GetLoopCount() const = 0;
  virtual BOOL IsJumpImmediate() const = 0;
  virtual unsigned GetSelectionCount() const = 0;
  // Whether this is a play list (the status text prints "[P] " or "[S] ").
  virtual BOOL IsPlayList() const = 0;

  // Wait code: 0..60 seconds, 61..254 (w - 60) * 10 + 60 seconds, 255 infinite.
  static DWORD WaitTimeToMilliSec(BYTE code);
  // Playing time in 1/15 s to sectors of 1/75 s.
  static DWORD PlayingTimeToSectors(WORD value) { return DWORD(value) * 5; }

 protected:
  void SetIdWord(WORD word);
  DWORD m_dwOffset = 0;
  WORD m_wListId = 0;
  BOOL m_bRejected = FALSE;
};

class CPlayList : public CPsdList {
 public:
  void Read(CPsdReader& in, DWORD position) override;
  WORD GetLinkOffset(unsigned code, const POINT& point) override;
  unsigned HitTest(const POINT&) const override { return 0; }
  unsigned GetItemCount() const override { return m_bItems; }
  WORD GetItem(unsigned index) const override;
  BOOL IsMultiDefault() const override { return FALSE; }
  DWORD GetWaitTime() const override { return WaitTimeToMilliSec(m_bWait); }
  DWORD GetAutoPauseTime() const override { return WaitTimeToMilliSec(m_bAutoPause); }
  DWORD GetPlayingTimeInSectors() const override { return PlayingTimeToSectors(m_wPlayingTime); }
  DWORD GetLoopCount() const override { return 1; }
  BOOL IsJumpImmediate() const override { return TRUE; }
  unsigned GetSelectionCount() const override { return 0; }
  BOOL IsPlayList() const override { return TRUE; }

 private:
  BYTE m_bItems = 0;
  WORD m_wPrev = kNoLink, m_wNext = kNoLink, m_wReturn = kNoLink;
  WORD m_wPlayingTime = 0;
  BYTE m_bWait = 0, m_bAutoPause = 0;
  std::vector<WORD> m_items;
};

class CSeleList : public CPsdList {
 public:
  explicit CSeleList(BOOL extended) : m_bExtended(extended) {}
  void Read(CPsdReader& in, DWORD position) override;
  WORD GetLinkOffset(unsigned code, const POINT& point) override;
  unsigned HitTest(const POINT& point) const override;
  unsigned GetItemCount() const override { return 1; }
  WORD GetItem(unsigned index) const override { return index == 0 ? m_wItem : 0; }
  BOOL IsMultiDefault() const override;
  DWORD GetWaitTime() const override { return WaitTimeToMilliSec(m_bWait); }
  DWORD GetAutoPauseTime() const override { return kInfiniteTime; }
  DWORD GetPlayingTimeInSectors() const override { return 0; }
  DWORD GetLoopCount() const override { return m_bLoop == 0 ? kInfiniteTime : m_bLoop; }
  BOOL IsJumpImmediate() const override { return !m_bJumpTiming; }
  unsigned GetSelectionCount() const override { return m_bSelections; }
  BOOL IsPlayList() const override { return FALSE; }
  unsigned GetBase() const { return m_bBase; }

 private:
  BOOL m_bExtended;
  BYTE m_bFlags = 0;
  BYTE m_bSelections = 0;
  BYTE m_bBase = 0;
  WORD m_wPrev = kNoLink, m_wNext = kNoLink, m_wReturn = kNoLink, m_wDefault = kNoLink,
       m_wTimeout = kNoLink;
  BYTE m_bWait = 0;
  BYTE m_bLoop = 1;
  BOOL m_bJumpTiming = FALSE;
  WORD m_wItem = 0;
  std::vector<WORD> m_selections;
  RECT m_rcPrev{}, m_rcNext{}, m_rcReturn{}, m_rcDefault{};
  std::vector<RECT> m_rcSelections;
};

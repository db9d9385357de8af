// Reassembly of air-data packets into data groups. All packets of one data group share a
// data type, a program number, a page number and a sub-number, and each carries its index
// in the group; a group is complete when every index up to the one of the packet flagged
// last has arrived, and good when its CRC checks. Good groups are handed on as DataGroup
// blocks to the queue of the tuner that received their packets.
//
// The collector is a tree, each level a list sorted by its key: data type, program number,
// page key (page number x 10 + sub-number). It grows as packets come and shrinks only by
// a reset (a retune, or the end of reception), by a new version of a group (that page
// only) and by the cap on incomplete groups: at most kMaxIncompletePages groups wait for
// packets at a time; a new one beyond that drops the one started longest ago.
//
// The reception thread adds packets while the user-interface thread resets the collector
// on every retune: the collector's own lock keeps the two apart.
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>

#include "fmtuner/AirPacket.h"
#include "fmtuner/DataGroup.h"
#include "platform/classlib/object.h"
#include "platform/types.h"

class CBroadcastTuner;

// One data group being collected.
class CDataCollectPage : public CObject {
  DECLARE_DYNAMIC(CDataCollectPage)
 public:
  static constexpr int kMaxPackets = 190;
  static constexpr int kSlotSize = 24;

  CDataCollectPage();
  CDataCollectPage(const CDataCollectPage& other);
  CDataCollectPage& operator=(const CDataCollectPage& other);
  ~CDataCollectPage() override;

  // Takes the packet's payload; TRUE when the group is complete and good. A packet of
  // another page number, or with an index of 190 or more, is refused (FALSE). A packet of
  // another version starts the group anew.
  BOOL Add(const CAirPacket& packet);
  // Frees every slot; header values back to none, not delivered, not initialised.
  void Clear();
  // Every slot from 0 to the last index filled.
  BOOL IsComplete() const;
  // The CRC remainder over the payloads of slots 0 to the last index.
  WORD ComputeCrc() const;
  BOOL IsGood() const { return m_nCrc == 0; }
  BOOL IsDelivered() const { return m_bDelivered; }
  // Hands the group on once: FALSE when delivered already, incomplete or not good.
  BOOL Deliver(const CAirPacket& packet);
  // Makes the DataGroup block and pushes it onto the queue of the packet's owner (the
  // block is dropped when there is none or it refuses).
  BOOL PostDataGroup(const CAirPacket& packet);
  // Page 0 announces the number of the program's last page: 0..63, or 255 when this is
  // not page 0, not good, of fewer than two packets, or says nothing.
  int GetLastPageNumber() const;
  int GetKey() const { return m_nPageNumber * 10 + m_nSubNumber; }
  int GetPageNumber() const { return m_nPageNumber; }
  // The byte before the CRC is 0x04 (end of transmission).
  BOOL EndsWithEot() const;
  // Bit 7 of the second payload byte of packet 0 (0 without packet 0).
  int GetHeaderFlag() const;

  // When the group started (its place in the collector's order of arrival); 0 until
  // its program numbers it, and again after Clear.
  uint64_t GetSerial() const { return m_nSerial; }
  void SetSerial(uint64_t serial) { m_nSerial = serial; }

 private:
  using Slot = std::array<BYTE, kSlotSize>;

  bool m_bDelivered;
  int m_nPayloadOffset;
  int m_nPayloadSize;
  int m_nCrc;  // -1 not computed yet, 0 complete and good
  bool m_bInitialised;
  int m_nPageNumber;
  int m_nSubNumber;
  int m_nVersion;
  int m_nLastIndex;
  std::array<std::unique_ptr<Slot>, kMaxPackets> m_slots;
  uint64_t m_nSerial = 0;
};

// The groups of one program.
class CDataCollectProgram : public CObject {
  DECLARE_DYNAMIC(CDataCollectProgram)
 public:
  explicit CDataCollectProgram(int number = 0);
  ~CDataCollectProgram() override;

  // Hands the packet to its page; TRUE when it completed a good data group. Decides when
  // the program's good groups are handed on (all of them from then on, each once per
  // version). A group that starts takes the number `serials` holds, which moves on.
  BOOL Add(const CAirPacket& packet, uint64_t& serials);
  void Reset();
  int GetProgramNumber() const { return m_nProgramNumber; }
  BOOL IsDeliveringAll() const { return m_bDeliverAll; }
  int GetLastPageNumber() const { return m_nLastPageNumber; }
  std::list<CDataCollectPage>& Pages() { return m_pages; }

 private:
  bool m_bStarted;
  int m_nProgramNumber;
  bool m_bDeliverAll;
  bool m_bHeaderParsed;
  int m_nLastPageNumber;  // 255: none yet
  std::list<CDataCollectPage> m_pages;
};

// The programs of one data type.
class CDataCollectType : public CObject {
  DECLARE_DYNAMIC(CDataCollectType)
 public:
  explicit CDataCollectType(int type = 0);
  ~CDataCollectType() override;

  BOOL Add(const CAirPacket& packet, uint64_t& serials);
  void Reset();
  int GetType() const { return m_nType; }
  std::list<CDataCollectProgram>& Programs() { return m_programs; }

 private:
  bool m_bStarted;
  int m_nType;
  std::list<CDataCollectProgram> m_programs;
};

class CPacketCollector {
 public:
  static constexpr int kMaxIncompletePages = 256;

  CPacketCollector();
  ~CPacketCollector();
  CPacketCollector(const CPacketCollector&) = delete;
  CPacketCollector& operator=(const CPacketCollector&) = delete;

  // Reception thread: a rejected packet is dropped; the others go to their type.
  BOOL AddPacket(const CAirPacket& packet);
  // Empties the tree (any thread).
  void Reset();

  // Groups held and groups still waiting for packets (for tests).
  int GetPageCount();
  int GetIncompletePageCount();

 private:
  // With the lock held: drops the incomplete groups started longest ago until at most
  // kMaxIncompletePages remain.
  void DropOldIncomplete();

  std::mutex m_lock;
  std::list<CDataCollectType> m_types;
  uint64_t m_nNextSerial = 1;
};

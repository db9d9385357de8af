// The contents queued for dubbing onto the MiniDisc: the package record with its two ways
// in (a catalogue package through the catalogue utility library, a CF_Orvex block) and the
// sum of a stretch's lengths. A batch is checked whole (track count, sources, recording
// time) before any of it is appended: it is taken whole or not at all.
#pragma once

#include "MDMessage.h"
#include "TrackRecord.h"
#include "common/PackageListBlock.h"
#include "outside/CatalogShim.h"

namespace deckplayer {

// The catalogue utility library's three calls; by default from the library itself, loaded
// when needed.
struct CatalogShimCalls {
  DBUtilCreateFn create = nullptr;
  DBUtilGetInfoFn getInfo = nullptr;
  DBUtilDeleteFn destroy = nullptr;
};
CatalogShimCalls LoadCatalogShim();

class CDubbingList : public CPackageRecord {
 public:
  CDubbingList() = default;
  explicit CDubbingList(const CDiscTextConverter& converter) : CPackageRecord(converter) {}

  // The positions of a catalogue package (all for order 0, else that one).
  virtual bool AddFromCatalogue(long packageId, short order, int tracksOnDisc, bool allowPc,
                                int freeSeconds, bool makeWide);
  // The first `count` entries of a block.
  virtual bool AddFromClipboardBlock(const CPackageListBlock* block, int tracksOnDisc, bool allowPc,
                                     int freeSeconds, bool makeWide);
  // The length of the tracks from `first` to the end.
  virtual bool GetTotalDuration(int first, int* seconds) const;

  bool SetTrackDiscTitle(int i, const std::string& v) { return At(i) && At(i)->SetDiscTitle(v); }
  bool GetTrackDiscTitle(int i, std::string* v) const { return At(i) && At(i)->GetDiscTitle(v); }
  bool SetTrackWideTitle(int i, const std::string& v) { return At(i) && At(i)->SetWideTitle(v); }
  bool GetTrackWideTitle(int i, std::string* v) const { return At(i) && At(i)->GetWideTitle(v); }
  bool MakeTrackDiscTitle(int i) { return At(i) && At(i)->MakeDiscTitle(); }
  bool MakeTrackWideTitle(int i) { return At(i) && At(i)->MakeWideTitle(); }

  // Tests give a table in place of the library.
  void SetCatalogShimCalls(const CatalogShimCalls& calls) {
    m_calls = calls;
    m_callsGiven = true;
  }

 private:
  // One content of a batch as both ways in give it.
  struct Item {
    long player = 0;
    long disc = 0;
    long track = 0;
    double seconds = 0;
    long packageId = 0;
    long order = 0;
    std::string title;  // UTF-8
  };
  bool Take(const std::vector<Item>& batch, int tracksOnDisc, bool allowPc, int freeSeconds,
            bool makeWide, long referenceWhenEmpty);

  CMDMessage m_message;
  CatalogShimCalls m_calls;
  bool m_callsGiven = false;
};

}  // namespace deckplayer

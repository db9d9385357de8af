// CPlayItem and CPlayQueue: what the bar has loaded (a disc's tracks, a package's
// contents or loose files), in the order the items were added, and separately the order
// in which they play, so that shuffling never moves the items themselves.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "lookup/AlbumData.h"
#include "platform/cstring.h"
#include "platform/random.h"
#include "platform/types.h"

class CPlayItem {
 public:
  // The device type follows from the kind (see DeviceForKind).
  CPlayItem(const CString& name, int kind, const CString& path, int track, int span,
            DWORD lengthAsRead, DWORD length, const CString& mediumKey, const CString& resolution);

  // Whole seconds of m_dwLength.
  int GetSeconds() const;

  // "sequencer" (128), "cdaudio" (256), "movie" (8192..8195, 8197, 8448), else "sound".
  static CString DeviceForKind(int kind);

  CString m_strName;
  int m_nKind;
  CString m_strDevice;
  CString m_strPath;  // "D:" for a CD track, "CD<n>" for a changer disc, else a file
  int m_nTrack;       // 1-based on a disc, 0 for files
  int m_nSpan;        // -1 to the disc's end, 0 this track only, n up to track + n
  DWORD m_dwLengthAsRead;
  DWORD m_dwLength;
  CString m_strMediumKey;
  CString m_strResolution;
  int m_nDisc = 0;     // the disc (slot) in a changer
  int m_nChanger = 0;  // the changer 1..3
};

class CPlayQueue {
 public:
  // `random` draws the shuffles (the process's generator when null).
  explicit CPlayQueue(platform::Random* random = nullptr);
  ~CPlayQueue();
  CPlayQueue(const CPlayQueue&) = delete;
  CPlayQueue& operator=(const CPlayQueue&) = delete;

  // Takes ownership; the item's index. The queue then stands at position 0.
  int Add(CPlayItem* item);
  int GetCount() const { return static_cast<int>(m_items.size()); }
  CPlayItem* GetItem(int index) const;
  // The item index played at a position (-1 outside the order).
  int GetIndexAt(int position) const;
  CPlayItem* GetItemAt(int position) const;
  CPlayItem* GetCurrentItem() const;
  int GetCurrent() const { return m_nCurrent; }
  void SetCurrent(int position) { m_nCurrent = position; }
  int Next();
  int Prev();
  void Rewind() { m_nCurrent = 0; }
  // Deletes the items; title "NO TITLE", no package, total 0. The position, the jacket,
  // the source kind and the URLs are the caller's.
  void Clear();
  // Shuffles the play order; `keep` (an item index, or -1) comes first. Every item then
  // plays alone (span 0) until Unshuffle gives the spans back.
  void Shuffle(int keep);
  void Unshuffle();
  BOOL IsShuffled() const { return m_bShuffled; }
  void SetAllPaths(const CString& path);
  void SetAllDevices(const CString& device);
  void SetTitle(const CString& title, int value);
  const CString& GetTitle() const { return m_strTitle; }
  int GetTitleValue() const { return m_nTitleValue; }
  void SetPackageId(int id);
  int GetPackageId() const { return m_nPackageId; }
  BOOL HasPackage() const { return m_bHasPackage; }
  int GetTotalSeconds() const { return m_nTotalSeconds; }
  BOOL IsAllChanger() const;
  BOOL IsPlayed(int position) const;

  CString m_strJacket;
  int m_nSource = 0;  // 0 files, 1 a disc or disc-like package, 2 a "My Select" package
  std::vector<std::pair<CString, CString>> m_urls;  // (title, URL)
  BOOL m_bAlbumValid = FALSE;
  CAlbumData m_album;

 private:
  platform::Random* m_random;
  CString m_strTitle;
  std::vector<std::unique_ptr<CPlayItem>> m_items;
  int m_nPackageId = 0;
  int m_nCurrent = -1;
  std::vector<int> m_order;
  // One per item, by item index: the span it had before the queue was shuffled.
  std::vector<int> m_savedSpans;
  std::vector<BOOL> m_played;  // one per position
  int m_nTitleValue = 0;
  BOOL m_bHasPackage = FALSE;
  BOOL m_bShuffled = FALSE;
  int m_nTotalSeconds = 0;
};

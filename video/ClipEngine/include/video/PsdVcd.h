// CPsdVcd: the play-back control machine of a Video CD. It owns the lists of the PSD
// file and the navigation state: the current list and item, the loops left, the wait
// and auto-pause clocks (counted down by the caller) and a numeric selection that waits
// for the end of the current item. Transition codes: 1 previous, 2 next, 3 return,
// 4 default, 5 time-out, 22 end of item, 51 click at a point, 100 + n selection n.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/cstring.h"
#include "platform/geometry.h"
#include "platform/object.h"
#include "platform/types.h"
#include "video/VcdFiles.h"

class CDgvCtrl;
class CPlayItem;

class CPsdVcd : public CObject {
 public:
  CPsdVcd(const char* drive_root, unsigned extended, CInfoVcd* info, CEntriesVcd* entries,
          CDgvCtrl& player);
  ~CPsdVcd() override;

  // Reads the PSD file into lists; throws 64041 to 64043.
  virtual void Load();
  // The same over the file's bytes.
  void Parse(const BYTE* data, size_t size);

  virtual size_t GetPlayListCount() const { return m_playLists.size(); }
  virtual size_t GetSelectionListCount() const { return m_seleLists.size(); }
  virtual CPsdList* GetCurrentList() const { return m_pCurrentList; }
  virtual CPlayItem* GetCurrentPlayItem() const { return m_pCurrentItem; }
  virtual int ClockDown(unsigned long elapsed);
  virtual unsigned long GetWaitTimeClock() const { return m_dwWaitClock; }
  virtual int CanTransit(unsigned code);
  virtual int IsOnHotSpot(const POINT* point) const;
  virtual int InitCurrentList();
  virtual void AutoPauseOccured(int flag);
  virtual CPlayItem* SelectByListId(unsigned id);
  virtual CPlayItem* GetNextPlayItem(unsigned code, const POINT* point);
  virtual int ExistListId(unsigned id);
  virtual CPsdList* FindListById(unsigned id);
  virtual CPlayItem* MakePlayItem(CPsdList* list, unsigned index);

  unsigned GetListIdByTrack(WORD track);
  CPlayItem* SelectByTrack(WORD track);
  // Byte position of the end list, if the file has one.
  std::optional<DWORD> GetEndListOffset() const { return m_endList; }
  unsigned GetCurrentIndex() const { return m_nIndex; }
  DWORD GetLoopsLeft() const { return m_dwLoopsLeft; }
  unsigned GetPendingSelection() const { return m_nPending; }
  CPlayItem* GetCantJumpItem() const { return m_pCantJump.get(); }

 private:
  bool ReadList(CPsdReader& in);
  CPlayItem* AdvanceInList();
  CPsdList* FindLinkTarget(unsigned code, const POINT& point, int* end);
  CPsdList* FindListByOffset(WORD offset);
  static bool IsNumericSelection(unsigned code) { return code >= 101 && code <= 199; }
  unsigned GetMultiDefaultSelection();
  void MakeCurrent(CPsdList* list);

  CString m_strRoot;
  unsigned m_bExtended;
  CEntriesVcd* m_pEntries;
  CDgvCtrl* m_pPlayer;
  unsigned m_nMultiplier;
  DWORD m_dwDeclaredSize;  // the PSD's size as INFO.VCD gives it (0: not given)
  std::vector<std::unique_ptr<CPsdList>> m_playLists;
  std::vector<std::unique_ptr<CPsdList>> m_seleLists;
  std::unordered_map<WORD, CPsdList*> m_byId;       // the first list of each id
  std::unordered_map<DWORD, CPsdList*> m_byOffset;  // by byte position
  std::optional<DWORD> m_endList;
  BOOL m_bRead = FALSE;
  DWORD m_dwWaitClock = 0;
  DWORD m_dwAutoPauseClock = 0;
  CPsdList* m_pCurrentList = nullptr;
  unsigned m_nIndex = 0;
  CPlayItem* m_pCurrentItem = nullptr;
  std::unique_ptr<CPlayItem> m_tracks[100];
  std::vector<std::unique_ptr<CPlayItem>> m_entryItems;    // 1 to 500
  std::vector<std::unique_ptr<CPlayItem>> m_segmentItems;  // 1 to 1980
  std::unique_ptr<CPlayItem> m_pCantJump;
  DWORD m_dwLoopsLeft = 1;
  unsigned m_nPending = 0;
};

// CVcdCtrl: the one class through which a program drives a Video CD. It reads the
// disc's descriptor files, owns the player, the play-back control machine and the
// sequential mode, and answers, for each user action or playback event, which item to
// play next; the caller plays the returned CPlayItem itself and reports elapsed time
// through ClockDown. It has no window, timer or thread of its own.
//
// Results of navigation: an item to play; the refusal marker (IsCantJumpPlayItem: the
// transition leads nowhere, keep playing); or null (nothing to start now). Items are
// owned by the engine.
#pragma once

#include <memory>

#include "platform/com/dispatch.h"
#include "platform/cstring.h"
#include "platform/geometry.h"
#include "platform/object.h"
#include "platform/types.h"
#include "platform/ui/types.h"

class CInfoVcd;
class CEntriesVcd;
class CPsdVcd;
class CDgvCtrl;
class CDgvFGraph;
class CContMode;
class CPlayItem;

// Transition codes.
enum : unsigned {
  kTransPrev = 1,
  kTransNext = 2,
  kTransReturn = 3,
  kTransDefault = 4,
  kTransTimeout = 5,
  kTransEndOfItem = 22,
  kTransClick = 51,
  kTransNumeric = 100,  // + n, n = 1 to 99
};

// Cause codes of CVcdCtrlException.
enum : unsigned {
  kCauseInfoOpen = 64001,
  kCauseInfoSize = 64002,
  kCauseInfoShort = 64003,
  kCauseInfoId = 64004,
  kCauseInfoVersion = 64005,
  kCauseInfoPsdSize = 64006,
  kCauseInfoSegment = 64007,
  kCauseInfoMultiplier = 64008,
  kCauseEntriesOpen = 64021,
  kCauseEntriesSize = 64022,
  kCauseEntriesShort = 64023,
  kCauseEntriesId = 64024,
  kCauseEntriesVersion = 64025,
  kCauseEntriesCount = 64026,
  kCauseEntriesField = 64027,
  kCausePsdOpen = 64041,
  kCausePsdType = 64042,
  kCausePsdShort = 64043,
  kCauseItemMissing = 64101,
  kCausePlayerDisabled = 64251,
  kCauseGraphCreate = 64252,
  kCauseGraphEvent = 64253,
  kCauseGraphRender = 64254,
};

// Thrown by value; catch by reference.
class CVcdCtrlException : public CException {
 public:
  explicit CVcdCtrlException(unsigned cause) : m_nCause(cause) {}
  virtual unsigned GetCause() const { return m_nCause; }
  const char* what() const noexcept override { return "Video CD error"; }

 private:
  unsigned m_nCause;
};

class CVcdCtrl : public CObject {
 public:
  // Parts of Load.
  enum : unsigned {
    LoadInfo = 1,
    LoadEntries = 2,
    LoadPlayer = 4,
    LoadPsd = 8,
    LoadSequential = 16
  };

  // drive_root: "Q:\" or a native folder ending in "/"; every disc file is that root
  // followed by its relative path.
  CVcdCtrl(const char* drive_root, HWND notify, int use_filter_graph);
  ~CVcdCtrl() override;
  CVcdCtrl(const CVcdCtrl&) = delete;
  CVcdCtrl& operator=(const CVcdCtrl&) = delete;

  // Builds the parts whose bits are set; throws CVcdCtrlException.
  virtual void Load(unsigned parts);
  virtual void* GetGraphEventHandle();
  virtual CString GetAlbumId();
  virtual int CanUsePbc();
  virtual unsigned GetPlayBackMode();
  virtual unsigned SetPlayBackMode(unsigned mode);
  virtual int ClockDown(unsigned long elapsed);
  virtual unsigned long GetWaitTimeClock();
  virtual void InitCurrentList();
  virtual void AutoPauseOccured(int flag);
  virtual CPlayItem* SelectByListId(WORD id);
  virtual CPlayItem* GetNextPlayItem(unsigned code, const POINT* point = nullptr);
  virtual int CanTransit(unsigned code);
  virtual int IsOnHotSpot(const POINT& point);
  virtual CDgvCtrl* GetDgvCtrl();
  virtual CString GetStatusString();
  virtual int ExistListId(unsigned long id);
  virtual unsigned long GetListIdByTrack(WORD track);
  virtual CPlayItem* SelectByTrack(WORD track);

  // Only with the graph player: makes its effect window on the parent and shows it when
  // the saved setting says so (1, else 0); hides it while a graph is open (1) or
  // destroys it; its effect (-1 without the graph player).
  int CreateFxPane(HWND parent);
  int DestroyFxPane();
  int GetEffectMode();
  // Only with the graph player and an open graph: run, stop keeping the last picture,
  // pause; the graph's result, -1 otherwise.
  long AMPlay();
  long AMStop();
  long AMPause();
  // The graph player's audio channel selection (0 left, 1 right, 2 both); 2 otherwise.
  int GetAuSel();

  CContMode* GetContMode() const { return m_pContMode.get(); }

 protected:
  // The player of Load's bit 2; a test may hand in its own.
  virtual std::unique_ptr<CDgvCtrl> MakePlayer(HWND notify, int use_filter_graph);

 private:
  CPsdVcd* GetPsdVcd() const { return m_pPsd.get(); }
  CString MakeOffsetString(unsigned code, const char* label, int quiet);
  bool Pbc() const { return m_nMode == 0 && m_pPsd; }
  CDgvFGraph* Graph() const;

  CString m_strRoot;
  HWND m_hNotify;
  int m_bUseFilterGraph;
  std::unique_ptr<CInfoVcd> m_pInfo;
  std::unique_ptr<CEntriesVcd> m_pEntries;
  std::unique_ptr<CPsdVcd> m_pPsd;
  std::unique_ptr<CDgvCtrl> m_pPlayer;
  std::unique_ptr<CContMode> m_pContMode;
  unsigned m_nMode = 1;
};

// What the tuner knows of the data broadcast of the station tuned now: its programs with
// their pages, the top menu texts, and the program index, a flattened menu tree from
// which the tuner windows build their data-broadcast menu. It is fed one data group at a
// time on the user-interface thread and emptied on every retune; nothing of it is stored.
#pragma once

#include <array>
#include <atomic>
#include <list>
#include <vector>

#include "fmtuner/DataGroup.h"
#include "fmtuner/Program.h"
#include "platform/classlib/object.h"
#include "platform/cstring.h"
#include "platform/types.h"
#include "platform/ui/types.h"

class CArchive;
class CBroadcastTuner;

// One entry of the program index.
class CProgramIndex : public CObject {
  DECLARE_DYNAMIC(CProgramIndex)
 public:
  CProgramIndex() = default;
  CProgramIndex(const CProgramIndex& other) = default;
  CProgramIndex& operator=(const CProgramIndex& other) = default;
  ~CProgramIndex() override;

  // title (text), depth, position, received, program number, page number (32-bit each),
  // the macro array.
  void Serialize(CArchive& ar) override;
  bool operator==(const CProgramIndex& other) const;

  int m_nPosition = 0;       // its place in the index when it was added
  int m_nProgramNumber = 0;  // the program it leads to
  int m_nDepth = 0;          // 0 for the top menu, one more below each level
  int m_nPageNumber = 0;     // the page it leads to
  int m_nReceived = 0;       // 1: the program has been received
  SjisString m_strTitle;     // the menu text, each ampersand doubled
  std::vector<CMacro> m_macros;
};

// Three bytes kept with the station (1, 0, 0); nothing changes them.
class CDARC_AdditionInformation : public CObject {
  DECLARE_DYNAMIC(CDARC_AdditionInformation)
 public:
  void Serialize(CArchive& ar) override;
  BYTE m_values[3] = {1, 0, 0};
};

// The programs received, by ascending number, with the top menu texts.
struct CProgramList {
  std::list<CProgram> programs;
  std::array<SjisString, CPageList::kMenuSlots> topMenuTexts;
  bool menuChanged = false;
};

class CBroadcastingStation : public CObject {
  DECLARE_DYNAMIC(CBroadcastingStation)
 public:
  explicit CBroadcastingStation(CBroadcastTuner* tuner = nullptr);
  ~CBroadcastingStation() override;
  CBroadcastingStation(const CBroadcastingStation&) = delete;
  CBroadcastingStation& operator=(const CBroadcastingStation&) = delete;

  void SetTuner(CBroadcastTuner* tuner) { m_pTuner = tuner; }

  // A data group of type 1 or 2 goes to its program (made when new); when it changed the
  // menus, or is page 0 of program 0, the index is rebuilt and the controller told.
  void OnDataGroup(const DataGroup& block);
  // The index from program 0's menu links; nothing while program 0 is missing.
  void RebuildIndex();
  // The program with that number, or null.
  CProgram* FindProgram(int number);
  const CProgram* FindProgram(int number) const;

  // Tuned to preset `index` of the tuner (its name and frequency); or to a frequency.
  void SelectPreset(int index);
  void SetFrequency(float mhz);
  CString GetStationName() const { return m_strStationName; }
  float GetFrequency() const { return m_fFrequency; }
  int GetPresetIndex() const { return m_nPresetIndex; }
  // Empties the index and the programs and forgets the broadcast's macros.
  void Reset();

  int GetIndexSize() const { return static_cast<int>(m_index.size()); }
  BOOL GetIndexEntry(int position, CProgramIndex& entry) const;
  BOOL GetIndexProgram(int position, int& number) const;
  // The first entry leading to the program: its position (-1) and title (empty).
  int GetIndexPosition(int number) const;
  SjisString GetIndexTitle(int number) const;
  BOOL IsIndexBuilt() const { return m_bIndexBuilt; }
  // Raised by every rebuild of the index (not stored).
  int GetIndexChangeCount() const { return m_nIndexChangeCount; }

  BOOL GetProgram(int number, CProgram& program) const;
  BOOL HasProgram(int number) const { return FindProgram(number) != nullptr; }
  // The position of the program's first entry in the index (0 and FALSE when none).
  BOOL GetProgramPosition(int number, int& position) const;
  int GetProgramCount() const { return static_cast<int>(m_programs.programs.size()); }
  BOOL GetPage(int number, int page, CPage& out) const;
  // The operations of the program of that number: -1 or empty when there is none.
  int GetNextPage(int number, int page) const;
  int GetPreviousPage(int number, int page) const;
  int GetPageCount(int number) const;
  int GetLastPageNumber(int number) const;
  int GetPageTotal(int number) const;
  int IsLiveProgram(int number) const;
  SjisString GetPageTitle(int number, int page) const;
  SjisString GetPageLine(int number, int page, int line) const;
  SjisString GetLivePageTitle(int number) const;
  SjisString GetLivePageLine(int number, int line) const;
  SjisString GetProgramName(int number) const { return GetIndexTitle(number); }
  SjisString GetTopMenuText(int slot) const;

  BOOL AddViewer(int number, HWND window);
  BOOL RemoveViewer(int number, HWND window);

  void SetMenuShown(BOOL shown) { m_bMenuShown = shown; }
  BOOL IsMenuShown() const { return m_bMenuShown; }
  // Written by the reception thread.
  void SetDataArriving(BOOL arriving) { m_bDataArriving = arriving != FALSE; }
  BOOL IsDataArriving() const { return m_bDataArriving; }
  const CDARC_AdditionInformation& GetAdditionInformation() const { return m_addition; }

  // The station is never stored.
  void Serialize(CArchive&) override {}

 private:
  void AddIndexEntry(int program, int page, int slot, const SjisString& text, int parent,
                     int depth);
  void Notify();

  CBroadcastTuner* m_pTuner;
  int m_nReserved = 0;
  int m_nPresetIndex = -1;
  float m_fFrequency = 0.0f;
  CString m_strStationName;
  std::vector<CProgramIndex> m_index;
  CProgramList m_programs;
  CDARC_AdditionInformation m_addition;
  bool m_bIndexBuilt = false;
  bool m_bMenuShown = false;
  std::atomic<bool> m_bDataArriving{false};
  int m_nIndexChangeCount = 0;
};

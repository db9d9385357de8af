// Programs and pages of the data broadcast. A program is a numbered set of pages; a page
// is one screen of text with a header line, a body and a table of links to other pages.
// CProgram reads the program-level part of a data group's header and hands the group to
// its CPageList, which picks the page; CPage reads the page-level header and decodes the
// data units into its text (CData). CProgramPreservation and CPagePreservation are a
// program and a page as the saved-data files keep them.
//
// A data group's payload as the pages read it (offsets in the DataGroup block):
//   6      bit 7 the header flag, bits 0-6 the high bits of the group length L
//   7      the low bits of L
//   8 ...  the data header: the first 0x1E from offset 8 on, then data units
// Every read stays inside the block: the header is looked for below B, the smaller of L and
// the block's length; data units (0x1F, type, 15-bit length, data) follow while their
// start is below B + 3, and one longer than what remains of the block ends the data.
#pragma once

#include <array>
#include <list>
#include <string>
#include <vector>

#include "fmtuner/Data.h"
#include "fmtuner/DataGroup.h"
#include "platform/archive/time.h"
#include "platform/classlib/object.h"
#include "platform/cstring.h"
#include "platform/types.h"
#include "platform/ui/types.h"

class CArchive;

// A macro record: a code byte and a byte string. No part of the system makes one; arrays
// of them are stored empty, and a stored array that is not empty is an archive error.
class CMacro : public CObject {
  DECLARE_DYNAMIC(CMacro)
 public:
  CMacro() = default;
  CMacro(const CMacro& other) : CObject(), m_code(other.m_code), m_body(other.m_body) {}
  CMacro& operator=(const CMacro& other) {
    m_code = other.m_code;
    m_body = other.m_body;
    return *this;
  }
  // code (1 byte), then the body as a count and its bytes.
  void Serialize(CArchive& ar) override;
  bool operator==(const CMacro& other) const {
    return m_code == other.m_code && m_body == other.m_body;
  }

  BYTE m_code = 0;
  std::vector<BYTE> m_body;
};

// An array of macros: its count, then each record (always empty, see CMacro).
void SerializeMacros(CArchive& ar, std::vector<CMacro>& macros);

// One entry of a link table: link number (0 = empty), target data type, program, page.
struct LinkEntry {
  BYTE number = 0;
  BYTE type = 0;
  BYTE program = 0;
  BYTE page = 0;
  bool operator==(const LinkEntry&) const = default;
};
using LinkTable = std::array<LinkEntry, 16>;

class CPage : public CObject {
  DECLARE_DYNAMIC(CPage)
 public:
  CPage();
  CPage(const CPage& other) = default;
  CPage& operator=(const CPage& other) = default;
  ~CPage() override;

  // Reads the block's data header and decodes its units; TRUE when a usable header was
  // found. A header of another version than the page's clears the page first.
  BOOL AddDataGroup(const DataGroup& block);
  // Reads a link-table unit given as its length (2 bytes, high first), its bytes and two
  // bytes 0x30; links of the first form target `program` and `type`.
  void SetLinks(int program, int page, int type, const std::vector<BYTE>& buffer);
  // All flags 0, the link table empty, the text cleared.
  void ClearContent();
  // Has links, a body and a header.
  BOOL IsComplete() const { return m_bHasLinks && m_bHasBody && m_bHasHeader; }
  SjisString GetTitle() const { return m_data.GetHeaderText(); }
  // Line 1 or 2; FALSE for other line numbers.
  BOOL GetLine(int line, SjisString& text) const;
  int GetPageNumber() const { return m_nPageNumber; }
  void SetPageNumber(int n) { m_nPageNumber = n; }
  BYTE GetVersion() const { return m_nVersion; }
  BOOL HasMenuLinks() const { return m_bHasMenuLinks; }
  BOOL HasLinks() const { return m_bHasLinks; }
  BOOL HasBody() const { return m_bHasBody; }
  BOOL HasHeader() const { return m_bHasHeader; }
  const LinkTable& GetLinks() const { return m_links; }
  const CData& GetData() const { return m_data; }
  DWORD GetCreationTick() const { return m_dwCreationTick; }
  void SetCreationTick(DWORD tick) { m_dwCreationTick = tick; }

  // page number (32-bit); 8 reserved bytes, has links, 2 reserved bytes, has body, has
  // header, a reserved byte; creation tick (32-bit); the text. Link table and version are
  // not kept: a page read back has an empty link table and version 255.
  void Serialize(CArchive& ar) override;

  // Every stored field equal (page number, flags and reserved bytes, tick, text).
  bool operator==(const CPage& other) const;
  bool operator!=(const CPage& other) const { return !(*this == other); }

 private:
  bool m_bHasMenuLinks;
  BYTE m_reserved1[8];
  LinkTable m_links;
  bool m_bHasLinks;
  BYTE m_reserved2[2];
  bool m_bHasBody;
  bool m_bHasHeader;
  BYTE m_reserved3;
  int m_nReserved;
  int m_nPageNumber;
  CData m_data;
  DWORD m_dwCreationTick;
  BYTE m_nVersion;
};

// The pages of one program: in page-number order, or for a live program the last ten in
// arrival order; with the menu texts and the link table gathered from them.
class CPageList : public CObject {
  DECLARE_DYNAMIC(CPageList)
 public:
  static constexpr int kLivePages = 10;
  static constexpr int kMenuSlots = 6;

  CPageList();
  CPageList(const CPageList& other) = default;
  CPageList& operator=(const CPageList& other) = default;
  ~CPageList() override;

  BOOL AddDataGroup(const DataGroup& block, BOOL live);
  void RemoveAll();
  std::list<CPage>& Pages() { return m_pages; }
  const std::list<CPage>& Pages() const { return m_pages; }
  const CPage* Find(int page) const;
  BOOL HasMenuLinks() const { return m_bHasMenuLinks; }
  BOOL HasMenuTexts() const { return m_bHasMenuTexts; }
  SjisString GetMenuText(int slot) const;
  const LinkTable& GetLinks() const { return m_links; }

  // count (the archive's collection count), each page, has menu links (1 byte), the link
  // table (64 bytes), has menu texts (1 byte), the six menu texts.
  void Serialize(CArchive& ar) override;
  bool operator==(const CPageList& other) const;

 private:
  std::list<CPage> m_pages;
  bool m_bHasMenuLinks;
  LinkTable m_links;
  bool m_bHasMenuTexts;
  std::array<SjisString, kMenuSlots> m_strMenuTexts;
};

class CProgram : public CObject {
  DECLARE_DYNAMIC(CProgram)
 public:
  static constexpr int kLiveProgram = 254;

  CProgram();
  CProgram(const CProgram& other) = default;
  CProgram& operator=(const CProgram& other) = default;
  ~CProgram() override;

  // Reads the program header of the block and hands the block to the pages; tells the
  // viewers when the block's page became complete. TRUE when the pages took it.
  BOOL AddDataGroup(const DataGroup& block);
  // Page total -1, no pages, no macros, version 255, live and update flags -1.
  void Reset();

  void SetProgramNumber(int number);
  int GetProgramNumber() const { return m_nProgramNumber; }
  BYTE GetVersion() const { return m_nVersion; }
  void SetVersion(BYTE v) { m_nVersion = v; }
  BOOL IsLive() const { return m_nLive == 1; }
  void SetLive(int live) { m_nLive = live; }
  int GetUpdateFlag() const { return m_nUpdate; }
  void SetUpdateFlag(int update) { m_nUpdate = update; }
  int GetPageTotal() const { return m_nPageTotal; }
  int GetIndexPosition() const { return m_nIndexPosition; }
  void SetIndexPosition(int position) { m_nIndexPosition = position; }
  CTime GetCreationTime() const { return m_creationTime; }
  void SetCreationTime(CTime t) { m_creationTime = t; }
  // Raised by every data group that changes the program (not stored).
  int GetChangeCount() const { return m_nChangeCount; }

  CPageList& GetPageList() { return m_pages; }
  const CPageList& GetPageList() const { return m_pages; }
  // A copy of the page with that number.
  BOOL GetPage(int page, CPage& out) const;
  int GetPageCount() const { return static_cast<int>(m_pages.Pages().size()); }
  SjisString GetMenuText(int slot) const { return m_pages.GetMenuText(slot); }
  // Entry `number` (0..15) of the link table; FALSE when it is empty.
  BOOL GetLink(int number, int& type, int& program, int& page) const;
  // -1 without pages; else page 0's menu-links flag, or without page 0 whether the first
  // page's text has link marks.
  int HasMenu() const;
  BOOL HasMenuLinks() const { return m_pages.HasMenuLinks(); }
  int GetFirstPageNumber() const;
  // The last page held (for a live program the newest); -1 without pages.
  int GetLastPageNumber() const;
  // The first page in list order numbered above n; -1 when none.
  int GetNextPage(int n) const;
  // From the end of the list, the first page numbered below n and above 0; -1 when none.
  int GetPreviousPage(int n) const;
  SjisString GetPageTitle(int page) const;
  // Line 1 or 2 of a page; empty for other lines or a page that does not exist.
  SjisString GetPageLine(int page, int line) const;
  // The same for the page at a list position (its number in `page`).
  SjisString GetTitleAt(int position, int& page) const;
  SjisString GetLineAt(int position, int line, int& page) const;
  // The newest page of a live program.
  SjisString GetLivePageTitle() const;
  SjisString GetLivePageLine(int line) const;

  BOOL AddViewer(HWND window);
  BOOL RemoveViewer(HWND window);
  const std::list<HWND>& GetViewers() const { return m_viewers; }

  // the macro array; index position, program number, page total (32-bit each); version
  // (1 byte); live and update flags (32-bit each); the pages.
  void Serialize(CArchive& ar) override;
  bool operator==(const CProgram& other) const;
  bool operator!=(const CProgram& other) const { return !(*this == other); }

 private:
  std::list<HWND> m_viewers;
  int m_nReserved;
  int m_nIndexPosition;
  int m_nProgramNumber;
  int m_nPageTotal;
  CTime m_creationTime;
  CPageList m_pages;
  std::vector<CMacro> m_macros;
  BYTE m_nVersion;
  int m_nLive;
  int m_nUpdate;
  int m_nChangeCount = 0;
};

// A program as a saved-data file keeps it, with what the saving code fills in.
class CProgramPreservation : public CProgram {
  DECLARE_DYNAMIC(CProgramPreservation)
 public:
  CProgramPreservation();
  explicit CProgramPreservation(const CProgram& program);
  ~CProgramPreservation() override;

  // index position B, page number G, reserved C (32-bit each), time F, time E, station
  // name D, text A, then the program.
  void Serialize(CArchive& ar) override;
  bool operator==(const CProgramPreservation& other) const;

  CString m_strTextA;         // empty
  int m_nIndexPositionB = 0;  // the program's position in the station's index
  int m_nReservedC = 0;
  CString m_strStationD;   // the station name
  CTime m_timeE, m_timeF;  // when the record was made
  int m_nPageG = 0;        // the page that was shown
};

// A page as a saved-data file could keep it (no part of the system makes one).
class CPagePreservation : public CPage {
  DECLARE_DYNAMIC(CPagePreservation)
 public:
  CPagePreservation();
  ~CPagePreservation() override;

  // the page, a text, two 32-bit values, a text, three times, the macro array.
  void Serialize(CArchive& ar) override;

  CString m_strText1;
  int m_nValue1 = 0;
  int m_nValue2 = 0;
  CString m_strText2;
  CTime m_time1, m_time2, m_time3;
  std::vector<CMacro> m_macros;
};

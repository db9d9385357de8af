// The search window: one modeless window over the sources (hard disk, optical drives, CD
// changers), the package list and the contents list, and the hand-over of what is
// selected to the bar, the playlist window, the MD player and the label maker.
#pragma once

#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/PackageListBlock.h"
#include "common/SkinDispatch.h"
#include "platform/classlib/dialog.h"
#include "platform/classlib/listctrl.h"
#include "platform/classlib/ole.h"
#include "platform/cstring.h"
#include "platform/gdi/classes.h"

struct IAVDBRoot;

namespace seekpane {

class Connection;

// The library-wide state (one search window per process).
struct Globals {
  IAVDBRoot* root = nullptr;  // the caller's, no reference of ours
  HWND owner = nullptr;
  int deviceMode = 0;
  class CSeekPaneDlg* searchWnd = nullptr;
  HICON appIcon = nullptr;
  CString hddCurrentFolder;
  CString defaultSearchPath;
  bool sortedOnce = false;
};
Globals& G();

// Registered messages of the window, registered by the first SeekPaneFunc.
void RegisterMessages();
UINT ClipboardMessage();        // "WM_QVCLIPBOARD"
UINT PrefsRequestedMessage();   // "WM_PREFSSHEET_REQUESTED"
UINT PackageDeletedMessage();   // "WM_SEEKPANETOQV_PKGDELETE"
UINT PackageModifiedMessage();  // "WM_QVTOSEEKPANE_PKGMODIFIED"
UINT ChangerCheckedMessage();   // "WM_CD_CHANGER_CHECKED"

// A string of the library's table in the current language.
CString LoadText(UINT id);

// Settings keys, as paths under a hive.
inline constexpr const char* kSeekPaneKey = "SOFTWARE\\Kova Corporation\\Zentaro\\SeekPane";
inline constexpr const char* kZentaroKey = "SOFTWARE\\Kova Corporation\\Zentaro\\";
inline constexpr const char* kDatabaseKey = "SOFTWARE\\Kova Corporation\\Zentaro\\database";

// Defaults when the installation gave no sizes (client size of the window, minimum
// window size); the fixed layout needs a client area of at least 250 x 350.
inline constexpr int kDefaultDefWidth = 640, kDefaultDefHeight = 420;
inline constexpr int kDefaultMinWidth = 400, kDefaultMinHeight = 440;

// Posted to the window to open the start source once it shows.
inline constexpr UINT kOpenStartSource = WM_APP + 1;

inline constexpr int kNumberColumnWidth = 40;

// Depth of folders the hard-disk search descends.
inline constexpr int kMaxFolderDepth = 64;

// What a label of a package is printed from.
struct LabelTexts {
  CString jacket, title, creator, names, orders, durations;
};

// One row of the content cache: where a content of the contents list lies.
struct CacheRow {
  LONG packageId = 0;
  SHORT order = 0;
  std::string location;  // at most 260 bytes in the multibyte form
  std::string name;      // at most 128
};

class CSeekPaneDlg;

// The package and contents lists: their rows are drawn by the window (WM_DRAWITEM comes
// back to the list from its parent).
class CRowList : public CListCtrl {
 public:
  CSeekPaneDlg* m_owner = nullptr;
  void DrawItem(DRAWITEMSTRUCT* dis) override;
};

class CSeekPaneDlg : public CDialog {
 public:
  CSeekPaneDlg();
  ~CSeekPaneDlg() override;

  BOOL PreTranslateMessage(MSG* pMsg) override;

  // ---- lifecycle, settings, errors
  void ShowErrorBox(int code, const char* name = nullptr);
  void BeginModal();
  void EndModal();

  // ---- selection rules
  // 1 contents list, 2 package list, 0 none.
  int ActiveList(bool forDubbing) const;
  int SelectedPackageSeconds() const;
  void UpdateSelectionState();
  BOOL CanDub();
  // The grayed items of the window's menu, by the rules of the current selection.
  void UpdateMenuState(HMENU menu);

  // ---- devices
  void FillDeviceList();
  void OpenSelectedDevice();
  void ShowDriveDisc(int row);
  void ShowBareDisc(int kind, const char* drive);
  BOOL ShowChangerSlots(DWORD value);
  void ShowDiscTracks(DWORD value);
  int ChangerCapacity(int changer) const { return m_changerCapacity[changer]; }

  // ---- hard-disk search
  void RunHddSearchDialog();
  void RunHddSearch(int format);

  // ---- catalogue lists
  BOOL ShowPackages(int mode, LONG packageId, CString* kindOut = nullptr,
                    CString* nameOut = nullptr, CString* timeOut = nullptr,
                    CString* memoOut = nullptr);
  BOOL ShowPackageContents(LONG packageId);
  void ShowSelectedPackageContents();
  BOOL ShowHistory(int which);
  BOOL ShowPlayCounts(int which);
  void OnPackageList();
  void OnVariousList();
  void OnColumnClick(int column);

  // ---- objective search
  void OnObjectiveSearch();
  // page 1 packages, 0 contents; way 0 by texts, 1 by creator / artist.
  void RunObjectiveSearch(int page, int way, const CString& name, int type, const CString& memo,
                          const CString& person);
  BOOL SearchPackages(const CString& name, int kind, const CString& memo);
  BOOL SearchPackagesByCreator(const CString& text);
  BOOL SearchContents(const CString& name, int format, const CString& memo);
  BOOL SearchContentsByArtist(const CString& text);

  // ---- details, labels, deletion
  void OnPackageDetail();
  void OnContentDetail();
  void OnLabelPrint();
  void PrintLabel(LONG packageId);
  LabelTexts CollectLabel(LONG packageId);
  void OnDeletePackage();
  BOOL DeletePackage(LONG packageId);

  // ---- hand-over
  void PutDevice();
  // how: 1 drag, 2 play (to the owner), 3 add to the playlist window.
  void PutPackageRow(int how);
  void PutContentRows(int how);
  BOOL WriteListToClipboard(const CPackageListBlock& block);
  DROPEFFECT DragList(COleDataSource* source, const CPackageListBlock& block);
  BOOL BuildContentCache();
  BOOL LookupContent(LONG contentsId, LONG* packageId, SHORT* order, BOOL withTexts,
                     CString* location, CString* name);
  BOOL FindPlaylistWindow();
  void StartDubbing();
  BOOL IsContentOnChanger(LONG contentsId);
  BOOL IsPackageOnChangers(LONG packageId);

  // The catalogue connection of one query, reporting through the error box.
  std::unique_ptr<Connection> NewConnection(bool silent = false);

  CListCtrl m_listDevices;
  CRowList m_listPackages;
  CRowList m_listContents;
  CWnd m_lineTop, m_lineMid, m_lineVert;
  CToolTipCtrl m_toolTip;
  CFont m_font;
  CSkinDispatch m_textButtons, m_iconButtons;
  LONG m_playCookie = 0, m_dubCookie = 0;
  CImageList m_imageList;
  CImageList m_buttonPictures;
  std::vector<HBITMAP> m_buttonBitmaps;
  int m_changerCapacity[4] = {0, 0, 0, 0};
  LONG m_currentId = 0;
  CString m_hddFolder, m_hddFormatText;
  int m_cdSelect = 0;
  int m_sortColumn = -1, m_sortState = 0;
  int m_lastMenuList = 0;
  int m_pkgSelCount = 0, m_cntSelCount = 0;
  int m_pkgIsCatalogue = 0, m_cntIsCatalogue = 0;
  HWND m_hPlaylistWnd = nullptr;
  int m_minWidth = kDefaultMinWidth, m_minHeight = kDefaultMinHeight;
  int m_defWidth = kDefaultDefWidth, m_defHeight = kDefaultDefHeight;
  int m_changerRow = -1, m_hddRow = -1, m_deviceRows = 0;
  DWORD m_tesslinkEnabled = 0, m_opticalRecEnabled = 0;
  LONG m_contentsPackage = 0;
  // The changer whose slots the package list shows (0: another list); its column 0 keeps
  // the slot numbers.
  int m_slotListChanger = 0;
  std::atomic<bool> m_postCheckDone{true};
  std::unique_ptr<std::thread> m_pCheckThread;
  // Default widths; the number column is wide enough for its heading "No." and numbers of
  // five places in the lists' font.
  int m_packageWidths[5] = {kNumberColumnWidth, 180, 80, 60, 100};
  int m_contentsWidths[5] = {kNumberColumnWidth, 180, 80, 60, 100};
  CString m_helpPath;
  DWORD m_helpTopic = 0;
  CString m_defaultJacketPath;
  CString m_mdPlayerPath;
  std::vector<CacheRow> m_contentCache;
  bool m_haveCache = false;
  int m_modalDepth = 0;
  bool m_ownerDisabled = false, m_playlistDisabled = false;

 protected:
  BOOL OnInitDialog() override;
  void OnCancel() override;
  void OnOK() override {}
  void PostNcDestroy() override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

  void OnDestroy();
  void OnClose();
  void OnSize(UINT nType, int cx, int cy);
  void OnGetMinMaxInfo(MINMAXINFO* mmi);
  void OnInitMenu(CMenu* menu);
  void OnContextMenu(CWnd* wnd, CPoint point);
  void OnDrawItem(int id, DRAWITEMSTRUCT* dis);
  LRESULT OnChangerCheckDone(WPARAM, LPARAM);
  LRESULT OnPackageModified(WPARAM packageId, LPARAM deleted);
  LRESULT OnHelpMessage(WPARAM, LPARAM);
  LRESULT OnOpenStartSource(WPARAM, LPARAM);
  void OnCommandPlay();
  void OnCommandListPlay();
  void OnCommandAdd();
  void OnCommandDubbing();
  void OnCommandSelectAll();
  void OnCommandSettings();
  void OnCommandHelp();
  void OnCommandClose();
  DECLARE_MESSAGE_MAP()

 private:
  void ReadSettings();
  void PlaceWindow();
  void LayoutStaticParts();
  void SetupButtons();
  void SetButtonState(int id, bool enabled);
  void DrawPictureButton(int id, DRAWITEMSTRUCT* dis);
  friend class CRowList;
  void DrawRow(CListCtrl& list, DRAWITEMSTRUCT* dis);
  void SaveSettings();
  void ListClicked(int list);
  void WaitForCheck();
  void AddChangerRows();
  void EmptyPackages();
  void EmptyContents();
  void RenumberPackages(const char* format);
  int SelectedRow(const CListCtrl& list) const;
  void SearchFolder(const CString& folder, int format, int* number, int depth,
                    std::set<std::pair<uint64_t, uint64_t>>& visited);
  void AddContentsRow(int n, const CString& name, const CString& format, const CString& time,
                      const CString& memo, DWORD value);
  void AddPackageRow(int n, const CString& name, const CString& kind, const CString& time,
                     const CString& memo, DWORD value);
  void OneRowSummary(const CString& text, DWORD value = 0);
  void HandOver(int how, const CPackageListBlock& block);
  std::vector<int> SelectedRows(const CListCtrl& list) const;
  static void ChangerCheckProc(CSeekPaneDlg* dlg);
};

}  // namespace seekpane

// CPlayListDlg: the library's one window, a modeless, resizable dialog (template 102,
// menu 200) over one package of the catalogue: its name, creator, memo, length, kind and
// cover above the list of its contents. RunLibrary makes it on the bar's thread, owned by
// the bar's window; it hears its keys through FilterDLLMsg. It owns the playlist document.
//
// Its source is cut by job: PlayListDlg.cpp (life, message map, show requests, the close),
// PlayListLayout.cpp (sizes, place, fonts, tooltips, state of menus and buttons) and
// PlayListCommands.cpp (what the commands do around the document).
#pragma once

#include <memory>

#include <string>
#include <vector>
#include "ContentsListCtrl.h"
#include "CoverArt.h"
#include "EnterEdit.h"
#include "PlayListDoc.h"
#include "common/ProgramIcon.h"
#include "common/SkinDispatch.h"
#include "lookup/AlbumData.h"
#include "platform/classlib/controls.h"
#include "platform/classlib/dialog.h"
#include "platform/classlib/listctrl.h"
#include "platform/classlib/menu.h"
#include "platform/gdi/classes.h"

namespace shelfview {

// The size the window is drawn for: the client area is this wide and the list this high
// when "ContentsListHeight" is missing; the list lies this far below the client's top.
inline constexpr int kDesignWidth = 571;
inline constexpr int kDefaultListHeight = 393;
inline constexpr int kListTop = 124;
inline constexpr int kHeaderHeight = 127;  // client height - list height
inline constexpr int kDefaultListMinHeight = 100;
inline constexpr int kDefaultMinWidth = 400;

class CPlayListDlg : public CDialog, public CCoverArtOwner {
 public:
  CPlayListDlg();
  ~CPlayListDlg() override;

  // Set by RunLibrary before Create.
  void SetBarWindow(HWND bar) { m_hBarWnd = bar; }
  void SetRoot(IAVDBRoot* root) { m_pRoot = root; }
  void SetNotifyWindow(HWND notify) { m_hNotifyWnd = notify; }
  BOOL Create(CWnd* pParent);
  // Whether initialisation went through (the window is published in "MainWindowHandle").
  bool Published() const { return m_bPublished; }

  // ---- Operations of the commands ----
  void UpdateState();
  void UpdateMenuState();
  // Saves the header's texts into the package (asking for another name while the name is
  // taken, at most three times) and, with `tellBar`, tells the bar. False when the package
  // could not be saved (the texts stay in the window).
  bool CommitHeader(bool tellBar);
  void RefreshAfterPackageChange();
  void RememberColumnWidths();
  bool DubbingPossible();
  bool ClipboardHoldsContentsTable() const;
  CPlayListDoc& Document() { return m_doc; }
  CContentsListCtrl& ContentsList() { return m_list; }

  // ---- What the contents list asks of the window ----
  // A double click: the header saved and told, the selected content played.
  void PlayFromList();
  // The end of a drag inside the list: the content of row `from` lands before row `to`.
  void MoveContentTo(int from, int to);
  // An in-place edit ended: the row's name and memo saved into its content, the bar told.
  void StoreEditedContent(int row);
  // Files dropped on the list, added in order (folders passed over); with `showAgain`, the
  // first refused addition stops them and the package is shown again afterwards.
  // Whether the window still shows `package` (a hand-over lets messages run).
  bool StillShows(long package) const;
  void AddDroppedFiles(const std::vector<std::string>& paths, bool showAgain);
  // A package or contents handed over in a block (from the clipboard or a drop).
  void TakePackageData(const CPackageListBlock& block, bool dropped);
  // Album data the title lookup found: the header, the contents' names and the links
  // written into the package; then, when the album has links, the offer of its page.
  void ApplyAlbumData(const CAlbumData& album);

  // ---- What the cover asks of the window (an image file dropped on it) ----
  int ShowImageFile(const CString& path) override;
  void ShowPackageCover() override;
  int SetCoverImage(const CString& path) override;
  CCoverArtStatic& Cover() { return m_cover; }

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override {}  // Enter never closes the window
  void OnCancel() override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void PostNcDestroy() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Messages.
  void OnSize(UINT nType, int cx, int cy);
  void OnGetMinMaxInfo(MINMAXINFO* info);
  void OnMouseMove(UINT flags, CPoint point);
  void OnContextMenu(CWnd* pWnd, CPoint point);
  void OnInitMenu(CMenu* pMenu);
  void OnPaint();
  void OnDestroy();
  void OnClose();
  LRESULT OnShowRequest(WPARAM order, LPARAM packageId);
  LRESULT OnWaitRequest(WPARAM, LPARAM);
  LRESULT OnPackageDeleted(WPARAM packageId, LPARAM);
  LRESULT OnQueryDragIcon(WPARAM, LPARAM);
  LRESULT OnDrawClipboardMessage(WPARAM, LPARAM);
  LRESULT OnChangeCbChainMessage(WPARAM removed, LPARAM next);
  LRESULT OnOrvexClipboard(WPARAM, LPARAM);
  void OnListItemChanged(NMHDR* header, LRESULT* result);
  void OnLButtonDown(UINT flags, CPoint point);
  LRESULT OnHeaderEnter(WPARAM, LPARAM);
  LRESULT OnHeaderClicked(WPARAM, LPARAM);

  // Commands.
  void OnNewPackage();
  void OnDuplicate();
  void OnDuplicateFromPopup();
  void OnDeletePackage();
  void OnLabelPrint();
  void OnClosePlayList();
  void OnPlay();
  void OnPlayButton();
  void OnPackagePlay();
  void OnDubbing();
  void OnDubButton();
  void OnPackageDubbing();
  void OnPlayContent();
  void OnDubContents();
  void OnCopyContent();
  void OnInsertContent();
  void OnDeleteContent();
  void OnMoveUp();
  void OnMoveDown();
  void OnEditText(UINT id);
  void OnUpdateCutCopyText(CCmdUI* ui);
  void OnUpdatePasteText(CCmdUI* ui);
  void OnUpdateMoveUp(CCmdUI* ui);
  void OnUpdateMoveDown(CCmdUI* ui);
  void OnDetailContent();
  void OnDetailPackage();
  void OnOrvexSettings();
  void OnHelp();
  void OnLookup();

  DECLARE_MESSAGE_MAP()

 private:
  // Sizes, place and looks (PlayListLayout.cpp).
  void SizeAndPlace();
  void LayOut(int clientWidth, int clientHeight);
  void MakeFonts();
  void MakeTooltips();
  void RegisterSkins();
  void SetSkinState(int control, LONG state);
  void EnableButton(int control, bool enable);
  // Clears the ready flag and disables the bar and the search window; the other way back.
  void BeginLongCommand();
  void EndLongCommand();
  void WriteStartupValues(int order);
  void PlayOrDubChoice(bool dub);
  void FillUrlCombo();
  // Shows a web page in the user's browser (an http or https address only).
  void OpenPage(const CString& url);

  // Fields of the window; the catalogue root is borrowed.
  bool m_bInitialised = false;
  int m_nListHeight = kDefaultListHeight;
  int m_nDesignWidth = kDesignWidth;
  int m_nDesignHeight = kDefaultListHeight + kHeaderHeight;
  bool m_bLabelHover = false;
  CFont m_fontSmall, m_fontNormal, m_fontLabelNormal, m_fontLabelBold;
  int m_nWindowHeight = 0, m_nWindowWidth = 0;
  int m_nMinHeight = 0, m_nMinWidth = kDefaultMinWidth;
  HWND m_hBarWnd = nullptr;
  CPlayListDoc m_doc{0};
  HACCEL m_hAccel = nullptr;
  CCoverArtStatic m_cover;
  HWND m_hNextViewer = nullptr;
  bool m_bJoinedChain = false;
  bool m_bDubbingEnabled = false;
  bool m_bOpticalRec = false;
  bool m_bImageAppInstalled = false;
  HANDLE m_hRequestEvent = nullptr;
  bool m_bReady = false;
  HWND m_hNotifyWnd = nullptr;
  IAVDBRoot* m_pRoot = nullptr;
  CButton m_play, m_dub, m_label, m_lookup;
  CEnterEdit m_name, m_creator, m_memo;
  CEdit m_length, m_kind;
  CContentsListCtrl m_list;
  CSkinDispatch m_skins;
  HBITMAP m_hMarks[3] = {};  // the marks of Play, Dub and Label
  LONG m_cookiePlay = 0, m_cookieDub = 0, m_cookieLabel = 0;
  CToolTipCtrl m_tipButtons, m_tipPackage;
  CProgramIcon m_icon;
  CMenu m_menu;
  bool m_bPublished = false;
};

}  // namespace shelfview

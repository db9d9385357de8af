// The playlist window's life: construction, initialisation, the message map, the show
// requests of the bar and the search window, and the orderly close.
#include "PlayListDlg.h"

#include "ListColumns.h"
#include "MessageBoxes.h"
#include "SettingsKeys.h"
#include "ShelfViewApp.h"
#include "ShelfViewResources.h"
#include "library/ShelfViewNames.h"
#include "platform/classlib/ddx.h"
#include "platform/clipboard.h"
#include "platform/controls/edit.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/objects.h"
#include "platform/resources.h"
#include "platform/ui.h"

namespace shelfview {

namespace {

// Takes the playlist window from construction to its own deletion and routes its messages.
// OnInitDialog connects the document to the catalogue, opens the startup package, lays out the
// controls and publishes the window handle last; m_bPublished then lets keys through
// PreTranslateMessage and permits the closing save. Show requests are answered only while m_bReady
// is set and m_hRequestEvent is signalled, two conditions the commands withdraw while they work.
// Every close goes through DestroyWindow: OnDestroy saves header and column widths while the
// controls still exist, and PostNcDestroy deletes the object.
constexpr UINT kMsgWaitRequest = WM_USER + 106;
constexpr UINT kMsgQueryDragIcon = 0x0037;
// Posted to itself when initialisation ended the window: it goes once Create returned.
constexpr UINT kMsgEndWindow = WM_APP + 58;

}  // namespace

// The Play and Dub buttons have handlers apart from the menu commands, because only the menu
// handlers first test for an empty list or disabled dubbing. Messages shared with other programs
// are mapped by registered number, which is known only at run time.
BEGIN_MESSAGE_MAP(CPlayListDlg, CDialog)
ON_WM_SIZE()
ON_WM_GETMINMAXINFO()
ON_WM_MOUSEMOVE()
ON_WM_CONTEXTMENU()
ON_WM_INITMENU()
ON_WM_PAINT()
ON_WM_DESTROY()
ON_WM_CLOSE()
ON_MESSAGE(WM_DRAWCLIPBOARD, &CPlayListDlg::OnDrawClipboardMessage)
ON_MESSAGE(WM_CHANGECBCHAIN, &CPlayListDlg::OnChangeCbChainMessage)
ON_MESSAGE(kMsgQueryDragIcon, &CPlayListDlg::OnQueryDragIcon)
ON_MESSAGE(library::kShowPackageRequest, &CPlayListDlg::OnShowRequest)
ON_MESSAGE(kMsgWaitRequest, &CPlayListDlg::OnWaitRequest)
ON_REGISTERED_MESSAGE(RegisteredMessage(library::kPackageDeletedMessage),
                      &CPlayListDlg::OnPackageDeleted)
ON_NOTIFY(LVN_ITEMCHANGED, kContentsList, &CPlayListDlg::OnListItemChanged)
ON_WM_LBUTTONDOWN()
ON_MESSAGE(kMsgHeaderEnter, &CPlayListDlg::OnHeaderEnter)
ON_MESSAGE(kMsgHeaderClicked, &CPlayListDlg::OnHeaderClicked)
ON_COMMAND(kCmdDetailContent, &CPlayListDlg::OnDetailContent)
ON_COMMAND(kCmdDetailPackage, &CPlayListDlg::OnDetailPackage)
ON_COMMAND(kCmdOrvexSettings, &CPlayListDlg::OnOrvexSettings)
ON_COMMAND(kCmdHelp, &CPlayListDlg::OnHelp)
ON_BN_CLICKED(kLookupButton, &CPlayListDlg::OnLookup)
ON_REGISTERED_MESSAGE(RegisteredMessage(kOrvexClipboardMessage), &CPlayListDlg::OnOrvexClipboard)
ON_COMMAND(kCmdNewPackage, &CPlayListDlg::OnNewPackage)
ON_COMMAND(kCmdDuplicate, &CPlayListDlg::OnDuplicate)
ON_COMMAND(kCmdDuplicateFromPopup, &CPlayListDlg::OnDuplicateFromPopup)
ON_COMMAND(kCmdDelete, &CPlayListDlg::OnDeletePackage)
ON_COMMAND(kCmdLabelPrint, &CPlayListDlg::OnLabelPrint)
ON_BN_CLICKED(kLabelButton, &CPlayListDlg::OnLabelPrint)
ON_COMMAND(kCmdClose, &CPlayListDlg::OnClosePlayList)
ON_COMMAND(kCmdPlay, &CPlayListDlg::OnPlay)
ON_BN_CLICKED(kPlayButton, &CPlayListDlg::OnPlayButton)
ON_COMMAND(kCmdPackagePlay, &CPlayListDlg::OnPackagePlay)
ON_COMMAND(kCmdDubbing, &CPlayListDlg::OnDubbing)
ON_BN_CLICKED(kDubButton, &CPlayListDlg::OnDubButton)
ON_COMMAND(kCmdPackageDubbing, &CPlayListDlg::OnPackageDubbing)
ON_COMMAND(kCmdPlayContent, &CPlayListDlg::OnPlayContent)
ON_COMMAND(kCmdDubContents, &CPlayListDlg::OnDubContents)
ON_COMMAND(kCmdCopyContent, &CPlayListDlg::OnCopyContent)
ON_COMMAND(kCmdInsertContent, &CPlayListDlg::OnInsertContent)
ON_COMMAND(kCmdDeleteContent, &CPlayListDlg::OnDeleteContent)
ON_COMMAND(kCmdMoveUp, &CPlayListDlg::OnMoveUp)
ON_COMMAND(kCmdMoveDown, &CPlayListDlg::OnMoveDown)
ON_COMMAND_RANGE(kCmdCopyText, kCmdPasteText, &CPlayListDlg::OnEditText)
ON_UPDATE_COMMAND_UI(kCmdCutText, &CPlayListDlg::OnUpdateCutCopyText)
ON_UPDATE_COMMAND_UI(kCmdCopyText, &CPlayListDlg::OnUpdateCutCopyText)
ON_UPDATE_COMMAND_UI(kCmdPasteText, &CPlayListDlg::OnUpdatePasteText)
ON_UPDATE_COMMAND_UI(kCmdMoveUp, &CPlayListDlg::OnUpdateMoveUp)
ON_UPDATE_COMMAND_UI(kCmdMoveDown, &CPlayListDlg::OnUpdateMoveDown)
END_MESSAGE_MAP()

CPlayListDlg::CPlayListDlg() : CDialog(kModule, kPlayListTemplate, nullptr) {
  m_hAccel = LoadAccelerators(kModule, kAccelerators);
  // Manual reset and signalled from the start: the zero-length wait in OnShowRequest then leaves
  // the event as it is. With automatic reset the first request would use up the signal and the
  // second would be refused.
  m_hRequestEvent = CreateEventA(nullptr, TRUE, TRUE, nullptr);
}

CPlayListDlg::~CPlayListDlg() {
  // Withdraws the handle that OnInitDialog published, so that the setting does not keep naming a
  // destroyed window.
  CDatabaseKey().WriteDword(library::kMainWindowHandleValue, 0);
  m_skins.ReleaseDispatch();
  for (HBITMAP mark : m_hMarks)
    if (mark) DeleteObject(mark);
  if (m_hAccel) DestroyAcceleratorTable(m_hAccel);
  if (m_hRequestEvent) CloseHandle(m_hRequestEvent);
  // The document goes with the window: it remembers the package it showed.
}

BOOL CPlayListDlg::Create(CWnd* pParent) {
  return CDialog::Create(pParent ? pParent->m_hWnd : nullptr);
}

LRESULT CPlayListDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Whatever the window does, it does with the library's resources.
  platform::res::ModuleScope library(kModule);
  // The window deletes its object while being destroyed, so this returns at once without touching
  // a member. The message is posted rather than handled inside OnInitDialog because Create is
  // still using the object there.
  if (message == kMsgEndWindow) {
    DestroyWindow();
    return 0;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

void CPlayListDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kPlayButton, m_play);
  DDX_Control(pDX, kDubButton, m_dub);
  DDX_Control(pDX, kLabelButton, m_label);
  DDX_Control(pDX, kLookupButton, m_lookup);
  DDX_Control(pDX, kCoverArt, m_cover);
  DDX_Control(pDX, kNameEdit, m_name);
  DDX_Control(pDX, kCreatorEdit, m_creator);
  DDX_Control(pDX, kMemoEdit, m_memo);
  DDX_Control(pDX, kLengthEdit, m_length);
  DDX_Control(pDX, kKindEdit, m_kind);
  DDX_Control(pDX, kContentsList, m_list);
}

BOOL CPlayListDlg::OnInitDialog() {
  Module().quietSave = false;
  m_bInitialised = true;
  m_bReady = true;
  // The base call runs DoDataExchange, which binds the control members to their windows; work on
  // the controls has to come after it.
  CDialog::OnInitDialog();
  AddFilteredWindow(m_hWnd);
  // The document needs the root and its owner window before OpenStockRoot and OpenStartupPackage
  // are called.
  m_doc.SetRoot(m_pRoot);
  m_doc.SetOwnerWindow(m_hBarWnd);
  Module().boxOwner = m_hWnd;
  Module().barWindow = m_hBarWnd;
  if (m_menu.Attach(LoadMenu(kModule, kWindowMenu))) SetMenu(&m_menu);
  RegisterSkins();
  m_icon.Set(m_hWnd, kModule, kIconMain);

  {
    CDatabaseKey key;
    CString stockPath;
    const bool havePath = key.ReadString("StockPath", stockPath) != 0;
    // A missing StockPath value is passed on as null, which keeps it apart from a path that was
    // read but is empty.
    if (!m_doc.OpenStockRoot(havePath ? stockPath.c_str() : nullptr)) {
      // Nothing is published; the window goes as soon as its creation has returned.
      EndDialog(IDCANCEL);
      ShowWindow(SW_HIDE);
      PostMessage(kMsgEndWindow);
      return FALSE;
    }
  }
  m_doc.OpenStartupPackage();

  CGeneralKey general;
  m_bDubbingEnabled = general.EnableControlTesslink();
  m_bOpticalRec = general.EnableOpticalRec();
  if (!m_bDubbingEnabled) {
    m_dub.ShowWindow(SW_HIDE);
    m_menu.DeleteMenu(kCmdDubbing, MF_BYCOMMAND);
    // Windows does not redraw a changed menu bar by itself.
    DrawMenuBar();
  }
  m_bImageAppInstalled = CImagloomKey().HasRootPath();

  m_list.Initialise(this);
  m_doc.ShowPackageHeader(&m_name, &m_creator, &m_kind, &m_length, &m_memo);
  m_cover.SetArea(4, 40, 76, 91);

  m_nListHeight = static_cast<int>(ReadDatabaseDword("ContentsListHeight", kDefaultListHeight));
  const int minListHeight =
      static_cast<int>(ReadDatabaseDword("ContentsListMinHeight", kDefaultListMinHeight));
  m_nMinWidth = static_cast<int>(ReadDatabaseDword("MainDlgMinWidth", kDefaultMinWidth));
  m_nDesignWidth = kDesignWidth;
  m_nDesignHeight = m_nListHeight + kHeaderHeight;
  SizeAndPlace();
  // Everything around the list keeps its height and only the list gives way: with the defaults of
  // 393 and 100, the minimum lies 293 below the window height.
  m_nMinHeight = m_nWindowHeight - m_nListHeight + minListHeight;
  MakeTooltips();
  CRect client;
  GetClientRect(&client);
  LayOut(client.Width(), client.Height());
  MakeFonts();
  // These limits hold for what the user types or pastes; text set by the program, as
  // ShowPackageHeader does, is not cut by them.
  m_name.SetLimitText(64);
  m_creator.SetLimitText(32);
  m_memo.SetLimitText(256);
  if (!general.ISearch()) m_lookup.ShowWindow(SW_HIDE);

  LoadContentsColumnWidths();
  m_doc.FillContentsList(&m_list);
  ShowPackageCover();
  m_cover.AcceptDrops(this);
  BOOL result = TRUE;
  // The stored order counts from 1 and list rows from 0, so order 3 selects row 2, while 0 or a
  // missing value selects nothing.
  const auto order = static_cast<int>(ReadDatabaseDword(library::kStartupContentsOrderValue, 0));
  if (order > 0) {
    m_list.SetItemState(order - 1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_list.SetFocus();
    // FALSE tells the dialog manager that the focus has been set already; with TRUE it would move
    // it to the first control.
    result = FALSE;
  }
  UpdateState();  // the list's selection-change processing
  m_hNextViewer = SetClipboardViewer(m_hWnd);
  // Kept apart from m_hNextViewer, which is null when no other viewer is in the chain, although
  // this window has joined and must leave it again.
  m_bJoinedChain = true;
  // Published only now, with package, list and layout in place, so that whoever finds the handle
  // meets a window that can answer.
  CDatabaseKey().WriteDword(library::kMainWindowHandleValue, HandleToDword(m_hWnd));
  m_bPublished = true;
  UpdateState();
  return result;
}

BOOL CPlayListDlg::PreTranslateMessage(MSG* pMsg) {
  // The library's windows see the bar's messages only through FilterDLLMsg.
  if (Module().filterDepth == 0 || !m_bPublished) return FALSE;
  // Menu states are refreshed before the accelerators are tried, since Windows sends no command
  // for an accelerator whose menu item is disabled.
  if (m_menu.m_hMenu) AfxUpdateMenu(&m_menu, this, FALSE, TRUE);
  if (m_tipButtons.m_hWnd) m_tipButtons.RelayEvent(pMsg);
  if (m_tipPackage.m_hWnd) m_tipPackage.RelayEvent(pMsg);
  // Enter and Escape in a name or memo edited in place end that edit, not the window's.
  // (handed to it here: no dialog handling of the loop may take them first).
  if (m_list.EditedColumn() != -1 && pMsg->message == WM_KEYDOWN &&
      (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE)) {
    ::DispatchMessage(pMsg);
    return TRUE;
  }
  // Accelerators come before the dialog handling, which would otherwise take keys such as Enter,
  // Tab and the arrows for itself.
  if (m_hAccel && TranslateAccelerator(m_hWnd, m_hAccel, pMsg)) return TRUE;
  return ::IsDialogMessage(m_hWnd, pMsg);
}

// ---- Show requests -------------------------------------------------------------------------

LRESULT CPlayListDlg::OnShowRequest(WPARAM order, LPARAM packageId) {
  // A request while a command runs, or while the package is being deleted, is refused at
  // once: the window never waits for the deletion on the bar's thread.
  if (!m_bReady || WaitForSingleObject(m_hRequestEvent, 0) != WAIT_OBJECT_0) {
    EnableBarAndSearch(false);
    ::MessageBox(m_hWnd, LoadText(kStrCloseWindowFirst), LoadText(kStrCloseWindowCaption), MB_OK);
    EnableBarAndSearch(true);
    // The sender gets -1 both for a refused request and for a package that could not be shown, and
    // 0 once it is shown.
    return -1;
  }
  const auto id = static_cast<long>(packageId);
  const auto row = static_cast<int>(order);
  if (!m_doc.ShowPackage(&m_list, id, row)) {
    ShowMessage(kStrPackageGone);
    return -1;
  }
  m_doc.ShowPackageHeader(&m_name, &m_creator, &m_kind, &m_length, &m_memo);
  ShowPackageCover();
  UpdateState();
  // Only a positive id becomes the startup package. The order is cut to its low 16 bits before it
  // is stored.
  if (id > 0) {
    CDatabaseKey key;
    key.WriteDword(library::kStartupContentsOrderValue, static_cast<WORD>(row));
    key.WriteDword(library::kStartupPackageIdValue, static_cast<DWORD>(id));
  }
  return 0;
}

// ---- The cover -------------------------------------------------------------------------------

int CPlayListDlg::ShowImageFile(const CString& path) { return ShowCoverFile(&m_cover, path); }

void CPlayListDlg::ShowPackageCover() { m_doc.ShowPackageCover(&m_cover); }

// Returns 1 only when the document took the image and the package was then saved; a save that
// fails gives 0 even though the document already has the image.
int CPlayListDlg::SetCoverImage(const CString& path) {
  if (!m_doc.SetCoverImage(path)) return 0;
  return CommitHeader(true) ? 1 : 0;
}

LRESULT CPlayListDlg::OnWaitRequest(WPARAM, LPARAM) {
  EnableWindow(FALSE);
  BeginWaitCursor();
  EnableWindow(TRUE);
  EndWaitCursor();
  return 0;
}

LRESULT CPlayListDlg::OnPackageDeleted(WPARAM packageId, LPARAM) {
  long id = 0;
  m_doc.GetPackageId(&id);
  // Notices about other packages are ignored. For the one shown, clearing m_bInitialised makes
  // OnDestroy skip its save, which would otherwise write to the deleted package.
  if (m_doc.HasPackage() && static_cast<long>(packageId) == id) {
    m_bInitialised = false;  // no header to save for a package that is gone
    SendMessage(WM_CLOSE);
  }
  return 0;
}

void CPlayListDlg::OnListItemChanged(NMHDR* header, LRESULT* result) {
  // A row's selection came or went: what the menus and buttons allow may change with it.
  const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
  // The exclusive or leaves just the state bits that changed: from focused (1) to focused and
  // selected (3) gives 2, the selection bit. A mere move of the focus passes without an update.
  if ((change->uChanged & LVIF_STATE) && ((change->uNewState ^ change->uOldState) & LVIS_SELECTED))
    UpdateState();
  *result = 0;
}

// ---- Menus, painting and the clipboard chain ------------------------------------------------

void CPlayListDlg::OnInitMenu(CMenu* pMenu) {
  Default();
  // Done after the default handling, so that this setting is the one that stands when the menu
  // opens.
  if (!IsIconic() && pMenu) pMenu->EnableMenuItem(SC_MINIMIZE, MF_BYCOMMAND | MF_ENABLED);
}

void CPlayListDlg::OnPaint() {
  if (!m_icon.PaintIfMinimized(m_hWnd)) Default();
}

LRESULT CPlayListDlg::OnQueryDragIcon(WPARAM, LPARAM) {
  return reinterpret_cast<LRESULT>(m_icon.Large());
}

LRESULT CPlayListDlg::OnDrawClipboardMessage(WPARAM w, LPARAM l) {
  // Each viewer has to pass the message on itself, or those behind it in the chain hear nothing of
  // the change.
  if (m_hNextViewer) ::SendMessage(m_hNextViewer, WM_DRAWCLIPBOARD, w, l);
  return 0;
}

LRESULT CPlayListDlg::OnChangeCbChainMessage(WPARAM removed, LPARAM next) {
  // When the next viewer leaves, its successor takes its place: with B and then C behind this
  // window, B's leaving makes C the next. Any other removal is passed along until it reaches the
  // viewer concerned.
  if (reinterpret_cast<HWND>(removed) == m_hNextViewer)
    m_hNextViewer = reinterpret_cast<HWND>(next);
  else if (m_hNextViewer)
    ::SendMessage(m_hNextViewer, WM_CHANGECBCHAIN, removed, next);
  return 0;
}

// ---- Closing -------------------------------------------------------------------------------

void CPlayListDlg::OnClose() { OnCancel(); }

// The order matters: the window is hidden first, the bar is then told while the object still
// exists, and DestroyWindow comes last because it leads to the object's deletion.
void CPlayListDlg::OnCancel() {
  CDialog::OnCancel();
  ShowWindow(SW_HIDE);
  if (m_hBarWnd) ::SendMessage(m_hBarWnd, RegisteredMessage(library::kClosedMessage), 0, 0);
  DestroyWindow();
}

void CPlayListDlg::OnDestroy() {
  // The parent gets this message before its child windows are destroyed, so the header's edits and
  // the list's columns can still be read. A deleted package, or a window that never got as far as
  // publishing itself, is not saved.
  if (!m_doc.Deleted() && m_bInitialised && m_bPublished && m_doc.HasPackage()) {
    // The closing save: no retries, no notice, no "already registered".
    Module().quietSave = true;
    m_doc.ReadPackageFields(&m_name, &m_creator, &m_memo);
    // No dialog may ask for another name any more, so when the name is taken the package's
    // SaveFields is called instead.
    if (!m_doc.SavePackage() && m_doc.NameTaken()) m_doc.Package()->SaveFields();
  }
  if (m_doc.HasPackage()) {
    CaptureContentsColumnWidths(&m_list);
    SaveContentsColumnWidths();
  }
  // Leaving has to happen while the window handle is valid; the next viewer is handed over so that
  // the chain closes behind this window.
  if (m_bJoinedChain) ChangeClipboardChain(m_hWnd, m_hNextViewer);
  m_bJoinedChain = false;
  RemoveFilteredWindow(m_hWnd);
  Default();
}

void CPlayListDlg::PostNcDestroy() {
  // Requires an object made with new, and ends the document and the other members along with the
  // window.
  delete this;
  Module().windowOpen = false;
}

}  // namespace shelfview

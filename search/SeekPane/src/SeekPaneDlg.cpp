// The window itself: creation, layout, saved settings, destruction, the error box, the
// modal bracket, and the routing of commands, menus and list notifications.
#include "SeekPaneDlg.h"

#include <algorithm>
#include <cstring>

#include "Dialogs.h"
#include "catalog.h"
#include "common/RegistryKey.h"
#include "platform/classlib/menu.h"
#include "platform/controls/message_box.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/text.h"
#include "platform/kernel/library.h"
#include "platform/registry.h"
#include "platform/resources.h"
#include "platform/shell/help.h"
#include "platform/shell_notify.h"
#include "platform/ui/metrics.h"
#include "platform/ui/pictures.h"
#include "resource.h"
#include "rows.h"
#include "search/SeekPane.h"
#include "uilibrary/uilibrary.h"

namespace seekpane {

namespace {

// The window's registered messages: registered once, before the first window opens (the
// library is loaded by then, and the program's home is set).
UINT g_msgClipboard = 0, g_msgPrefs = 0, g_msgDeleted = 0, g_msgModified = 0, g_msgChecked = 0;

// Longest setting text accepted, in bytes. MachineString compares after cutting at the first zero
// byte, so 2047 characters pass and 2048 give an empty string, not a shortened path.
constexpr size_t kMaxSettingText = 2047;

// A string value of the machine's key "SOFTWARE\Kova Corporation\Zentaro\<section>";
// empty when missing, not a string, or longer than the settings allow.
CString MachineString(const char* section, const char* name) {
  platform::registry::Value v;
  if (platform::registry::read_value(HKEY_LOCAL_MACHINE, CString(kZentaroKey) + section, name, v) !=
      ERROR_SUCCESS)
    return {};
  // REG_EXPAND_SZ is accepted as well, but no expansion is done here: the caller gets the text as
  // read_value delivers it.
  if (v.type != REG_SZ && v.type != REG_EXPAND_SZ) return {};
  std::string text = v.data;
  // Registry strings usually carry their terminator inside the data, and a std::string would keep
  // it as a character. Cutting at the first zero keeps it out of later path joins and comparisons.
  if (const size_t zero = text.find('\0'); zero != std::string::npos) text.resize(zero);
  if (text.size() > kMaxSettingText) return {};
  return text;
}

// Reads a machine-wide number. The fallback is returned for a missing value, for one of another
// type and for data shorter than four bytes, so a switch that was not set up reads as off.
DWORD MachineDword(const char* section, const char* name, DWORD fallback = 0) {
  platform::registry::Value v;
  if (platform::registry::read_value(HKEY_LOCAL_MACHINE, CString(kZentaroKey) + section, name, v) !=
          ERROR_SUCCESS ||
      v.type != REG_DWORD || v.data.size() < 4)
    return fallback;
  DWORD d;
  // The data is a byte string with no promised alignment, so the number is copied out, not read
  // through a cast pointer. The size test above keeps the copy inside the data.
  std::memcpy(&d, v.data.data(), 4);
  return d;
}

}  // namespace

// State shared by the exports and the window: root, owner, start mode, icon and the open window.
// It is built at the first call, so there is no dependence on the order in which static objects
// are initialised.
Globals& G() {
  static Globals g;
  return g;
}

void RegisterMessages() {
  // The static initialiser runs its lambda at the first call only, so SeekPaneFunc can call this
  // at each entry. Windows gives the same number for the same string to all programs of the
  // session, which is how sender and receiver agree.
  static const bool done = [] {
    g_msgClipboard = RegisterWindowMessageA(kOrvexClipboardMessage);
    g_msgPrefs = RegisterWindowMessageA("WM_PREFSSHEET_REQUESTED");
    g_msgDeleted = RegisterWindowMessageA(kSeekPaneToBarPkgDeleteMessage);
    g_msgModified = RegisterWindowMessageA(kBarToSeekPanePkgModifiedMessage);
    g_msgChecked = RegisterWindowMessageA("WM_CD_CHANGER_CHECKED");
    return true;
  }();
  (void)done;
}

// The numbers are private to this file and are read elsewhere through these functions. They return
// zero until RegisterMessages has run.
UINT ClipboardMessage() { return g_msgClipboard; }
UINT PrefsRequestedMessage() { return g_msgPrefs; }
UINT PackageDeletedMessage() { return g_msgDeleted; }
UINT PackageModifiedMessage() { return g_msgModified; }
UINT ChangerCheckedMessage() { return g_msgChecked; }

// A missing string resource gives empty text, so callers can pass the result on without a test.
CString LoadText(UINT id) { return platform::res::find_string(kModule, id).value_or(""); }

// A silent connection gets no error handler. The other kind captures this window to show its
// errors, so it must not be used after the window is gone.
std::unique_ptr<Connection> CSeekPaneDlg::NewConnection(bool silent) {
  if (silent) return std::make_unique<Connection>(nullptr);
  return std::make_unique<Connection>(
      [this](int code, const char* name) { ShowErrorBox(code, name); });
}

// Centres a dialog over its owner, else its parent, else the search window, then pushes it inside
// the work area of the nearest monitor. Size, z-order and activation stay as they are.
void PlaceDialog(HWND dialog) {
  HWND over = ::GetWindow(dialog, GW_OWNER);
  if (!over) over = ::GetParent(dialog);
  if (!over && G().searchWnd) over = G().searchWnd->m_hWnd;
  RECT d, o;
  ::GetWindowRect(dialog, &d);
  // With nothing to centre over, the dialog's own rectangle is used, so the centring below leaves
  // it in place and only the monitor limits can move it.
  if (!over || !::GetWindowRect(over, &o)) o = d;
  const int w = d.right - d.left, h = d.bottom - d.top;
  // An owner spanning 100 to 900 and a dialog 300 wide give x = (100 + 900 - 300) / 2 = 350, which
  // leaves 250 pixels on both sides.
  int x = (o.left + o.right - w) / 2, y = (o.top + o.bottom - h) / 2;
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  if (::GetMonitorInfo(::MonitorFromWindow(over ? over : dialog, MONITOR_DEFAULTTONEAREST), &mi)) {
    const RECT& a = mi.rcWork;
    // The right limit is applied first and the left one last, so the left edge wins when the
    // dialog is too wide. With a work area of 0 to 800 and a width of 1000, min gives -200 or less
    // and max brings it back to 0. The next line keeps the title bar reachable in the same way.
    x = std::max(static_cast<int>(a.left), std::min(x, static_cast<int>(a.right) - w));
    y = std::max(static_cast<int>(a.top), std::min(y, static_cast<int>(a.bottom) - h));
  }
  ::SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- Creation --------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CSeekPaneDlg, CDialog)
ON_WM_DESTROY()
ON_WM_CLOSE()
ON_WM_SIZE()
ON_WM_GETMINMAXINFO()
ON_WM_INITMENU()
ON_WM_CONTEXTMENU()
ON_WM_DRAWITEM()
ON_REGISTERED_MESSAGE(g_msgChecked, &CSeekPaneDlg::OnChangerCheckDone)
ON_REGISTERED_MESSAGE(g_msgModified, &CSeekPaneDlg::OnPackageModified)
ON_MESSAGE(WM_HELP, &CSeekPaneDlg::OnHelpMessage)
ON_MESSAGE(kOpenStartSource, &CSeekPaneDlg::OnOpenStartSource)
ON_COMMAND(ID_PLAY, &CSeekPaneDlg::OnCommandPlay)
ON_BN_CLICKED(IDC_PLAY, &CSeekPaneDlg::OnCommandPlay)
ON_COMMAND(ID_LIST_PLAY, &CSeekPaneDlg::OnCommandListPlay)
ON_COMMAND(ID_LIST_ADD, &CSeekPaneDlg::OnCommandAdd)
ON_COMMAND(ID_ADD_TO_PLAYLIST, &CSeekPaneDlg::OnCommandAdd)
ON_COMMAND(ID_LIST_DUBBING, &CSeekPaneDlg::OnCommandDubbing)
ON_COMMAND(ID_DUBBING, &CSeekPaneDlg::OnCommandDubbing)
ON_BN_CLICKED(IDC_DUBBING, &CSeekPaneDlg::OnCommandDubbing)
ON_COMMAND(ID_DEVICE_PLAY, &CSeekPaneDlg::PutDevice)
ON_COMMAND(ID_PACKAGE_DISPLAY, &CSeekPaneDlg::OpenSelectedDevice)
ON_BN_CLICKED(IDC_PACKAGE_LIST, &CSeekPaneDlg::OnPackageList)
ON_BN_CLICKED(IDC_VARIOUS_LIST, &CSeekPaneDlg::OnVariousList)
ON_BN_CLICKED(IDC_OBJECTIVE_SEARCH, &CSeekPaneDlg::OnObjectiveSearch)
ON_COMMAND(ID_CONTENTS_DISPLAY, &CSeekPaneDlg::ShowSelectedPackageContents)
ON_COMMAND(ID_LIST_CONTENTS_DISPLAY, &CSeekPaneDlg::ShowSelectedPackageContents)
ON_COMMAND(ID_SELECT_ALL, &CSeekPaneDlg::OnCommandSelectAll)
ON_COMMAND(ID_DELETE_PACKAGE, &CSeekPaneDlg::OnDeletePackage)
ON_COMMAND(ID_LABEL_PRINT, &CSeekPaneDlg::OnLabelPrint)
ON_COMMAND(ID_PACKAGE_DETAIL, &CSeekPaneDlg::OnPackageDetail)
ON_COMMAND(ID_CONTENT_DETAIL, &CSeekPaneDlg::OnContentDetail)
ON_COMMAND(ID_SETTINGS, &CSeekPaneDlg::OnCommandSettings)
ON_COMMAND(ID_HELP_TOPICS, &CSeekPaneDlg::OnCommandHelp)
ON_COMMAND(ID_CLOSE, &CSeekPaneDlg::OnCommandClose)
END_MESSAGE_MAP()

CSeekPaneDlg::CSeekPaneDlg() : CDialog(kModule, IDD_SEEKPANE) {}

// OnDestroy clears the pointer too; this covers an object deleted without passing through it, as
// SeekPaneFunc does when Create fails. The comparison leaves another window's pointer alone.
CSeekPaneDlg::~CSeekPaneDlg() {
  if (G().searchWnd == this) G().searchWnd = nullptr;
}

// Loads sizes, column widths and feature switches, and publishes the window handle. It needs
// m_hWnd, and must run before PlaceWindow and the column setup, which use what it loads.
void CSeekPaneDlg::ReadSettings() {
  CRegistryKey settings(kZentaroMaker, "Zentaro", kSeekPaneSection);
  DWORD v = 0;
  // A stored zero counts as missing and leaves the built-in size. A huge value such as 0xFFFFFFFF
  // turns into -1 in the cast and is raised to 1 by the clamp below.
  if (settings.ReadDword("SeekPaneMinWidth", v) && v) m_minWidth = static_cast<int>(v);
  if (settings.ReadDword("SeekPaneMinHeight", v) && v) m_minHeight = static_cast<int>(v);
  if (settings.ReadDword("SeekPaneDefWidth", v) && v) m_defWidth = static_cast<int>(v);
  if (settings.ReadDword("SeekPaneDefHeight", v) && v) m_defHeight = static_cast<int>(v);
  // Sizes from a damaged setting stay within what a screen can hold.
  m_minWidth = std::clamp(m_minWidth, 1, 8192);
  m_minHeight = std::clamp(m_minHeight, 1, 8192);
  m_defWidth = std::clamp(m_defWidth, 1, 8192);
  m_defHeight = std::clamp(m_defHeight, 1, 8192);

  HKEY key = nullptr;
  // The key is created here if needed, because PlaceWindow and SaveSettings only open an existing
  // one.
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kSeekPaneKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                      nullptr) == ERROR_SUCCESS) {
    const DWORD handle = HandleToDword(m_hWnd);
    // The handle is in the registry while the window is open; SaveSettings puts zero there at
    // closing.
    RegSetValueExA(key, kSeekPaneHwndValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&handle),
                   sizeof handle);
    // Takes over a stored width only if it is a DWORD from 1 to 4095. Otherwise the member keeps
    // its default, so one bad value spoils no other column.
    auto width = [&](const char* format, int i, int& out) {
      char name[32];
      std::snprintf(name, sizeof name, format, i);
      DWORD value = 0, size = sizeof value, type = 0;
      if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
              ERROR_SUCCESS &&
          type == REG_DWORD && value != 0 && value < 4096)
        out = static_cast<int>(value);
    };
    for (int i = 0; i < 5; ++i) {
      width("PackageWidth%d", i, m_packageWidths[i]);
      width("ContentsWidth%d", i, m_contentsWidths[i]);
    }
    RegCloseKey(key);
  }
  // Both switches fall back to zero, so dubbing and the optical variant stay off on a machine
  // without these values.
  m_tesslinkEnabled = MachineDword("general", "EnableControlTesslink");
  m_opticalRecEnabled = MachineDword("general", "EnableOpticalRec");
}

// Builds the window in an order that matters: menu, settings, attached controls, placement, fonts,
// columns, buttons. The later steps read what the earlier ones loaded or attached.
BOOL CSeekPaneDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // From here a further SeekPaneFunc call returns without making a second window, and
  // SeekPaneFilterMsg begins to pass messages in.
  G().searchWnd = this;
  // The menu comes before PlaceWindow, whose size calculation counts a menu bar, and before the
  // removal of the dubbing entry below.
  if (HMENU menu = LoadMenu(kModule, IDR_MENU)) ::SetMenu(m_hWnd, menu);
  ReadSettings();
  if (!m_tesslinkEnabled) {
    if (HWND dub = ::GetDlgItem(m_hWnd, IDC_DUBBING)) ::ShowWindow(dub, SW_HIDE);
    if (HMENU menu = ::GetMenu(m_hWnd)) ::DeleteMenu(menu, ID_DUBBING, MF_BYCOMMAND);
  }

  // Attaches the C++ objects to the controls made from the dialog template. This must precede
  // PlaceWindow: OnSize lays the lists out only once m_listDevices has a handle.
  m_listDevices.SubclassDlgItem(IDC_DEVICES, this);
  m_listPackages.SubclassDlgItem(IDC_PACKAGES, this);
  m_listContents.SubclassDlgItem(IDC_CONTENTS, this);
  // Both lists pass their drawing back to this window; without an owner CRowList::DrawItem draws
  // nothing.
  m_listPackages.m_owner = m_listContents.m_owner = this;
  m_lineTop.SubclassDlgItem(IDC_LINE_TOP, this);
  m_lineMid.SubclassDlgItem(IDC_LINE_MID, this);
  m_lineVert.SubclassDlgItem(IDC_LINE_VERT, this);

  // The device pictures: a strip of 16-pixel images, then two more, white transparent.
  if (m_imageList.Attach(
          ImageList_LoadBitmap(kModule, MAKEINTRESOURCE(IDB_DEVICES), 16, 1, RGB(255, 255, 255)))) {
    for (UINT id : {IDB_OPTICAL, IDB_CHANGER}) {
      if (HBITMAP bmp = LoadBitmap(kModule, MAKEINTRESOURCE(id))) {
        // The image list keeps its own copy of the pixels, so the bitmap can be deleted at once.
        ImageList_AddMasked(m_imageList, bmp, RGB(255, 255, 255));
        DeleteObject(bmp);
      }
    }
  }

  m_defaultJacketPath = MachineString("Vitrana", "DefaultJacketPath");
  m_mdPlayerPath = MachineString("MD", "InstalledPath");
  FillDeviceList();
  std::this_thread::yield();
  PlaceWindow();

  // The lists and buttons take the dialog's face at a height of 12 pixels.
  if (HFONT dialog_font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT))) {
    LOGFONT lf{};
    if (GetObject(dialog_font, sizeof lf, &lf)) {
      // A negative height asks for the height of the characters; a positive 12 would mean the
      // whole cell including leading, and so smaller letters.
      lf.lfHeight = -12;
      // Controls do not copy a font they are given, so it has to be a member that lives as long as
      // they do.
      if (m_font.CreateFontIndirect(&lf)) {
        for (int id : {IDC_DEVICES, IDC_PACKAGES, IDC_CONTENTS, IDC_PACKAGE_LIST, IDC_VARIOUS_LIST,
                       IDC_OBJECTIVE_SEARCH, IDC_LABEL_DEVICES, IDC_LABEL_PACKAGES,
                       IDC_LABEL_CONTENTS, IDC_PLAY, IDC_DUBBING})
          ::SendDlgItemMessage(m_hWnd, id, WM_SETFONT, reinterpret_cast<WPARAM>(HFONT(m_font)),
                               TRUE);
      }
    }
  }

  if (HICON big = reinterpret_cast<HICON>(
          LoadImage(kModule, MAKEINTRESOURCE(IDI_SEEKPANE), IMAGE_ICON, 32, 32, LR_SHARED)))
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
  if (HICON small = reinterpret_cast<HICON>(
          LoadImage(kModule, MAKEINTRESOURCE(IDI_SEEKPANE), IMAGE_ICON, 16, 16, 0)))
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));

  for (CListCtrl* list :
       std::initializer_list<CListCtrl*>{&m_listDevices, &m_listPackages, &m_listContents})
    list->SetExtendedStyle(list->GetExtendedStyle() | LVS_EX_FULLROWSELECT);
  // First row for packages, second for contents; they differ only in the second heading. The five
  // columns are also counted in ReadSettings, SaveSettings and DrawRow and filled by AddPackageRow
  // and AddContentsRow, so a new column has to be added in all of them.
  const UINT headers[2][5] = {
      {IDS_COL_NO, IDS_COL_PACKAGE, IDS_COL_FORMAT, IDS_COL_TIME, IDS_COL_MEMO},
      {IDS_COL_NO, IDS_COL_CONTENTS, IDS_COL_FORMAT, IDS_COL_TIME, IDS_COL_MEMO}};
  for (int i = 0; i < 5; ++i) {
    m_listPackages.InsertColumn(i, LoadText(headers[0][i]), LVCFMT_LEFT, m_packageWidths[i]);
    m_listContents.InsertColumn(i, LoadText(headers[1][i]), LVCFMT_LEFT, m_contentsWidths[i]);
  }

  LayoutStaticParts();
  SetupButtons();

  m_helpPath = MachineString("general", "HelpPath");
  G().defaultSearchPath = MachineString("general", "SearchPath");
  m_helpTopic = MachineDword("general", "HelpTopicSearch");

  // The source to open at start, once the window shows (its dialogs open over it).
  const int mode = G().deviceMode;
  // Modes 1 to 3 need a changer row, the disk mode needs the disk row, and a negative row means
  // there is none. The message is posted, not sent, so it is handled after Create has returned to
  // SeekPaneFunc and the window is shown.
  if ((mode >= 1 && mode <= 3 && m_changerRow >= 0) || (mode == kSeekPaneStartHdd && m_hddRow >= 0))
    PostMessage(kOpenStartSource);

  if (m_toolTip.Create(this)) {
    m_toolTip.AddTool(GetDlgItem(IDC_PLAY), LoadText(IDS_PLAY));
    m_toolTip.AddTool(GetDlgItem(IDC_DUBBING), LoadText(IDS_SPECIFY_DUBBING));
    m_toolTip.Activate(TRUE);
  }
  // TRUE lets the dialog manager give the focus to the first control.
  return TRUE;
}

void CSeekPaneDlg::PlaceWindow() {
  // The default size is that of the client area; AdjustWindowRect adds frame, caption and menu bar
  // to get the outer size used below.
  CRect r(0, 0, m_defWidth, m_defHeight);
  AdjustWindowRect(&r, GetStyle(), TRUE);
  const int width = r.Width(), height = r.Height();
  SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

  CString saved;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kSeekPaneKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    // One byte is held back, so the buffer ends in zero whatever is stored. This is needed because
    // SaveSettings writes the text without its terminator. A value longer than 127 bytes makes the
    // query fail and leaves the saved text empty.
    char text[128] = {};
    DWORD size = sizeof text - 1, type = 0;
    if (RegQueryValueExA(key, "SeekPanePlace", nullptr, &type, reinterpret_cast<BYTE*>(text),
                         &size) == ERROR_SUCCESS &&
        type == REG_SZ)
      saved = CString(text, strnlen(text, size));
    RegCloseKey(key);
  }
  const std::optional<Placement> place = ParsePlacement(saved);
  // A placement far off any screen is taken as damaged; coordinates a screen can hold.
  auto sane = [](int v) { return v >= -32768 && v <= 32767; };
  if (place && sane(place->left) && sane(place->top)) {
    WINDOWPLACEMENT wp;
    wp.flags = static_cast<UINT>(place->flags);
    // The stored text carries no show state: the window opens in its normal state.
    wp.showCmd = SW_SHOWNORMAL;
    wp.ptMaxPosition = {place->max_x, place->max_y};
    wp.ptMinPosition = {place->min_x, place->min_y};
    wp.rcNormalPosition = {place->left, place->top, place->left + width, place->top + height};
    ::SetWindowPlacement(m_hWnd, &wp);
    return;
  }
  // Without a live owner the rectangle stays at zero and the window opens at 40, 60. An owner at
  // 100, 200 gives 140, 260, which leaves its caption in view.
  CRect owner(0, 0, 0, 0);
  if (G().owner && ::IsWindow(G().owner)) ::GetWindowRect(G().owner, &owner);
  SetWindowPos(nullptr, owner.left + 40, owner.top + 60, width, height,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

// Places the controls that do not depend on the window's size, in pixels, so one call at creation
// is enough. OnSize handles the lists and lines, and its numbers must fit these: the packages
// label ends at 35 + 12 = 47 and its list begins at 48.
void CSeekPaneDlg::LayoutStaticParts() {
  auto place = [&](int id, int x, int y, int w, int h) {
    if (HWND c = ::GetDlgItem(m_hWnd, id)) ::MoveWindow(c, x, y, w, h, TRUE);
  };
  place(IDC_PACKAGE_LIST, 10, 264, 104, 24);
  place(IDC_VARIOUS_LIST, 10, 292, 104, 24);
  place(IDC_OBJECTIVE_SEARCH, 10, 320, 104, 24);
  place(IDC_PLAY, 6, 3, 24, 24);
  place(IDC_DUBBING, 31, 3, 24, 24);
  place(IDC_LABEL_DEVICES, 10, 35, 96, 12);
  place(IDC_LABEL_PACKAGES, 132, 35, 96, 12);
  place(IDC_LABEL_CONTENTS, 132, 179, 96, 12);
}

void CSeekPaneDlg::SetupButtons() {
  // If the UI library's object cannot be created, the three text buttons keep their ordinary look
  // and still work.
  if (m_textButtons.CreateDispatch(outside::uilibrary::CLSID_UITextButton)) {
    for (int id : {IDC_PACKAGE_LIST, IDC_VARIOUS_LIST, IDC_OBJECTIVE_SEARCH}) {
      // The cookie is dropped because the state of these buttons is not changed later. The picture
      // buttons keep theirs for SetButtonState.
      LONG cookie = 0;
      m_textButtons.Invoke1FiveB(static_cast<LONG>(HandleToDword(::GetDlgItem(m_hWnd, id))), 0x602,
                                 1, 0, 100, &cookie);
    }
  }
  // The picture buttons draw their marks themselves, and hand them to the UI library's
  // look too, so they show whether or not the library dresses them.
  if (m_buttonPictures.Create(16, 16, ILC_COLOR24 | ILC_MASK, 2, 0)) {
    for (UINT bitmap : {IDB_PLAY, IDB_DUBBING}) {
      if (HBITMAP bmp = LoadBitmap(kModule, MAKEINTRESOURCE(bitmap))) {
        // Magenta becomes transparent. The order of loading fixes the image numbers
        // DrawPictureButton relies on: 0 for play, 1 for dubbing.
        ImageList_AddMasked(m_buttonPictures, bmp, RGB(255, 0, 255));
        // The buttons receive these same handles through BM_SETIMAGE and do not take them over, so
        // they are kept here and deleted in OnDestroy.
        m_buttonBitmaps.push_back(bmp);
      }
    }
  }
  for (size_t i = 0; i < m_buttonBitmaps.size() && i < 2; ++i)
    ::SendDlgItemMessage(m_hWnd, i == 0 ? IDC_PLAY : IDC_DUBBING, BM_SETIMAGE, IMAGE_BITMAP,
                         reinterpret_cast<LPARAM>(m_buttonBitmaps[i]));
  if (m_iconButtons.CreateDispatch(outside::uilibrary::CLSID_UIBitmapButton)) {
    m_iconButtons.Invoke1FiveC(static_cast<LONG>(HandleToDword(::GetDlgItem(m_hWnd, IDC_PLAY))), 0,
                               IDB_PLAY, 0x600, 1, &m_playCookie);
    m_iconButtons.Invoke1FiveC(static_cast<LONG>(HandleToDword(::GetDlgItem(m_hWnd, IDC_DUBBING))),
                               0, IDB_DUBBING, 0x600, 1, &m_dubCookie);
  }
  // Both start disabled; UpdateSelectionState decides once a list is clicked or gets the focus.
  // This has to follow the calls above, which supply the cookies.
  SetButtonState(IDC_PLAY, false);
  SetButtonState(IDC_DUBBING, false);
}

void CSeekPaneDlg::SetButtonState(int id, bool enabled) {
  ::EnableWindow(::GetDlgItem(m_hWnd, id), enabled);
  // A button has two states to keep in step, the window's own and the library's look. A zero
  // cookie means the library did not take the button, and then only the window state changes. An
  // id other than IDC_PLAY is taken as the dubbing button.
  const LONG cookie = id == IDC_PLAY ? m_playCookie : m_dubCookie;
  if (m_iconButtons.m_lpDispatch && cookie) m_iconButtons.Invoke2OneB(cookie, enabled ? 1 : 3);
}

void CSeekPaneDlg::OnSize(UINT type, int cx, int cy) {
  CDialog::OnSize(type, cx, cy);
  // WM_SIZE can arrive during creation, before the controls are attached. One test is enough,
  // since OnInitDialog attaches them all together.
  if (!m_listDevices.m_hWnd) return;
  const int W = cx, H = cy;
  m_listDevices.MoveWindow(8, 48, 105, 94);
  // A list starting at 132 with width W - 136 ends 4 pixels before the right edge: at W = 640 it
  // spans 132 to 636. Only the contents list and the vertical line grow with the height.
  m_listPackages.MoveWindow(132, 48, W - 136, 120);
  m_listContents.MoveWindow(132, 194, W - 136, H - 200);
  m_lineTop.MoveWindow(2, 0, W - 12, 2);
  m_lineMid.MoveWindow(2, 29, W - 12, 2);
  m_lineVert.MoveWindow(122, 29, 2, H - 36);
  for (CListCtrl* list :
       std::initializer_list<CListCtrl*>{&m_listDevices, &m_listPackages, &m_listContents})
    list->Invalidate();
}

void CSeekPaneDlg::OnGetMinMaxInfo(MINMAXINFO* mmi) {
  CDialog::OnGetMinMaxInfo(mmi);
  // These limits apply to the outer window with its frame, unlike the default size, which is that
  // of the client area.
  mmi->ptMinTrackSize = {m_minWidth, m_minHeight};
}

// ---- Closing ---------------------------------------------------------------------------

void CSeekPaneDlg::OnCommandClose() { PostMessage(WM_CLOSE); }
// The window is modeless, so it is destroyed, not ended with a result. That leads through
// OnDestroy to PostNcDestroy, which deletes the object.
void CSeekPaneDlg::OnClose() { DestroyWindow(); }
// Escape ends here, because IsDialogMessage turns it into a cancel command.
void CSeekPaneDlg::OnCancel() { DestroyWindow(); }

// Blocks the window's thread until the check thread has finished. The flag is lowered before the
// wait begins, and the thread is joined before its object is released, since destroying a joinable
// std::thread ends the program.
void CSeekPaneDlg::WaitForCheck() {
  m_postCheckDone = false;
  if (m_pCheckThread) {
    if (m_pCheckThread->joinable()) m_pCheckThread->join();
    m_pCheckThread.reset();
  }
}

// Must run while the window and its lists still exist, since it reads their placement and column
// widths. If the key cannot be opened, nothing is saved.
void CSeekPaneDlg::SaveSettings() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kSeekPaneKey, 0, KEY_WRITE, &key) != ERROR_SUCCESS) return;
  WINDOWPLACEMENT wp;
  if (::GetWindowPlacement(m_hWnd, &wp)) {
    Placement p{static_cast<int>(wp.flags), static_cast<int>(wp.length), wp.ptMaxPosition.x,
                wp.ptMaxPosition.y,         wp.ptMinPosition.x,          wp.ptMinPosition.y,
                wp.rcNormalPosition.left,   wp.rcNormalPosition.top,     wp.rcNormalPosition.right,
                wp.rcNormalPosition.bottom};
    const CString text = FormatPlacement(p);
    // The length leaves out the terminating zero; PlaceWindow reads the text with a bounded length
    // for that reason.
    RegSetValueExA(key, "SeekPanePlace", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>(text.size()));
  }
  // Zero tells readers of the value that no search window is open.
  const DWORD zero = 0;
  RegSetValueExA(key, kSeekPaneHwndValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zero),
                 sizeof zero);
  for (int i = 0; i < 5; ++i) {
    char name[32];
    // A negative width would become a huge DWORD, so it is stored as zero. ReadSettings rejects
    // zero, so a column closed up completely comes back at its default width.
    DWORD w = static_cast<DWORD>(std::max(0, m_listPackages.GetColumnWidth(i)));
    std::snprintf(name, sizeof name, "PackageWidth%d", i);
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&w), sizeof w);
    w = static_cast<DWORD>(std::max(0, m_listContents.GetColumnWidth(i)));
    std::snprintf(name, sizeof name, "ContentsWidth%d", i);
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&w), sizeof w);
  }
  RegCloseKey(key);
}

// Runs while the child controls still exist, because a parent gets WM_DESTROY before its children
// do. The check thread is waited for first, so that it has ended before the members below are
// released.
void CSeekPaneDlg::OnDestroy() {
  WaitForCheck();
  // After this the message filter stops serving this window, and SeekPaneFunc may open a new one.
  if (G().searchWnd == this) G().searchWnd = nullptr;
  // A modal bracket left open (the window closed under a dialog) gives the windows back.
  while (m_modalDepth > 0) EndModal();
  m_imageList.DeleteImageList();
  m_buttonPictures.DeleteImageList();
  for (HBITMAP bmp : m_buttonBitmaps) DeleteObject(bmp);
  m_buttonBitmaps.clear();
  m_contentCache.clear();
  m_haveCache = false;
  SaveSettings();
  CDialog::OnDestroy();
}

// The object owns itself: SeekPaneFunc makes it with new, and this last step of destruction
// deletes it. It must not live on the stack, and no member may be touched afterwards.
void CSeekPaneDlg::PostNcDestroy() { delete this; }

// ---- Errors and modality ---------------------------------------------------------------

void CSeekPaneDlg::ShowErrorBox(int code, const char* name) {
  // The general text stands for codes not listed below. A name, when given, goes on a second line
  // under the message.
  UINT id = IDS_ERROR;
  switch (code) {
    case 101: id = IDS_ERR_CREATE; break;
    case 102: id = IDS_ERR_INIT; break;
    case 103: id = IDS_ERR_OPEN; break;
    case 104: id = IDS_ERR_SHORTCUT; break;
    case 501: id = IDS_ERR_UNPLAYABLE; break;
    case 502: id = IDS_ERR_DELETE; break;
    case 503: id = IDS_DRIVE_IN_USE; break;
    case 600: id = IDS_NO_PACKAGE; break;
    case 601: id = IDS_NO_CONTENT; break;
    default: break;
  }
  CString text = LoadText(id);
  if (name) text = CString::Formatted("%s\n%s", text.c_str(), name);
  // The message box disables only its own parent, this window. The bracket keeps the owner and the
  // playlist window from being used meanwhile.
  BeginModal();
  ::MessageBox(m_hWnd, text, LoadText(IDS_SELECT_PACKAGE), MB_OK | MB_ICONEXCLAMATION);
  EndModal();
}

// Opens a bracket that may be nested: the outermost call disables the windows and inner ones only
// count. Two calls bring the depth to 2; the first EndModal lowers it to 1 and changes nothing,
// the second reaches 0 and gives the windows back.
void CSeekPaneDlg::BeginModal() {
  if (m_modalDepth++ > 0) return;
  // Records whether this bracket did the disabling. An owner that was already disabled stays so at
  // the end, since someone else has to release it.
  m_ownerDisabled = G().owner && ::IsWindow(G().owner) && ::IsWindowEnabled(G().owner);
  if (m_ownerDisabled) ::EnableWindow(G().owner, FALSE);
  m_playlistDisabled = false;
  if (FindPlaylistWindow() && m_hPlaylistWnd && ::IsWindowEnabled(m_hPlaylistWnd)) {
    // EnableWindow returns zero if the window was enabled before the call, so the flag is set only
    // when this call changed something.
    m_playlistDisabled = ::EnableWindow(m_hPlaylistWnd, FALSE) == 0;
  }
}

void CSeekPaneDlg::EndModal() {
  // A surplus call does nothing, so the depth does not fall below zero.
  if (m_modalDepth <= 0 || --m_modalDepth > 0) return;
  // The owner may have been destroyed while the dialog was open, so its handle is tested again.
  if (m_ownerDisabled && ::IsWindow(G().owner)) ::EnableWindow(G().owner, TRUE);
  if (m_playlistDisabled && m_hPlaylistWnd && ::IsWindow(m_hPlaylistWnd))
    ::EnableWindow(m_hPlaylistWnd, TRUE);
  m_ownerDisabled = m_playlistDisabled = false;
}

// ---- Messages of the loop --------------------------------------------------------------

BOOL CSeekPaneDlg::PreTranslateMessage(MSG* pMsg) {
  // The tool tip sees mouse messages only through this relay. It comes first because
  // IsDialogMessage dispatches the messages it handles itself; a TRUE result tells the caller not
  // to dispatch them again.
  if (m_toolTip.m_hWnd) m_toolTip.RelayEvent(pMsg);
  return ::IsDialogMessage(m_hWnd, pMsg);
}

LRESULT CSeekPaneDlg::OnOpenStartSource(WPARAM, LPARAM) {
  // The mode is read anew, not carried in the message, so a SeekPaneFunc call made in between can
  // change it. The row is therefore tested again below.
  const int mode = G().deviceMode;
  const int row = mode == kSeekPaneStartHdd ? m_hddRow : m_changerRow;
  if (row < 0) return 0;
  m_listDevices.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  OpenSelectedDevice();
  return 0;
}

LRESULT CSeekPaneDlg::OnHelpMessage(WPARAM, LPARAM) {
  OnCommandHelp();
  return TRUE;
}

void CSeekPaneDlg::OnCommandHelp() {
  if (m_helpPath.IsEmpty()) return;
  platform::shell::CallHtmlHelp(m_hWnd, m_helpPath, HH_HELP_CONTEXT, m_helpTopic);
}

void CSeekPaneDlg::OnCommandSettings() {
  // The settings sheet is left to the owner program: it is asked by a posted message, and without
  // a live owner the command does nothing.
  if (G().owner && ::IsWindow(G().owner)) ::PostMessage(G().owner, g_msgPrefs, 2, 0);
}

void CSeekPaneDlg::OnCommandSelectAll() {
  for (int i = 0; i < m_listContents.GetItemCount(); ++i)
    m_listContents.SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
  m_listContents.Invalidate();
}

// ---- Lists -----------------------------------------------------------------------------

int CSeekPaneDlg::SelectedRow(const CListCtrl& list) const {
  // Starting at -1 includes row 0 in the search. The result is the first selected row, or -1 if
  // there is none.
  return list.GetNextItem(-1, LVNI_SELECTED);
}

std::vector<int> CSeekPaneDlg::SelectedRows(const CListCtrl& list) const {
  std::vector<int> rows;
  // Each search starts after the row last found, so the rows come back in ascending order; with no
  // selection the vector is empty.
  for (int i = list.GetNextItem(-1, LVNI_SELECTED); i >= 0; i = list.GetNextItem(i, LVNI_SELECTED))
    rows.push_back(i);
  return rows;
}

// Resets what described the old rows along with the rows themselves. A catalogue flag left behind
// would keep menu entries such as delete and detail enabled on an empty list.
void CSeekPaneDlg::EmptyPackages() {
  m_listPackages.DeleteAllItems();
  m_pkgIsCatalogue = 0;
  m_slotListChanger = 0;
  m_sortColumn = -1;
  m_sortState = 0;
}

void CSeekPaneDlg::EmptyContents() {
  m_listContents.DeleteAllItems();
  m_cntIsCatalogue = 0;
}

void CSeekPaneDlg::AddPackageRow(int n, const CString& name, const CString& kind,
                                 const CString& time, const CString& memo, DWORD value) {
  // Appends at the end and fills the row that InsertItem reports. The time column is also data:
  // SelectedPackageSeconds reads it back to decide whether a package can be played. The value
  // stored with the row tells later whether it is a catalogue row and, masked with kIdMask, gives
  // its id.
  const int row = m_listPackages.InsertItem(m_listPackages.GetItemCount(), RowNumber(n));
  m_listPackages.SetItemText(row, 1, name);
  m_listPackages.SetItemText(row, 2, kind);
  m_listPackages.SetItemText(row, 3, time);
  m_listPackages.SetItemText(row, 4, memo);
  m_listPackages.SetItemData(row, value);
}

void CSeekPaneDlg::AddContentsRow(int n, const CString& name, const CString& format,
                                  const CString& time, const CString& memo, DWORD value) {
  const int row = m_listContents.InsertItem(m_listContents.GetItemCount(), RowNumber(n));
  m_listContents.SetItemText(row, 1, name);
  m_listContents.SetItemText(row, 2, format);
  m_listContents.SetItemText(row, 3, time);
  m_listContents.SetItemText(row, 4, memo);
  m_listContents.SetItemData(row, value);
}

// A list of one row shows its number as "  1".
void CSeekPaneDlg::OneRowSummary(const CString& text, DWORD value) {
  EmptyPackages();
  AddPackageRow(1, text, "", "", "", value);
  m_listPackages.SetItemText(0, 0, "  1");
}

// The format must take exactly one int, the row number counted from 1. With "%3d" the first row
// becomes "  1".
void CSeekPaneDlg::RenumberPackages(const char* format) {
  for (int i = 0; i < m_listPackages.GetItemCount(); ++i)
    m_listPackages.SetItemText(i, 0, CString::Formatted(format, i + 1));
}

BOOL CSeekPaneDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
  const int id = static_cast<int>(hdr->idFrom);
  const UINT code = hdr->code;
  if (id == IDC_DEVICES && code == NM_DBLCLK) {
    OpenSelectedDevice();
    return TRUE;
  }
  if (id == IDC_PACKAGES || id == IDC_CONTENTS) {
    // These numbers are used throughout: 1 is the contents list, 2 the packages list.
    // m_lastMenuList and the result of ActiveList follow the same scheme.
    const int list = id == IDC_CONTENTS ? 1 : 2;
    switch (code) {
      case NM_CLICK:
      case NM_RCLICK:
      // Focus counts like a click, so reaching a list with the Tab key also makes it the current
      // one.
      case NM_SETFOCUS: ListClicked(list); break;
      case NM_DBLCLK:
        ListClicked(list);
        if (list == 2) {
          ShowSelectedPackageContents();
        } else {
          // The argument says what the rows are handed over for: 1 for a drag, 2 to play, 3 to add
          // to the playlist. PutPackageRow takes the same numbers.
          PutContentRows(2);
        }
        return TRUE;
      case LVN_COLUMNCLICK:
        if (list == 2) OnColumnClick(reinterpret_cast<const NMLISTVIEW*>(lParam)->iSubItem);
        return TRUE;
      case LVN_BEGINDRAG:
        if (list == 2) {
          PutPackageRow(1);
        } else {
          PutContentRows(1);
        }
        return TRUE;
      default: break;
    }
  }
  return CDialog::OnNotify(wParam, lParam, pResult);
}

void CSeekPaneDlg::ListClicked(int list) {
  // Set before the update, which reads it to choose the list it examines.
  m_lastMenuList = list;
  UpdateSelectionState();
}

// Each column of a row as plain text on an opaque background (the selection's colours
// for a selected row), column 0 in the row's own rectangle.
void CSeekPaneDlg::OnDrawItem(int id, DRAWITEMSTRUCT* dis) {
  // Only the two picture buttons are drawn here; the base class passes other controls on to their
  // own objects.
  if (id == IDC_PLAY || id == IDC_DUBBING) {
    DrawPictureButton(id, dis);
    return;
  }
  CDialog::OnDrawItem(id, dis);
}

void CRowList::DrawItem(DRAWITEMSTRUCT* dis) {
  if (m_owner) m_owner->DrawRow(*this, dis);
}

void CSeekPaneDlg::DrawRow(CListCtrl& list, DRAWITEMSTRUCT* dis) {
  const int row = static_cast<int>(dis->itemID);
  const bool selected = (list.GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED) != 0;
  HDC dc = dis->hDC;
  const COLORREF back = GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
  const COLORREF fore = GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
  HBRUSH brush = CreateSolidBrush(back);
  FillRect(dc, &dis->rcItem, brush);
  DeleteObject(brush);
  // The device context belongs to the list control, so its colours and mode are remembered here
  // and put back at the end.
  const COLORREF old_back = SetBkColor(dc, back);
  const COLORREF old_text = SetTextColor(dc, fore);
  const int old_mode = SetBkMode(dc, OPAQUE);
  for (int column = 0; column < 5; ++column) {
    CRect cell;
    if (column == 0) {
      cell = dis->rcItem;
      cell.right = cell.left + list.GetColumnWidth(0);
    } else if (!list.GetSubItemRect(row, column, LVIR_LABEL, cell)) {
      continue;
    }
    const CString text = list.GetItemText(row, column);
    CRect inner = cell;
    inner.left += 2;
    // DT_NOPREFIX shows an ampersand in a title as it is; otherwise it would vanish and underline
    // the next letter.
    DrawText(dc, text, -1, &inner, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  SetBkMode(dc, old_mode);
  SetTextColor(dc, old_text);
  SetBkColor(dc, old_back);
}

// The two picture buttons: a raised face (sunken while pressed) with the mark, faded
// while the button is disabled.
void CSeekPaneDlg::DrawPictureButton(int id, DRAWITEMSTRUCT* dis) {
  HDC dc = dis->hDC;
  CRect rc = dis->rcItem;
  const bool pressed = (dis->itemState & ODS_SELECTED) != 0;
  const bool disabled = (dis->itemState & ODS_DISABLED) != 0;
  // BF_ADJUST shrinks the rectangle to the inside of the edge, so the fill below does not paint
  // over the border.
  DrawEdge(dc, &rc, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_ADJUST);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  HBRUSH brush = CreateSolidBrush(face);
  FillRect(dc, &rc, brush);
  DeleteObject(brush);
  const int image = id == IDC_PLAY ? 0 : 1;
  if (!m_buttonPictures.GetSafeHandle()) return;
  // Centres the 16-pixel mark and shifts it by one while pressed. A button of 24 pixels with a
  // 2-pixel edge has 20 inside, so x = 2 + (20 - 16) / 2 = 4, or 5 when pressed.
  const int x = rc.left + (rc.Width() - 16) / 2 + (pressed ? 1 : 0);
  const int y = rc.top + (rc.Height() - 16) / 2 + (pressed ? 1 : 0);
  ImageList_DrawEx(m_buttonPictures, image, dc, x, y, 16, 16, CLR_NONE, disabled ? face : CLR_NONE,
                   disabled ? ILD_BLEND50 : ILD_TRANSPARENT);
}

// ---- Selection rules -------------------------------------------------------------------

int CSeekPaneDlg::ActiveList(bool forDubbing) const {
  // Chooses the list a command acts on: the one with a selection, or the last used if both have
  // one. With nothing to decide by, dubbing falls back to packages (2) and playing gets 0, which
  // OnCommandPlay ignores.
  const bool pkg = m_listPackages.GetSelectedCount() > 0;
  const bool cnt = m_listContents.GetSelectedCount() > 0;
  if (pkg && !cnt) return 2;
  if (cnt && !pkg) return 1;
  if (pkg && cnt) {
    if (m_lastMenuList == 1 || m_lastMenuList == 2) return m_lastMenuList;
    return forDubbing ? 2 : 0;
  }
  return forDubbing ? 2 : 0;
}

int CSeekPaneDlg::SelectedPackageSeconds() const {
  const int row = SelectedRow(m_listPackages);
  // No selection gives zero, the same as a package without playing time, so callers need one test
  // for both.
  if (row < 0) return 0;
  return SecondsOfTimeText(m_listPackages.GetItemText(row, 3));
}

void CSeekPaneDlg::UpdateSelectionState() {
  m_cntSelCount = static_cast<int>(m_listContents.GetSelectedCount());
  m_pkgSelCount = static_cast<int>(m_listPackages.GetSelectedCount());
  const bool packageActive = m_pkgSelCount > 0 && (m_cntSelCount == 0 || m_lastMenuList == 2);
  // Only a current package without playing time disables the button. With nothing selected it
  // stays enabled, and pressing it has no effect because ActiveList returns 0.
  SetButtonState(IDC_PLAY, !(packageActive && SelectedPackageSeconds() <= 0));
  // Only the flag of the list last used is refreshed, from its first selected row; the other
  // list's flag keeps its earlier value.
  if (m_lastMenuList == 1) {
    const int row = SelectedRow(m_listContents);
    m_cntIsCatalogue =
        row >= 0 && IsCatalogueRow(static_cast<DWORD>(m_listContents.GetItemData(row)));
  } else {
    const int row = SelectedRow(m_listPackages);
    m_pkgIsCatalogue =
        row >= 0 && IsCatalogueRow(static_cast<DWORD>(m_listPackages.GetItemData(row)));
  }
  // Comes last because CanDub relies on the catalogue flags set above.
  SetButtonState(IDC_DUBBING, CanDub() != FALSE);
}

BOOL CSeekPaneDlg::CanDub() {
  if (!m_tesslinkEnabled) return FALSE;
  if (ActiveList(true) == 1) {
    // With optical recording the flag of the first selected row decides. Without it, each selected
    // row must be a catalogue entry whose content is on a changer, and a single one that is not
    // refuses the whole selection.
    if (m_opticalRecEnabled) return m_cntIsCatalogue;
    for (int row : SelectedRows(m_listContents)) {
      const DWORD value = static_cast<DWORD>(m_listContents.GetItemData(row));
      if (!IsCatalogueRow(value) || !IsContentOnChanger(static_cast<LONG>(value & kIdMask)))
        return FALSE;
    }
    return m_cntIsCatalogue;
  }
  const int row = SelectedRow(m_listPackages);
  // No test for a missing row is needed on this path: without a selection the seconds are zero and
  // the answer is FALSE.
  if (m_opticalRecEnabled) return SelectedPackageSeconds() <= 0 ? FALSE : m_pkgIsCatalogue;
  if (row < 0) return FALSE;
  const DWORD value = static_cast<DWORD>(m_listPackages.GetItemData(row));
  if (!IsCatalogueRow(value) || !IsPackageOnChangers(static_cast<LONG>(value & kIdMask)))
    return FALSE;
  return m_pkgIsCatalogue;
}

void CSeekPaneDlg::UpdateMenuState(HMENU menu) {
  auto gray = [&](UINT id, bool grayed) {
    ::EnableMenuItem(menu, id, MF_BYCOMMAND | (grayed ? MF_GRAYED : MF_ENABLED));
  };
  const bool any = m_listPackages.GetSelectedCount() > 0 || m_listContents.GetSelectedCount() > 0;
  const bool packageActive = m_listPackages.GetSelectedCount() > 0 &&
                             (m_listContents.GetSelectedCount() == 0 || m_lastMenuList == 2);
  gray(ID_PLAY, !any || (packageActive && SelectedPackageSeconds() <= 0));
  gray(ID_DUBBING, (!m_cntIsCatalogue && !m_pkgIsCatalogue) || !CanDub());
  for (UINT id : {ID_LABEL_PRINT, ID_DELETE_PACKAGE, ID_PACKAGE_DETAIL, ID_CONTENTS_DISPLAY})
    gray(id, m_pkgIsCatalogue == 0);
  // Adding needs something to add, either selected contents or a catalogue package, and a playlist
  // window to receive it.
  gray(ID_ADD_TO_PLAYLIST,
       (m_listContents.GetSelectedCount() == 0 && m_pkgIsCatalogue == 0) || !FindPlaylistWindow());
  gray(ID_SELECT_ALL, m_listContents.GetItemCount() == 0);
  gray(ID_CONTENT_DETAIL, m_cntIsCatalogue == 0);
}

void CSeekPaneDlg::OnInitMenu(CMenu* menu) {
  CDialog::OnInitMenu(menu);
  // WM_INITMENU arrives before the menu is shown, so the entries are brought up to date each time
  // it opens.
  if (menu) UpdateMenuState(menu->m_hMenu);
}

void CSeekPaneDlg::OnContextMenu(CWnd* wnd, CPoint point) {
  HWND target = wnd ? wnd->m_hWnd : nullptr;
  auto item = [](HMENU m, UINT id, UINT text, bool grayed) {
    ::AppendMenu(m, MF_STRING | (grayed ? MF_GRAYED : 0), id, LoadText(text));
  };
  // The choice arrives as a posted WM_COMMAND, handled after this function has returned, so the
  // menu can be destroyed right after tracking.
  auto track = [&](HMENU m) {
    ::TrackPopupMenu(m, TPM_RIGHTBUTTON, point.x, point.y, 0, m_hWnd, nullptr);
    ::DestroyMenu(m);
  };
  if (target == m_listDevices.m_hWnd && SelectedRow(m_listDevices) >= 0) {
    HMENU m = ::CreatePopupMenu();
    const DWORD value = static_cast<DWORD>(m_listDevices.GetItemData(SelectedRow(m_listDevices)));
    if (!(value & kDeviceHdd)) {
      item(m, ID_DEVICE_PLAY, ChangerOfValue(value) ? IDS_PLAY_DOTS : IDS_PLAY, false);
      item(m, ID_PACKAGE_DISPLAY, IDS_PACKAGE_DISPLAY, false);
    }
    track(m);
    return;
  }
  if (target == m_listPackages.m_hWnd && SelectedRow(m_listPackages) >= 0) {
    m_lastMenuList = 2;
    UpdateSelectionState();
    HMENU m = ::CreatePopupMenu();
    item(m, ID_LIST_CONTENTS_DISPLAY, IDS_CONTENTS_DISPLAY, false);
    item(m, ID_LIST_PLAY, IDS_PLAY, SelectedPackageSeconds() <= 0);
    item(m, ID_LIST_ADD, IDS_ADD_TO_PLAYLIST, !FindPlaylistWindow());
    item(m, ID_LIST_DUBBING, IDS_SPECIFY_DUBBING, !CanDub());
    track(m);
    // Set again because focus messages handled while the menu was up can have changed it, and the
    // command still to come reads it to pick the list.
    m_lastMenuList = 2;
    return;
  }
  if (target == m_listContents.m_hWnd && SelectedRow(m_listContents) >= 0) {
    m_lastMenuList = 1;
    UpdateSelectionState();
    HMENU m = ::CreatePopupMenu();
    item(m, ID_LIST_PLAY, IDS_PLAY, false);
    item(m, ID_LIST_ADD, IDS_ADD_TO_PLAYLIST, !FindPlaylistWindow());
    if (m_tesslinkEnabled) item(m, ID_LIST_DUBBING, IDS_SPECIFY_DUBBING, !CanDub());
    track(m);
    m_lastMenuList = 1;
    return;
  }
  CDialog::OnContextMenu(wnd, point);
}

// ---- Commands that hand over -----------------------------------------------------------

void CSeekPaneDlg::OnCommandPlay() {
  switch (ActiveList(false)) {
    case 1: PutContentRows(2); break;
    case 2: PutPackageRow(2); break;
    default: break;
  }
}

void CSeekPaneDlg::OnCommandListPlay() {
  // Follows the list whose popup was opened, not ActiveList, so a selection in the other list does
  // not matter.
  if (m_lastMenuList == 1) PutContentRows(2);
  if (m_lastMenuList == 2) PutPackageRow(2);
}

void CSeekPaneDlg::OnCommandAdd() {
  // Looked up again, because the playlist window can have closed since the menu entry was enabled.
  if (!FindPlaylistWindow()) return;
  if (m_lastMenuList == 1) PutContentRows(3);
  if (m_lastMenuList == 2) PutPackageRow(3);
}

void CSeekPaneDlg::OnCommandDubbing() { StartDubbing(); }

}  // namespace seekpane

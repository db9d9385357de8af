/*
 * Loads, shows and stores the settings of the option pages. OnInitDialog reads the registry,
 * DoDataExchange moves values between fields and controls, and OnApply writes them back. The base
 * OnInitDialog performs the first exchange: fields exchanged as values must be filled before that
 * call, while controls bound with DDX_Control can be used only after it. Registry reads share one
 * value buffer, so a result has to be used before the next read replaces it.
 */
#include <cstring>
#include <string>

#include "OptionSheet.h"
#include "options/RegValue.h"
#include "platform/classlib/ddx.h"
#include "platform/controls/combobox.h"
#include "platform/controls/common_controls.h"
#include "platform/media/drives.h"

namespace prefs {

namespace {

// An ID without a template gives an empty one instead of failing.
DialogTemplate page_template(UINT id) {
  return platform::res::find_dialog(kModule, id).value_or(DialogTemplate{});
}

// A DWORD setting that counts as on when it is missing or not zero.
BOOL on_unless_zero(HKEY root, const std::string& key, const char* name) {
  // The buffer is looked at only after a successful read; after a failed one it would still hold
  // some earlier value.
  return !RegReadValue(root, key.c_str(), name) || RegValueDword() != 0;
}

// Reads from HKEY_CURRENT_USER only. `fallback` stands for a value that cannot be read, while a
// stored 0 is returned as 0.
DWORD read_dword(const std::string& key, const char* name, DWORD fallback) {
  return RegReadValue(HKEY_CURRENT_USER, key.c_str(), name) ? RegValueDword() : fallback;
}

// The string in the value buffer (cut at its end when stored without a zero).
std::string buffer_text() {
  const char* text = reinterpret_cast<const char*>(RegValueBuffer());
  return std::string(text, strnlen(text, kRegValueBufferSize));
}

}  // namespace

// ---- Every page ---------------------------------------------------------------------

BEGIN_MESSAGE_MAP(COptionPage, CPropertyPage)
ON_CONTROL_RANGE(BN_CLICKED, IDC_ALWAYS_ON_TOP, IDC_MUTE, &COptionPage::OnChanged)
ON_CONTROL_RANGE(BN_CLICKED, IDC_QUORVEL_ON, IDC_QUORVEL_OFF, &COptionPage::OnChanged)
ON_CONTROL_RANGE(BN_CLICKED, IDC_ANALYZER, IDC_ANALYZER, &COptionPage::OnChanged)
ON_CONTROL_RANGE(BN_CLICKED, IDC_CD_INFO_HDD, IDC_CD_INFO_CDDB, &COptionPage::OnChanged)
END_MESSAGE_MAP()

COptionPage::COptionPage(UINT nIDTemplate) : CPropertyPage(page_template(nIDTemplate)) {}

// Marks the page as modified and lets the sheet bring its Apply button up to date. The cast allows
// for a page held by some other kind of sheet, where only the page's own mark is set.
void COptionPage::Changed() {
  SetModified(TRUE);
  if (auto* sheet = dynamic_cast<CMyPropertySheet*>(GetSheet())) sheet->UpdateApply();
}

// ---- 1: monitor ---------------------------------------------------------------------

CMyPropertyPage1::CMyPropertyPage1() : COptionPage(IDD_MONITOR) {}

// The two settings are single bytes inside a larger block that the bar also uses. The user's own
// block wins; if there is none, the machine's block is copied to the user's key, so that OnApply
// later finds one to change. With neither, the fields keep the values they had.
BOOL CMyPropertyPage1::OnInitDialog() {
  // A block shorter than the bar's reads with zeros after it, not with an earlier value.
  std::memset(RegValueBuffer(), 0, kRegValueBufferSize);
  bool have = RegReadValue(HKEY_CURRENT_USER, m_strKey.c_str(), m_strValue.c_str());
  if (!have && RegReadValue(HKEY_LOCAL_MACHINE, m_strKey.c_str(), m_strValue.c_str())) {
    RegWriteBinary(HKEY_CURRENT_USER, m_strKey.c_str(), m_strValue.c_str(), RegValueBuffer(),
                   kGeometrySize);
    have = true;
  }
  if (have) {
    // Only the value 1 counts as on here; any other byte reads as off.
    m_bAutoHide = RegValueBuffer()[kAutoHideByte] == 1;
    m_bAlwaysOnTop = RegValueBuffer()[kOnTopByte] == 1;
  }
  return COptionPage::OnInitDialog();
}

void CMyPropertyPage1::DoDataExchange(CDataExchange* pDX) {
  DDX_Check(pDX, IDC_ALWAYS_ON_TOP, m_bAlwaysOnTop);
  DDX_Check(pDX, IDC_AUTO_HIDE, m_bAutoHide);
}

// Reads the block afresh instead of keeping the one from OnInitDialog, so whatever the bar stored
// in the other bytes meanwhile is preserved.
BOOL CMyPropertyPage1::OnApply() {
  // Only the two bytes of this page change; without any block there is nothing to
  // change (the bar makes its own).
  std::memset(RegValueBuffer(), 0, kRegValueBufferSize);
  if (RegReadValue(HKEY_CURRENT_USER, m_strKey.c_str(), m_strValue.c_str())) {
    BYTE* block = RegValueBuffer();
    block[kAutoHideByte] = m_bAutoHide ? 1 : 0;
    block[kOnTopByte] = m_bAlwaysOnTop ? 1 : 0;
    RegWriteBinary(HKEY_CURRENT_USER, m_strKey.c_str(), m_strValue.c_str(), block, kGeometrySize);
  }
  return TRUE;
}

// ---- 2: dialogs on insertion --------------------------------------------------------

CMyPropertyPage2::CMyPropertyPage2() : COptionPage(IDD_SHOW_DIALOG) {}

// Both settings count as on until a 0 is stored, so a new user sees both boxes ticked.
BOOL CMyPropertyPage2::OnInitDialog() {
  m_bMusicCd = on_unless_zero(HKEY_CURRENT_USER, m_strKey, "AutoRegMusicCD");
  m_bVideoCd = on_unless_zero(HKEY_CURRENT_USER, m_strKey, "AutoRegVideoCD");
  return COptionPage::OnInitDialog();
}

void CMyPropertyPage2::DoDataExchange(CDataExchange* pDX) {
  DDX_Check(pDX, IDC_SHOW_MUSIC_CD, m_bMusicCd);
  DDX_Check(pDX, IDC_SHOW_VIDEO_CD, m_bVideoCd);
}

BOOL CMyPropertyPage2::OnApply() {
  RegWriteDword(HKEY_CURRENT_USER, m_strKey.c_str(), "AutoRegVideoCD", m_bVideoCd ? 1 : 0);
  RegWriteDword(HKEY_CURRENT_USER, m_strKey.c_str(), "AutoRegMusicCD", m_bMusicCd ? 1 : 0);
  return TRUE;
}

// ---- 3: COM port --------------------------------------------------------------------

CMyPropertyPage3::CMyPropertyPage3() : COptionPage(IDD_COM_PORT) {}

BOOL CMyPropertyPage3::OnInitDialog() {
  // The index follows the radio buttons: 0 is COM1 and 1 is COM2. A missing value, or any text
  // other than exactly "COM2", selects COM1.
  m_nPort =
      RegReadValue(HKEY_LOCAL_MACHINE, m_strKey.c_str(), "com port") && buffer_text() == "COM2" ? 1
                                                                                                : 0;
  const BOOL r = COptionPage::OnInitDialog();
  enable_now();
  return r;
}

void CMyPropertyPage3::DoDataExchange(CDataExchange* pDX) { DDX_Radio(pDX, IDC_COM1, m_nPort); }

// The port is stored for the whole machine, under HKEY_LOCAL_MACHINE, where OnInitDialog reads it.
BOOL CMyPropertyPage3::OnApply() {
  RegWriteString(HKEY_LOCAL_MACHINE, m_strKey.c_str(), "com port", m_nPort == 1 ? "COM2" : "COM1");
  return TRUE;
}

// May be called before the page has a window. The state is then only remembered, and OnInitDialog
// applies it through enable_now() once the controls exist.
void CMyPropertyPage3::EnableControls(BOOL bEnable) {
  m_bEnabled = bEnable;
  if (m_hWnd) enable_now();
}

void CMyPropertyPage3::enable_now() {
  // The texts are switched together with the two buttons, so the whole group looks disabled. An ID
  // without a control is skipped.
  for (int id : {IDC_COM1, IDC_COM2, IDC_COM_TEXT, IDC_COM_NOTE})
    if (HWND c = ::GetDlgItem(m_hWnd, id)) ::EnableWindow(c, m_bEnabled);
}

// ---- 4: muting ----------------------------------------------------------------------

CMyPropertyPage4::CMyPropertyPage4() : COptionPage(IDD_MUTING) {}

BOOL CMyPropertyPage4::OnInitDialog() {
  m_bMute = on_unless_zero(HKEY_CURRENT_USER, m_strKey, "EnableMuting");
  return COptionPage::OnInitDialog();
}

void CMyPropertyPage4::DoDataExchange(CDataExchange* pDX) { DDX_Check(pDX, IDC_MUTE, m_bMute); }

BOOL CMyPropertyPage4::OnApply() {
  RegWriteDword(HKEY_CURRENT_USER, m_strKey.c_str(), "EnableMuting", m_bMute ? 1 : 0);
  return TRUE;
}

// ---- 5: picture quality -------------------------------------------------------------

BEGIN_MESSAGE_MAP(CMyPropertyPage5, COptionPage)
ON_WM_HSCROLL()
ON_BN_CLICKED(IDC_DEFAULT, &CMyPropertyPage5::OnDefault)
ON_BN_CLICKED(IDC_FOR_CRT, &CMyPropertyPage5::OnForCrt)
ON_BN_CLICKED(IDC_FOR_LCD, &CMyPropertyPage5::OnForLcd)
END_MESSAGE_MAP()

CMyPropertyPage5::CMyPropertyPage5() : COptionPage(IDD_IMAGE) {}

// Only binds the sliders to their controls; no positions are exchanged here. OnInitDialog and
// OnApply read and set those themselves.
void CMyPropertyPage5::DoDataExchange(CDataExchange* pDX) {
  DDX_Control(pDX, IDC_SHARPNESS, m_sharpness);
  DDX_Control(pDX, IDC_HUE, m_hue);
  DDX_Control(pDX, IDC_BRIGHTNESS, m_brightness);
  DDX_Control(pDX, IDC_COLOR, m_color);
  DDX_Control(pDX, IDC_PICTURE, m_picture);
}

BOOL CMyPropertyPage5::OnInitDialog() {
  // Runs before the loop because it binds the slider objects that the loop then uses.
  const BOOL r = COptionPage::OnInitDialog();
  struct Slider {
    CSliderCtrl& control;
    const char* name;
    DWORD fallback;
  };
  for (const Slider& s :
       {Slider{m_picture, "AdjustImagePicture", 8},
        Slider{m_brightness, "AdjustImageBrightness", 8}, Slider{m_color, "AdjustImageColor", 8},
        Slider{m_hue, "AdjustImageHue", 8}, Slider{m_sharpness, "AdjustImageSharpness", 0}}) {
    // The range must be set before the position, since a slider limits a position to the range it
    // has at that moment. The scale is 0 to 16, so the fallback of 8 is the middle; sharpness
    // starts at 0.
    s.control.SetRange(0, 16);
    s.control.SetPos(static_cast<int>(read_dword(m_strKey, s.name, s.fallback)));
  }
  // Gamma has no slider. It is kept in a field, changes only through the presets, and is written
  // back with the rest.
  m_nGamma = static_cast<int>(read_dword(m_strKey, "AdjustImageGamma", 0));
  // Tooltips: the "-" and "+" labels and the preset buttons, their texts asked for when shown.
  if (tips_.Create(this)) {
    auto add = [&](int id) {
      if (CWnd* c = GetDlgItem(id)) tips_.AddTool(c, LPSTR_TEXTCALLBACK);
    };
    // Relies on the label IDs from IDC_PICTURE_LOW to IDC_SHARPNESS_HIGH being consecutive. An ID
    // without a control is passed over.
    for (int id = IDC_PICTURE_LOW; id <= IDC_SHARPNESS_HIGH; ++id) add(id);
    for (int id : {IDC_DEFAULT, IDC_FOR_CRT, IDC_FOR_LCD}) add(id);
    tips_.Activate(TRUE);
  }
  return r;
}

// Supplies a tooltip's text when it is about to show. Notifications for other controls, and all
// other codes, go on to the base class.
BOOL CMyPropertyPage5::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  auto* nm = reinterpret_cast<NMHDR*>(lParam);
  if (nm->code == TTN_NEEDTEXT) {
    auto* info = reinterpret_cast<NMTTDISPINFO*>(lParam);
    // With this flag idFrom holds the tool's window handle, not its ID, so the ID has to be asked
    // from the window.
    if (info->uFlags & TTF_IDISHWND) {
      const int id = ::GetDlgCtrlID(reinterpret_cast<HWND>(nm->idFrom));
      if ((id >= IDC_PICTURE_LOW && id <= IDC_SHARPNESS_HIGH) ||
          (id >= IDC_DEFAULT && id <= IDC_FOR_LCD)) {
        // Each text's string ID is its control's ID plus kTipOffset, so the strings must be
        // numbered in step with the controls.
        const std::string text = load_text(static_cast<UINT>(id) + kTipOffset);
        // A longer text is cut so that it and its terminating zero fit the notification's own
        // buffer.
        const size_t n = std::min(text.size(), sizeof info->szText - 1);
        std::memcpy(info->szText, text.data(), n);
        info->szText[n] = '\0';
        info->lpszText = info->szText;
        *pResult = 0;
        return TRUE;
      }
    }
  }
  return COptionPage::OnNotify(wParam, lParam, pResult);
}

BOOL CMyPropertyPage5::OnApply() {
  // The positions live in the slider controls, so a page that was never opened has nothing to
  // store and leaves the registry alone.
  if (!m_hWnd) return TRUE;
  const std::string& key = m_strKey;
  RegWriteDword(HKEY_CURRENT_USER, key.c_str(), "AdjustImagePicture",
                static_cast<DWORD>(m_picture.GetPos()));
  RegWriteDword(HKEY_CURRENT_USER, key.c_str(), "AdjustImageBrightness",
                static_cast<DWORD>(m_brightness.GetPos()));
  RegWriteDword(HKEY_CURRENT_USER, key.c_str(), "AdjustImageColor",
                static_cast<DWORD>(m_color.GetPos()));
  RegWriteDword(HKEY_CURRENT_USER, key.c_str(), "AdjustImageHue",
                static_cast<DWORD>(m_hue.GetPos()));
  RegWriteDword(HKEY_CURRENT_USER, key.c_str(), "AdjustImageSharpness",
                static_cast<DWORD>(m_sharpness.GetPos()));
  RegWriteDword(HKEY_CURRENT_USER, key.c_str(), "AdjustImageGamma", static_cast<DWORD>(m_nGamma));
  return TRUE;
}

void CMyPropertyPage5::OnHScroll(UINT, UINT, CScrollBar*) {
  // A slider move is stored at once, so a playing picture follows it.
  Changed();
  OnApply();
}

// Moves the sliders and keeps the gamma, but writes nothing: the values reach the registry with
// the next OnApply, whether from the sheet or from a slider move.
void CMyPropertyPage5::preset(int picture, int brightness, int color, int hue, int sharpness,
                              int gamma) {
  m_picture.SetPos(picture);
  m_brightness.SetPos(brightness);
  m_color.SetPos(color);
  m_hue.SetPos(hue);
  m_sharpness.SetPos(sharpness);
  m_nGamma = gamma;
  Changed();
}

// These are the same numbers that OnInitDialog falls back to when nothing is stored.
void CMyPropertyPage5::OnDefault() { preset(8, 8, 8, 8, 0, 0); }
void CMyPropertyPage5::OnForCrt() { preset(10, 9, 11, 8, 3, 11); }
void CMyPropertyPage5::OnForLcd() { preset(11, 9, 12, 8, 5, 13); }

// ---- 6: Quorvel ---------------------------------------------------------------------

CMyPropertyPage6::CMyPropertyPage6() : COptionPage(IDD_QUORVEL) {}

BOOL CMyPropertyPage6::OnInitDialog() {
  // The stored value and the button index run opposite ways: 1 is on in the registry, but the "on"
  // button comes first, with index 0. So a stored 1 gives 1 - 1 = 0, on, and a stored 0 gives 1,
  // off. A missing value means off.
  m_nMode = RegReadValue(HKEY_CURRENT_USER, m_strKey.c_str(), "iWLX")
                ? 1 - static_cast<int>(RegValueDword())
                : 1;
  return COptionPage::OnInitDialog();
}

void CMyPropertyPage6::DoDataExchange(CDataExchange* pDX) {
  DDX_Radio(pDX, IDC_QUORVEL_ON, m_nMode);
}

BOOL CMyPropertyPage6::OnApply() {
  // The same subtraction turns the index back: button 0 is stored as 1 and button 1 as 0.
  RegWriteDword(HKEY_CURRENT_USER, m_strKey.c_str(), "iWLX", static_cast<DWORD>(1 - m_nMode));
  return TRUE;
}

// ---- 7: analyzer display ------------------------------------------------------------

CMyPropertyPage7::CMyPropertyPage7() : COptionPage(IDD_ANALYZER) {}

BOOL CMyPropertyPage7::OnInitDialog() {
  m_bDisplayAnalyzer = on_unless_zero(HKEY_LOCAL_MACHINE, m_strKey, "DisplaySpectrumAnalyzerCD");
  m_bDisplayAnalyzer = on_unless_zero(HKEY_LOCAL_MACHINE, m_strKey, "DisplaySpectrumAnalyzerDS");
  return COptionPage::OnInitDialog();
}

void CMyPropertyPage7::DoDataExchange(CDataExchange* pDX) {
  DDX_Check(pDX, IDC_ANALYZER, m_bDisplayAnalyzer);
}

// One box serves two display settings. Each is written only where its "Enable..." value exists and
// is 1; otherwise that setting is left as it was.
BOOL CMyPropertyPage7::OnApply() {
  const char* key = m_strKey.c_str();
  const DWORD on = m_bDisplayAnalyzer ? 1 : 0;
  if (RegReadValue(HKEY_LOCAL_MACHINE, key, "EnableSpectrumAnalyzerCD") && RegValueDword() == 1)
    RegWriteDword(HKEY_LOCAL_MACHINE, key, "DisplaySpectrumAnalyzerCD", on);
  if (RegReadValue(HKEY_LOCAL_MACHINE, key, "EnableSpectrumAnalyzerDS") && RegValueDword() == 1)
    RegWriteDword(HKEY_LOCAL_MACHINE, key, "DisplaySpectrumAnalyzerDS", on);
  return TRUE;
}

// ---- 8: CD drive --------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CMyPropertyPage8, COptionPage)
ON_BN_CLICKED(IDC_DRIVE_APPLY, &CMyPropertyPage8::OnDriveApply)
END_MESSAGE_MAP()

CMyPropertyPage8::CMyPropertyPage8() : COptionPage(IDD_CD_DRIVE) {}

void CMyPropertyPage8::DoDataExchange(CDataExchange* pDX) {
  DDX_Control(pDX, IDC_DRIVES, m_drives);
}

BOOL CMyPropertyPage8::OnInitDialog() {
  // Binds m_drives, which everything after this line needs.
  const BOOL r = COptionPage::OnInitDialog();
  m_strDrive =
      RegReadValue(HKEY_CURRENT_USER, m_strKey.c_str(), "cdrom_drive") ? buffer_text() : "";
  // Three characters are enough for a drive such as "E:" with a backslash.
  m_drives.SendMessage(CB_LIMITTEXT, 3);
  int added = 0;
  // Goes through all 26 letters and lists the CD-ROM drives. The type is asked for with a root
  // path such as "E:\", while the list shows just "E:".
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const char root[] = {letter, ':', '\\', '\0'};
    if (platform::media::drive_type(root) != platform::media::DRIVE_CDROM) continue;
    const char name[] = {letter, ':', '\0'};
    m_drives.AddString(name);
    ++added;
  }
  // When no CD-ROM drive is found, the stored one is still offered, so the setting is not lost
  // from view.
  if (added == 0 && !m_strDrive.empty()) m_drives.AddString(m_strDrive.c_str());
  if (m_strDrive.empty()) {
    m_drives.SetCurSel(0);
  } else {
    // The start index -1 searches from the top of the list, and an entry matches if it begins with
    // the stored text. If the stored drive is not listed, no entry is selected.
    const auto at = m_drives.SendMessage(CB_FINDSTRING, static_cast<WPARAM>(-1),
                                         reinterpret_cast<LPARAM>(m_strDrive.c_str()));
    if (at >= 0) m_drives.SetCurSel(static_cast<int>(at));
  }
  return r;
}

// Takes whatever text the box shows now and keeps m_strDrive in step with the registry.
void CMyPropertyPage8::store_drive() {
  CString text;
  m_drives.GetWindowText(text);
  m_strDrive = std::string(text);
  RegWriteString(HKEY_CURRENT_USER, m_strKey.c_str(), "cdrom_drive", m_strDrive.c_str());
}

// Stores first and notifies second, so the bar finds the new drive in the registry when the
// message arrives. The bar's window handle is itself read from the registry, and a value of 0
// means there is no window. The message is posted, so this does not wait for the bar.
void CMyPropertyPage8::OnDriveApply() {
  store_drive();
  // The bar switches to the drive now; without its window nobody is told.
  if (RegReadValue(HKEY_CURRENT_USER, m_strKey.c_str(), "hWnd") && RegValueDword() != 0)
    ::PostMessage(reinterpret_cast<HWND>(static_cast<uintptr_t>(RegValueDword())),
                  cdrom_setting_message(), 0, 0);
}

BOOL CMyPropertyPage8::OnApply() {
  // Without a window there is no box to read, and the stored drive stays.
  if (m_hWnd) store_drive();
  return TRUE;
}

// ---- 9: CD information --------------------------------------------------------------

CMyPropertyPage9::CMyPropertyPage9() : COptionPage(IDD_CD_INFO) {}

// Each box is bound twice: as a control, so that OnInitDialog can hide it, and as a value for its
// tick.
void CMyPropertyPage9::DoDataExchange(CDataExchange* pDX) {
  DDX_Control(pDX, IDC_CD_INFO_CDDB, m_cddb);
  DDX_Control(pDX, IDC_CD_INFO_HDD, m_hdd);
  DDX_Check(pDX, IDC_CD_INFO_HDD, m_bHdd);
  DDX_Check(pDX, IDC_CD_INFO_CDDB, m_bCddb);
}

BOOL CMyPropertyPage9::OnInitDialog() {
  m_bHdd = on_unless_zero(HKEY_CURRENT_USER, m_strKey, "DirectSearchVESMIRA");
  m_bCddb = on_unless_zero(HKEY_CURRENT_USER, m_strKey, "DirectSearchCDDB");
  const BOOL r = COptionPage::OnInitDialog();
  const char* key = m_strKey.c_str();
  // The machine can switch a search off: a stored 0 hides its box, while a missing value leaves it
  // visible. This follows the base call because the controls are bound there.
  if (RegReadValue(HKEY_LOCAL_MACHINE, key, "enableLocalDB") && RegValueDword() == 0)
    m_hdd.ShowWindow(SW_HIDE);
  if (RegReadValue(HKEY_LOCAL_MACHINE, key, "enableCDDB") && RegValueDword() == 0)
    m_cddb.ShowWindow(SW_HIDE);
  return r;
}

// Both values are written even when a box is hidden; a hidden box keeps the tick it was loaded
// with.
BOOL CMyPropertyPage9::OnApply() {
  RegWriteDword(HKEY_CURRENT_USER, m_strKey.c_str(), "DirectSearchVESMIRA", m_bHdd ? 1 : 0);
  RegWriteDword(HKEY_CURRENT_USER, m_strKey.c_str(), "DirectSearchCDDB", m_bCddb ? 1 : 0);
  return TRUE;
}

}  // namespace prefs

// The option window's classes: the nine pages, the sheet that holds them and the small
// frame that hosts the sheet.
#pragma once

#include <string>

#include "options/PrefsSheet.h"
#include "platform/classlib/controls.h"
#include "platform/classlib/frame.h"
#include "platform/classlib/sheet.h"

namespace prefs {

// The library's resources (dialog templates, strings) are kept under this module name.
constexpr const char* kModule = "PrefsSheet";

constexpr UINT IDS_SHEET_CAPTION = 3500;
constexpr UINT IDD_MONITOR = 3001, IDD_SHOW_DIALOG = 3002, IDD_COM_PORT = 3003, IDD_MUTING = 3004,
               IDD_IMAGE = 3005, IDD_QUORVEL = 3006, IDD_ANALYZER = 3007, IDD_CD_DRIVE = 3008,
               IDD_CD_INFO = 3009;
constexpr int IDC_ALWAYS_ON_TOP = 3101, IDC_AUTO_HIDE = 3102, IDC_SHOW_MUSIC_CD = 3103,
              IDC_SHOW_VIDEO_CD = 3104, IDC_COM1 = 3105, IDC_COM2 = 3106, IDC_MUTE = 3107,
              IDC_PICTURE = 3108, IDC_BRIGHTNESS = 3109, IDC_COLOR = 3110, IDC_HUE = 3111,
              IDC_SHARPNESS = 3112, IDC_DEFAULT = 3113, IDC_FOR_CRT = 3114, IDC_FOR_LCD = 3115,
              IDC_QUORVEL_ON = 3116, IDC_QUORVEL_OFF = 3117, IDC_COM_TEXT = 3200,
              IDC_COM_NOTE = 3201, IDC_PICTURE_LOW = 3202, IDC_SHARPNESS_HIGH = 3211,
              IDC_ANALYZER_GROUP = 1027, IDC_ANALYZER = 1028, IDC_DRIVES = 1029,
              IDC_CD_INFO_HDD = 1030, IDC_CD_INFO_CDDB = 1031, IDC_DRIVE_APPLY = 1032;
// A tooltip's text is the string whose id is the control's plus this.
constexpr UINT kTipOffset = 300;

// Key paths below the current user or the local machine.
constexpr const char* kOrvexKey = "Software\\Kova Corporation\\Zentaro\\Orvex";
constexpr const char* kChangerKey = "Software\\Kova Corporation\\Zentaro\\CD Changer";
constexpr const char* kAnalyzerKey = "Software\\Kova Corporation\\Zentaro\\Analyzer";
constexpr const char* kSearchKey = "Software\\Kova Corporation\\Zentaro\\ISearch";
constexpr const char* kGeneralKey = "Software\\Kova Corporation\\Zentaro\\general";
constexpr const char* kPortHubKey = "Software\\Kova Corporation\\Zentaro\\PortHub";

// The bar's window-placement block and the two bytes the monitor page owns.
constexpr unsigned kGeometrySize = 48, kAutoHideByte = 8, kOnTopByte = 12;

// A page on one of the library's templates; a change of a control marks it modified,
// which enables the sheet's Apply button.
class COptionPage : public CPropertyPage {
 public:
  explicit COptionPage(UINT nIDTemplate);

 protected:
  void Changed();
  void OnChanged(UINT) { Changed(); }
  DECLARE_MESSAGE_MAP()
};

class CMyPropertyPage1 : public COptionPage {  // "Monitor option"
 public:
  CMyPropertyPage1();
  BOOL m_bAlwaysOnTop = FALSE;
  BOOL m_bAutoHide = FALSE;
  std::string m_strKey = kOrvexKey;
  std::string m_strValue = "Geometry";

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnApply() override;
};

class CMyPropertyPage2 : public COptionPage {  // "Show dialog"
 public:
  CMyPropertyPage2();
  BOOL m_bMusicCd = FALSE;
  BOOL m_bVideoCd = FALSE;
  std::string m_strKey = kOrvexKey;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnApply() override;
};

class CMyPropertyPage3 : public COptionPage {  // "COM port setting"
 public:
  CMyPropertyPage3();
  // Enables or disables the port choice (at once when the page's window exists).
  void EnableControls(BOOL bEnable);
  int m_nPort = -1;
  BOOL m_bEnabled = TRUE;
  std::string m_strKey = kChangerKey;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnApply() override;

 private:
  void enable_now();
};

class CMyPropertyPage4 : public COptionPage {  // "Muting"
 public:
  CMyPropertyPage4();
  BOOL m_bMute = FALSE;
  std::string m_strKey = kOrvexKey;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnApply() override;
};

class CMyPropertyPage5 : public COptionPage {  // "Image Quality Control"
 public:
  CMyPropertyPage5();
  CSliderCtrl m_sharpness, m_hue, m_brightness, m_color, m_picture;
  int m_nGamma = 0;
  std::string m_strKey = kOrvexKey;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnApply() override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  void OnDefault();
  void OnForCrt();
  void OnForLcd();
  DECLARE_MESSAGE_MAP()

 private:
  void preset(int picture, int brightness, int color, int hue, int sharpness, int gamma);
  CToolTipCtrl tips_;
};

class CMyPropertyPage6 : public COptionPage {  // the Quorvel page
 public:
  CMyPropertyPage6();
  int m_nMode = -1;
  std::string m_strKey = kOrvexKey;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnApply() override;
};

class CMyPropertyPage7 : public COptionPage {  // "Display setting"
 public:
  CMyPropertyPage7();
  BOOL m_bDisplayAnalyzer = TRUE;
  std::string m_strKey = kAnalyzerKey;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnApply() override;
};

class CMyPropertyPage8 : public COptionPage {  // "CD drive setting"
 public:
  CMyPropertyPage8();
  CComboBox m_drives;
  std::string m_strDrive;
  std::string m_strKey = kOrvexKey;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnApply() override;
  void OnDriveApply();
  DECLARE_MESSAGE_MAP()

 private:
  void store_drive();
};

class CMyPropertyPage9 : public COptionPage {  // "Get CD information automatically settings"
 public:
  CMyPropertyPage9();
  CButton m_cddb, m_hdd;
  BOOL m_bHdd = FALSE;
  BOOL m_bCddb = FALSE;
  std::string m_strKey = kSearchKey;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnApply() override;
};

// The sheet: every page object, the pages of the page set added; its OK, Cancel and Apply
// buttons tell the owner of the frame.
class CMyPropertySheet : public CPropertySheet {
 public:
  CMyPropertySheet(CWnd* pParentWnd, int nPageSet);
  ~CMyPropertySheet() override;

  CMyPropertyPage1 m_page1;
  CMyPropertyPage2 m_page2;
  CMyPropertyPage3 m_page3;
  CMyPropertyPage4 m_page4;
  CMyPropertyPage5 m_page5;
  CMyPropertyPage6 m_page6;
  CMyPropertyPage7 m_page7;
  CMyPropertyPage8 m_page8;
  CMyPropertyPage9 m_page9;

  // The page `Create` makes active for a page set.
  CPropertyPage* PageForSet(int nPageSet);
  // Enables Apply while any page is modified.
  void UpdateApply();

  virtual void OnOK();
  virtual void OnCancel();
  virtual void OnApplyNow();

  // Set by the frame that made it: the object goes with its window.
  bool m_bAutoDelete = false;

 protected:
  BOOL OnInitDialog() override;
  void PostNcDestroy() override;
  DECLARE_MESSAGE_MAP()

 private:
  // Posts the modified message with `how` to the frame's owner and closes the frame
  // (unless Apply); nothing without a frame.
  void tell_owner(WPARAM how, bool close);
};

class CPropertyFrame : public CMiniFrameWnd {
 public:
  explicit CPropertyFrame(int nPageSet);

  CMyPropertySheet* m_pSheet = nullptr;
  int m_nPageSet = 0;
  COptionDlg* m_pOption = nullptr;

 protected:
  int OnCreate(CREATESTRUCT* cs);
  void OnClose();
  void OnDestroy();
  void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
  void PostNcDestroy() override;
  DECLARE_MESSAGE_MAP()

 private:
  bool created_ = false;
};

// The library's string `id` (in the current language, else English).
std::string load_text(UINT id);

// The registered messages.
UINT modified_message();
UINT cdrom_setting_message();

}  // namespace prefs

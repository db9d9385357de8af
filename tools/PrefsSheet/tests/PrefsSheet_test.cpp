// The option window: which pages each page set shows on which machine, the message each
// button sends its owner, and what the pages read and store.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "OptionSheet.h"
#include "options/PrefsSheet.h"
#include "options/RegValue.h"
#include "platform/controls/combobox.h"
#include "platform/controls/common_controls.h"
#include "platform/controls/input.h"
#include "platform/media/drives.h"
#include "platform/ui/paint.h"
#include "testkit/golden.h"

namespace fs = std::filesystem;
using prefs::CMyPropertySheet;

namespace {

// Handles messages until the queue is empty and returns without waiting for more. The tests call
// it after clicks and window destruction, so that work posted to the queue is done before they
// check the result.
void pump() {
  MSG m;
  while (::PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&m);
    ::DispatchMessage(&m);
  }
}

// The resources' language for one scope.
struct Language {
  // Holds from construction to the end of the block. The destructor sets US English rather than
  // the language that was in force before, so a scope nested in a Japanese one would leave the
  // rest of the outer block in English.
  explicit Language(LANGID lang) { platform::res::set_language(lang); }
  ~Language() { platform::res::set_language(LANGID_ENGLISH_US); }
};

// The system hands out registered message numbers at run time, and the same text gives the same
// number everywhere in the session. They can't be compile-time constants, so the map below uses
// ON_REGISTERED_MESSAGE, which takes a variable.
const UINT kModified = RegisterWindowMessage("WM_PREFSSHEET_MODIFIED");
const UINT kCdromSetting = RegisterWindowMessage("WM_PREFSSHEET_CDROMSETTING");

// The bar's stand-in: keeps the registered messages it receives.
class Owner : public CWnd {
 public:
  // The wParam of each message in order of arrival. The tests expect 2 from Apply, 0 from OK and 1
  // from Cancel, so the vector shows both which buttons spoke and how often.
  std::vector<WPARAM> modified;
  int cdrom_settings = 0;

 protected:
  LRESULT OnModified(WPARAM w, LPARAM) {
    modified.push_back(w);
    return 0;
  }
  LRESULT OnCdromSetting(WPARAM, LPARAM) {
    ++cdrom_settings;
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Owner, CWnd)
ON_REGISTERED_MESSAGE(kModified, &Owner::OnModified)
ON_REGISTERED_MESSAGE(kCdromSetting, &Owner::OnCdromSetting)
END_MESSAGE_MAP()

constexpr const char* kOrvex = "Software\\Kova Corporation\\Zentaro\\Orvex";
constexpr const char* kGeneral = "Software\\Kova Corporation\\Zentaro\\general";
constexpr const char* kSearch = "Software\\Kova Corporation\\Zentaro\\ISearch";
constexpr const char* kChanger = "Software\\Kova Corporation\\Zentaro\\CD Changer";

// Returns the value's raw bytes whatever its registry type, or nullopt when the read fails. A
// stored string keeps its closing NUL, so "D:" comes back as three bytes.
std::optional<std::string> stored(HKEY root, const char* key, const char* name) {
  platform::registry::Value v;
  if (platform::registry::read_value(root, key, name, v) != ERROR_SUCCESS) return std::nullopt;
  return v.data;
}
// A value that is missing or not four bytes long gives nullopt, so a comparison with 0u passes
// only when a zero was really stored.
std::optional<DWORD> stored_dword(HKEY root, const char* key, const char* name) {
  auto bytes = stored(root, key, name);
  if (!bytes || bytes->size() != 4) return std::nullopt;
  DWORD v;
  std::memcpy(&v, bytes->data(), 4);
  return v;
}

// Every test gets its own owner window and option object. Members are destroyed in reverse order,
// so `options` goes before `owner`, and TearDown checks the handle because one test destroys the
// owner itself.
struct PrefsSheetTest : testing::Test {
  void SetUp() override {
    ASSERT_TRUE(
        owner.CreateEx(0, nullptr, "Orvex", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr));
  }
  void TearDown() override {
    if (owner.m_hWnd) owner.DestroyWindow();
  }
  CMyPropertySheet* sheet() const {
    return options.m_pFrame ? options.m_pFrame->m_pSheet : nullptr;
  }
  // A closed window and a sheet without pages both give an empty list, so a test that expects no
  // tabs has to check m_pFrame as well.
  std::vector<std::string> tabs() const {
    std::vector<std::string> t;
    for (int i = 0; sheet() && i < sheet()->GetPageCount(); ++i)
      t.push_back(sheet()->GetPage(i)->GetTitle());
    return t;
  }
  std::string active() const {
    CPropertyPage* p = sheet() ? sheet()->GetActivePage() : nullptr;
    return p ? p->GetTitle() : "";
  }
  // Needs an open sheet, since it uses the pointer unchecked. OK and Cancel close the window, so
  // any page or sheet reference taken before the press must not be used after it.
  void press(int id) {
    platform::ui::user_click(::GetDlgItem(sheet()->m_hWnd, id));
    pump();
  }
  // Destroys the frame without going through a button. It does nothing but pump when no window is
  // open.
  void close_window() {
    if (options.m_pFrame) options.m_pFrame->DestroyWindow();
    pump();
  }

  Owner owner;
  COptionDlg options;
};

// Every feature the common page set can add.
void full_machine() {
  RegWriteDword(HKEY_LOCAL_MACHINE, kGeneral, "EnableControlTesslink", 1);
  RegWriteDword(HKEY_LOCAL_MACHINE, kGeneral, "EnableOpticalRec", 1);
  RegWriteDword(HKEY_LOCAL_MACHINE, kGeneral, "EnableQuorvel", 1);
  RegWriteDword(HKEY_LOCAL_MACHINE, kSearch, "enableCDDB", 1);
}

const char* const kMonitor = "Monitor option";
const char* const kShow = "Show dialog";
const char* const kCom = "COM port setting";
const char* const kMuting = "Muting";
const char* const kImage = "Image Quality Control";
const char* const kQuorvel = "Quorvel";
const char* const kDrive = "CD drive setting";
const char* const kInfo = "Get CD information automatically settings";

struct PageSetCase {
  const char* machine;  // "bare", "full", "full+md", "flags 2"
  int page_set;
  // The expected tab titles from left to right; the order counts in the comparison.
  std::vector<std::string> pages;
  std::string active;
};

TEST_F(PrefsSheetTest, PageSetsChooseThePagesAndTheActivePageByTheMachinesFeatures) {
  // Page sets 2, 3, 4, 7 and 8 share one list of pages and differ in the page they open on. On the
  // full machine set 3 opens on the COM port page; on the bare one that page is missing, so the
  // drive page, first in the list, stays in front. Numbers without a page set, such as 0, 9 and
  // -1, still open a window, but an empty one.
  const std::vector<PageSetCase> cases = {
      {"bare", 1, {kMonitor}, kMonitor},
      {"bare", 5, {kImage}, kImage},
      {"bare", 6, {}, ""},
      {"bare", 2, {kDrive, kShow}, kShow},
      {"bare", 3, {kDrive, kShow}, kDrive},  // no COM port page: the first page stays
      {"bare", 8, {kDrive, kShow}, kDrive},
      {"bare", 0, {}, ""},
      {"bare", 9, {}, ""},
      {"bare", -1, {}, ""},
      {"full", 7, {kDrive, kShow, kCom, kInfo, kMuting}, kShow},
      {"full", 3, {kDrive, kShow, kCom, kInfo, kMuting}, kCom},
      {"full", 4, {kDrive, kShow, kCom, kInfo, kMuting}, kMuting},
      {"full", 6, {kQuorvel}, kQuorvel},
      {"full+md",
       2,
       {kDrive, kShow, kInfo, kMuting},
       kShow},                                 // the MD deck's port server owns the port
      {"flags 2", 2, {kDrive, kShow}, kShow},  // a condition counts only as the DWORD 1
  };
  for (const PageSetCase& c : cases) {
    SCOPED_TRACE(std::string(c.machine) + " page set " + std::to_string(c.page_set));
    // Clears what the previous case wrote. Without this a "bare" case placed after a "full" one
    // would still find its features.
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, "Software\\Kova Corporation\\Zentaro");
    // Both "full+md" and "flags 2" start as a full machine and are then altered, so the lines
    // below must come after this one.
    if (std::string(c.machine) != "bare") full_machine();
    if (std::string(c.machine) == "full+md")
      RegWriteString(HKEY_LOCAL_MACHINE, "Software\\Kova Corporation\\Zentaro\\PortHub", "ZQ_MD",
                     "");
    // Overwrites three of the four features with 2. The COM port, Muting and CD information tabs
    // then drop out, which leaves the same two pages as on a bare machine.
    if (std::string(c.machine) == "flags 2") {
      for (const char* name : {"EnableControlTesslink", "EnableOpticalRec"})
        RegWriteDword(HKEY_LOCAL_MACHINE, kGeneral, name, 2);
      RegWriteDword(HKEY_LOCAL_MACHINE, kSearch, "enableCDDB", 2);
    }
    options.Create(&owner, c.page_set);
    ASSERT_NE(options.m_pFrame, nullptr);
    EXPECT_TRUE(options.m_pFrame->IsWindowVisible());
    EXPECT_EQ(tabs(), c.pages);
    EXPECT_EQ(active(), c.active);
    // The window has to go before the next case, because Create keeps a window that is already
    // open and would show the old pages again.
    close_window();
    EXPECT_EQ(options.m_pFrame, nullptr);
  }
}

TEST_F(PrefsSheetTest, EachButtonTellsTheOwnerOnceAndOnlyOkAndCancelClose) {
  options.Create(&owner, 2);
  CMyPropertySheet* first = sheet();
  ASSERT_NE(first, nullptr);
  // A second Create keeps the window and its pages; the page set only picks the page.
  options.Create(&owner, 8);
  // The same sheet pointer shows that nothing was rebuilt. Page set 2 had opened on the Show
  // dialog page, and set 8 has now moved the open window to the drive page.
  EXPECT_EQ(sheet(), first);
  EXPECT_EQ(tabs(), (std::vector<std::string>{kDrive, kShow}));
  EXPECT_EQ(active(), kDrive);

  EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(first->m_hWnd, ID_APPLY_NOW)));
  // The second Create left the drive page in front, so the Show dialog page is brought back before
  // its box is clicked.
  ASSERT_TRUE(first->SetActivePage(&first->m_page2));
  platform::ui::user_click(::GetDlgItem(first->m_page2.m_hWnd, prefs::IDC_SHOW_MUSIC_CD));
  EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(first->m_hWnd, ID_APPLY_NOW)));
  press(ID_APPLY_NOW);
  EXPECT_EQ(owner.modified, std::vector<WPARAM>{2});
  // The music box starts checked, so a single click stores 0. The video box was not touched and is
  // stored as 1, which shows that Apply writes the whole page and not just the changed box.
  EXPECT_EQ(stored_dword(HKEY_CURRENT_USER, kOrvex, "AutoRegMusicCD"), 0u);
  EXPECT_EQ(stored_dword(HKEY_CURRENT_USER, kOrvex, "AutoRegVideoCD"), 1u);
  EXPECT_NE(options.m_pFrame, nullptr) << "Apply leaves the window open";
  EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(first->m_hWnd, ID_APPLY_NOW)));

  press(IDOK);
  // OK adds its own 0 after Apply's 2; the vector keeps growing over the whole test, so each later
  // check lists the earlier messages too.
  EXPECT_EQ(owner.modified, (std::vector<WPARAM>{2, 0}));
  EXPECT_EQ(options.m_pFrame, nullptr);

  // The first window has closed, so this Create builds a new one, and `first` no longer points to
  // a live sheet.
  options.Create(&owner, 5);
  ASSERT_NE(sheet(), nullptr);
  press(IDCANCEL);
  EXPECT_EQ(owner.modified, (std::vector<WPARAM>{2, 0, 1}));
  EXPECT_EQ(options.m_pFrame, nullptr);
}

TEST_F(PrefsSheetTest, TheCloseBoxAppliesNothingAndTellsNobody) {
  options.Create(&owner, 4);
  CMyPropertySheet* s = sheet();
  ASSERT_NE(s, nullptr);
  platform::ui::user_click(::GetDlgItem(s->m_page2.m_hWnd, prefs::IDC_SHOW_MUSIC_CD));
  // Sends what the title bar's close box leads to, not a press of Cancel. Cancel would have added
  // a 1 to `modified`, which must stay empty here.
  options.m_pFrame->SendMessage(WM_CLOSE);
  pump();
  EXPECT_EQ(options.m_pFrame, nullptr);
  EXPECT_TRUE(owner.modified.empty());
  // The changed box must be lost: a missing value, not a stored 0 or 1, is what shows that the
  // page was never applied.
  EXPECT_FALSE(stored(HKEY_CURRENT_USER, kOrvex, "AutoRegMusicCD"));
  options.Show();  // nothing open: nothing happens
  // The same option object must be able to open a window again after the close box has ended the
  // last one.
  options.Create(&owner, 2);
  ASSERT_NE(sheet(), nullptr);
  EXPECT_TRUE(options.m_pFrame->IsWindowVisible());
}

TEST_F(PrefsSheetTest, AnOwnerGoingTakesTheWindowAndTheOptionObjectForgetsIt) {
  options.Create(&owner, 1);
  ASSERT_NE(options.m_pFrame, nullptr);
  // The handle is saved first because m_pFrame becomes null when the window goes, and the test
  // still has to ask whether the old window exists.
  HWND frame = options.m_pFrame->m_hWnd;
  owner.DestroyWindow();
  pump();
  EXPECT_FALSE(::IsWindow(frame));
  EXPECT_EQ(options.m_pFrame, nullptr);
  // Show with no window open must do nothing, also after the owner has gone.
  options.Show();
  Owner second;
  ASSERT_TRUE(
      second.CreateEx(0, nullptr, "Orvex", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr));
  options.Create(&second, 1);
  ASSERT_NE(options.m_pFrame, nullptr);
  // `second` is a local and ends before the fixture's `options`, so its window is destroyed here
  // while both objects are still alive.
  second.DestroyWindow();
}

TEST_F(PrefsSheetTest, TheMonitorPageCopiesTheMachinesBlockAndChangesOnlyItsTwoBytes) {
  std::string block(48, '\0');
  // Gives neighbouring bytes different values, from 0x40 up to 0x6F, so a byte that is shifted,
  // cleared or overwritten shows up in the comparison.
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(0x40 + i);
  block[8] = 1;   // auto hide on
  block[12] = 0;  // always on top off
  ASSERT_TRUE(RegWriteBinary(HKEY_LOCAL_MACHINE, kOrvex, "Geometry", block.data(), 48));
  ASSERT_FALSE(stored(HKEY_CURRENT_USER, kOrvex, "Geometry"));
  options.Create(&owner, 1);
  ASSERT_NE(sheet(), nullptr);
  auto& page = sheet()->m_page1;
  EXPECT_EQ(stored(HKEY_CURRENT_USER, kOrvex, "Geometry"), block) << "copied on the first showing";
  EXPECT_EQ(::IsDlgButtonChecked(page.m_hWnd, prefs::IDC_AUTO_HIDE), BST_CHECKED);
  EXPECT_EQ(::IsDlgButtonChecked(page.m_hWnd, prefs::IDC_ALWAYS_ON_TOP), BST_UNCHECKED);
  // The auto hide box is hidden yet still carries the state read from byte 8, so the page can
  // write that byte back unchanged.
  EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(page.m_hWnd, prefs::IDC_AUTO_HIDE)));
  platform::ui::user_click(::GetDlgItem(page.m_hWnd, prefs::IDC_ALWAYS_ON_TOP));
  press(IDOK);
  // One click on the always on top box turns byte 12 from 0 to 1. The other 47 bytes must match
  // the machine's block, and that block itself must not change.
  std::string expected = block;
  expected[12] = 1;
  EXPECT_EQ(stored(HKEY_CURRENT_USER, kOrvex, "Geometry"), expected);
  EXPECT_EQ(stored(HKEY_LOCAL_MACHINE, kOrvex, "Geometry"), block);
}

TEST_F(PrefsSheetTest, ThePicturePresetsAreStoredOnlyByApplyOrASliderMove) {
  options.Create(&owner, 5);
  ASSERT_NE(sheet(), nullptr);
  auto& page = sheet()->m_page5;
  // Lists the positions as picture, brightness, color, hue and sharpness; the expected lists below
  // follow this order.
  auto positions = [&] {
    return std::vector<int>{page.m_picture.GetPos(), page.m_brightness.GetPos(),
                            page.m_color.GetPos(), page.m_hue.GetPos(), page.m_sharpness.GetPos()};
  };
  // With nothing stored, four sliders stand at 8, half of the maximum of 16, and sharpness stands
  // at 0.
  EXPECT_EQ(positions(), (std::vector<int>{8, 8, 8, 8, 0}));
  EXPECT_EQ(page.m_picture.GetRangeMax(), 16);
  platform::ui::user_click(::GetDlgItem(page.m_hWnd, prefs::IDC_FOR_LCD));
  EXPECT_EQ(positions(), (std::vector<int>{11, 9, 12, 8, 5}));
  EXPECT_EQ(page.m_nGamma, 13);
  EXPECT_FALSE(stored(HKEY_CURRENT_USER, kOrvex, "AdjustImagePicture"))
      << "a preset alone stores nothing";
  EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(sheet()->m_hWnd, ID_APPLY_NOW)));

  // One slider moved: all five positions and the gamma are stored at once.
  page.m_hue.SetPos(3);
  page.SendMessage(WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, 3),
                   reinterpret_cast<LPARAM>(page.m_hue.m_hWnd));
  // Hue is 3 from the move just made; the other five are the LCD preset's values, which had been
  // waiting unstored until now.
  const std::vector<std::pair<const char*, DWORD>> expected = {
      {"AdjustImagePicture", 11}, {"AdjustImageBrightness", 9}, {"AdjustImageColor", 12},
      {"AdjustImageHue", 3},      {"AdjustImageSharpness", 5},  {"AdjustImageGamma", 13}};
  for (const auto& [name, value] : expected)
    EXPECT_EQ(stored_dword(HKEY_CURRENT_USER, kOrvex, name), value) << name;
  EXPECT_TRUE(owner.modified.empty()) << "a slider move tells the owner nothing";

  // The stored values are shown the next time; "Default" and OK store the defaults.
  press(IDCANCEL);
  options.Create(&owner, 5);
  ASSERT_NE(sheet(), nullptr);
  EXPECT_EQ(
      std::vector<int>({sheet()->m_page5.m_picture.GetPos(), sheet()->m_page5.m_hue.GetPos()}),
      (std::vector<int>{11, 3}));
  platform::ui::user_click(::GetDlgItem(sheet()->m_page5.m_hWnd, prefs::IDC_DEFAULT));
  press(IDOK);
  EXPECT_EQ(stored_dword(HKEY_CURRENT_USER, kOrvex, "AdjustImageHue"), 8u);
  EXPECT_EQ(stored_dword(HKEY_CURRENT_USER, kOrvex, "AdjustImageGamma"), 0u);
}

TEST_F(PrefsSheetTest, ThePicturePageTooltipsNameTheLabelsAndPresets) {
  options.Create(&owner, 5);
  ASSERT_NE(sheet(), nullptr);
  auto& page = sheet()->m_page5;
  // Asks the page for a tooltip the way the tooltip control does. TTF_IDISHWND says that idFrom
  // holds a window handle and not a control id. SendMessage returns after the page has answered,
  // so the text can be read at once.
  auto tip = [&](int id) {
    NMTTDISPINFO info;
    info.hdr.hwndFrom = nullptr;
    info.hdr.idFrom = reinterpret_cast<UINT_PTR>(::GetDlgItem(page.m_hWnd, id));
    info.hdr.code = TTN_NEEDTEXT;
    info.uFlags = TTF_IDISHWND;
    page.SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
    return std::string(info.szText);
  };
  EXPECT_EQ(tip(3202), "Low Contrast");
  EXPECT_EQ(tip(3211), "Sharp");
  EXPECT_EQ(tip(prefs::IDC_FOR_LCD), "Setting for LCD");
  EXPECT_EQ(tip(prefs::IDC_PICTURE), "") << "the sliders get no text from the page";
  // The window was opened in English and stays open, so these checks show that the text is looked
  // up for each request in the language then set.
  Language japanese(LANGID_JAPANESE);
  EXPECT_EQ(tip(3202), "コントラスト低");
  EXPECT_EQ(tip(prefs::IDC_FOR_LCD), "液晶用の設定");
}

TEST_F(PrefsSheetTest, TheDriveListComesFromTheCdromDrivesAndOnlyThePagesButtonTellsTheBar) {
  // E is added before D, while the list is expected as D, E: the entries go by letter and not by
  // the order in which the drives appeared.
  ASSERT_TRUE(platform::media::add_optical_drive('E'));
  ASSERT_TRUE(platform::media::add_optical_drive('D'));
  RegWriteString(HKEY_CURRENT_USER, kOrvex, "cdrom_drive", "E:");
  // Puts the owner's handle where the bar publishes its window. The value is a DWORD, which is
  // enough because window handles have 32 significant bits even in a 64-bit process.
  RegWriteDword(HKEY_CURRENT_USER, kOrvex, "hWnd",
                static_cast<DWORD>(reinterpret_cast<uintptr_t>(owner.m_hWnd)));
  options.Create(&owner, 8);
  ASSERT_NE(sheet(), nullptr);
  auto& page = sheet()->m_page8;
  // The list of the sheet open now (a later Create makes a new one).
  auto entries = [&] {
    CComboBox& drives = sheet()->m_page8.m_drives;
    std::vector<std::string> e;
    for (int i = 0; i < drives.GetCount(); ++i) {
      CString t;
      drives.GetLBText(i, t);
      e.emplace_back(t);
    }
    return e;
  };

  EXPECT_EQ(entries(), (std::vector<std::string>{"D:", "E:"}));
  // The stored "E:" picks the second entry, so the selection comes from the setting and not from
  // the first drive found.
  EXPECT_EQ(page.m_drives.GetCurSel(), 1);

  page.m_drives.SetCurSel(0);
  platform::ui::user_click(::GetDlgItem(page.m_hWnd, prefs::IDC_DRIVE_APPLY));
  pump();
  // The length is given because a string built from the literal alone would stop at the NUL and
  // hold two bytes, while the stored value has three.
  EXPECT_EQ(stored(HKEY_CURRENT_USER, kOrvex, "cdrom_drive"), std::string("D:\0", 3));
  EXPECT_EQ(owner.cdrom_settings, 1);

  page.m_drives.SetCurSel(1);
  press(IDOK);
  EXPECT_EQ(stored(HKEY_CURRENT_USER, kOrvex, "cdrom_drive"), std::string("E:\0", 3));
  EXPECT_EQ(owner.cdrom_settings, 1)
      << "the sheet's buttons store the drive without telling the bar";
  // The single 0 comes from OK. The page's own button stored the drive and told the bar, but sent
  // no modified message.
  EXPECT_EQ(owner.modified, std::vector<WPARAM>{0});

  // No CD-ROM drive: the stored text alone.
  ASSERT_TRUE(platform::media::remove_optical_drive('D'));
  ASSERT_TRUE(platform::media::remove_optical_drive('E'));
  RegWriteString(HKEY_CURRENT_USER, kOrvex, "cdrom_drive", "Q:");
  options.Create(&owner, 8);
  ASSERT_NE(sheet(), nullptr);
  // With no drive to list, the stored text becomes the single entry and is selected.
  EXPECT_EQ(entries(), std::vector<std::string>{"Q:"});
  EXPECT_EQ(sheet()->m_page8.m_drives.GetCurSel(), 0);
}

TEST_F(PrefsSheetTest, TheCommonPagesShowTheirDefaultsAndStoreThemEvenWhenHidden) {
  full_machine();
  // Turns off one of the features full_machine has just set and turns on the local database, so
  // the CD information page still appears but with one of its two boxes hidden.
  RegWriteDword(HKEY_LOCAL_MACHINE, kSearch, "enableCDDB", 0);
  RegWriteDword(HKEY_LOCAL_MACHINE, kSearch, "enableLocalDB", 1);
  RegWriteString(HKEY_LOCAL_MACHINE, kChanger, "com port", "COM3");
  // Called before any window exists, so the option object has to remember the setting until Create
  // builds the page.
  options.EnableComPortPage(FALSE);
  options.Create(&owner, 3);
  CMyPropertySheet* s = sheet();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(active(), kCom);
  for (int id : {prefs::IDC_COM1, prefs::IDC_COM2, prefs::IDC_COM_TEXT, prefs::IDC_COM_NOTE})
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(s->m_page3.m_hWnd, id))) << id;
  EXPECT_EQ(::IsDlgButtonChecked(s->m_page3.m_hWnd, prefs::IDC_COM1), BST_CHECKED)
      << "COM3 shows COM1";
  // With the window open the call takes effect at once, without a new Create.
  options.EnableComPortPage(TRUE);
  EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(s->m_page3.m_hWnd, prefs::IDC_COM2)));

  // OK stores the pages that have been shown, so the CD information and Muting pages are brought
  // to the front once. The Show dialog page is left out on purpose of the check further down that
  // it stores nothing. The casts give the two page classes one pointer type for the list.
  for (CPropertyPage* p :
       {static_cast<CPropertyPage*>(&s->m_page9), static_cast<CPropertyPage*>(&s->m_page4)})
    ASSERT_TRUE(s->SetActivePage(p));
  EXPECT_EQ(::IsDlgButtonChecked(s->m_page4.m_hWnd, prefs::IDC_MUTE), BST_CHECKED);
  // Reads the control's own visible style. IsWindowVisible would also need its parents to be
  // visible, and the CD information page now lies behind the Muting page.
  auto shown = [&](int id) {
    return (::GetWindowLongPtr(::GetDlgItem(s->m_page9.m_hWnd, id), GWL_STYLE) & WS_VISIBLE) != 0;
  };
  EXPECT_FALSE(shown(prefs::IDC_CD_INFO_CDDB));
  EXPECT_TRUE(shown(prefs::IDC_CD_INFO_HDD));
  press(IDOK);
  // The page showed COM1 for the stored COM3, and OK writes what is shown, so COM3 is replaced
  // although nobody touched the page. Four letters and the NUL make five bytes.
  EXPECT_EQ(stored(HKEY_LOCAL_MACHINE, kChanger, "com port"), std::string("COM1\0", 5));
  EXPECT_EQ(stored_dword(HKEY_CURRENT_USER, kOrvex, "EnableMuting"), 1u);
  EXPECT_EQ(stored_dword(HKEY_CURRENT_USER, kSearch, "DirectSearchCDDB"), 1u)
      << "hidden, still stored";
  EXPECT_EQ(stored_dword(HKEY_CURRENT_USER, kSearch, "DirectSearchVESMIRA"), 1u);
  EXPECT_FALSE(stored(HKEY_CURRENT_USER, kOrvex, "AutoRegMusicCD"))
      << "a page never shown stores nothing";
  // The Quorvel page does not belong to page set 3, so its value must not appear even though the
  // machine has the feature.
  EXPECT_FALSE(stored(HKEY_CURRENT_USER, kOrvex, "iWLX"));
}

TEST_F(PrefsSheetTest, TheQuorvelPageStoresOnAsOne) {
  full_machine();
  options.Create(&owner, 6);
  ASSERT_NE(sheet(), nullptr);
  auto& page = sheet()->m_page6;
  EXPECT_EQ(::IsDlgButtonChecked(page.m_hWnd, prefs::IDC_QUORVEL_OFF), BST_CHECKED);
  platform::ui::user_click(::GetDlgItem(page.m_hWnd, prefs::IDC_QUORVEL_ON));
  press(IDOK);
  EXPECT_EQ(stored_dword(HKEY_CURRENT_USER, kOrvex, "iWLX"), 1u);
}

TEST(RegValue, ReadsUpToTheBufferAndLeavesItOnFailure) {
  constexpr const char* key = "Software\\Kova Corporation\\Zentaro\\Test\\Deeper";
  // The two lengths sit on either side of the limit: 260 bytes fill the buffer and 261 must be
  // refused whole, not cut.
  std::string fits(260, 'a'), too_long(261, 'b');
  ASSERT_TRUE(RegWriteBinary(HKEY_CURRENT_USER, key, "fits", fits.data(), 260))
      << "makes both missing keys";
  ASSERT_TRUE(RegWriteBinary(HKEY_CURRENT_USER, key, "long", too_long.data(), 261));
  ASSERT_TRUE(RegReadValue(HKEY_CURRENT_USER, key, "fits"));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(RegValueBuffer()), 260), fits);
  EXPECT_FALSE(RegReadValue(HKEY_CURRENT_USER, key, "long"));
  EXPECT_FALSE(RegReadValue(HKEY_CURRENT_USER, key, "missing"));
  EXPECT_FALSE(RegReadValue(HKEY_CURRENT_USER, "Software\\Nowhere", "fits"));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(RegValueBuffer()), 260), fits)
      << "failures leave the buffer";
  ASSERT_TRUE(RegWriteString(HKEY_CURRENT_USER, key, "text", "COM2"));
  ASSERT_TRUE(RegReadValue(HKEY_CURRENT_USER, key, "text"));
  // "COM2" and its NUL take five bytes, so the sixth is still the 'a' left by the 260-byte read. A
  // read replaces as many bytes as the value has and leaves the rest.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(RegValueBuffer()), 6), std::string("COM2\0a", 6));
  // The four bytes all differ, so a number read back in the wrong byte order or cut short would
  // not match.
  ASSERT_TRUE(RegWriteDword(HKEY_CURRENT_USER, key, "number", 0x01020304));
  ASSERT_TRUE(RegReadValue(HKEY_CURRENT_USER, key, "number"));
  EXPECT_EQ(RegValueDword(), 0x01020304u);
}

// Each page as the user sees it in its window, in English and in Japanese.
TEST_F(PrefsSheetTest, Pictures) {
  full_machine();
  // Turns on the second source of CD information, so that the picture of that page shows both of
  // its boxes.
  RegWriteDword(HKEY_LOCAL_MACHINE, kSearch, "enableLocalDB", 1);
  ASSERT_TRUE(platform::media::add_optical_drive('D'));
  struct Shot {
    int page_set;
    const char* name;
  };
  for (const auto& [lang, language_suffix] :
       {std::pair{LANGID_ENGLISH_US, ""}, std::pair{LANGID_JAPANESE, "_ja"}}) {
    Language scope(lang);
    // The lambda below captures this plain string; before C++20 a structured binding itself can't
    // be captured.
    const std::string suffix = language_suffix;
    // Takes the picture of the open window, compares it with the stored one and closes the window,
    // so the next Create starts afresh. Pending messages are handled and the window is painted
    // first, or the picture could miss late drawing.
    const auto check = [&](const char* name) {
      SCOPED_TRACE(std::string(name) + suffix);
      pump();
      ::UpdateWindow(options.m_pFrame->m_hWnd);
      platform::gdi::Surface picture;
      ASSERT_TRUE(platform::ui::capture_window(options.m_pFrame->m_hWnd, picture));
      testkit::expect_golden(picture,
                             fs::path(PREFSSHEET_GOLDENS) / (std::string(name) + suffix + ".png"));
      close_window();
    };
    for (const Shot& shot :
         {Shot{1, "monitor"}, Shot{2, "show_dialog"}, Shot{3, "com_port"}, Shot{4, "muting"},
          Shot{5, "image"}, Shot{6, "quorvel"}, Shot{8, "cd_drive"}}) {
      options.Create(&owner, shot.page_set);
      ASSERT_NE(options.m_pFrame, nullptr);
      check(shot.name);
    }
    // No page set opens on the CD information page, so set 7 is opened and the page chosen by
    // hand. Set 7 is missing from the loop because it opens on the same page as set 2.
    options.Create(&owner, 7);
    ASSERT_TRUE(sheet()->SetActivePage(&sheet()->m_page9));
    check("cd_info");
  }
}

// With the platform's language set to Japanese the window's caption and tabs speak it, and
// each Japanese template holds the English one's controls (ids, kinds, styles, hidden ones),
// so the pages read and store the same settings in either language.
TEST_F(PrefsSheetTest, TheJapaneseTemplatesHoldTheSameControls) {
  {
    // Must be set before Create, since the caption and tabs are expected in the language in force
    // when the window is built. The inner block ends this scope before the templates are compared.
    Language japanese(LANGID_JAPANESE);
    options.Create(&owner, 5);
    ASSERT_NE(sheet(), nullptr);
    char caption[64] = {};
    ::GetWindowText(options.m_pFrame->m_hWnd, caption, sizeof caption);
    EXPECT_STREQ(caption, "Orvex オプション");
    EXPECT_EQ(tabs(), std::vector<std::string>{"画質調整"});
    close_window();
  }
  using Controls = std::vector<std::tuple<int, std::string, DWORD, bool>>;
  // Reads one template in one language and returns its controls in order with its caption. A
  // missing template fails the EXPECT and gives an empty list, so the loop goes on to the other
  // ids.
  auto controls = [](LANGID lang, UINT id) {
    Language scope(lang);
    auto t = platform::res::find_dialog(prefs::kModule, id);
    EXPECT_TRUE(t) << id;
    Controls c;
    for (const DialogItem& item : t ? t->items : std::vector<DialogItem>{})
      c.emplace_back(item.id, item.class_name, item.style, item.hidden);
    return std::pair{c, t ? t->caption : ""};
  };
  // Steps through the ids by number, so the dialogs from the Monitor page to the CD information
  // page must keep consecutive ids.
  for (UINT id = prefs::IDD_MONITOR; id <= prefs::IDD_CD_INFO; ++id) {
    SCOPED_TRACE(id);
    const auto [english, english_caption] = controls(LANGID_ENGLISH_US, id);
    const auto [japanese, japanese_caption] = controls(LANGID_JAPANESE, id);
    EXPECT_EQ(japanese, english);
    // The captions must differ, or a template left in English would pass unnoticed. The Quorvel
    // page is exempt, so its caption may read the same in both languages.
    if (id != prefs::IDD_QUORVEL) {
      EXPECT_NE(japanese_caption, english_caption);
    }
  }
}

}  // namespace

// The Select label dialog driven as a user would: the lists filled from the template
// folders, the medium and template chosen at opening, the choices remembered even on
// Cancel, the preview, and OK handing the label to the label tool.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../../../lookup/NetLookup/tests/dialog_driver.h"
#include "labels/select_label.h"
#include "metafile_bytes.h"
#include "platform/controls/listbox.h"
#include "platform/controls/message_box.h"
#include "platform/kernel/process.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/resources.h"
#include "platform/ui/paint.h"
#include "testkit/golden.h"
#include "testkit/home.h"

namespace {

namespace fs = std::filesystem;

// The same path is used under both roots: the tests put the template folders under
// HKEY_LOCAL_MACHINE and find the user's remembered choices under HKEY_CURRENT_USER.
constexpr const char* kSettingsKey = "Software\\Kova Corporation\\Zentaro\\JacketPress";

// A failed ASSERT returns from this helper only, which is why it returns void; the calling test
// runs on. The size passed on counts the terminating zero, as REG_SZ data must include it.
void set_string(HKEY root, const std::string& key, const char* name, const std::string& value) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>(value.size() + 1));
  RegCloseKey(k);
}

// The result of the read is dropped, so a value that was never stored comes back as an empty
// string.
std::string get_string(const char* name) {
  CString value;
  label_settings().read_string(name, value);
  return value;
}

// LB_GETTEXT is given no buffer size, so an item with its terminating zero has to fit the 256
// bytes. An empty list, or LB_ERR (-1) as the count, gives an empty vector.
std::vector<std::string> items(HWND list) {
  std::vector<std::string> out;
  const int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    char text[256] = {};
    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    out.emplace_back(text);
  }
  return out;
}

// Gives each test one template folder with five templates for three media. Nothing is stored for
// the current user, so a test starts from the dialog's own defaults unless it writes choices
// itself.
class SelectLabel : public testing::Test {
 protected:
  void SetUp() override {
    const fs::path dir = home_.path() / "Labels";
    fs::create_directories(dir);
    // The registry value needs the Windows form of the path; add() turns it back into a native one
    // to write the files.
    dir_ = platform::path::to_windows(dir);
    set_string(HKEY_LOCAL_MACHINE, std::string(kSettingsKey) + "\\TaiFilePath", "Labels", dir_);
    // CD has two templates added in unsorted order, the two MD names differ only in letter case,
    // and CD-R has a single template; the tests below depend on these three situations.
    add("cd.tai", "CD", "Jewel case", "");
    add("cd2.tai", "CD", "Booklet", "");
    add("md.tai", "MD", "MD label", "");
    add("md2.tai", "MD", "md label", "");
    add("r.tai", "CD-R", "Disc face", "");
  }
  // Writing a file name a second time replaces that template and its companion, which the picture
  // test uses. The media and sheet lines must directly follow the header, as the reader expects
  // them there.
  void add(const char* file, const char* media, const char* sheet, const std::string& companion) {
    // The temporary stream is closed at the end of the statement, so the file is complete before a
    // dialog reads it.
    std::ofstream(*platform::path::to_native(dir_ + "\\" + file), std::ios::binary)
        << "# Text Arrangement Information version 1.0\nMEDIA_NAME=\"" << media
        << "\"\nSHEET_NAME=\"" << sheet
        << "\"\nBEGIN PACKAGE\n10,5,80,10\nEND PACKAGE\nBEGIN CONTENTS\n10,20,80,60\nEND "
           "CONTENTS\n";
    // The companion has the template's name with the extension .plm; with no companion text it is
    // an empty file.
    fs::path plm = *platform::path::to_native(dir_ + "\\" + file);
    plm.replace_extension(".plm");
    std::ofstream(plm, std::ios::binary) << companion;
  }

  testkit::TempHome home_;
  std::string dir_;
};

TEST_F(SelectLabel, OpeningAndCancellingStoresTheInitialChoice) {
  select_label dlg({"", "Title", "", "", "", "", false});
  DialogDriver driver;
  std::vector<std::string> media, sheets;
  // The step is queued before DoModal, because that call does not return until the dialog is
  // closed.
  driver.then("Select label", [&](HWND h) {
    media = items(GetDlgItem(h, 1002));
    sheets = items(GetDlgItem(h, 1041));
    click(h, IDCANCEL);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  // The two lists are filled only inside the driver's step, so it is checked first that the step
  // ran.
  ASSERT_TRUE(driver.finished());
  // The media keep the catalogue's order; the templates are sorted.
  EXPECT_EQ(media, (std::vector<std::string>{"CD", "MD", "CD-R"}));
  EXPECT_EQ(sheets, (std::vector<std::string>{"Booklet", "Jewel case"}));
  EXPECT_EQ(get_string("SelectedMedia"), "CD");
  // Medium and template are stored in one value, joined by a comma. Booklet is chosen although
  // Jewel case was added first, because the sorted list puts it on top.
  EXPECT_EQ(get_string("SelectedSheet0"), "CD,Booklet");
}

TEST_F(SelectLabel, TheStoredChoicesAreSelectedAtOpening) {
  struct Case {
    const char* what;
    bool preselect_md;
    const char* stored_media;  // nullptr: none stored
    const char* stored_sheet;
    // An empty sheet stands for whatever item the list shows first.
    std::string media, sheet;
  };
  // Without a stored template the first one of the medium is expected. The stored DVD matches no
  // medium, so the dialog falls back to the first, CD, and its first template, Booklet.
  const Case cases[] = {
      {"the stored medium and template", false, "CD-R", nullptr, "CD-R", "Disc face"},
      {"a stored medium no template offers", false, "DVD", nullptr, "CD", "Booklet"},
      {"MD preselected", true, "CD-R", nullptr, "MD", "MD label"},
      // Both names match; the first of the list (sorted) is chosen.
      {"names differing in case: the first in list order", false, "MD", "MD,md LABEL", "MD", ""},
      {"the stored template of the medium", false, "CD", "CD,Jewel case", "CD", "Jewel case"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Closing the dialog stores its choice, so the previous case's values would decide this one if
    // they stayed. The template folders are under the other root and remain.
    RegDeleteTreeA(HKEY_CURRENT_USER, kSettingsKey);
    if (c.stored_media)
      set_string(HKEY_CURRENT_USER, kSettingsKey, "SelectedMedia", c.stored_media);
    if (c.stored_sheet)
      set_string(HKEY_CURRENT_USER, kSettingsKey, "SelectedSheet0", c.stored_sheet);
    select_label dlg({"", "Title", "", "", "", "", c.preselect_md});
    DialogDriver driver;
    CString media, sheet;
    std::string first_sheet;
    driver.then("Select label", [&](HWND h) {
      dlg.get_selection(media, sheet);
      first_sheet = items(GetDlgItem(h, 1041)).at(0);
      click(h, IDCANCEL);
    });
    dlg.DoModal();
    EXPECT_EQ(media, c.media);
    // The stored "md LABEL" equals both MD names when letter case is ignored, so that case is
    // compared with item 0 of the list instead of a spelled-out name.
    EXPECT_EQ(sheet, c.sheet.empty() ? first_sheet : c.sheet);
    // Cancel stores the choice in effect, not the one found: DVD is replaced by CD, and CD-R by
    // the preselected MD.
    EXPECT_EQ(get_string("SelectedMedia"), c.media);
  }
}

TEST_F(SelectLabel, ChangingTheMediumListsItsTemplatesAndRemembersThem) {
  select_label dlg({"", "Title", "", "", "", "", false});
  DialogDriver driver;
  std::vector<std::string> sheets;
  driver.then("Select label", [&](HWND h) {
    // Index 1 is MD, after CD. The selection refills the template list, so the items are read only
    // afterwards.
    platform::ui::user_select(GetDlgItem(h, 1002), 1);
    sheets = items(GetDlgItem(h, 1041));
    platform::ui::user_select(GetDlgItem(h, 1041), 1);
    click(h, IDCANCEL);
  });
  dlg.DoModal();
  EXPECT_EQ(sheets, (std::vector<std::string>{"MD label", "md label"}));
  EXPECT_EQ(get_string("SelectedMedia"), "MD");
  CString sheet;
  ASSERT_TRUE(label_settings().read_selected_sheet("MD", sheet));
  EXPECT_EQ(sheet, "md label");
  // CD was never touched by the user; its Booklet was stored at opening and must survive the
  // choice made for MD.
  ASSERT_TRUE(label_settings().read_selected_sheet("CD", sheet));
  EXPECT_EQ(sheet, "Booklet");
}

TEST_F(SelectLabel, TheDialogShowsTheTemplatesPicture) {
  const std::string picture = red_metafile();
  // The companion starts with three text lines, the last giving the byte count of the metafile
  // that follows them. 100 by 50 gives the 2:1 shape seen in the golden picture.
  add("md.tai", "MD", "MD label",
      "pwidth = 100\npheight = 50\nbdatasize = " + std::to_string(picture.size()) + "\n" + picture);
  // With MD preselected, "MD label" is the chosen template at opening, so its picture shows
  // without any selection by the driver.
  select_label dlg({"", "Title", "", "", "", "", true});
  DialogDriver driver;
  platform::gdi::Surface shot;
  RECT preview{};
  driver.then("Select label", [&](HWND h) {
    HWND control = GetDlgItem(h, 1004);
    // Makes the control paint what is pending now, before the window is captured.
    UpdateWindow(control);
    GetClientRect(control, &preview);
    platform::ui::capture_window(h, shot);
    click(h, IDCANCEL);
  });
  dlg.DoModal();
  ASSERT_TRUE(driver.finished());
  // 189 x 237 dialog units of a 9-point font; the 65 x 74 preview shows the 2:1 label
  // across its width, centred.
  testkit::expect_golden(shot, fs::path(ZENTARO_LABELS_GOLDENS) / "select_label.png");
  // A client rectangle starts at 0, so this is the preview's width; 0 would mean it was never
  // measured.
  EXPECT_GT(preview.right, 0);
}

TEST_F(SelectLabel, WithoutTemplatesTheListsStayEmptyAndOkDoesNothing) {
  // The template files stay on disk; only the registry entry that leads to them is removed.
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, kSettingsKey);
  // The tool's path is set, so a missing tool cannot be the reason that nothing is launched.
  set_string(HKEY_CURRENT_USER, "Software\\Kova Corporation\\PhotoTag", "ExePath",
             platform::path::to_windows(testkit::bin_dir() / "PhotoTag"));
  platform::kernel::ScopedRecordingLauncher launcher;
  select_label dlg({"", "Title", "", "", "", "", false});
  DialogDriver driver;
  bool still_open = false;
  driver.then("Select label", [&](HWND h) {
    EXPECT_TRUE(items(GetDlgItem(h, 1002)).empty());
    click(h, IDOK);
    // Has to be read before the Cancel below closes the dialog.
    still_open = IsWindow(h);
    click(h, 1003);
    click(h, IDCANCEL);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(still_open);
  // Covers both presses, OK and button 1003, made while no template was selected.
  EXPECT_TRUE(launcher->requests().empty());
  EXPECT_EQ(get_string("SelectedMedia"), "");
}

TEST_F(SelectLabel, RunLabelMakerHandsTheLabelToTheToolOrShowsTheToolIsMissing) {
  platform::kernel::ScopedRecordingLauncher launcher;
  {
    // No ExePath is stored yet, so the call ends in the error box and returns 0. Each part has its
    // own driver, as each expects a different window.
    DialogDriver driver;
    driver.then("Error", [](HWND h) { click(h, IDOK); });
    EXPECT_EQ(run_label_maker("", "Title", "", "A\n", "1\n", "", 1), 0);
    EXPECT_TRUE(driver.finished());
  }
  set_string(HKEY_CURRENT_USER, "Software\\Kova Corporation\\PhotoTag", "ExePath",
             platform::path::to_windows(testkit::bin_dir() / "PhotoTag"));
  {
    DialogDriver driver;
    driver.then("Select label", [](HWND h) { click(h, IDOK); });
    EXPECT_EQ(run_label_maker("", "Title", "", "A\n", "1\n", "", 1), 1);
    EXPECT_TRUE(driver.finished());
  }
  // One request in all also shows that the first call, without a tool path, launched nothing. The
  // check must stop the test, since the next line indexes the list.
  ASSERT_EQ(launcher->requests().size(), 1u);
  EXPECT_EQ(launcher->requests()[0].args[2], "Untitled");
  // CD is first in the list and nobody selected anything, so MD can only come from the call
  // itself.
  EXPECT_EQ(get_string("SelectedMedia"), "MD");
}

}  // namespace

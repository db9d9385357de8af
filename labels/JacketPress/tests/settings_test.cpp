// The label maker's registry values: found by exact name, current user before local
// machine, the numbered per-medium template choices and the template folders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "labels/label_settings.h"
#include "platform/registry.h"
#include "testkit/home.h"

namespace {

constexpr const char* kKey = "Software\\Kova Corporation\\Zentaro\\JacketPress";

// Writes past label_settings, so a test can create states the class would not: values under the
// local machine, names in other letter case, gaps in the numbering.
void set_string(HKEY root, const char* key, const char* name, const std::string& value) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExA(root, key, 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>(value.size() + 1));
  RegCloseKey(k);
}

class LabelSettings : public testing::Test {
 protected:
  testkit::TempHome home_;
};

// An empty last part adds nothing to the path, not even a backslash. The argument of key_path
// names a subkey, which is how each template's styles get a key of their own.
TEST_F(LabelSettings, KeyPathsOfTheThreeKeys) {
  label_registry photo;
  photo.set_key("Kova Corporation", "Imagloom", "");
  EXPECT_EQ(photo.key_path(""), "Software\\Kova Corporation\\Imagloom");
  EXPECT_EQ(label_settings().key_path(""), kKey);
  EXPECT_EQ(label_settings().key_path("CD front"), std::string(kKey) + "\\CD front");
}

TEST_F(LabelSettings, AMachineValueIsReadUntilTheUserHasOne) {
  set_string(HKEY_LOCAL_MACHINE, kKey, "SelectedMedia", "CD");
  label_settings settings;
  CString media = "unchanged";
  ASSERT_TRUE(settings.read_selected_media(media));
  EXPECT_EQ(media, "CD");
  // The write goes to the current user, whose value then hides the machine's.
  ASSERT_TRUE(settings.write_selected_media("MD"));
  ASSERT_TRUE(settings.read_selected_media(media));
  EXPECT_EQ(media, "MD");
  CString machine;
  HKEY k = nullptr;
  // Opened directly, because label_settings would now answer with the user's MD. The machine's
  // value must still be CD.
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &k), ERROR_SUCCESS);
  char data[16] = {};
  DWORD size = sizeof data;
  RegQueryValueExA(k, "SelectedMedia", nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size);
  RegCloseKey(k);
  EXPECT_STREQ(data, "CD");
}

// The registry ignores letter case in value names, so the exact match has to come from a
// comparison made by label_settings. A failed read leaves the caller's string as it was.
TEST_F(LabelSettings, NamesMatchWithTheirLetterCase) {
  set_string(HKEY_CURRENT_USER, kKey, "selectedmedia", "CD");
  CString media = "unchanged";
  EXPECT_FALSE(label_settings().read_selected_media(media));
  EXPECT_EQ(media, "unchanged");
}

// MD takes number 0 and CD number 1. The second write for MD finds its own entry and replaces it
// instead of taking number 2.
TEST_F(LabelSettings, TemplateChoicesAreNumberedPerMedium) {
  label_settings settings;
  ASSERT_TRUE(settings.write_selected_sheet("MD", "Index"));
  ASSERT_TRUE(settings.write_selected_sheet("CD", "Case"));
  ASSERT_TRUE(settings.write_selected_sheet("MD", "Front, inner"));
  CString sheet;
  ASSERT_TRUE(settings.read_selected_sheet("MD", sheet));
  EXPECT_EQ(sheet, "Front, inner");
  ASSERT_TRUE(settings.read_selected_sheet("CD", sheet));
  EXPECT_EQ(sheet, "Case");
  CString value;
  ASSERT_TRUE(settings.read_string("SelectedSheet0", value));
  // The first comma ends the medium, so a template name may contain commas itself.
  EXPECT_EQ(value, "MD,Front, inner");
  // Media are compared with their letter case.
  EXPECT_FALSE(settings.read_selected_sheet("Md", sheet));
}

// The search counts up from 0 and stops at the first missing number, so the CD entry at 2 is not
// reached. The write then takes the free number 1.
TEST_F(LabelSettings, AGapInTheNumbersHidesTheValuesAfterIt) {
  set_string(HKEY_CURRENT_USER, kKey, "SelectedSheet0", "MD,Index");
  set_string(HKEY_CURRENT_USER, kKey, "SelectedSheet2", "CD,Case");
  label_settings settings;
  CString sheet;
  EXPECT_FALSE(settings.read_selected_sheet("CD", sheet));
  ASSERT_TRUE(settings.write_selected_sheet("CD", "Jacket"));
  CString value;
  ASSERT_TRUE(settings.read_string("SelectedSheet1", value));
  EXPECT_EQ(value, "CD,Jacket");
}

// The value becomes "CD,R,Case", which reads back as the medium CD with the template "R,Case".
TEST_F(LabelSettings, AMediaNameWithACommaIsNeverFoundAgain) {
  label_settings settings;
  ASSERT_TRUE(settings.write_selected_sheet("CD,R", "Case"));
  CString sheet;
  EXPECT_FALSE(settings.read_selected_sheet("CD,R", sheet));
}

// Folders come in the order their values were made: z, a, m. Sorted by value name they would be B,
// C, A. The folders need not exist, as only the values are read.
TEST_F(LabelSettings, TemplateFoldersComeInTheOrderOfTheirValues) {
  set_string(HKEY_LOCAL_MACHINE, "Software\\Kova Corporation\\Zentaro\\JacketPress\\TaiFilePath",
             "z", "C:\\A");
  set_string(HKEY_LOCAL_MACHINE, "Software\\Kova Corporation\\Zentaro\\JacketPress\\TaiFilePath",
             "a", "C:\\B");
  set_string(HKEY_LOCAL_MACHINE, "Software\\Kova Corporation\\Zentaro\\JacketPress\\TaiFilePath",
             "m", "C:\\C");
  // The user's own folders are not looked at.
  set_string(HKEY_CURRENT_USER, "Software\\Kova Corporation\\Zentaro\\JacketPress\\TaiFilePath",
             "u", "C:\\U");
  label_settings settings;
  std::vector<std::string> folders;
  CString folder;
  for (bool more = settings.first_template_folder(folder); more;
       more = settings.next_template_folder(folder))
    folders.push_back(folder);
  EXPECT_EQ(folders, (std::vector<std::string>{"C:\\A", "C:\\B", "C:\\C"}));
}

// The value names start with the block's name, so the two blocks share the subkey "Front" without
// clashing. 3.5 is stored as 3.5 * 1000000 = 3500000.
TEST_F(LabelSettings, StylePitchIsKeptInMillionthsForTheContentsBlockOnly) {
  text_block_style style;
  ASSERT_TRUE(style.set_font("Arial", "Bold", 9));
  ASSERT_TRUE(style.set_pitch(3.5f));
  style.set_colors(0x123456, 0xFFFFFF, 0);
  ASSERT_TRUE(style.save_to_registry("Front", "Contents"));
  ASSERT_TRUE(style.save_to_registry("Front", "Package"));
  DWORD stored = 0;
  ASSERT_TRUE(label_settings().read_dword("ContentsLinePitch", stored, "Front"));
  EXPECT_EQ(stored, 3500000u);

  text_block_style contents, package;
  contents.load_from_registry("Front", "Contents");
  package.load_from_registry("Front", "Package");
  float pitch = 0;
  ASSERT_TRUE(contents.get_pitch(pitch));
  EXPECT_EQ(pitch, 3.5f);
  // The saved style had a pitch, but it is not kept for the package block, so none comes back.
  EXPECT_FALSE(package.get_pitch(pitch));
  COLORREF text = 0, back = 0;
  int transparent = 1;
  ASSERT_TRUE(package.get_colors(text, back, transparent));
  EXPECT_EQ(text, 0x123456u);
  EXPECT_EQ(transparent, 0);
}

TEST_F(LabelSettings, StyleValuesAreRefusedWhenUnset) {
  text_block_style style;
  CString face = "kept", name;
  int size = 0;
  // Nothing was set, so the getter refuses and leaves the caller's values alone.
  EXPECT_FALSE(style.get_font(face, name, size));
  EXPECT_EQ(face, "kept");
  EXPECT_FALSE(style.set_font("", "Bold", 9));
  EXPECT_FALSE(style.set_font("Arial", "Bold", -1));
  EXPECT_FALSE(style.set_pitch(-0.5f));
  // 0 is the lowest valid pitch; only negative ones are refused.
  EXPECT_TRUE(style.set_pitch(0.0f));
  COLORREF text = 0, back = 0;
  int transparent = 0;
  EXPECT_FALSE(style.get_colors(text, back, transparent));
  // One unset colour is enough for get_colors to refuse the pair, while get_default_colors fills
  // the missing background with white.
  style.set_colors(0, kUnsetColor, 1);
  EXPECT_FALSE(style.get_colors(text, back, transparent));
  EXPECT_TRUE(style.get_default_colors(text, back, transparent));
  EXPECT_EQ(back, 0xFFFFFFu);
}

}  // namespace

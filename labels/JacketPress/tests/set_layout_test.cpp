// The Text Settings sheet: the pitch field's accepted and reverted inputs, font heights and
// style keywords, the pages a template gets, and OK writing the pages into the template.
#include <gtest/gtest.h>

#include <string>

#include "../../../lookup/NetLookup/tests/dialog_driver.h"
#include "labels/set_layout.h"
#include "platform/common_dialogs.h"
#include "platform/controls/edit.h"
#include "platform/controls/message_box.h"
#include "platform/resources.h"
#include "testkit/home.h"

namespace {

// check_pitch_text takes the last good pitch and changes it in place. Accepted text is shown as
// typed; a reverted input brings back the old pitch and a capped one sets 30, both shown with two
// decimals.
TEST(TextSettings, PitchFieldKeepsNumbersOfTwoDecimalsUpTo30) {
  struct Case {
    const char* typed;
    pitch_input result;
    float pitch;  // after, from 12.5
    const char* shown;
  };
  // Unfinished forms such as "12." must pass, since the field is checked while the user is still
  // typing. 30 itself is accepted and 31 is capped; "12.555" has a third decimal, so 12.5 stays
  // and shows as "12.50".
  const Case cases[] = {
      {"1", pitch_input::accepted, 1.0f, "1"},
      {"12", pitch_input::accepted, 12.0f, "12"},
      {"12.", pitch_input::accepted, 12.0f, "12."},
      {"12.55", pitch_input::accepted, 12.55f, "12.55"},
      {" 0", pitch_input::accepted, 0.0f, " 0"},
      {"30", pitch_input::accepted, 30.0f, "30"},
      {"12.555", pitch_input::reverted, 12.5f, "12.50"},
      {"31", pitch_input::capped, 30.0f, "30.00"},
      {"", pitch_input::reverted, 12.5f, "12.50"},
      {"abc", pitch_input::reverted, 12.5f, "12.50"},
      {"3mm", pitch_input::reverted, 12.5f, "12.50"},
      {"-1", pitch_input::reverted, 12.5f, "12.50"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Set anew for each case, because the call overwrites it.
    float pitch = 12.5f;
    CString shown;
    EXPECT_EQ(check_pitch_text(c.typed, pitch, shown), c.result);
    EXPECT_EQ(pitch, c.pitch);
    EXPECT_EQ(shown, c.shown);
  }
}

// Heights are points times dpi over 72: 10 * 96 / 72 = 13.3 gives 13, 12 points give 16 and 9 give
// 12. The face field has 32 bytes with its terminating zero, so ten characters of three UTF-8
// bytes (30) fit and an eleventh does not.
TEST(TextSettings, FontDialogFontsAndTheStylesTheyGive) {
  const LOGFONT lf = make_logfont("Arial", "Bold Italic", 10, 96);
  EXPECT_EQ(lf.lfHeight, 13);
  EXPECT_EQ(lf.lfWeight, 700);
  EXPECT_EQ(lf.lfItalic, 1);
  EXPECT_EQ(lf.lfCharSet, 128);
  EXPECT_STREQ(lf.lfFaceName, "Arial");
  EXPECT_EQ(make_logfont("Arial", "Italic", 12, 96).lfHeight, 16);
  EXPECT_EQ(make_logfont("Arial", "Italic", 12, 96).lfWeight, 400);
  // Style names are matched with their letter case, so "bold" leaves the normal weight of 400.
  EXPECT_EQ(make_logfont("Arial", "bold", 9, 96).lfWeight, 400);
  EXPECT_EQ(make_logfont("Arial", "Regular", 9, 96).lfHeight, 12);
  // A long face is cut on a character boundary.
  EXPECT_STREQ(make_logfont("ゴシック体ゴシック体ゴシック体", "Regular", 9, 96).lfFaceName,
               "ゴシック体ゴシック体");

  // Only a weight of exactly 700 counts as bold: 600 and 800 do not. A style name outside the
  // known ones is shown as Regular.
  EXPECT_EQ(style_of_font(600, true), "Italic");
  EXPECT_EQ(style_of_font(700, true), "Bold Italic");
  EXPECT_EQ(style_of_font(700, false), "Bold");
  EXPECT_EQ(style_of_font(800, false), "Regular");
  EXPECT_EQ(shown_style("Bold Italic"), "Bold Italic");
  EXPECT_EQ(shown_style("Heavy"), "Regular");
}

// Holds a template with a PACKAGE, an ARTIST and a CONTENTS block, the three kinds that can have a
// page in the sheet.
class TextSettingsSheet : public testing::Test {
 protected:
  void SetUp() override {
    // The two empty lines take the places of the media and sheet lines; without them the first
    // block would be read as those lines.
    ASSERT_TRUE(t_.load_bytes(
        "# Text Arrangement Information version 1.0\n\n\nBEGIN PACKAGE\n1,1,50,10\nEND PACKAGE\n"
        "BEGIN ARTIST\n1,12,50,10\nEND ARTIST\nBEGIN CONTENTS\n1,30,50,50\nEND CONTENTS\n"));
    // Loading gives a template default styles only. The current fonts and colours, which the sheet
    // edits, have to be set separately.
    for (auto block : {label_block::package, label_block::artist, label_block::contents}) {
      t_.set_font(block, "Arial", "Regular", 10, 3.0f);
      t_.set_colors(block, 0, 0xFFFFFF, 1);
    }
  }
  // The hooks outlive a test, while some of the lambdas refer to its local variables, so they are
  // removed before the next test runs.
  void TearDown() override {
    platform::ui::set_message_box_hook(nullptr);
    platform::dialogs::set_font_dialog_answerer(nullptr);
    platform::dialogs::set_color_dialog_answerer(nullptr);
  }

  testkit::TempHome home_;
  label_template t_;
};

TEST_F(TextSettingsSheet, PagesFollowTheTemplatesBlocksAndTheCreator) {
  set_layout with_creator(&t_, true);
  EXPECT_EQ(with_creator.GetPageCount(), 3);
  set_layout without(&t_, false);
  // The page left out is the artist's; package and contents remain, so contents is page 1 in a
  // sheet made this way.
  EXPECT_EQ(without.GetPageCount(), 2);
  label_template bare;
  ASSERT_TRUE(bare.load_bytes("# Text Arrangement Information version 1.0\n"));
  set_layout none(&bare, true);
  EXPECT_EQ(none.GetPageCount(), 0);
}

TEST_F(TextSettingsSheet, TypingThePitchAndPressingOkWritesTheContentsStyle) {
  // Answers the box about the maximum pitch at once, so that it does not hold up the typing.
  platform::ui::set_message_box_hook([](const platform::ui::MessageBoxCall&) { return IDOK; });
  set_layout sheet(&t_, false);
  // At the fixture's pitch of 3.0 the sum used further down gives (3600 + 76.2) / 330.2 = 11.1, so
  // 11 lines.
  EXPECT_EQ(sheet.contents_page_.capacity_text_, "11 contents can be displayed.");
  DialogDriver driver;
  std::string after_31, after_typing, capacity;
  driver.then("Text Settings", [&](HWND h) {
    sheet.SetActivePage(1);
    // Fetched after the page is made active, as a property page gets its window when it is first
    // shown.
    HWND page = sheet.GetActivePage()->m_hWnd;
    HWND edit = GetDlgItem(page, 1020);
    char text[64] = {};
    // Key by key over the selected text, as a user types.
    auto type = [&](const std::string& keys) {
      // Selects the whole text, so the first key replaces what is there.
      SendMessage(edit, EM_SETSEL, 0, -1);
      for (char key : keys) platform::ui::user_type(edit, std::string(1, key));
      GetWindowText(edit, text, sizeof text);
    };
    // "3" is accepted; the next key makes it 31, which is capped to 30.00 and brings up the
    // message box.
    type("31");
    after_31 = text;
    // The field passes through 2, 2., 2.5 and 2.55; the last key would add a third decimal and is
    // taken back.
    type("2.555");
    after_typing = text;
    GetWindowText(GetDlgItem(page, 1024), text, sizeof text);
    capacity = text;
    click(h, IDOK);
  });
  EXPECT_EQ(sheet.DoModal(), IDOK);
  ASSERT_TRUE(driver.finished());
  EXPECT_EQ(after_31, "30.00");
  EXPECT_EQ(after_typing, "2.55");
  // 50 mm at size 10 and pitch 2.55: (3600 + 64.77) / 318.77.
  EXPECT_EQ(capacity, "11 contents can be displayed.");
  const auto calls = platform::ui::message_box_calls();
  // Stops the test if no box was shown, since the next line reads the first entry.
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0].text, "Max 30.00mm");
  CString face, style;
  int size = 0;
  float pitch = 0;
  ASSERT_TRUE(t_.get_font(label_block::contents, face, style, size, pitch));
  EXPECT_EQ(pitch, 2.55f);
}

TEST_F(TextSettingsSheet, TransparentDisablesTheBackgroundAndCancelChangesNothing) {
  // The fixture makes the blocks transparent; the package has to be opaque here for the background
  // button to start out enabled.
  t_.set_colors(label_block::package, 0xFF, 0x00FF00, 0);
  set_layout sheet(&t_, true);
  DialogDriver driver;
  // Both flags start opposite to what is expected, so a step that never ran fails the test.
  bool enabled_before = false, enabled_after = true;
  driver.then("Text Settings", [&](HWND h) {
    HWND page = sheet.GetActivePage()->m_hWnd;
    enabled_before = IsWindowEnabled(GetDlgItem(page, 1050));
    click(page, 1039);
    enabled_after = IsWindowEnabled(GetDlgItem(page, 1050));
    click(h, IDCANCEL);
  });
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  EXPECT_TRUE(enabled_before);
  EXPECT_FALSE(enabled_after);
  COLORREF text = 0, back = 0;
  int transparent = 1;
  ASSERT_TRUE(t_.get_colors(label_block::package, text, back, transparent));
  // The transparent box was ticked in the sheet, but after Cancel the template still has the 0 set
  // at the start.
  EXPECT_EQ(transparent, 0);
}

TEST_F(TextSettingsSheet, FontAndColourChoicesReachTheTemplateOnOk) {
  platform::dialogs::FontDialogCall asked;
  // Keeps what the sheet asked for, to check it later, and answers in place of a user.
  platform::dialogs::set_font_dialog_answerer([&](const platform::dialogs::FontDialogCall& call) {
    asked = call;
    platform::dialogs::FontDialogAnswer answer;
    answer.face = "Times New Roman";
    answer.point_size = 14;
    // 600 is below the one weight taken as bold, so the resulting style is plain Italic.
    answer.weight = 600;
    answer.italic = true;
    return std::optional(answer);
  });
  int colour_calls = 0;
  platform::dialogs::set_color_dialog_answerer(
      [&](const platform::dialogs::ColorDialogCall& call)
          -> std::optional<platform::dialogs::ColorDialogAnswer> {
        // The text colour is chosen; the background's dialog is cancelled.
        if (colour_calls++ == 0)
          return platform::dialogs::ColorDialogAnswer{0x0000FF, std::nullopt};
        return std::nullopt;
      });
  // The background must be opaque, or its button would be disabled and the second colour dialog
  // would never open.
  t_.set_colors(label_block::package, 0, 0x00FF00, 0);
  set_layout sheet(&t_, false);
  DialogDriver driver;
  std::string style_shown;
  driver.then("Text Settings", [&](HWND h) {
    HWND page = sheet.GetActivePage()->m_hWnd;
    click(page, 1008);
    char text[64] = {};
    GetWindowText(GetDlgItem(page, 1006), text, sizeof text);
    style_shown = text;
    // The order matters: the answerer tells the two dialogs apart only by counting, the text
    // colour first.
    click(page, 1048);
    click(page, 1050);
    click(h, IDOK);
  });
  EXPECT_EQ(sheet.DoModal(), IDOK);
  ASSERT_TRUE(driver.finished());
  // The dialog has to open with the block's current font, as the fixture set it.
  EXPECT_EQ(asked.face, "Arial");
  EXPECT_EQ(asked.point_size, 10);
  EXPECT_EQ(style_shown, "Italic");
  CString face, style;
  int size = 0;
  ASSERT_TRUE(t_.get_font(label_block::package, face, style, size));
  EXPECT_EQ(face, "Times New Roman");
  EXPECT_EQ(style, "Italic");
  EXPECT_EQ(size, 14);
  COLORREF text = 0, back = 0;
  int transparent = 1;
  ASSERT_TRUE(t_.get_colors(label_block::package, text, back, transparent));
  EXPECT_EQ(text, 0x0000FFu);
  // A cancelled colour dialog leaves the old background in place; the count below proves that the
  // dialog did open.
  EXPECT_EQ(back, 0x00FF00u);
  EXPECT_EQ(colour_calls, 2);
}

}  // namespace

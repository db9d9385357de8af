// The class library's common dialogs over the system's: the filter in its "a|b|" form, a
// program's own large buffer for many files, a derived dialog that adjusts the system
// dialog's controls when it starts, the colour a cancelled dialog reports.
#include "platform/classlib/common_dialogs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/controls/input.h"

using platform::dialogs::FileDialogAnswer;
using platform::dialogs::FileDialogCall;

namespace {

// Runs the file, font and colour dialogs with no user present. A test installs either an answerer,
// which receives the call a file dialog makes and returns the result itself, or an observer, which
// is handed the dialog's window and works its controls. It then calls DoModal and checks what the
// getters report. The hooks belong to platform::dialogs and not to a dialog object, so one must be
// in place before DoModal and stays until it is replaced or cleared.
class ClasslibCommonDialogs : public ::testing::Test {
 protected:
  // Runs even when an ASSERT has left the test early. Several hooks capture a test's locals by
  // reference, so one left installed would refer to dead objects in the next test.
  void TearDown() override {
    platform::dialogs::set_file_dialog_answerer(nullptr);
    platform::dialogs::set_color_dialog_answerer(nullptr);
    platform::dialogs::set_dialog_observer(nullptr);
  }
};

// A file dialog with room for many files, as a program makes it.
class CManyFilesDialog : public CFileDialog {
 public:
  CManyFilesDialog(const char* filter)
      : CFileDialog(TRUE, nullptr, nullptr,
                    OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, filter) {
    buffer_[0] = '\0';
  }
  // Hands over the buffer just before the base class runs. m_ofn keeps a bare pointer into
  // buffer_, so the vector must not be resized while m_ofn is in use.
  INT_PTR DoModal() override {
    m_ofn.lpstrFile = buffer_.data();
    m_ofn.nMaxFile = static_cast<DWORD>(buffer_.size());
    return CFileDialog::DoModal();
  }

 private:
  // Spelled as a constructor call because a member initialiser cannot use parentheses, and braces
  // would be read as a list of elements, not a size.
  std::vector<char> buffer_ = std::vector<char>(20480);
};

// GetNextPathName moves pos on by reference and leaves it null after the last path, which ends the
// loop. A null start gives an empty list.
std::vector<std::string> all_paths(const CFileDialog& d) {
  std::vector<std::string> out;
  for (POSITION pos = d.GetStartPosition(); pos;) out.push_back(d.GetNextPathName(pos));
  return out;
}

TEST_F(ClasslibCommonDialogs, FileDialogFiltersAndManyFilesInAProgramsBuffer) {
  // Bars split a filter into description and pattern by turns. In the second case the blanks
  // around " All Files (*.*) " and " *.*" are dropped; in the last a description with no pattern
  // yields no pair.
  struct Case {
    const char* filter;
    std::vector<std::pair<std::string, std::string>> pairs;
  } cases[] = {
      {"Sound files(*.wav *.aif?)|*.wav;*.aif|All files(*.*)|*.*||",
       {{"Sound files(*.wav *.aif?)", "*.wav;*.aif"}, {"All files(*.*)", "*.*"}}},
      {"テキストファイル (*.txt)|*.txt| All Files (*.*) | *.*|",
       {{"テキストファイル (*.txt)", "*.txt"}, {"All Files (*.*)", "*.*"}}},
      {"Text|*.txt", {{"Text", "*.txt"}}},  // no closing bars at all
      {"Only a description", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    FileDialogCall seen;
    std::vector<std::string> answer = {"a.mp3", "b.mp3"};
    // Captures this round's locals by reference; the next round installs a new answerer before its
    // own DoModal.
    platform::dialogs::set_file_dialog_answerer([&](const FileDialogCall& call) {
      seen = call;
      return FileDialogAnswer{"Z:\\tmp", answer, 0};
    });
    CManyFilesDialog d(c.filter);
    ASSERT_EQ(d.DoModal(), IDOK);
    EXPECT_EQ(seen.filters, c.pairs);
    EXPECT_EQ(all_paths(d), (std::vector<std::string>{"Z:\\tmp\\a.mp3", "Z:\\tmp\\b.mp3"}));
    // With several files chosen, GetPathName gives the first one.
    EXPECT_EQ(d.GetPathName(), "Z:\\tmp\\a.mp3");
  }
  // one file alone is its whole path
  platform::dialogs::set_file_dialog_answerer([](const FileDialogCall&) {
    return FileDialogAnswer{"Z:\\tmp", {"song.mp3"}, 0};
  });
  CManyFilesDialog one("All|*.*||");
  ASSERT_EQ(one.DoModal(), IDOK);
  EXPECT_EQ(all_paths(one), std::vector<std::string>{"Z:\\tmp\\song.mp3"});
  // The extension comes without its dot, and the title is the name without dot or extension.
  EXPECT_EQ(one.GetFileName(), "song.mp3");
  EXPECT_EQ(one.GetFileExt(), "mp3");
  EXPECT_EQ(one.GetFileTitle(), "song");

  // a save dialog with its default extension and initial name
  platform::dialogs::set_file_dialog_answerer([](const FileDialogCall& call) {
    EXPECT_TRUE(call.save);
    EXPECT_EQ(call.file_name, "検索結果");
    EXPECT_EQ(call.default_ext, "txt");
    // Echoes the initial name, which has no extension, so the ".txt" in the path checked below can
    // come only from the default extension.
    return FileDialogAnswer{"Z:\\tmp", {call.file_name}, 0};
  });
  CFileDialog save(FALSE, "txt", "検索結果", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                   "テキストファイル (*.txt)|*.txt||");
  ASSERT_EQ(save.DoModal(), IDOK);
  EXPECT_EQ(save.GetPathName(), "Z:\\tmp\\検索結果.txt");

  // An empty optional plays the user's cancel.
  platform::dialogs::set_file_dialog_answerer([](const FileDialogCall&) { return std::nullopt; });
  CFileDialog cancelled(TRUE);
  EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
  EXPECT_EQ(cancelled.GetStartPosition(), nullptr);
}

// A font dialog that offers face, style and size only.
class CFaceOnlyDialog : public CFontDialog {
 public:
  using CFontDialog::CFontDialog;
  bool initialised = false;

 protected:
  // The base class goes first, and the controls are then hidden, not destroyed, so their ids still
  // find a window. Each id must exist in the dialog, since the result of GetDlgItem is used
  // unchecked.
  BOOL OnInitDialog() override {
    const BOOL r = CFontDialog::OnInitDialog();
    for (int id : {stc4, cmb4, grp1, chx1, chx2}) GetDlgItem(id)->ShowWindow(SW_HIDE);
    initialised = true;
    return r;
  }
};

TEST_F(ClasslibCommonDialogs, ADerivedFontDialogHidesTheEffectsAndTheUserChoosesAFont) {
  // Starts as true so that the test fails if the observer is never called.
  bool effects_visible = true;
  platform::dialogs::set_dialog_observer([&](HWND dlg) {
    effects_visible = false;
    for (int id : {stc4, cmb4, grp1, chx1, chx2})
      effects_visible = effects_visible || IsWindowVisible(GetDlgItem(dlg, id));
    HWND faces = GetDlgItem(dlg, cmb1);
    // The start index -1 makes the search cover the list from its first entry.
    platform::ui::user_select(
        faces, static_cast<int>(SendMessage(faces, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                            reinterpret_cast<LPARAM>("Arial"))));
    platform::ui::user_select(GetDlgItem(dlg, cmb2), 3);  // Bold Italic
    platform::ui::user_click(GetDlgItem(dlg, IDOK));
  });
  LOGFONT lf{};
  // 12 points at 96 dots per inch: 1152 / 72 = 16 pixels. Multiplying first matters, as 12 / 72 is
  // 0 in integers.
  lf.lfHeight = 12 * 96 / 72;
  std::strcpy(lf.lfFaceName, "ＭＳ 明朝");
  CFaceOnlyDialog d(
      &lf, CF_EFFECTS | CF_SCREENFONTS | CF_PRINTERFONTS | CF_NOVECTORFONTS | CF_FORCEFONTEXIST);
  ASSERT_EQ(d.DoModal(), IDOK);
  EXPECT_TRUE(d.initialised);
  EXPECT_FALSE(effects_visible);
  EXPECT_EQ(d.GetFaceName(), "Arial");
  // In tenths of a point: the observer leaves the size alone, so the initial 12 points come back
  // as 120.
  EXPECT_EQ(d.GetSize(), 120);
  EXPECT_TRUE(d.IsBold());
  EXPECT_TRUE(d.IsItalic());
  EXPECT_EQ(d.GetStyleName(), "Bold Italic");
  EXPECT_EQ(d.m_hWnd, nullptr);  // the object let the window go
}

TEST_F(ClasslibCommonDialogs, AColourDialogReportsTheChosenColourOrAfterCancelTheInitialOne) {
  platform::dialogs::set_dialog_observer([&](HWND dlg) {
    // Choosing a colour before cancelling shows that the choice is discarded, not merely that
    // nothing was chosen.
    platform::ui::user_click(GetDlgItem(dlg, 0x2D0 + 12));  // a basic colour
    platform::ui::user_click(GetDlgItem(dlg, IDCANCEL));
  });
  CColorDialog cancelled(RGB(1, 2, 3));
  EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
  EXPECT_EQ(cancelled.GetColor(), RGB(1, 2, 3));

  // Same click and same initial colour as before, so the closing button alone makes the
  // difference.
  platform::dialogs::set_dialog_observer([&](HWND dlg) {
    platform::ui::user_click(GetDlgItem(dlg, 0x2D0 + 12));  // aqua
    platform::ui::user_click(GetDlgItem(dlg, IDOK));
  });
  CColorDialog chosen(RGB(1, 2, 3));
  EXPECT_EQ(chosen.DoModal(), IDOK);
  EXPECT_EQ(chosen.GetColor(), RGB(0, 255, 255));
}

}  // namespace

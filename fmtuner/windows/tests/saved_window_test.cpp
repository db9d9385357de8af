// The saved-data window in the test's process: a saved program's text in the link-aware
// view, its links found where they are drawn and opened as one argument, the find's steps,
// deleting entries and their files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "RadioDeskResources.h"
#include "common/RegistryKey.h"
#include "fmtuner/CapProgramIndex.h"
#include "fmtuner/SavedDataDlg.h"
#include "install/install.h"
#include "pages.h"
#include "platform/controls/message_box.h"
#include "platform/resources.h"
#include "platform/ui.h"
#include "testkit/home.h"

namespace fs = std::filesystem;
using pages::Sjis;

namespace {

class SavedWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    radiodesk::RegisterResources();
    platform::res::set_program_module(radiodesk::kModule);
    platform::ui::set_message_box_hook([this](const platform::ui::MessageBoxCall& call) {
      boxes_.push_back(call.text);
      return IDOK;
    });
    dir_ = testkit::make_temp_dir("saved-window");
    std::string folder = "Z:" + dir_.string();
    std::replace(folder.begin(), folder.end(), '/', '\\');
    CSectionSettings(radiodesk::kSection).WriteString(radiodesk::kCaptureFolderValue, folder);
  }
  std::string Save(time_t t, const CProgram& program) {
    CCapProgramIndex e;
    e.SetStoredProgram(program);
    e.SetTime(CTime(t));
    e.SetTitle(Sjis("2023/11/15 番組"));
    e.MakeFileName();
    EXPECT_TRUE(e.Save());
    return e.GetFileName();
  }
  // What a started program wrote to `log`, once it has ended its line (real time, at most
  // about 20 s: another process, on a busy machine).
  static std::string Written(const fs::path& log) {
    std::string text;
    for (int i = 0; i < 2000; ++i) {
      std::ifstream in(log);
      text.assign(std::istreambuf_iterator<char>(in), {});
      if (!text.empty() && text.back() == '|') break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return text;
  }
  static void Pump() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  }

  fs::path dir_;
  std::vector<std::string> boxes_;
};

TEST_F(SavedWindow, LinksAreFoundWhereTheyAreDrawnAndOpenedAsOneArgument) {
  const std::string name = Save(
      1700000000, pages::Program(5, {{"天気", "晴れ"},
                                     {"お知らせ", "http://fm.example.jp/\ndesk@fm.example.jp"}}));
  CSavedDataDlg dlg(nullptr, -1, 0);
  ASSERT_TRUE(dlg.Create(nullptr));
  Pump();
  dlg.RegisterSavedFile(name, TRUE);
  Pump();
  CLinkRichEdit& view = dlg.View();
  ASSERT_EQ(view.UrlRects().size(), 1u);
  ASSERT_EQ(view.MailRects().size(), 1u);
  const RECT url = view.UrlRects()[0];
  bool mail = true;
  EXPECT_EQ(view.HitTest({(url.left + url.right) / 2, (url.top + url.bottom) / 2}, &mail),
            "http://fm.example.jp/");
  EXPECT_FALSE(mail);
  // Beside the items nothing is hit.
  EXPECT_EQ(view.HitTest({url.right + 40, (url.top + url.bottom) / 2}, nullptr), "");
  // Scrolled, the same item is hit where it now lies.
  view.LineScroll(2);
  const int line = view.GetLineHeight();
  EXPECT_EQ(
      view.HitTest({(url.left + url.right) / 2, (url.top + url.bottom) / 2 - 2 * line}, nullptr),
      "http://fm.example.jp/");

  // The opener gets the address as one argument; anything but a plain web address never
  // reaches it.
  const fs::path bin = testkit::make_temp_dir("opener");
  const fs::path log = bin / "opened.log";
  std::ofstream(bin / "xdg-open") << "#!/bin/sh\nfor a in \"$@\"; do printf '%s|' \"$a\"; done >> '"
                                  << log.string() << "'\n";
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  setenv("PATH", (bin.string() + ":" + std::getenv("PATH")).c_str(), 1);
  EXPECT_TRUE(CLinkRichEdit::OpenUrl("http://fm.example.jp/a?b=1&c=$HOME;d"));
  EXPECT_FALSE(CLinkRichEdit::OpenUrl("http://fm.example.jp/\"; touch x"));
  EXPECT_FALSE(CLinkRichEdit::OpenUrl("httpx.desktop"));
  const std::string opened = Written(log);
  EXPECT_EQ(opened, "http://fm.example.jp/a?b=1&c=$HOME;d|");
  dlg.DestroyWindow();
}

TEST_F(SavedWindow, FindStepsThroughTheTextAndDeleteTakesTheFile) {
  const std::string first = Save(1700000000, pages::Program(5, {{"abab ab", "x"}}));
  const std::string second = Save(1700000060, pages::Program(6, {{"two", "y"}}));
  CSavedDataDlg dlg(nullptr, -1, 0);
  ASSERT_TRUE(dlg.Create(nullptr));
  dlg.RegisterSavedFile(first, FALSE);
  dlg.RegisterSavedFile(second, FALSE);
  dlg.SelectEntry(0);
  const int title = static_cast<int>(dlg.View().GetText().find("abab"));
  ASSERT_GE(title, 0);
  std::vector<int> found;
  for (int i = 0; i < 5; ++i) {
    const int q = dlg.FindText("ab");
    found.push_back(q < 0 ? -1 : q - title);
  }
  EXPECT_EQ(found, (std::vector<int>{0, 2, 5, -1, 0}));
  // Deleting the last entry selects the one before; its data file goes at once.
  dlg.SelectEntry(1);
  dlg.DeleteSelected(FALSE);
  EXPECT_FALSE(fs::exists(dir_ / second));
  EXPECT_EQ(dlg.GetHistoryCount(), 1);
  EXPECT_EQ(dlg.GetSelected(), 0);
  dlg.DeleteSelected(FALSE);
  EXPECT_EQ(dlg.GetHistoryCount(), 0);
  EXPECT_EQ(pages::Utf8(dlg.View().GetText()), radiodesk::LoadText(2257));
  dlg.DestroyWindow();
}

TEST_F(SavedWindow, AMailAddressGoesToTheMailProgramAsOneAddress) {
  ASSERT_TRUE(install::install());  // the mail command the simple mail library runs
  const fs::path bin = testkit::make_temp_dir("mailer");
  const fs::path log = bin / "mailed.log";
  std::ofstream(bin / "xdg-email")
      << "#!/bin/sh\nfor a in \"$@\"; do printf '%s|' \"$a\"; done >> '" << log.string() << "'\n";
  fs::permissions(bin / "xdg-email", fs::perms::owner_all);
  setenv("PATH", (bin.string() + ":" + std::getenv("PATH")).c_str(), 1);
  EXPECT_TRUE(CLinkRichEdit::SendMail(nullptr, "MAIL:desk@fm.example.jp"));
  const std::string mailed = Written(log);
  EXPECT_NE(mailed.find("desk@fm.example.jp"), std::string::npos) << mailed;
  EXPECT_EQ(std::count(mailed.begin(), mailed.end(), '|'), 1) << mailed;
  EXPECT_TRUE(boxes_.empty());
}

}  // namespace

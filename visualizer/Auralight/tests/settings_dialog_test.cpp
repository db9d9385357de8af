// The visualizer's Settings dialog as the user drives it (the folder browser and the
// message boxes answered as a user would) and the display-mode switcher on the simulated
// screen.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AuralightResources.h"
#include "SettingsDlg.h"
#include "common/IconSheet.h"
#include "common/RegistryKey.h"
#include "platform/clock.h"
#include "platform/common_dialogs.h"
#include "platform/controls/input.h"
#include "platform/controls/message_box.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/resources.h"
#include "platform/shell_notify.h"
#include "platform/ui.h"
#include "platform/ui/paint.h"
#include "platform/ui/pictures.h"
#include "testkit/golden.h"
#include "testkit/home.h"

namespace fs = std::filesystem;
using auralight::CSettingsDlg;
using platform::ui::user_click;

namespace {

// Runs the settings dialog in its real modal loop and plays the user from inside it. Run opens a
// DrivenDialog, whose initialisation posts this message; handling it calls the test's steps, which
// must end with OK or Cancel because DoModal returns only then. Message boxes and the folder
// browser are answered by process-wide hooks that the fixture installs or clears. The RunSettings
// tests go without a window: a callback edits the dialog's folders and returns the button, while
// Host logs what the main window is asked. The display-mode test runs on a virtual clock moved by
// a second thread.
constexpr UINT kDrive = WM_APP + 7;

// The dialog running the test's steps once its loop runs.
class DrivenDialog : public CSettingsDlg {
 public:
  using CSettingsDlg::CSettingsDlg;
  // Runs on the dialog's own thread, so the steps may read controls and click directly. When
  // empty, the message is still consumed and nothing ends the dialog.
  std::function<void(DrivenDialog&)> drive;

 protected:
  // The message is posted, not sent, so it waits in the queue until the modal loop fetches it.
  // Calling the steps here would click on a dialog still being initialised. The base result is
  // passed on because it decides who sets the keyboard focus.
  BOOL OnInitDialog() override {
    const BOOL r = CSettingsDlg::OnInitDialog();
    PostMessage(kDrive);
    return r;
  }
  LRESULT WindowProc(UINT msg, WPARAM wparam, LPARAM lparam) override {
    // Handled here completely; the base class doesn't see this private message.
    if (msg == kDrive) {
      if (drive) drive(*this);
      return 0;
    }
    return CSettingsDlg::WindowProc(msg, wparam, lparam);
  }
};

std::string Text(HWND dialog, int id) {
  // Zero-filled, so the result is a terminated string even if nothing is written to it. Longer
  // text is cut to fit the buffer.
  char text[1100] = {};
  ::GetDlgItemText(dialog, id, text, sizeof text);
  return text;
}
void Click(HWND dialog, int id) { user_click(::GetDlgItem(dialog, id)); }

void MachineString(const char* section, const char* name, const char* text) {
  CString path = CString("SOFTWARE\\Kova Corporation\\Zentaro\\Auralight\\") + section;
  HKEY k = nullptr;
  // A failed ASSERT leaves only this helper, not the calling test, but it does keep the null key
  // from being used below.
  ASSERT_EQ(
      RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr),
      ERROR_SUCCESS);
  // The size of a REG_SZ value includes the terminating zero: "P:\" is three characters and is
  // stored as four bytes.
  RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), DWORD(strlen(text) + 1));
  RegCloseKey(k);
}

class AuralightSettingsDialog : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(home_.path() / "pictures" / "Live");
    // Gives the tests a drive P: whose root is the temporary pictures folder, so P:\Live is the
    // directory created above.
    ASSERT_TRUE(platform::path::set_drive('P', home_.path() / "pictures"));
    platform::ui::clear_message_box_calls();
    platform::ui::clear_help_calls();
    // Reads answer_ at the moment a box appears, so a test can change the answer between runs. The
    // lambda holds this fixture's pointer, which is why TearDown must remove it.
    platform::ui::set_message_box_hook([this](const platform::ui::MessageBoxCall& call) {
      boxes_.push_back(call.text);
      return answer_;
    });
    settings_.PictureFolder = "c:\\";
    settings_.ImageFolder = "c:\\";
  }
  void TearDown() override {
    platform::ui::set_message_box_hook(nullptr);
    // An answerer set by a test captures that test's locals by reference, and these are gone once
    // its body ends.
    platform::dialogs::set_folder_browser_answerer(nullptr);
  }
  // Runs the dialog on the settings' folders; answers OK or Cancel as `drive` ends it.
  INT_PTR Run(const std::function<void(DrivenDialog&)>& drive) {
    // The folders are set before DoModal, so the fields open with them, and copied out afterwards
    // because the dialog object ends with this function. They are copied whatever the result, so a
    // test can also check them after Cancel.
    DrivenDialog dlg(settings_);
    dlg.m_pictureFolder = settings_.PictureFolder;
    dlg.m_imageFolder = settings_.ImageFolder;
    dlg.drive = drive;
    const INT_PTR r = dlg.DoModal();
    picture_ = dlg.m_pictureFolder;
    image_ = dlg.m_imageFolder;
    return r;
  }

  testkit::TempHome home_;
  auralight::Settings settings_;
  std::vector<std::string> boxes_;
  int answer_ = IDOK;
  CString picture_, image_;
};

TEST_F(AuralightSettingsDialog, BrowsingTakesTheChosenFolderAndCancelKeepsTheField) {
  std::vector<platform::dialogs::FolderBrowserCall> calls;
  // In lower case on purpose: the directory is named Live, and the field has to show P:\Live. The
  // answerer captures this variable by reference, so resetting it later turns the next answer into
  // a cancel.
  std::optional<std::string> choice = "p:\\live";
  platform::dialogs::set_folder_browser_answerer(
      [&](const platform::dialogs::FolderBrowserCall& c) {
        calls.push_back(c);
        return choice;
      });
  // The window handle and both texts are saved by the steps, since the controls no longer exist
  // once Run returns.
  HWND shown = nullptr;
  std::string imageEdit, pictureEdit;
  EXPECT_EQ(Run([&](DrivenDialog& d) {
              shown = d.m_hWnd;
              EXPECT_EQ(Text(d.m_hWnd, 1041), "c:\\");
              Click(d.m_hWnd, 1044);  // the image folder: the folder's name as on disk
              imageEdit = Text(d.m_hWnd, 1045);
              choice.reset();
              Click(d.m_hWnd, 1042);  // the picture folder: the user cancels
              pictureEdit = Text(d.m_hWnd, 1041);
              Click(d.m_hWnd, IDOK);
            }),
            IDOK);
  EXPECT_EQ(imageEdit, "P:\\Live");
  EXPECT_EQ(image_, "P:\\Live");
  EXPECT_EQ(pictureEdit, "c:\\");
  EXPECT_EQ(picture_, "c:\\");
  // Stops the test before calls[0] is read from a list that may be empty.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].owner, shown);
  EXPECT_EQ(calls[0].title, "Select the folder.");
  EXPECT_EQ(calls[0].flags, BIF_RETURNONLYFSDIRS);
  EXPECT_EQ(calls[0].root, "");
}

TEST_F(AuralightSettingsDialog,
       ReturnToDefaultTakesWhatTheInstallationLeftAndStopsAtAMissingFolder) {
  // Only the picture folder gets a machine value. Layer1B, the image folder's section, stays
  // empty, so one button press meets both a found and a missing folder.
  MachineString("Layer1A", "ImageFilePath", "P:\\");
  // Cancel at the question: nothing changes
  answer_ = IDCANCEL;
  Run([&](DrivenDialog& d) {
    Click(d.m_hWnd, 1062);
    Click(d.m_hWnd, IDCANCEL);
  });
  EXPECT_EQ(picture_, "c:\\");
  // OK: the picture folder from the machine's key; the image folder is missing there
  answer_ = IDOK;
  // The cancelled run has already logged the question once; without this the list below would hold
  // three texts.
  boxes_.clear();
  std::string pictureEdit;
  Run([&](DrivenDialog& d) {
    Click(d.m_hWnd, 1062);
    pictureEdit = Text(d.m_hWnd, 1041);
    Click(d.m_hWnd, IDOK);
  });
  EXPECT_EQ(pictureEdit, "P:\\");
  EXPECT_EQ(picture_, "P:\\");
  EXPECT_EQ(image_, "c:\\");
  // The order matters: first the question, then the notice for the image folder. The picture
  // folder, read before the failure, keeps its new value.
  EXPECT_EQ(boxes_, (std::vector<std::string>{
                        "Return the contents of the specified folder to the default. ",
                        "Can not find the specified folder."}));
}

TEST_F(AuralightSettingsDialog, InJapaneseItsQuestionsAndNoticesAreTheJapaneseOnes) {
  platform::res::set_language(LANGID_JAPANESE);
  answer_ = IDOK;
  Run([&](DrivenDialog& d) {
    Click(d.m_hWnd, 1062);  // nothing installed: the picture folder is missing
    Click(d.m_hWnd, IDCANCEL);
  });
  // The language is shared by the whole process, so it goes back to English before the checks;
  // other tests compare English texts.
  platform::res::set_language(LANGID_ENGLISH_US);
  EXPECT_EQ(boxes_, (std::vector<std::string>{"指定したフォルダの内容をデフォルトに戻します。",
                                              "指定したフォルダが見つかりません。"}));
}

TEST(AuralightIcon, IsDrawnLargeAndSmall) {
  const platform::gdi::Surface sheet = IconSheet(auralight::kModule, auralight::kIconId);
  ASSERT_FALSE(sheet.pixels.empty());
  testkit::expect_golden(sheet, fs::path(AURALIGHT_GOLDENS) / "icon.png");
}

TEST_F(AuralightSettingsDialog, HelpNeedsAFileAndShowsTheSettingsTopic) {
  struct Case {
    const char* path;
    DWORD topic;
    size_t calls;
    UINT command;
    ULONG_PTR data;
  };
  // No help file means no call, even with a topic. Topic 5 opens the file by context number with 5
  // as data; topic 0 has no number to pass, so the file's default page is asked for with data 0.
  for (const Case& c : {Case{"", 5, 0, 0, 0}, Case{"C:\\help.chm", 5, 1, HH_HELP_CONTEXT, 5},
                        Case{"C:\\help.chm", 0, 1, HH_DISPLAY_TOPIC, 0}}) {
    // Calls pile up across cases, and each case expects its own count.
    platform::ui::clear_help_calls();
    settings_.HelpPath = c.path;
    settings_.HelpTopicSettings = c.topic;
    settings_.HelpTopic = 99;  // the main window's topic is not the dialog's
    Run([&](DrivenDialog& d) {
      Click(d.m_hWnd, 1071);
      Click(d.m_hWnd, IDCANCEL);
    });
    const auto calls = platform::ui::help_calls();
    ASSERT_EQ(calls.size(), c.calls) << c.path;
    // The first case expects no call, so there is no element to look at.
    if (c.calls) {
      EXPECT_EQ(calls[0].file, c.path);
      EXPECT_EQ(calls[0].command, c.command);
      EXPECT_EQ(calls[0].data, c.data);
    }
  }
}

TEST_F(AuralightSettingsDialog, LooksAsDrawn) {
  settings_.PictureFolder = "C:\\Pictures";
  settings_.ImageFolder = "C:\\Images";
  Run([&](DrivenDialog& d) {
    ::RedrawWindow(d.m_hWnd, nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    platform::gdi::Surface shot;
    ASSERT_TRUE(platform::ui::capture_window(d.m_hWnd, shot));
    testkit::expect_golden(shot, fs::path(AURALIGHT_GOLDENS) / "settings_dialog.png");
    Click(d.m_hWnd, IDCANCEL);
  });
}

// The main window as the settings dialog sees it: a log of what it was asked, and the
// answers of its layers.
class Host : public auralight::ISettingsHost {
 public:
  std::vector<std::string> log;
  // What the layers report on opening a folder: 1 when it has pictures to show, 0 when it has
  // none, which makes RunSettings ask the user.
  int pictureAnswer = 1, imageAnswer = 1;
  void StopRender() override { log.push_back("stop"); }
  void StartRender() override { log.push_back("start"); }
  int OpenPictureFolder(const CString& f) override {
    log.push_back("picture " + std::string(f));
    return pictureAnswer;
  }
  int OpenImageFolder(const CString& f) override {
    log.push_back("image " + std::string(f));
    return imageAnswer;
  }
};

CString UserFolder(const char* section) {
  // A text that is no folder, so a missing value cannot be mistaken for a stored one.
  CString v = "(none)";
  CRegistryKey(kZentaroMaker, auralight::kFamily, section).ReadString("ImageFilePath", v);
  return v;
}

TEST_F(AuralightSettingsDialog, OkWritesTheFoldersAndAFolderWithoutPicturesAsksAgain) {
  Host host;
  int open = 0;
  // OK without changes: both folders written again, no layer reopened
  std::vector<int> openWhileShown;
  auralight::RunSettings(nullptr, settings_, host, open, [&](CSettingsDlg&) {
    // Noted inside the callback because the counter is raised only while the dialog is up: 1 here,
    // 0 again after the return.
    openWhileShown.push_back(open);
    return INT_PTR(IDOK);
  });
  EXPECT_EQ(host.log, (std::vector<std::string>{"start"}));
  EXPECT_EQ(UserFolder("Layer1A"), "c:\\");
  EXPECT_EQ(UserFolder("Layer1B"), "c:\\");
  EXPECT_EQ(openWhileShown, (std::vector<int>{1}));
  EXPECT_EQ(open, 0);

  // only the image folder changes, to a folder without pictures; Cancel at the question:
  // the folder stays in use, unwritten
  host.log.clear();
  host.imageAnswer = 0;
  answer_ = IDCANCEL;
  auralight::RunSettings(nullptr, settings_, host, open, [&](CSettingsDlg& d) {
    d.m_imageFolder = "P:\\Empty";
    return INT_PTR(IDOK);
  });
  // Only the changed folder is reopened, between stop and start; the picture layer is left alone.
  EXPECT_EQ(host.log, (std::vector<std::string>{"stop", "image P:\\Empty", "start"}));
  EXPECT_EQ(boxes_, (std::vector<std::string>{
                        "Can not find an image that can be displayed.  Would you like to set "
                        "the image?"}));
  EXPECT_EQ(settings_.ImageFolder, "P:\\Empty");
  EXPECT_EQ(UserFolder("Layer1B"), "c:\\");

  // OK at the question: the dialog again, with the folders just chosen; then a good folder
  host.log.clear();
  answer_ = IDOK;
  std::vector<std::string> shownImage;
  auralight::RunSettings(nullptr, settings_, host, open, [&](CSettingsDlg& d) {
    shownImage.push_back(std::string(d.m_imageFolder));
    // The first pass picks another folder without pictures, which brings the question and a second
    // pass. That pass sets the layer's answer to 1 before returning, since the folder is opened
    // only after the callback.
    if (shownImage.size() == 1) {
      d.m_imageFolder = "P:\\Still empty";
    } else {
      host.imageAnswer = 1;
      d.m_imageFolder = "P:\\Live";
    }
    return INT_PTR(IDOK);
  });
  EXPECT_EQ(shownImage, (std::vector<std::string>{"P:\\Empty", "P:\\Still empty"}));
  // Rendering starts again after each attempt and is stopped anew for the next.
  EXPECT_EQ(host.log, (std::vector<std::string>{"stop", "image P:\\Still empty", "start", "stop",
                                                "image P:\\Live", "start"}));
  EXPECT_EQ(UserFolder("Layer1B"), "P:\\Live");

  // Cancel: nothing at all
  host.log.clear();
  // The edit reaches only the dialog's own copy, so after Cancel the settings still hold c:\.
  auralight::RunSettings(nullptr, settings_, host, open, [&](CSettingsDlg& d) {
    d.m_pictureFolder = "P:\\";
    return INT_PTR(IDCANCEL);
  });
  EXPECT_TRUE(host.log.empty());
  EXPECT_EQ(settings_.PictureFolder, "c:\\");
}

// Runs `step` while a helper moves the virtual clock past each wait (the switcher waits a
// second for the screen to settle).
void WithClock(platform::VirtualClock& clock, const std::function<void()>& step) {
  std::atomic<bool> done = false;
  // The step blocks the calling thread in its wait, so time has to be moved from another one. If
  // nobody is waiting, the loop just looks at the flag again.
  std::thread mover([&] {
    while (!done) {
      if (clock.await_waiters(1, 50)) clock.advance(1000);
    }
  });
  step();
  done = true;
  // Joined before returning, because the helper uses the local flag and the caller's clock by
  // reference.
  mover.join();
}

TEST(AuralightDisplayModeSwitcher, SwitchesToAnOfferedModeAndBackAndLeavesAnythingElse) {
  platform::ui::set_monitors({});
  platform::ScopedVirtualClock clock;
  const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  // Held by pointer so that the destructor can be run at a chosen moment, with the clock moving.
  auto s = std::make_unique<auralight::CDisplayModeSwitcher>();
  s->Restore();  // nothing to restore
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), width);
  // Called without WithClock, as is the Restore above: nothing would move the clock, so neither
  // call may wait when there is nothing to change.
  s->Switch(333, 222);  // not a mode of the screen
  EXPECT_FALSE(s->Changed());
  WithClock(*clock, [&] { s->Switch(640, 480); });
  EXPECT_TRUE(s->Changed());
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 480);
  WithClock(*clock, [&] { s->Restore(); });
  EXPECT_FALSE(s->Changed());
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), width);
  WithClock(*clock, [&] { s->Switch(640, 480); });
  WithClock(*clock, [&] { s.reset(); });  // the owner going restores the screen too
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), width);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), height);
  platform::ui::set_monitors({});
}

}  // namespace

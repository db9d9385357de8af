// The application object: the standard command-line switches before a program's own, the
// profile in the registry, the run from InitInstance to ExitInstance with idle processing
// and pre-translation.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/classlib/app.h"
#include "platform/classlib/dialog.h"
#include "platform/classlib/frame.h"
#include "platform/registry.h"
#include "sample_dialog.h"
#include "testkit/home.h"

namespace {

// A program's own switches, tested after the standard parser has seen each argument.
class ProgramInfo : public CCommandLineInfo {
 public:
  std::vector<std::string> seen;
  void ParseParam(const char* p, BOOL flag, BOOL last) override {
    CCommandLineInfo::ParseParam(p, flag, last);
    seen.push_back(std::string(flag ? "/" : "") + p + (last ? "." : ""));
  }
};

TEST(CommandLine, StandardSwitchesFirstThenTheProgramsOwn) {
  struct Case {
    std::vector<std::string> args;
    int shell;
    BOOL embedded, automated;
    const char* file;
    std::vector<std::string> seen;
  };
  const Case cases[] = {
      {{}, CCommandLineInfo::FileNew, FALSE, FALSE, "", {}},
      {{"disc.cda"}, CCommandLineInfo::FileOpen, FALSE, FALSE, "disc.cda", {"disc.cda."}},
      {{"-Embedding", "/hWnd", "123"},
       CCommandLineInfo::FileOpen,
       TRUE,
       FALSE,
       "123",
       {"/Embedding", "/hWnd", "123."}},
      {{"/automation"}, CCommandLineInfo::FileNew, FALSE, TRUE, "", {"/automation."}},
      {{"/Unregserver"}, CCommandLineInfo::AppUnregister, FALSE, FALSE, "", {"/Unregserver."}},
      {{"/pt", "a.txt", "Printer"},
       CCommandLineInfo::FilePrintTo,
       FALSE,
       FALSE,
       "a.txt",
       {"/pt", "a.txt", "Printer."}},
  };
  for (const auto& c : cases) {
    CWinApp app("CmdLine");
    app.m_args = {"prog"};
    app.m_args.insert(app.m_args.end(), c.args.begin(), c.args.end());
    ProgramInfo info;
    app.ParseCommandLine(info);
    SCOPED_TRACE(c.seen.empty() ? "(none)" : c.seen.front());
    EXPECT_EQ(info.m_nShellCommand, c.shell);
    EXPECT_EQ(info.m_bRunEmbedded, c.embedded);
    EXPECT_EQ(info.m_bRunAutomated, c.automated);
    EXPECT_EQ(info.m_strFileName, c.file);
    EXPECT_EQ(info.seen, c.seen);
  }
}

TEST(Profile, ValuesLiveUnderTheKeyAndApplicationNamed) {
  testkit::TempHome home;
  CWinApp app("LevelPanel");
  EXPECT_EQ(AfxGetApp(), &app);
  EXPECT_STREQ(AfxGetAppName(), "LevelPanel");
  // Without a registry key nothing is written and the defaults are read.
  EXPECT_FALSE(app.WriteProfileInt("WindowLocation", "Left", 5));
  EXPECT_EQ(app.GetProfileInt("WindowLocation", "Left", 7), 7u);

  app.SetRegistryKey("Kova Corporation");
  const char* path = "Software\\Kova Corporation\\LevelPanel\\WindowLocation";
  // A value another program left there is read.
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  DWORD top = 120;
  RegSetValueExA(key, "Top", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&top), sizeof top);
  RegSetValueExA(key, "Text", 0, REG_SZ, reinterpret_cast<const BYTE*>("12"), 3);
  RegCloseKey(key);
  EXPECT_EQ(app.GetProfileInt("WindowLocation", "Top", 0), 120u);
  EXPECT_EQ(app.GetProfileInt("WindowLocation", "Text", 3), 3u);  // not a number value
  EXPECT_EQ(app.GetProfileInt("WindowLocation", "Left", 0), 0u);

  EXPECT_TRUE(app.WriteProfileInt("WindowLocation", "Left", -40));
  EXPECT_EQ(static_cast<int>(app.GetProfileInt("WindowLocation", "Left", 0)), -40);
  platform::registry::Value v;
  ASSERT_EQ(platform::registry::read_value(HKEY_CURRENT_USER, path, "Left", v), ERROR_SUCCESS);
  EXPECT_EQ(v.type, REG_DWORD);

  EXPECT_TRUE(app.WriteProfileString("Recent", "File1", "D:\\Track01.cda"));
  EXPECT_EQ(app.GetProfileString("Recent", "File1"), "D:\\Track01.cda");
  EXPECT_TRUE(app.WriteProfileString("Recent", "File1", nullptr));
  EXPECT_EQ(app.GetProfileString("Recent", "File1", "none"), "none");
  EXPECT_TRUE(app.WriteProfileString("WindowLocation", nullptr, nullptr));  // the whole section
  EXPECT_EQ(app.GetProfileInt("WindowLocation", "Top", 1), 1u);
}

// A frame that counts its idle updates and closes itself after some messages.
class CountingFrame : public CFrameWnd {
 public:
  int idle_updates = 0;
  int pretranslated = 0;
  BOOL PreTranslateMessage(MSG* msg) override {
    if (msg->message != WM_APP) return FALSE;
    ++pretranslated;
    return msg->wParam == 1;  // eaten here, never dispatched
  }
  int dispatched = 0;

 protected:
  LRESULT OnIdleUpdate(WPARAM, LPARAM) {
    ++idle_updates;
    return 0;
  }
  LRESULT OnApp(WPARAM w, LPARAM) {
    ++dispatched;
    if (w == 3) PostMessage(WM_CLOSE);
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CountingFrame, CFrameWnd)
ON_MESSAGE(WM_IDLEUPDATECMDUI, &CountingFrame::OnIdleUpdate)
ON_MESSAGE(WM_APP, &CountingFrame::OnApp)
END_MESSAGE_MAP()

class FrameApp : public CWinApp {
 public:
  FrameApp() : CWinApp("FrameApp") {}
  CountingFrame frame;
  std::vector<LONG> idle_counts;
  bool init_result = true;
  int exit_calls = 0;
  BOOL InitInstance() override {
    if (!init_result) return FALSE;
    if (!frame.Create(nullptr, "Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE)) return FALSE;
    m_pMainWnd = &frame;
    frame.PostMessage(WM_APP, 1);  // eaten by the frame's pre-translation
    frame.PostMessage(WM_APP, 2);
    return TRUE;
  }
  BOOL OnIdle(LONG count) override {
    idle_counts.push_back(count);
    if (count == 1) {
      frame.PostMessage(WM_APP, 3);  // closes the frame, which ends the loop
    }
    return CWinApp::OnIdle(count);
  }
  int ExitInstance() override {
    ++exit_calls;
    return CWinApp::ExitInstance() + 10;
  }
};

TEST(Application, RunsFromInitInstanceThroughTheLoopToExitInstance) {
  FrameApp app;
  char prog[] = "frameapp";
  char* argv[] = {prog};
  EXPECT_EQ(AfxWinMain(1, argv), 10);
  EXPECT_EQ(app.exit_calls, 1);
  EXPECT_EQ(app.frame.pretranslated, 3);
  EXPECT_EQ(app.frame.dispatched, 2);
  EXPECT_EQ(app.frame.m_hWnd, nullptr);
  EXPECT_EQ(AfxGetMainWnd(), nullptr);  // the main window went, and the loop with it
  // Idle runs while the queue is empty: the update pass first, then the clean-up, and
  // no more until a message comes.
  EXPECT_EQ(app.idle_counts, (std::vector<LONG>{0, 1}));
  EXPECT_GE(app.frame.idle_updates, 1);
}

TEST(Application, AFailedInitInstanceEndsAtOnceThroughExitInstance) {
  FrameApp app;
  app.init_result = false;
  char prog[] = "frameapp";
  char* argv[] = {prog};
  EXPECT_EQ(AfxWinMain(1, argv), 10);
  EXPECT_EQ(app.exit_calls, 1);
  EXPECT_TRUE(app.idle_counts.empty());
}

// A modal dialog that eats some messages before dispatch: WM_APP with wParam 1 (to the
// dialog) and WM_APP + 1 (to its edit, reached by walking up from the child).
class EatingDialog : public CDialog {
 public:
  EatingDialog() : CDialog(sample(), nullptr) {}
  std::vector<std::string> pretranslated;
  int dispatched = 0;
  BOOL PreTranslateMessage(MSG* msg) override {
    if (msg->message == WM_APP) {
      pretranslated.push_back("dialog " + std::to_string(msg->wParam));
      return msg->wParam == 1;
    }
    if (msg->message == WM_APP + 1) {
      pretranslated.push_back(msg->hwnd == ::GetDlgItem(m_hWnd, kEdit) ? "edit" : "other");
      return TRUE;
    }
    return CDialog::PreTranslateMessage(msg);
  }

 protected:
  BOOL OnInitDialog() override {
    PostMessage(WM_APP, 1);
    ::PostMessage(::GetDlgItem(m_hWnd, kEdit), WM_APP + 1, 0, 0);
    PostMessage(WM_APP, 2);
    PostMessage(WM_CLOSE);
    return TRUE;
  }
  LRESULT WindowProc(UINT msg, WPARAM wparam, LPARAM lparam) override {
    if (msg != WM_APP) return CDialog::WindowProc(msg, wparam, lparam);
    ++dispatched;
    return 0;
  }
};

// A modal loop offers each message to the window chain first whether or not the program has
// an application object: on a thread without one the windows' objects are asked directly.
TEST(Application, AModalDialogsLoopOffersMessagesToItsWindowsBeforeDispatch) {
  auto run = [] {
    EatingDialog d;
    EXPECT_EQ(d.DoModal(), IDCANCEL);
    EXPECT_EQ(d.pretranslated, (std::vector<std::string>{"dialog 1", "edit", "dialog 2"}));
    EXPECT_EQ(d.dispatched, 1);  // only the message no one ate
  };
  {
    SCOPED_TRACE("no application object");
    ASSERT_EQ(AfxGetApp(), nullptr);
    run();
  }
  {
    SCOPED_TRACE("the application object lives on another thread");
    FrameApp app;
    std::thread(run).join();
  }
}

}  // namespace

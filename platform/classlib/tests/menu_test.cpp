// Menus through the class library: update handlers grey, check and rename menu items of a
// frame on the next idle and when a popup opens; items without any handler are greyed;
// commands chosen from the menu reach the frame's map.
#include <gtest/gtest.h>

#include <string>

#include "platform/classlib/app.h"
#include "platform/classlib/frame.h"
#include "platform/classlib/menu.h"

namespace {

enum { kOpen = 100, kSave = 101, kOrphan = 102, kMode = 103, kRecentOne = 110 };

class MenuFrame : public CFrameWnd {
 public:
  bool can_save = false;
  int opened = 0;
  int recent = 0;

 protected:
  void OnOpen() { ++opened; }
  void OnRecent() { ++recent; }
  void OnUpdateSave(CCmdUI* ui) { ui->Enable(can_save); }
  void OnUpdateMode(CCmdUI* ui) {
    ui->SetCheck(can_save ? 1 : 0);
    ui->SetText(can_save ? "Mode: saving" : "Mode: viewing");
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(MenuFrame, CFrameWnd)
ON_COMMAND(kOpen, &MenuFrame::OnOpen)
ON_COMMAND(kRecentOne, &MenuFrame::OnRecent)
ON_UPDATE_COMMAND_UI(kSave, &MenuFrame::OnUpdateSave)
ON_UPDATE_COMMAND_UI(kMode, &MenuFrame::OnUpdateMode)
END_MESSAGE_MAP()

bool grey(HMENU m, UINT id) { return (::GetMenuState(m, id, MF_BYCOMMAND) & MF_GRAYED) != 0; }

TEST(MenuUpdates, HandlersSetTheItemsOnIdleAndWhenAPopupOpens) {
  CWinApp app("MenuApp");
  MenuFrame frame;
  ASSERT_TRUE(frame.Create(nullptr, "Menus", WS_OVERLAPPEDWINDOW | WS_VISIBLE));
  app.m_pMainWnd = &frame;
  // File: Open, Save, a separator, Orphan, Mode, Recent > One.
  CMenu bar, file, recent;
  ASSERT_TRUE(bar.CreateMenu());
  ASSERT_TRUE(file.CreatePopupMenu());
  ASSERT_TRUE(recent.CreatePopupMenu());
  file.AppendMenu(MF_STRING, kOpen, "Open");
  file.AppendMenu(MF_STRING, kSave, "Save");
  file.AppendMenu(MF_SEPARATOR);
  file.AppendMenu(MF_STRING, kOrphan, "Orphan");
  file.AppendMenu(MF_STRING, kMode, "Mode");
  recent.AppendMenu(MF_STRING | MF_GRAYED, kRecentOne, "One");
  file.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(recent.Detach()), "Recent");
  bar.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(file.m_hMenu), "File");
  HMENU file_handle = file.Detach();  // the bar owns it now
  ASSERT_TRUE(frame.SetMenu(&bar));
  HMENU bar_handle = bar.Detach();  // and the frame the bar

  // The next idle: Save greyed by its handler, Orphan by having no handler at all, the
  // nested item enabled because a command handler takes it; Mode checked off, renamed.
  app.OnIdle(0);
  EXPECT_FALSE(grey(bar_handle, kOpen));
  EXPECT_TRUE(grey(bar_handle, kSave));
  EXPECT_TRUE(grey(bar_handle, kOrphan));
  EXPECT_FALSE(grey(bar_handle, kRecentOne));
  CString text;
  CMenu::FromHandle(file_handle)->GetMenuString(kMode, text, MF_BYCOMMAND);
  EXPECT_EQ(text, "Mode: viewing");
  EXPECT_EQ(::GetMenuState(bar_handle, kMode, MF_BYCOMMAND) & MF_CHECKED, 0u);

  // The popup opening runs its handlers again; the renamed item keeps its check mark.
  frame.can_save = true;
  frame.SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file_handle), 0);
  EXPECT_FALSE(grey(bar_handle, kSave));
  CMenu::FromHandle(file_handle)->GetMenuString(kMode, text, MF_BYCOMMAND);
  EXPECT_EQ(text, "Mode: saving");
  EXPECT_NE(::GetMenuState(bar_handle, kMode, MF_BYCOMMAND) & MF_CHECKED, 0u);

  // Commands from the menu reach the map.
  frame.SendMessage(WM_COMMAND, kRecentOne, 0);
  EXPECT_EQ(frame.recent, 1);
  app.m_pMainWnd = nullptr;
  frame.DestroyWindow();
  EXPECT_FALSE(::IsMenu(bar_handle));  // the bar went with its window
}

}  // namespace

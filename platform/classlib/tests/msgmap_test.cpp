// Window objects: message maps and their base chain, command routing, notifications
// reflected to the control, subclassing and the handle maps, update handlers, run-time
// class checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/classlib/dialog.h"
#include "platform/classlib/frame.h"
#include "platform/controls/input.h"
#include "platform/ui/pictures.h"
#include "sample_dialog.h"

using platform::ui::user_click;

namespace {

UINT registered_ping() {
  static const UINT m = RegisterWindowMessage("ClasslibTestPing");
  return m;
}
const UINT kPing = registered_ping();
constexpr UINT kPrivate = WM_APP + 7;
constexpr UINT kNotifyCode = 0xFFFFFF00u;  // a notification code as controls send them (negative)

class BaseWnd : public CWnd {
 public:
  std::vector<std::string> log;

 protected:
  void OnTimer(UINT_PTR id) { log.push_back("base timer " + std::to_string(id)); }
  LRESULT OnPrivate(WPARAM w, LPARAM) {
    log.push_back("base private");
    return static_cast<LRESULT>(w) + 1;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(BaseWnd, CWnd)
ON_WM_TIMER()
ON_MESSAGE(kPrivate, &BaseWnd::OnPrivate)
END_MESSAGE_MAP()

class MainWnd : public BaseWnd {
 public:
  int created = 0;

 protected:
  int OnCreate(CREATESTRUCT* cs) {
    ++created;
    log.push_back(std::string("create ") + cs->lpszName);
    return 0;
  }
  LRESULT OnPing(WPARAM w, LPARAM l) {
    log.push_back("ping " + std::to_string(w) + "," + std::to_string(l));
    return 42;
  }
  void OnOpen() { log.push_back("open"); }
  void OnRange(UINT id) { log.push_back("range " + std::to_string(id)); }
  // A command handler may decline so that the command goes on.
  BOOL OnMaybe(UINT id) {
    log.push_back("maybe");
    return FALSE;
  }
  void OnMaybeBase() { log.push_back("maybe base"); }
  void OnNotifyCode(NMHDR* nm, LRESULT* result) {
    log.push_back("notify " + std::to_string(nm->idFrom));
    *result = 5;
  }
  void OnClose() { log.push_back("close"); }  // does not destroy
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(MainWnd, BaseWnd)
ON_WM_CREATE()
ON_WM_CLOSE()
ON_REGISTERED_MESSAGE(kPing, &MainWnd::OnPing)
ON_COMMAND(200, &MainWnd::OnOpen)
ON_COMMAND_RANGE(300, 309, &MainWnd::OnRange)
ON_COMMAND_EX(400, &MainWnd::OnMaybe)
ON_COMMAND(400, &MainWnd::OnMaybeBase)
ON_NOTIFY(kNotifyCode, 77, &MainWnd::OnNotifyCode)
END_MESSAGE_MAP()

TEST(MessageMaps, HandlersOfTheClassThenItsBaseThenTheDefaultProcedure) {
  MainWnd w;
  ASSERT_TRUE(
      w.CreateEx(0, nullptr, "Main", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr));
  EXPECT_EQ(CWnd::FromHandlePermanent(w.m_hWnd), &w);
  EXPECT_EQ(w.created, 1);  // WM_CREATE already reached the object

  EXPECT_EQ(w.SendMessage(kPing, 3, 4), 42);         // registered, read at run time
  EXPECT_EQ(w.SendMessage(kPrivate, 9, 0), 10);      // the base class's entry
  w.SendMessage(WM_TIMER, 5, 0);                     // the base's typed handler
  w.SendMessage(WM_COMMAND, MAKEWPARAM(200, 0), 0);  // menu command
  w.SendMessage(WM_COMMAND, MAKEWPARAM(305, 1), 0);  // accelerator, in a range
  w.SendMessage(WM_COMMAND, MAKEWPARAM(310, 0), 0);  // outside the range: nobody
  w.SendMessage(WM_COMMAND, MAKEWPARAM(400, 0), 0);  // declined, then the next entry
  NMHDR nm{w.m_hWnd, 77, kNotifyCode};
  EXPECT_EQ(w.SendMessage(WM_NOTIFY, 77, reinterpret_cast<LPARAM>(&nm)), 5);
  NMHDR other{w.m_hWnd, 78, kNotifyCode};
  EXPECT_EQ(w.SendMessage(WM_NOTIFY, 78, reinterpret_cast<LPARAM>(&other)), 0);
  w.SendMessage(WM_CLOSE);
  EXPECT_TRUE(IsWindow(w.m_hWnd));  // the handler kept the window
  // Unmapped messages get the default procedure's answer.
  EXPECT_EQ(w.SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Renamed")), TRUE);
  CString title;
  w.GetWindowText(title);
  EXPECT_EQ(title, "Renamed");

  EXPECT_EQ(w.log, (std::vector<std::string>{"create Main", "ping 3,4", "base private",
                                             "base timer 5", "open", "range 305", "maybe",
                                             "maybe base", "notify 77", "close"}));
  HWND h = w.m_hWnd;
  EXPECT_TRUE(w.DestroyWindow());
  EXPECT_EQ(w.m_hWnd, nullptr);  // let go when the window went
  EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
}

// A button that handles its own click and a notification it sends.
class SelfButton : public CWnd {
 public:
  int clicks = 0;
  int notes = 0;

 protected:
  void OnClicked() { ++clicks; }
  void OnNote(NMHDR*, LRESULT* result) {
    ++notes;
    *result = 9;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(SelfButton, CWnd)
ON_CONTROL_REFLECT(BN_CLICKED, &SelfButton::OnClicked)
ON_NOTIFY_REFLECT(kNotifyCode, &SelfButton::OnNote)
END_MESSAGE_MAP()

class ReflectDialog : public CDialog {
 public:
  ReflectDialog() : CDialog(sample()) {}
  SelfButton check;
  int parent_clicks = 0;
  int parent_check_clicks = 0;
  LRESULT note_result = -1;
  std::string ok_text;

 protected:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    EXPECT_TRUE(check.SubclassDlgItem(kCheck, this));
    user_click(check.m_hWnd);  // handled by the button itself
    NMHDR nm{check.m_hWnd, kCheck, kNotifyCode};
    note_result = ::SendMessage(m_hWnd, WM_NOTIFY, kCheck, reinterpret_cast<LPARAM>(&nm));
    user_click(GetDlgItem(kRadio2)->m_hWnd);
    user_click(GetDlgItem(IDOK)->m_hWnd);
    return TRUE;
  }
  void OnCheck() { ++parent_check_clicks; }
  void OnRadio(UINT) { ++parent_clicks; }
  void OnOK() override {
    ok_text = "ok";
    CDialog::OnOK();
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ReflectDialog, CDialog)
ON_BN_CLICKED(kCheck, &ReflectDialog::OnCheck)
ON_CONTROL_RANGE(BN_CLICKED, kRadio1, kRadio3, &ReflectDialog::OnRadio)
END_MESSAGE_MAP()

TEST(MessageMaps, ControlNotificationsReflectedToTheControlObjectFirst) {
  ReflectDialog d;
  EXPECT_EQ(d.DoModal(), IDOK);  // OK through the dialog's own OnOK
  EXPECT_EQ(d.ok_text, "ok");
  EXPECT_EQ(d.check.clicks, 1);
  EXPECT_EQ(d.parent_check_clicks, 0);  // the control took it
  EXPECT_EQ(d.check.notes, 1);
  EXPECT_EQ(d.note_result, 9);
  EXPECT_EQ(d.parent_clicks, 1);
  EXPECT_EQ(d.check.m_hWnd, nullptr);  // the control's window went with the dialog
  EXPECT_EQ(d.m_hWnd, nullptr);
}

// An edit's text arriving at the subclass first; the control's own procedure still works.
class UpperEdit : public CWnd {
 protected:
  LRESULT WindowProc(UINT message, WPARAM w, LPARAM l) override {
    if (message == WM_SETTEXT && l) {
      std::string s = reinterpret_cast<const char*>(l);
      for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
      return CWnd::WindowProc(message, w, reinterpret_cast<LPARAM>(s.c_str()));
    }
    return CWnd::WindowProc(message, w, l);
  }
};

TEST(Subclassing, HandlesMapToTheirObjectsAndSubclassingCanBeUndone) {
  CDialog d(sample());
  ASSERT_TRUE(d.Create());
  HWND edit = ::GetDlgItem(d.m_hWnd, kEdit);
  // Any window has a temporary object, the same one until the thread is idle.
  CWnd* temp = CWnd::FromHandle(edit);
  ASSERT_NE(temp, nullptr);
  EXPECT_EQ(CWnd::FromHandle(edit), temp);
  EXPECT_EQ(CWnd::FromHandlePermanent(edit), nullptr);
  EXPECT_EQ(d.GetDlgItem(kEdit), temp);
  EXPECT_EQ(CWnd::FromHandle(d.m_hWnd), &d);
  EXPECT_EQ(temp->GetParent(), &d);

  UpperEdit upper;
  ASSERT_TRUE(upper.SubclassWindow(edit));
  EXPECT_FALSE(UpperEdit().SubclassWindow(edit));  // one object per window
  EXPECT_EQ(CWnd::FromHandle(edit), &upper);
  d.SetDlgItemText(kEdit, "shout");
  CString text;
  d.GetDlgItemText(kEdit, text);
  EXPECT_EQ(text, "SHOUT");
  EXPECT_EQ(upper.UnsubclassWindow(), edit);
  d.SetDlgItemText(kEdit, "quiet");
  d.GetDlgItemText(kEdit, text);
  EXPECT_EQ(text, "quiet");

  // Attach/Detach only bind the object; destroying an attached object destroys the window.
  {
    CWnd label;
    ASSERT_TRUE(label.Attach(::GetDlgItem(d.m_hWnd, kLabel)));
    EXPECT_EQ(label.Detach(), ::GetDlgItem(d.m_hWnd, kLabel));
  }
  EXPECT_TRUE(IsWindow(::GetDlgItem(d.m_hWnd, kLabel)));
  {
    CWnd label;
    ASSERT_TRUE(label.Attach(::GetDlgItem(d.m_hWnd, kLabel)));
  }
  EXPECT_EQ(::GetDlgItem(d.m_hWnd, kLabel), nullptr);
  CWnd::DeleteTempMap();
  EXPECT_TRUE(d.DestroyWindow());
}

// Update handlers: one greys its button, one checks it; a button without any handler is
// greyed only when asked, one with a command handler stays enabled.
class UpdateDialog : public CDialog {
 public:
  UpdateDialog() : CDialog(sample()) {}
  bool allow_radio = false;

 protected:
  void OnUpdateRadio1(CCmdUI* ui) { ui->Enable(allow_radio); }
  void OnUpdateCheck(CCmdUI* ui) { ui->SetCheck(1); }
  void OnRadio2() {}
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(UpdateDialog, CDialog)
ON_UPDATE_COMMAND_UI(kRadio1, &UpdateDialog::OnUpdateRadio1)
ON_UPDATE_COMMAND_UI(kCheck, &UpdateDialog::OnUpdateCheck)
ON_BN_CLICKED(kRadio2, &UpdateDialog::OnRadio2)
END_MESSAGE_MAP()

TEST(UpdateHandlers, ControlsFollowTheirHandlers) {
  UpdateDialog d;
  ASSERT_TRUE(d.Create());
  HWND radio1 = ::GetDlgItem(d.m_hWnd, kRadio1);
  ::SetFocus(radio1);
  d.UpdateDialogControls(&d, FALSE);
  EXPECT_FALSE(IsWindowEnabled(radio1));
  EXPECT_NE(GetFocus(), radio1);  // the focus moved off the greyed control
  EXPECT_EQ(d.IsDlgButtonChecked(kCheck), BST_CHECKED);
  EXPECT_TRUE(IsWindowEnabled(::GetDlgItem(d.m_hWnd, kRadio3)));  // no handler, not asked to grey

  d.UpdateDialogControls(&d, TRUE);
  EXPECT_FALSE(IsWindowEnabled(::GetDlgItem(d.m_hWnd, kRadio3)));
  EXPECT_TRUE(IsWindowEnabled(::GetDlgItem(d.m_hWnd, kRadio2)));  // it has a command handler
  EXPECT_TRUE(IsWindowEnabled(::GetDlgItem(d.m_hWnd, IDOK)));     // the dialog's own
  d.allow_radio = true;
  d.UpdateDialogControls(&d, TRUE);
  EXPECT_TRUE(IsWindowEnabled(radio1));
  d.DestroyWindow();
}

TEST(RunTimeClass, KindsFollowTheClassChain) {
  CMiniFrameWnd mini;
  CDialog dlg;
  EXPECT_TRUE(mini.IsKindOf(RUNTIME_CLASS(CFrameWnd)));
  EXPECT_TRUE(mini.IsKindOf(RUNTIME_CLASS(CWnd)));
  EXPECT_TRUE(mini.IsKindOf(RUNTIME_CLASS(CObject)));
  EXPECT_FALSE(mini.IsKindOf(RUNTIME_CLASS(CDialog)));
  EXPECT_FALSE(dlg.IsKindOf(RUNTIME_CLASS(CFrameWnd)));
  EXPECT_STREQ(dlg.GetRuntimeClass()->m_lpszClassName, "CDialog");
  EXPECT_EQ(platform::classlib::wait_cursor_count(), 0);
  // The wait cursor shows while any wait lasts, also when the mouse asks a window for its
  // cursor, and the cursor shown before comes back after the last.
  HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
  SetCursor(arrow);
  {
    CWaitCursor outer;
    {
      CWaitCursor inner;
      EXPECT_EQ(platform::classlib::wait_cursor_count(), 2);
      EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_WAIT));
    }
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_WAIT));
    CFrameWnd frame;
    ASSERT_TRUE(frame.Create(nullptr, "Busy"));
    SetCursor(arrow);
    EXPECT_TRUE(::SendMessage(frame.m_hWnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(frame.m_hWnd),
                              MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)));
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_WAIT));
    frame.DestroyWindow();
  }
  EXPECT_EQ(platform::classlib::wait_cursor_count(), 0);
  EXPECT_EQ(GetCursor(), arrow);
}

// A window that paints through CPaintDC and draws through the other two DCs.
class PaintingWnd : public CWnd {
 public:
  int paints = 0;

 protected:
  void OnPaint() {
    CPaintDC dc(this);
    ++paints;
    paint_dc_ = dc.m_hDC;
  }
  DECLARE_MESSAGE_MAP()

 public:
  HDC paint_dc_ = nullptr;
};

BEGIN_MESSAGE_MAP(PaintingWnd, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

// The DCs of windows come from the window layer and go back to it with their objects:
// CClientDC and CWindowDC are the window's DCs, CPaintDC ends the painting it began.
TEST(WindowDcs, TheWindowsDcsAreTakenAndGivenBack) {
  PaintingWnd w;
  ASSERT_TRUE(w.CreateEx(0, nullptr, "Dcs", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100,
                         nullptr, nullptr));
  HDC client = nullptr, whole = nullptr;
  {
    CClientDC dc(&w);
    client = dc.m_hDC;
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(CDC::FromHandle(client), &dc);
    EXPECT_TRUE(dc.LineTo(10, 10));
  }
  EXPECT_EQ(GetObjectType(client), 0u) << "given back";
  {
    CWindowDC dc(&w);
    whole = dc.m_hDC;
    ASSERT_NE(whole, nullptr);
    EXPECT_TRUE(dc.LineTo(3, 3));
  }
  EXPECT_EQ(GetObjectType(whole), 0u);
  w.Invalidate();
  w.UpdateWindow();
  EXPECT_EQ(w.paints, 1);
  EXPECT_NE(w.paint_dc_, nullptr);
  RECT pending;
  EXPECT_FALSE(::GetUpdateRect(w.m_hWnd, &pending, FALSE)) << "the painting was ended";
  w.DestroyWindow();
}

// A registered message named in a map is registered when the map is first read, and
// WM_SIZING's handler changes the rectangle in place and answers TRUE.
class SizingWnd : public CWnd {
 public:
  int pings = 0;

 protected:
  LRESULT OnPing(WPARAM, LPARAM) { return ++pings; }
  void OnSizing(UINT edge, RECT* r) {
    if (edge == WMSZ_BOTTOMRIGHT) r->bottom = r->top + 50;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(SizingWnd, CWnd)
ON_REGISTERED_MESSAGE(AfxRegisteredMessage("ClasslibTestLatePing"), &SizingWnd::OnPing)
ON_WM_SIZING()
END_MESSAGE_MAP()

TEST(MessageMaps, ARegisteredMessageByNameAndTheSizingRectangle) {
  SizingWnd w;
  ASSERT_TRUE(
      w.CreateEx(0, nullptr, "Sizing", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr));
  const UINT ping = RegisterWindowMessage("ClasslibTestLatePing");
  EXPECT_EQ(&AfxRegisteredMessage("ClasslibTestLatePing"),
            &AfxRegisteredMessage("ClasslibTestLatePing"))
      << "one number per name, kept";
  EXPECT_EQ(AfxRegisteredMessage("ClasslibTestLatePing"), ping);
  EXPECT_EQ(w.SendMessage(ping, 0, 0), 1);
  RECT r{10, 10, 300, 400};
  EXPECT_EQ(w.SendMessage(WM_SIZING, WMSZ_BOTTOMRIGHT, reinterpret_cast<LPARAM>(&r)), TRUE);
  EXPECT_EQ(r.bottom, 60);
  w.DestroyWindow();
}

}  // namespace

// The hover bitmap button in a real dialog, driven by the user's mouse: the image it shows
// follows hover, press, focus and disabled, and it holds the capture only while the pointer
// is over it.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "lookup/HoverBitmapButton.h"
#include "platform/classlib/dialog.h"
#include "platform/gdi.h"
#include "platform/ui.h"
#include "testkit/golden.h"

namespace {

constexpr int kButton = 100;
constexpr int kEdit = 101;

// Colours that read the same whichever way a surface orders its red and blue.
constexpr uint32_t kNormal = 0x00FF00, kPressed = 0x000000, kFocus = 0x808080, kDisabled = 0x404040,
                   kHover = 0xFFFFFF;

DialogTemplate hover_template() {
  DialogTemplate t;
  t.caption = "Hover";
  t.style = WS_POPUP | WS_CAPTION;
  t.cx = 120;
  t.cy = 60;
  t.items = {
      {kEdit, "Edit", "", WS_TABSTOP | WS_VISIBLE, WS_EX_CLIENTEDGE, 5, 5, 60, 12},
      {kButton, "Button", "", BS_OWNERDRAW | WS_VISIBLE, 0, 20, 25, 40, 20},
  };
  return t;
}

void load(CBitmap& bmp, int cx, int cy, uint32_t colour) {
  std::vector<uint32_t> bits(static_cast<size_t>(cx) * cy, colour);
  bmp.CreateBitmap(cx, cy, 1, 32, bits.data());
}

void pump() {
  MSG m;
  for (int n = 0; n < 10000 && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE); ++n) DispatchMessage(&m);
}

struct Images {
  bool selected = true, focus = false, disabled = true, hover = true;
};

class HoverDialog : public CDialog {
 public:
  explicit HoverDialog(Images images) : CDialog(hover_template()), images_(images) {}
  CHoverBitmapButton m_button;
  int clicks = 0;

 protected:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    m_button.SubclassDlgItem(kButton, this);
    RECT r;
    m_button.GetClientRect(&r);
    m_button.m_cx = r.right, m_button.m_cy = r.bottom;
    load(m_button.m_bmpNormal, r.right, r.bottom, kNormal);
    if (images_.selected) load(m_button.m_bmpSelected, r.right, r.bottom, kPressed);
    if (images_.focus) load(m_button.m_bmpFocus, r.right, r.bottom, kFocus);
    if (images_.disabled) load(m_button.m_bmpDisabled, r.right, r.bottom, kDisabled);
    if (images_.hover) load(m_button.m_bmpHover, r.right, r.bottom, kHover);
    GetDlgItem(kEdit)->SetFocus();
    return FALSE;
  }
  DECLARE_MESSAGE_MAP()
  void OnClicked() { ++clicks; }

 private:
  Images images_;
};

BEGIN_MESSAGE_MAP(HoverDialog, CDialog)
ON_BN_CLICKED(kButton, &HoverDialog::OnClicked)
END_MESSAGE_MAP()

class HoverButton : public ::testing::Test {
 protected:
  void open(Images images = {}) {
    dlg = std::make_unique<HoverDialog>(images);
    ASSERT_TRUE(dlg->Create());
    dlg->ShowWindow(SW_SHOW);
    pump();
    RECT r;
    ::GetWindowRect(dlg->m_button.m_hWnd, &r);
    centre = POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    outside = POINT{r.right + 10, r.bottom + 10};
  }
  void TearDown() override {
    if (dlg) dlg->DestroyWindow();
  }
  void mouse(POINT pt, UINT action) {
    platform::ui::user_mouse(pt, action);
    pump();
  }
  // The colour the button shows at its centre.
  uint32_t shown() {
    platform::gdi::Surface shot;
    EXPECT_TRUE(platform::ui::capture_window(dlg->m_hWnd, shot));
    RECT wr;
    ::GetWindowRect(dlg->m_hWnd, &wr);
    return shot.at(centre.x - wr.left, centre.y - wr.top) & 0xFFFFFF;
  }
  HWND button() const { return dlg->m_button.m_hWnd; }

  std::unique_ptr<HoverDialog> dlg;
  POINT centre{}, outside{};
};

TEST_F(HoverButton, MovingOntoItShowsTheHoverImageAndMovingOffShowsTheNormalOneAndFreesTheCapture) {
  open();
  EXPECT_EQ(shown(), kNormal);
  mouse(centre, WM_MOUSEMOVE);
  EXPECT_TRUE(dlg->m_button.m_bHover);
  EXPECT_EQ(::GetCapture(), button());
  EXPECT_EQ(shown(), kHover);
  testkit::expect_golden(
      [&] {
        platform::gdi::Surface shot;
        platform::ui::capture_window(dlg->m_hWnd, shot);
        return shot;
      }(),
      std::filesystem::path(ZENTARO_LOOKUP_GOLDENS) / "hover_button.png");
  // still over it: the capture stays; the move off is seen through the capture
  mouse(POINT{centre.x + 1, centre.y}, WM_MOUSEMOVE);
  EXPECT_EQ(::GetCapture(), button());
  mouse(outside, WM_MOUSEMOVE);
  EXPECT_FALSE(dlg->m_button.m_bHover);
  EXPECT_EQ(::GetCapture(), nullptr);
  EXPECT_EQ(shown(), kNormal);
}

TEST_F(HoverButton, LeavingWhileTheButtonIsHeldKeepsTheHoverStateUntilRelease) {
  open();
  mouse(centre, WM_MOUSEMOVE);
  mouse(centre, WM_LBUTTONDOWN);
  EXPECT_TRUE(dlg->m_button.m_bPressed);
  EXPECT_EQ(::GetFocus(), button());
  EXPECT_EQ(shown(), kPressed);
  mouse(outside, WM_MOUSEMOVE);
  EXPECT_TRUE(dlg->m_button.m_bHover);
  mouse(outside, WM_LBUTTONUP);
  EXPECT_FALSE(dlg->m_button.m_bPressed);
  EXPECT_EQ(dlg->clicks, 0);
  // the button's own release let the capture go: the redraw ends the hover
  EXPECT_FALSE(dlg->m_button.m_bHover);
  EXPECT_EQ(shown(), kNormal);
  // a whole click over it reaches the dialog
  mouse(centre, WM_MOUSEMOVE);
  mouse(centre, WM_LBUTTONDOWN);
  mouse(centre, WM_LBUTTONUP);
  EXPECT_EQ(dlg->clicks, 1);
}

TEST_F(HoverButton, ImageChoiceByStateFallsBackWhenAnImageIsNotLoaded) {
  {  // disabled without a disabled image: the normal one
    open(Images{.disabled = false});
    dlg->m_button.EnableWindow(FALSE);
    pump();
    EXPECT_EQ(shown(), kNormal);
    dlg->DestroyWindow();
  }
  {  // disabled with its image
    open();
    dlg->m_button.EnableWindow(FALSE);
    pump();
    EXPECT_EQ(shown(), kDisabled);
    dlg->DestroyWindow();
  }
  {  // focused with a focus image
    open(Images{.focus = true});
    dlg->m_button.SetFocus();
    pump();
    EXPECT_EQ(shown(), kFocus);
    dlg->DestroyWindow();
  }
  {  // no hover image: the button draws nothing while hovered
    open(Images{.hover = false});
    mouse(centre, WM_MOUSEMOVE);
    EXPECT_TRUE(dlg->m_button.m_bHover);
    CClientDC screen(nullptr);
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(&screen));
    CBitmap canvas;
    canvas.CreateCompatibleBitmap(&screen, 8, 8);
    CBitmap* old = dc.SelectObject(&canvas);
    dc.FillSolidRect(0, 0, 8, 8, RGB(12, 34, 56));
    DRAWITEMSTRUCT di{};
    di.CtlType = ODT_BUTTON;
    di.hwndItem = button();
    di.hDC = dc;
    di.rcItem = RECT{0, 0, 8, 8};
    dlg->m_button.DrawItem(&di);
    EXPECT_EQ(dc.GetPixel(4, 4), RGB(12, 34, 56));
    dc.SelectObject(old);
  }
}

}  // namespace

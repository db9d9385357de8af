// Button skins on real buttons: the plain looks of their states, a state change shown
// at the next paint, and a skin that outlives the object that gave it.
#include <gmock/gmock.h>

#include "common/SkinDispatch.h"
#include "fixture.h"
#include "platform/controls/button.h"
#include "uilibrary/uilibrary.h"

using namespace outside::uilibrary;

namespace {

constexpr uint32_t kNormalFace = 0xC0C0C0, kLitFace = 0xFFE080;

class Skins : public uilibrary_test::StandInTest {
 protected:
  void SetUp() override {
    StandInTest::SetUp();
    WNDCLASS wc;
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "SkinHost";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_WINDOW + 1));
    RegisterClass(&wc);
  }

  HWND make_host(int width) {
    return CreateWindowEx(0, "SkinHost", "", WS_POPUP | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, width,
                          48, nullptr, nullptr, nullptr);
  }
  static HWND make_button(HWND host, int index, const char* text) {
    return CreateWindowEx(0, "Button", text, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 8 + index * 64,
                          12, 56, 24, host, nullptr, nullptr);
  }
  // Skins a button as the programs do (window, look code, kind, picture, alpha, cookie).
  static LONG skin(CSkinDispatch& object, HWND button) {
    LONG cookie = 0;
    EXPECT_EQ(object.Invoke1Five(static_cast<LONG>(HandleToDword(button)), 1539, 1, 0x10001, 255,
                                 &cookie),
              0);
    return cookie;
  }
  static uint32_t face_of(HWND button) { return pixel(capture(button), 4, 4); }
};

}  // namespace

TEST_F(Skins, ButtonsShowTheLookOfTheirStateAsTheGoldenShows) {
  HWND host = make_host(8 + 5 * 64);
  HWND normal = make_button(host, 0, "Play");
  HWND lit = make_button(host, 1, "Stop");
  HWND disabled = make_button(host, 2, "Eject");
  HWND greyed = make_button(host, 3, "Menu");
  HWND held = make_button(host, 4, "Help");
  CSkinDispatch object;
  ASSERT_TRUE(object.CreateDispatch(CLSID_UIButtonSkin));
  skin(object, normal);
  EXPECT_EQ(object.Invoke2One(skin(object, lit), 2), 0);
  EXPECT_EQ(object.Invoke2One(skin(object, disabled), 3), 0);
  skin(object, greyed);
  EnableWindow(greyed, FALSE);  // a disabled window looks disabled whatever its skin state
  skin(object, held);
  SendMessage(held, BM_SETSTATE, TRUE, 0);
  pump();
  const platform::gdi::Surface shot = capture(host);
  testkit::expect_golden(shot, golden("skinned_buttons.png"));
  EXPECT_EQ(face_of(normal), kNormalFace);
  EXPECT_EQ(face_of(lit), kLitFace);
  EXPECT_EQ(face_of(disabled), kNormalFace);
  EXPECT_EQ(pixel(capture(held), 0, 0), 0x808080u);    // sunken: the shadow at the top left
  EXPECT_EQ(pixel(capture(normal), 0, 0), 0xDFDFDFu);  // raised: the light edge
  // the disabled looks draw their text etched: some white ink where the normal has none
  auto has_ink = [](HWND b, uint32_t colour) {
    const platform::gdi::Surface s = capture(b);
    for (int y = 3; y < s.height - 3; ++y)
      for (int x = 3; x < s.width - 3; ++x)
        if (pixel(s, x, y) == colour) return true;
    return false;
  };
  EXPECT_TRUE(has_ink(disabled, 0xFFFFFF));
  EXPECT_TRUE(has_ink(greyed, 0xFFFFFF));
  EXPECT_FALSE(has_ink(normal, 0xFFFFFF));
  EXPECT_TRUE(has_ink(normal, 0x000000));
  DestroyWindow(host);
}

TEST_F(Skins, AStateChangeShowsAtTheNextPaintAndTheSkinOutlivesItsObject) {
  HWND host = make_host(80);
  HWND button = make_button(host, 0, "Play");
  pump();
  {
    CSkinDispatch object;
    ASSERT_TRUE(object.CreateDispatch(CLSID_UIButtonSkin));
    const LONG cookie = skin(object, button);
    pump();
    EXPECT_EQ(face_of(button), kNormalFace);
    EXPECT_EQ(object.Invoke2One(cookie, 2), 0);
    pump();
    EXPECT_EQ(face_of(button), kLitFace);
    EXPECT_EQ(object.Invoke2One(cookie, 1), 0);
    pump();
    EXPECT_EQ(face_of(button), kNormalFace);
    EXPECT_EQ(object.Invoke2One(cookie, 2), 0);
    EXPECT_EQ(object.Invoke2One(cookie + 100, 1), 1);  // not a cookie of this object
  }
  // With every object released and unused libraries freed, the button still calls into
  // the library that skinned it: the library stays loaded while the skin does.
  CoFreeUnusedLibrariesEx(0, 0);
  InvalidateRect(button, nullptr, TRUE);
  pump();
  EXPECT_EQ(face_of(button), kLitFace);
  SendMessage(button, BM_CLICK, 0, 0);  // still a button underneath
  DestroyWindow(host);
  CoFreeUnusedLibrariesEx(0, 0);
}

// A transport state word draws its mark on the small style, and on any style where the
// button's caption is only signs standing for it; a word stays a word, and a button without a
// caption keeps its picture.
TEST_F(Skins, ATransportButtonWhoseCaptionIsSignsShowsItsMark) {
  HWND host = make_host(8 + 5 * 64);
  struct Case {
    const char* text;
    LONG flags;
  } cases[] = {{"PLAY", 0x605}, {">", 0x600}, {"PLAY", 0x600}, {"", 0x600}, {">", 0x605}};
  std::vector<HWND> buttons;
  CSkinDispatch object;
  ASSERT_TRUE(object.CreateDispatch(CLSID_UIButtonSkin));
  for (const Case& c : cases) {
    buttons.push_back(make_button(host, static_cast<int>(buttons.size()), c.text));
    LONG cookie = 0;
    EXPECT_EQ(object.Invoke1Five(static_cast<LONG>(HandleToDword(buttons.back())), c.flags, 0x400,
                                 1, 0x10001, &cookie),
              0);
  }
  pump();
  const platform::gdi::Surface mark = capture(buttons[0]);
  auto same = [&](HWND b) { return capture(b).pixels == mark.pixels; };
  EXPECT_TRUE(same(buttons[1])) << "\">\" on the full style does not show the play mark";
  EXPECT_FALSE(same(buttons[2])) << "the word PLAY is not shown";
  EXPECT_FALSE(same(buttons[3])) << "a button without a caption shows a mark";
  EXPECT_TRUE(same(buttons[4]));
  DestroyWindow(host);
}

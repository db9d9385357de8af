// The painters as a window calls them while it paints: a video player's frame, picture
// strips and size grip, and its display panel's mute icon; what a caller sees when a
// painter is absent; and calls the painters refuse.
#include <gmock/gmock.h>

#include "fixture.h"
#include "platform/resource_file.h"
#include "uilibrary/painters.h"
#include "uilibrary/uilibrary.h"

using namespace outside::uilibrary;
using testing::ElementsAre;

namespace {

// The player window in full mode, 400 by 401: the picture frame is the client less the
// margins (6, 3, 6, 44) and the 76 pixels of the extended controls; the display panel
// is a child at (6, 287), 150 by 40.
constexpr int kWidth = 400, kHeight = 401;
constexpr RECT kFrame{6, 3, kWidth - 6, kHeight - 44 - 76};
constexpr COLORREF kPanelColour = RGB(0, 0, 0);
constexpr COLORREF kShadow = RGB(128, 128, 128), kInnerEdge = RGB(64, 64, 64),
                   kLightEdge = RGB(255, 255, 255);
// The module the painter is asked to take bitmap 140 from: it has none, so a tile is drawn.
void* const kInstance = const_cast<char*>("PainterTest");

template <typename I>
I* create(REFCLSID clsid) {
  I* object = nullptr;
  return SUCCEEDED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, I::kIID,
                                    reinterpret_cast<void**>(&object)))
             ? object
             : nullptr;
}

void fill(HDC dc, RECT r, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

// The background as the player erases it: the default erase, then the frame painter made
// for this paint (without it, nothing more), the strips beside the picture in the panel
// colour, and the 16 by 16 size grip.
LRESULT player_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg != WM_ERASEBKGND) return DefWindowProc(h, msg, w, l);
  DefWindowProc(h, msg, w, l);
  auto dc = reinterpret_cast<HDC>(w);
  IUIFramePainter* painter = create<IUIFramePainter>(CLSID_UIFramePainter);
  if (!painter) return TRUE;
  RECT client;
  GetClientRect(h, &client);
  painter->Paint(dc, kFramePicture, kFrameFlags, &kFrame);
  fill(dc, {kFrame.left + 8, kFrame.top + 5, kFrame.left + 14, kFrame.bottom - 5}, kPanelColour);
  fill(dc, {kFrame.right - 14, kFrame.top + 5, kFrame.right - 8, kFrame.bottom - 5}, kPanelColour);
  const RECT grip{client.right - 16, client.bottom - 16, client.right, client.bottom};
  painter->Paint(dc, kFrameSizeGrip, kFrameFlags, &grip);
  painter->Release();
  return TRUE;
}

// The display panel with its mute flag set: edges, interior, and bitmap 140 drawn by the
// bitmap painter made for the call (no icon without it).
LRESULT panel_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg != WM_PAINT) return DefWindowProc(h, msg, w, l);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  RECT c;
  GetClientRect(h, &c);
  fill(dc, {c.left, c.top, c.right, c.top + 1}, kShadow);
  fill(dc, {c.left, c.top, c.left + 1, c.bottom}, kShadow);
  fill(dc, {c.left + 1, c.top + 1, c.right - 1, c.top + 2}, kInnerEdge);
  fill(dc, {c.left + 1, c.top + 1, c.left + 2, c.bottom - 1}, kInnerEdge);
  fill(dc, {c.right - 1, c.top, c.right, c.bottom}, kLightEdge);
  fill(dc, {c.left, c.bottom - 1, c.right, c.bottom}, kLightEdge);
  fill(dc, {c.left + 2, c.top + 2, c.right - 1, c.bottom - 1}, kPanelColour);
  if (IUIBitmapPainter* painter = create<IUIBitmapPainter>(CLSID_UIBitmapPainter)) {
    const RECT icon{57, 19, 73, 35};
    painter->DrawBitmap(dc, kInstance, 140, &icon);
    painter->Release();
  }
  EndPaint(h, &ps);
  return 0;
}

class Painters : public uilibrary_test::StandInTest {
 protected:
  void SetUp() override {
    StandInTest::SetUp();
    WNDCLASS wc;
    wc.lpfnWndProc = player_proc;
    wc.lpszClassName = "PlayerFrame";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_BTNFACE + 1));
    RegisterClass(&wc);
    wc.lpfnWndProc = panel_proc;
    wc.lpszClassName = "LcdPanel";
    RegisterClass(&wc);
  }

  HWND make_player() {
    HWND player = CreateWindowEx(0, "PlayerFrame", "", WS_POPUP | WS_CLIPCHILDREN | WS_VISIBLE, 0,
                                 0, kWidth, kHeight, nullptr, nullptr, nullptr);
    CreateWindowEx(0, "LcdPanel", "", WS_CHILD | WS_VISIBLE, 6, kHeight - 114, 150, 40, player,
                   nullptr, nullptr);
    pump();
    return player;
  }

  static constexpr uint32_t kFace = 0xC0C0C0;  // the class background
  static constexpr uint32_t kBlack = 0x000000;
};

}  // namespace

TEST_F(Painters, PlayerFrameSizeGripAndMuteIconAsTheGoldenShows) {
  HWND player = make_player();
  const platform::gdi::Surface shot = capture(player);
  ASSERT_EQ(shot.width, kWidth);
  ASSERT_EQ(shot.height, kHeight);
  testkit::expect_golden(shot, golden("player_frame.png"));
  // the frame's raised edge and bezel, the strips beside the picture, the grip's ridges
  // in the corner and the window's face around them
  EXPECT_EQ(pixel(shot, kFrame.left, kFrame.top), 0xDFDFDFu);  // the edge: light, highlight
  EXPECT_EQ(pixel(shot, kFrame.left + 1, kFrame.top + 1), 0xFFFFFFu);
  EXPECT_EQ(pixel(shot, kFrame.right - 1, kFrame.bottom - 1), kBlack);  // dark shadow
  EXPECT_EQ(pixel(shot, kFrame.left + 4, 100), 0x303440u);
  EXPECT_EQ(pixel(shot, kFrame.left + 10, 100), kBlack);
  EXPECT_EQ(pixel(shot, kFrame.right - 10, 100), kBlack);
  EXPECT_EQ(pixel(shot, kWidth - 3, kHeight - 1), 0xFFFFFFu);  // x + y two from the corner
  EXPECT_EQ(pixel(shot, kWidth - 4, kHeight - 1), 0x808080u);
  EXPECT_EQ(pixel(shot, kWidth - 6, kHeight - 1), kFace);  // the gap after a ridge
  EXPECT_EQ(pixel(shot, kWidth - 16, kHeight - 16), kFace);
  // the mute icon inside the panel: a tile with a dark border
  EXPECT_EQ(pixel(shot, 6 + 57, kHeight - 114 + 19), 0x404040u);
  EXPECT_NE(pixel(shot, 6 + 60, kHeight - 114 + 22), kBlack);
  EXPECT_THAT(calls(),
              ElementsAre("UIFramePainter 3(dc, 0xFF020000, 0x00100000, (6, 3, 394, 281)) = 0",
                          "UIFramePainter 3(dc, 0x02010000, 0x00100000, (384, 385, 400, 401)) = 0",
                          "UIBitmapPainter 3(dc, \"PainterTest\", 140, (57, 19, 73, 35)) = 0"));
  DestroyWindow(player);
}

TEST_F(Painters, WithAPainterAbsentPaintingStopsWhereTheCallerExpects) {
  // Without the frame painter the player's background ends after the default erase: no
  // frame, no strips, no grip; the panel still paints, with its icon.
  set_absent("UIFramePainter", true);
  HWND player = make_player();
  platform::gdi::Surface shot = capture(player);
  EXPECT_EQ(pixel(shot, kFrame.left + 4, 100), kFace);
  EXPECT_EQ(pixel(shot, kFrame.left + 10, 100), kFace);
  EXPECT_EQ(pixel(shot, kFrame.right - 10, 100), kFace);
  EXPECT_EQ(pixel(shot, kWidth - 3, kHeight - 1), kFace);
  EXPECT_EQ(pixel(shot, 6 + 57, kHeight - 114 + 19), 0x404040u);
  EXPECT_THAT(calls(),
              ElementsAre("UIBitmapPainter 3(dc, \"PainterTest\", 140, (57, 19, 73, 35)) = 0"));
  DestroyWindow(player);
  std::filesystem::remove(outside::uilibrary::log_path());

  // Without the bitmap painter the panel has no icon; the frame is there again.
  set_absent("UIFramePainter", false);
  set_absent("UIBitmapPainter", true);
  player = make_player();
  shot = capture(player);
  EXPECT_EQ(pixel(shot, kFrame.left + 10, 100), kBlack);
  EXPECT_EQ(pixel(shot, 6 + 57, kHeight - 114 + 19), kBlack);
  EXPECT_EQ(pixel(shot, 6 + 60, kHeight - 114 + 22), kBlack);
  EXPECT_EQ(calls().size(), 2u);
  DestroyWindow(player);
}

TEST_F(Painters, CallsThatCannotBeDrawnAreRefusedAndLeaveTheContextAsItWas) {
  IUIFramePainter* frame = create<IUIFramePainter>(CLSID_UIFramePainter);
  IUIBitmapPainter* bitmap = create<IUIBitmapPainter>(CLSID_UIBitmapPainter);
  ASSERT_TRUE(frame && bitmap);
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP target = CreateBitmap(32, 32, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(dc, target);
  fill(dc, {0, 0, 32, 32}, RGB(1, 2, 3));
  const RECT r{0, 0, 32, 32}, empty{10, 10, 10, 20};
  auto* not_a_dc = reinterpret_cast<HDC>(target);
  EXPECT_EQ(frame->Paint(dc, kFramePicture, kFrameFlags, nullptr), E_POINTER);
  EXPECT_EQ(frame->Paint(dc, 0x12345678, kFrameFlags, &r), E_INVALIDARG);
  EXPECT_EQ(frame->Paint(not_a_dc, kFrameSizeGrip, kFrameFlags, &r), E_INVALIDARG);
  EXPECT_EQ(frame->Paint(dc, kFramePanel, kFrameFlags, &empty), S_OK);
  EXPECT_EQ(bitmap->DrawBitmap(dc, kInstance, 140, nullptr), E_POINTER);
  EXPECT_EQ(bitmap->DrawBitmap(nullptr, kInstance, 140, &r), E_INVALIDARG);
  EXPECT_EQ(bitmap->DrawBitmap(dc, kInstance, 140, &empty), S_OK);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) ASSERT_EQ(GetPixel(dc, x, y), RGB(1, 2, 3)) << x << "," << y;
  SelectObject(dc, old);
  DeleteObject(target);
  DeleteDC(dc);
  frame->Release();
  bitmap->Release();
  const auto lines = calls();
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "UIFramePainter 3(dc, 0xFF020000, 0x00100000, null) = 0x80004003");
  EXPECT_EQ(lines[1], "UIFramePainter 3(dc, 0x12345678, 0x00100000, (0, 0, 32, 32)) = 0x80070057");
  EXPECT_EQ(lines[5], "UIBitmapPainter 3(dc, \"PainterTest\", 140, (0, 0, 32, 32)) = 0x80070057");
}

// A module that has the bitmap gets its own picture, stretched into the rectangle.
TEST_F(Painters, AModulesOwnBitmapIsDrawnWhereItHasOne) {
  std::string bmp = "BM";
  auto put32 = [&bmp](uint32_t v) { bmp.append(reinterpret_cast<const char*>(&v), 4); };
  put32(54 + 16);
  put32(0);
  put32(54);
  put32(40);
  put32(2);
  put32(2);
  bmp += std::string("\x01\x00\x20\x00", 4);  // 1 plane, 32 bits
  for (int i = 0; i < 6; ++i) put32(0);
  for (uint32_t pixel : {0x00102030u, 0x00405060u, 0x00708090u, 0x00A0B0C0u}) put32(pixel);
  platform::res::add_resource("PainterOwn", platform::res::kBitmap, LANGID_ENGLISH_US, 130, bmp);
  IUIBitmapPainter* bitmap = create<IUIBitmapPainter>(CLSID_UIBitmapPainter);
  ASSERT_TRUE(bitmap);
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP target = CreateBitmap(8, 8, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(dc, target);
  const RECT r{2, 2, 6, 6};
  EXPECT_EQ(bitmap->DrawBitmap(dc, const_cast<char*>("PainterOwn"), 130, &r), S_OK);
  // Rows are stored bottom-up: the last two pixels are the top row.
  EXPECT_EQ(GetPixel(dc, 2, 2), RGB(0x70, 0x80, 0x90));
  EXPECT_EQ(GetPixel(dc, 5, 5), RGB(0x40, 0x50, 0x60));
  SelectObject(dc, old);
  DeleteObject(target);
  DeleteDC(dc);
  bitmap->Release();
}

TEST_F(Painters, AnAbsentObjectCannotBeCreatedUntilItsSwitchIsCleared) {
  set_absent("UIFramePainter", true);
  set_absent("UIButtonSkin", true);
  IUnknown* object = reinterpret_cast<IUnknown*>(1);
  for (REFCLSID clsid : {CLSID_UIFramePainter, CLSID_UIButtonSkin}) {
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&object)),
              CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, nullptr);
  }
  // the others are there, and the painter comes back with its switch
  for (REFCLSID clsid : {CLSID_UIBitmapPainter, CLSID_UITextButton}) {
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&object)),
              S_OK);
    object->Release();
  }
  set_absent("UIFramePainter", false);
  ASSERT_EQ(CoCreateInstance(CLSID_UIFramePainter, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&object)),
            S_OK);
  object->Release();
}

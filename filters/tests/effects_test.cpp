// The image effects filter as players use it: created by class id from its registered
// library, connected in a graph, driven through its interface and its page.
#include <gtest/gtest.h>

#include <vector>

#include "filters/effect_kernels.h"
#include "filters/image_effects.h"
#include "filters/track_bar.h"
#include "graph.h"
#include "platform/controls/button.h"
#include "platform/controls/dialog.h"
#include "platform/media/propertypage.h"

namespace {

using namespace filters::testing;
namespace fx = filters::fx;

class ImageEffects : public Registered {};

// Accepted values are stored first, then values just past the limits are tried, so the final reads
// show that a refused call leaves the stored mode and strength alone.
TEST_F(ImageEffects, ModeAndStrengthOutsideTheirRangesAreRefused) {
  ComPtr<IImageEffects> fx = create<IImageEffects>(CLSID_ImageEffects, IID_IImageEffects);
  ASSERT_TRUE(fx);
  // Both start at -1 so that the zeros expected below can only come from the getters writing them.
  int mode = -1, value = -1;
  fx->GetEffectMode(&mode);
  fx->GetEffectValue(&value);
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(value, 0);
  ASSERT_EQ(fx->SetEffectMode(7), S_OK);
  ASSERT_EQ(fx->SetEffectValue(-16), S_OK);
  for (int bad : {12, -1}) EXPECT_EQ(fx->SetEffectMode(bad), E_INVALIDARG);
  for (int bad : {16, -17}) EXPECT_EQ(fx->SetEffectValue(bad), E_INVALIDARG);
  fx->GetEffectMode(&mode);
  fx->GetEffectValue(&value);
  EXPECT_EQ(mode, 7);
  EXPECT_EQ(value, -16);
  EXPECT_EQ(platform::media::property_pages_of(fx.get()),
            std::vector<CLSID>{CLSID_ImageEffectsPropertyPage});
}

// The refused YUV size is 160 by 112 as a pair: changing just the width to 176 or just the height
// to 120 makes it acceptable, and RGB24 passes at that very size. The RGB rows also cover odd
// widths and a negative height.
TEST_F(ImageEffects, AcceptsUncompressedPicturesButOneSizeOfYuv) {
  ComPtr<IBaseFilter> f = create<IBaseFilter>(CLSID_ImageEffects, IID_IBaseFilter);
  ComPtr<IPin> in = pin(f.get(), PINDIR_INPUT);
  struct Case {
    const GUID* subtype;
    int width, height, bits;
    bool accepted;
  } cases[] = {
      {&MEDIASUBTYPE_YUY2, 160, 112, 16, false},  {&MEDIASUBTYPE_UYVY, 160, 112, 16, false},
      {&MEDIASUBTYPE_YUY2, 176, 112, 16, true},   {&MEDIASUBTYPE_UYVY, 160, 120, 16, true},
      {&MEDIASUBTYPE_RGB24, 160, 112, 24, true},  {&MEDIASUBTYPE_RGB565, 175, 9, 16, true},
      {&MEDIASUBTYPE_RGB555, 8, -8, 16, true},    {&MEDIASUBTYPE_RGB8, 33, 3, 8, true},
      {&MEDIASUBTYPE_RGB32, 176, 112, 32, false}, {&MEDIASUBTYPE_YV12, 176, 112, 12, false},
      {&MEDIASUBTYPE_RGB24, 0, 112, 24, false},
  };
  for (const Case& c : cases) {
    CMediaType mt = testkit::video_type(*c.subtype, c.width, c.height, c.bits);
    // Compares with S_OK instead of using SUCCEEDED, because S_FALSE is a success code and must
    // count as a refusal here.
    EXPECT_EQ(in->QueryAccept(&mt) == S_OK, c.accepted)
        << media_guid_name(*c.subtype) << " " << c.width;
  }
  // A picture type without a video-info header.
  CMediaType bare = testkit::video_type(MEDIASUBTYPE_RGB24, 176, 112, 24);
  // Only the format type changes; the subtype and size stay ones that would be accepted, so the
  // refusal has to come from the format type.
  bare.SetFormatType(&FORMAT_VideoInfo2);
  EXPECT_NE(in->QueryAccept(&bare), S_OK);
}

// Expected output frames: the converter and the kernel on the source's frames in order,
// with one kernel state (the wave runs on from frame to frame).
std::vector<std::vector<uint8_t>> expected_frames(const CMediaType& type, int frames, int effect,
                                                  int strength) {
  // The caller must pass a type whose format block is a VIDEOINFOHEADER, since the cast does not
  // check it.
  const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(type.Format());
  const BITMAPINFOHEADER& b = vih->bmiHeader;
  fx::InputLayout l;
  const GUID& s = *type.Subtype();
  // Any subtype other than the three named is taken as RGB565, so a new case in another format
  // needs its own branch here.
  l.format = s == MEDIASUBTYPE_YUY2    ? fx::InputFormat::kYUY2
             : s == MEDIASUBTYPE_UYVY  ? fx::InputFormat::kUYVY
             : s == MEDIASUBTYPE_RGB24 ? fx::InputFormat::kRGB24
                                       : fx::InputFormat::kRGB565;
  l.width = b.biWidth;
  l.height = b.biHeight;
  l.stride = fx::input_stride(l.format, b.biWidth, b.biHeight, b.biSizeImage);
  fx::KernelState st;
  // Rounds an odd width up to even, so byte_count is the size of the output frame: 175 by 8 gives
  // 176 * 8 * 2 = 2816 bytes.
  st.set_geometry(b.biWidth, b.biHeight);
  st.set_strength(strength);
  std::vector<std::vector<uint8_t>> out;
  for (int i = 0; i < frames; ++i) {
    // Rebuilds the source's frame i from its byte function, at the length the bitmap header gives,
    // so no frame has to be captured from the graph.
    std::vector<uint8_t> in(b.biSizeImage);
    for (size_t k = 0; k < in.size(); ++k)
      in[k] = testkit::SyntheticSource::byte_of(i, static_cast<int>(k));
    std::vector<uint8_t> f(st.byte_count);
    fx::convert(st, l, in.data(), f.data());
    // A null kernel means no effect, and the converted frame is then the expected result.
    if (fx::Kernel k = fx::choose_kernel(effect, strength)) k(st, f.data());
    out.push_back(std::move(f));
  }
  return out;
}

// Runs three frames through source, filter and sink for each case, then checks the negotiated
// output type, the pixel data and the sample properties. The data is compared with the same
// converter and kernels called directly, so this test covers the filter's use of them, not their
// arithmetic.
TEST_F(ImageEffects, InAGraphFramesComeOutAsTheKernelsMakeThem) {
  struct Case {
    const GUID* subtype;
    int width, height, bits, mode, strength;
  } cases[] = {
      {&MEDIASUBTYPE_RGB24, 175, 8, 24, 5, 15},   // odd width, wave moving frame to frame
      {&MEDIASUBTYPE_UYVY, 176, 6, 16, 10, 8},    // rows reversed, V kept
      {&MEDIASUBTYPE_RGB565, 34, 4, 16, 11, -9},  // posterized to 16 levels
      {&MEDIASUBTYPE_YUY2, 176, 112, 16, 0, 0},   // passed as it is
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << media_guid_name(*c.subtype) << " " << c.width);
    // A new filter for each case keeps the wave's phase from carrying over, matching the new
    // kernel state in expected_frames.
    ComPtr<IBaseFilter> f = create<IBaseFilter>(CLSID_ImageEffects, IID_IBaseFilter);
    ComPtr<IImageEffects> control = ask<IImageEffects>(f.get(), IID_IImageEffects);
    ASSERT_EQ(control->SetEffectMode(c.mode), S_OK);
    ASSERT_EQ(control->SetEffectValue(c.strength), S_OK);
    testkit::SyntheticSource::Options so;
    so.type = testkit::video_type(*c.subtype, c.width, c.height, c.bits);
    so.bytes = static_cast<LONG>(so.type.GetSampleSize());
    so.samples = 3;
    so.buffers = 1;
    testkit::RecordingSink::Options ko;
    // The sink's accept list names YUY2 alone and gives no size, so the sizes checked below come
    // from the filter's own output type.
    CMediaType yuy2(&MEDIATYPE_Video);
    yuy2.SetSubtype(&MEDIASUBTYPE_YUY2);
    ko.accept = {yuy2};
    ko.keep_all_data = true;
    Chain chain(f.get(), so, ko);
    ASSERT_EQ(chain.in_result, S_OK);
    ASSERT_EQ(chain.out_result, S_OK);

    const CMediaType out = chain.sink->connection_type();
    // Must hold before the cast below, which reads the format block as a VIDEOINFOHEADER; hence
    // ASSERT and not EXPECT.
    ASSERT_EQ(*out.FormatType(), FORMAT_VideoInfo);
    const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(out.Format());
    // Rounds up to a whole macropixel: 175 becomes 176, while 34 stays 34.
    const int even = (c.width + 1) & ~1;
    EXPECT_EQ(vih->bmiHeader.biWidth, even);
    EXPECT_EQ(vih->bmiHeader.biHeight, c.height);
    EXPECT_EQ(vih->bmiHeader.biBitCount, 16);
    EXPECT_EQ(vih->bmiHeader.biCompression, MEDIASUBTYPE_YUY2.Data1);
    EXPECT_EQ(vih->bmiHeader.biSizeImage, static_cast<DWORD>(even * c.height * 2));
    EXPECT_EQ(out.GetSampleSize(), vih->bmiHeader.biSizeImage);
    // MulDiv keeps a 64-bit intermediate product. For 176 by 112 the frame is 39424 bytes, and
    // 39424 * 80000000 would overflow an int, though the result, 7884800, fits.
    EXPECT_EQ(vih->dwBitRate, static_cast<DWORD>(MulDiv(even * c.height * 2, 80000000, 400000)));

    const auto got = chain.play();
    // The filter's modes count from 0 and the kernel ids from 1000, so mode 5 is looked up as
    // 1005.
    const auto want = expected_frames(so.type, 3, 1000 + c.mode, c.strength);
    ASSERT_EQ(got.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      // Vector equality also compares lengths, so a short or padded sample fails too.
      EXPECT_EQ(got[i].data, want[i]) << "frame " << i;
      EXPECT_EQ(got[i].start, i * so.duration);
      EXPECT_EQ(got[i].end, (i + 1) * so.duration);
      EXPECT_EQ(got[i].media_start, i);
      EXPECT_TRUE(got[i].sync);
      // Only the first sample may carry the discontinuity flag.
      EXPECT_EQ(got[i].discontinuity, i == 0);
    }
  }
}

TEST_F(ImageEffects, ARefusedSourceDoesNotConnect) {
  ComPtr<IBaseFilter> f = create<IBaseFilter>(CLSID_ImageEffects, IID_IBaseFilter);
  testkit::SyntheticSource::Options so;
  so.type = testkit::video_type(MEDIASUBTYPE_YUY2, 160, 112, 16);
  so.bytes = static_cast<LONG>(so.type.GetSampleSize());
  Chain chain(f.get(), so, {});
  EXPECT_TRUE(FAILED(chain.in_result));
  ComPtr<IPin> out = pin(f.get(), PINDIR_OUTPUT);
  ComPtr<IEnumMediaTypes> types;
  // Getting the enumerator succeeds even with no input connected; it is the call to Next that
  // shows the list is empty.
  ASSERT_EQ(out->EnumMediaTypes(reinterpret_cast<IEnumMediaTypes**>(types.out())), S_OK);
  AM_MEDIA_TYPE* mt = nullptr;
  EXPECT_NE(types->Next(1, &mt, nullptr), S_OK);  // nothing to offer before the input connects
}

// The page: the radio button of the effect, a track bar whose top is the strongest level;
// every change reaches the filter at once.
TEST_F(ImageEffects, ThePageSetsTheEffectAndTheLevelAtOnce) {
  using namespace image_effects;
  ComPtr<IImageEffects> fx = create<IImageEffects>(CLSID_ImageEffects, IID_IImageEffects);
  // Set before the page opens, so the checked button shows that the page reads its state from the
  // filter.
  ASSERT_EQ(fx->SetEffectMode(9), S_OK);
  platform::media::PropertyPageHost host;
  ASSERT_EQ(host.open(CLSID_ImageEffectsPropertyPage, fx.get()), S_OK);
  EXPECT_EQ(host.title(), "Image Effects");
  ASSERT_EQ(host.activate(), S_OK);
  HWND page = host.page_window();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(IsDlgButtonChecked(page, kFirstEffectButton + 9), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(page, kFirstEffectButton), BST_UNCHECKED);
  expect_page_golden(page, "effects_page.png");

  // The high word of WPARAM is 0, which is BN_CLICKED. SendMessage returns after the page has
  // handled it, so the mode can be read straight away.
  SendMessage(page, WM_COMMAND, kFirstEffectButton + 5,
              reinterpret_cast<LPARAM>(GetDlgItem(page, kFirstEffectButton + 5)));
  int mode = 0, value = 0;
  fx->GetEffectMode(&mode);
  EXPECT_EQ(mode, 5);
  HWND bar = GetDlgItem(page, kLevelTrackBar);
  struct Move {
    WORD code, pos;
    // The level is 15 minus the position, so 0 gives 15, 31 gives -16 and 15 gives 0.
    int strength;
  } moves[] = {{TB_THUMBTRACK, 0, 15}, {TB_THUMBPOSITION, 31, -16}, {TB_THUMBTRACK, 15, 0}};
  for (const Move& m : moves) {
    // The position travels in the high word of WPARAM, and the message goes straight to the page
    // without moving the bar itself.
    SendMessage(page, WM_VSCROLL, MAKEWPARAM(m.code, m.pos), reinterpret_cast<LPARAM>(bar));
    fx->GetEffectValue(&value);
    EXPECT_EQ(value, m.strength) << m.pos;
  }
  // The bar moved by its keys, a line and a page (a fifth of 0..31) at a time and to its
  // top: the level follows where the bar is left.
  struct Key {
    UINT vk;
    int strength;
  } keys[] = {{VK_DOWN, -1}, {VK_NEXT, -7}, {VK_HOME, 15}};
  // The steps build on each other from position 15: down to 16 is level -1, a page of 6 to 22 is
  // -7, and Home goes to 0, level 15. Reordering the keys or ending the moves above elsewhere
  // would change these figures.
  for (const Key& k : keys) {
    platform::ui::user_key(bar, k.vk);
    // Empties the message queue before the level is read, so that anything the key press left
    // posted has reached its window.
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    fx->GetEffectValue(&value);
    EXPECT_EQ(value, k.strength) << k.vk;
  }
  EXPECT_FALSE(host.dirty());  // no apply state of its own
  EXPECT_EQ(host.close(), S_OK);
  // On an object without the interface the page does not connect.
  platform::media::PropertyPageHost other;
  // Held by a plain pointer, so the reference is given back by hand at the end of the test.
  auto* sink = testkit::RecordingSink::make({});
  EXPECT_EQ(other.open(CLSID_ImageEffectsPropertyPage, sink), E_NOINTERFACE);
  sink->Release();
}

}  // namespace

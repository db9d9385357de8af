// The picture enhancement filter as players use it: created by class id from its
// registered library, connected in a graph to YUY2 and RGB renderers, driven through its
// interface and its page.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "filters/enhance_kernels.h"
#include "filters/picture_enhance.h"
#include "filters/track_bar.h"
#include "graph.h"
#include "platform/controls/button.h"
#include "platform/controls/dialog.h"
#include "platform/media/propertypage.h"

namespace {

using namespace filters::testing;
namespace en = filters::enhance;
using Values = std::array<int, 9>;

// Checks the picture enhancement filter from outside, against frames computed with the filter's
// own kernels. get() and set() carry the nine parameters as one array in the interface's order.
// play() sends synthetic YUY2 frames through the filter in a graph, while expected() rebuilds the
// same source frames and takes them through the kernels, so that pictures are compared byte for
// byte. Where parameters matter they are set before play() builds the graph. The page test plays
// nothing: it works the page's controls and reads the parameters back from the object.
class PictureEnhance : public Registered {
 protected:
  static Values get(IPictureEnhance* pe) {
    Values v{};
    EXPECT_EQ(pe->GetParameters(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]),
              S_OK);
    return v;
  }
  // ASSERT_EQ returns only from this helper, so after a failed call the calling test still goes
  // on.
  static void set(IPictureEnhance* pe, const Values& v) {
    ASSERT_EQ(pe->SetParameters(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]), S_OK);
  }
};

// Index 1 is the brightness, 3 the hue angle in degrees, and 6 disables the enhancement. The first
// six go to the kernels; the last two are only stored and read back here, and expected() does not
// use them.
constexpr Values kDefaults = {256, 0, 128, 180, 0, 0, 0, 0, 0};
// What the page's CRT button sets. Slot 6 is 0 here, but the button leaves the disable mark as it
// was, so the page test patches that slot before it compares.
constexpr Values kCrt = {280, 8, 150, 180, 128, 84, 0, 1, 1};
constexpr Values kLcd = {300, 8, 160, 180, 256, 100, 0, 1, 2};

TEST_F(PictureEnhance, ParametersAreKeptAsGivenAndReadOnlyIntoNineSlots) {
  ComPtr<IPictureEnhance> pe = create<IPictureEnhance>(CLSID_PictureEnhance, IID_IPictureEnhance);
  ASSERT_TRUE(pe);
  EXPECT_EQ(get(pe.get()), kDefaults);
  set(pe.get(), {1, 2, 3, 400, 5, 6, 7, 8, 9});
  // The hue of 400 comes back as 400: an angle past the full circle is stored as given, not
  // reduced.
  EXPECT_EQ(get(pe.get()), (Values{1, 2, 3, 400, 5, 6, 7, 8, 9}));
  // One null pointer: E_POINTER and nothing written.
  Values v;
  v.fill(-77);
  // Each pass leaves out another slot while the other eight point into v, so a getter that wrote
  // some values before meeting the null pointer would overwrite a -77.
  for (int missing = 0; missing < 9; ++missing) {
    int* p[9];
    for (int i = 0; i < 9; ++i) p[i] = i == missing ? nullptr : &v[i];
    EXPECT_EQ(pe->GetParameters(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8]), E_POINTER);
  }
  for (int x : v) EXPECT_EQ(x, -77);
  EXPECT_EQ(platform::media::property_pages_of(pe.get()),
            std::vector<CLSID>{CLSID_PictureEnhancePropertyPage});
}

struct Played {
  std::vector<testkit::Received> frames;
  CMediaType type;  // of the output
};

// A YUY2 source of `width` x `height` through the filter into a sink that takes only
// `output`.
Played play(IBaseFilter* f, int width, int height, const GUID& output, int frames = 2) {
  testkit::SyntheticSource::Options so;
  so.type = testkit::video_type(MEDIASUBTYPE_YUY2, width, height, 16);
  so.bytes = static_cast<LONG>(so.type.GetSampleSize());
  so.samples = frames;
  so.buffers = 1;
  testkit::RecordingSink::Options ko;
  CMediaType want(&MEDIATYPE_Video);
  want.SetSubtype(&output);
  // Only the major type and the subtype are filled in, so the sink names no picture size of its
  // own.
  ko.accept = {want};
  ko.keep_all_data = true;
  // 1 << 20 is 1,048,576 bytes; the largest picture played here, 352 x 6 in RGB24, needs 6,336.
  ko.buffer_bytes = 1 << 20;
  Chain chain(f, so, ko);
  EXPECT_EQ(chain.in_result, S_OK);
  EXPECT_EQ(chain.out_result, S_OK);
  Played r;
  // Type and frames are taken into r while the chain lives, because its destructor releases the
  // sink.
  r.type = chain.sink->connection_type();
  r.frames = chain.play();
  return r;
}

std::vector<uint8_t> source_frame(int i, int width, int height) {
  std::vector<uint8_t> f(static_cast<size_t>(width) * height * 2);
  // The same byte_of() pattern the source fills its samples with, so frame i can be rebuilt
  // without being recorded.
  for (size_t k = 0; k < f.size(); ++k)
    f[k] = testkit::SyntheticSource::byte_of(i, static_cast<int>(k));
  return f;
}

// What the filter is to make of source frame i: rows of a width that is not a multiple
// of 8 are widened with black to the next one for the RGB conversions and cut back after.
std::vector<uint8_t> expected(int i, int width, int height, const GUID& output, const Values& v) {
  const std::vector<uint8_t> src = source_frame(i, width, height);
  // v[3] also indexes the sine and cosine tables below as it is. Nothing wraps it here, so callers
  // pass an angle inside the circle, such as 270 for -90.
  const en::Params p{v[0], v[1], v[2], v[3], v[4], v[5]};
  const auto& t = en::hue_table();
  const bool disable = v[6] != 0;
  if (output == MEDIASUBTYPE_YUY2) {
    if (disable) return src;
    std::vector<uint8_t> out(src.size());
    // YUY2 is computed at the true width, even for 350, so any widening inside the filter must
    // leave no trace in its output.
    en::enhance(src.data(), width * 2, out.data(), width, 0, height, p, t.cosine[v[3]],
                t.sine[v[3]]);
    return out;
  }
  // Any subtype other than RGB24 and RGB565 ends up as RGB555, so only the four offered types may
  // be passed in.
  const en::RgbFormat fmt = output == MEDIASUBTYPE_RGB24    ? en::RgbFormat::kRGB24
                            : output == MEDIASUBTYPE_RGB565 ? en::RgbFormat::kRGB565
                                                            : en::RgbFormat::kRGB555;
  const int bpp = fmt == en::RgbFormat::kRGB24 ? 3 : 2;
  // Rounds up to a multiple of 8: 350 + 7 = 357, and clearing the low three bits gives 352; 352
  // itself stays 352.
  const int pw = (width + 7) & ~7;
  std::vector<uint8_t> wide(static_cast<size_t>(pw) * height * 2), enhanced(wide.size());
  en::widen_rows(src.data(), wide.data(), pw, height, width);
  // Disabling skips only the enhancement. The picture still has to be converted to RGB, so the
  // widened source takes the place of the enhanced one.
  if (disable)
    enhanced = wide;
  else
    en::enhance(wide.data(), pw * 2, enhanced.data(), pw, 0, height, p, t.cosine[v[3]],
                t.sine[v[3]]);
  std::vector<uint8_t> rgb(en::rgb_stride(fmt, pw) * height);
  en::yuy2_to_rgb(enhanced.data(), rgb.data(), pw, height, fmt);
  // Rows are sized by rgb_stride() and not by width * bpp, since 350 RGB24 pixels take 1050 bytes,
  // which is no multiple of four. The buffer starts as zeros, so bytes that copy_rows() leaves
  // alone are expected to be zero.
  std::vector<uint8_t> out(en::rgb_stride(fmt, width) * height);
  en::copy_rows(rgb.data(), out.data(), pw, height, width, bpp);
  return out;
}

TEST_F(PictureEnhance, InAGraphFramesAreEnhancedIntoEachOutputType) {
  struct Case {
    const GUID* output;
    int width;
    Values values;
  } cases[] = {
      {&MEDIASUBTYPE_YUY2, 352, {256, 0, 128, 180, 0, 0, 1, 0, 0}},  // disabled: byte for byte
      {&MEDIASUBTYPE_YUY2, 352, kLcd},
      {&MEDIASUBTYPE_YUY2, 350, kCrt},  // through the work buffers
      {&MEDIASUBTYPE_RGB24, 350, kLcd},
      {&MEDIASUBTYPE_RGB24, 352, kCrt},
      {&MEDIASUBTYPE_RGB565, 352, kLcd},
      {&MEDIASUBTYPE_RGB555, 350, {256, 0, 128, 180, 0, 0, 1, 0, 0}},
  };
  // Each case gets a new filter, so no parameters or connections carry over from the one before.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << media_guid_name(*c.output) << " " << c.width << " disable " << c.values[6]);
    ComPtr<IBaseFilter> f = create<IBaseFilter>(CLSID_PictureEnhance, IID_IBaseFilter);
    set(ask<IPictureEnhance>(f.get(), IID_IPictureEnhance).get(), c.values);
    const Played r = play(f.get(), c.width, 6, *c.output);
    ASSERT_EQ(r.frames.size(), 2u);
    for (int i = 0; i < 2; ++i) {
      // Compares whole vectors, so a picture of the wrong length fails as well as one with wrong
      // bytes.
      EXPECT_EQ(r.frames[i].data, expected(i, c.width, 6, *c.output, c.values)) << "frame " << i;
      // The filter must pass the time stamps on: frame 0 starts at 0 and frame 1 at 320000, which
      // is 32 ms in 100 ns units.
      EXPECT_EQ(r.frames[i].start, i * 320000);
    }
    if (c.values[6] && *c.output == MEDIASUBTYPE_YUY2) {
      EXPECT_EQ(r.frames[1].data, source_frame(1, c.width, 6));
    }
  }
}

TEST_F(PictureEnhance, HueOutsideTheCircleReadsTheTableAtItsAngle) {
  ComPtr<IBaseFilter> f = create<IBaseFilter>(CLSID_PictureEnhance, IID_IBaseFilter);
  ComPtr<IPictureEnhance> pe = ask<IPictureEnhance>(f.get(), IID_IPictureEnhance);
  // 540 degrees is the neutral 180; -90 is 270.
  set(pe.get(), {256, 0, 128, 540, 0, 0, 0, 0, 0});
  // 540 - 360 = 180, and with the other values at their defaults the kernel must give back its
  // input, so the source frame itself is the expected picture.
  EXPECT_EQ(play(f.get(), 16, 2, MEDIASUBTYPE_YUY2, 1).frames.at(0).data, source_frame(0, 16, 2));
  ComPtr<IBaseFilter> g = create<IBaseFilter>(CLSID_PictureEnhance, IID_IBaseFilter);
  set(ask<IPictureEnhance>(g.get(), IID_IPictureEnhance).get(), {256, 0, 128, -90, 0, 0, 0, 0, 0});
  EXPECT_EQ(play(g.get(), 16, 2, MEDIASUBTYPE_YUY2, 1).frames.at(0).data,
            expected(0, 16, 2, MEDIASUBTYPE_YUY2, {256, 0, 128, 270, 0, 0, 0, 0, 0}));
}

TEST_F(PictureEnhance, OffersFourOutputTypesAndRefusesOthers) {
  ComPtr<IBaseFilter> f = create<IBaseFilter>(CLSID_PictureEnhance, IID_IBaseFilter);
  ComPtr<IPin> in = pin(f.get(), PINDIR_INPUT);
  // UYVY has the same size and bit depth as the YUY2 the filter takes; only the subtype can get it
  // refused.
  CMediaType uyvy = testkit::video_type(MEDIASUBTYPE_UYVY, 352, 240, 16);
  EXPECT_NE(in->QueryAccept(&uyvy), S_OK);

  testkit::SyntheticSource::Options so;
  so.type = testkit::video_type(MEDIASUBTYPE_YUY2, 352, 240, 16);
  so.bytes = static_cast<LONG>(so.type.GetSampleSize());
  testkit::RecordingSink::Options ko;
  CMediaType any(&MEDIATYPE_Video);
  ko.accept = {any};
  Chain chain(f.get(), so, ko);
  // The types read below carry the size of the connected input, 352 x 240, so there is no point in
  // going on without that connection.
  ASSERT_EQ(chain.in_result, S_OK);
  ComPtr<IPin> out = pin(f.get(), PINDIR_OUTPUT);
  ComPtr<IEnumMediaTypes> types;
  ASSERT_EQ(out->EnumMediaTypes(reinterpret_cast<IEnumMediaTypes**>(types.out())), S_OK);
  struct Want {
    const GUID* subtype;
    WORD bits;
    DWORD compression;
    ULONG block;
  } wants[] = {{&MEDIASUBTYPE_YUY2, 16, MEDIASUBTYPE_YUY2.Data1, 88},
               {&MEDIASUBTYPE_RGB24, 24, 0, 88},
               {&MEDIASUBTYPE_RGB565, 16, 3, 100},
               {&MEDIASUBTYPE_RGB555, 16, 0, 88}};
  for (const Want& w : wants) {
    AM_MEDIA_TYPE* mt = nullptr;
    // The enumerator is read one type at a time, so the order of the table above is checked too.
    // The caller owns each type it gets and frees it with DeleteMediaType().
    ASSERT_EQ(types->Next(1, &mt, nullptr), S_OK);
    EXPECT_EQ(mt->subtype, *w.subtype);
    EXPECT_EQ(mt->cbFormat, w.block);
    const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt->pbFormat);
    EXPECT_EQ(vih->bmiHeader.biWidth, 352);
    EXPECT_EQ(vih->bmiHeader.biHeight, 240);
    EXPECT_EQ(vih->bmiHeader.biBitCount, w.bits);
    EXPECT_EQ(vih->bmiHeader.biCompression, w.compression);
    // For RGB24 this is 352 * 240 * 24 / 8 = 253,440 bytes. No row padding enters into it, as 352
    // pixels make 1056 bytes, a multiple of four.
    EXPECT_EQ(vih->bmiHeader.biSizeImage, 352u * 240 * w.bits / 8);
    // The factor comes to 200: a YUY2 picture of 168,960 bytes gives 33,792,000. MulDiv keeps the
    // product in 64 bits; in 32 bits it would overflow.
    EXPECT_EQ(vih->dwBitRate, static_cast<DWORD>(MulDiv(
                                  static_cast<int>(vih->bmiHeader.biSizeImage), 80000000, 400000)));
    // With compression 3 (BI_BITFIELDS) three DWORD colour masks follow the 88-byte
    // VIDEOINFOHEADER, which makes the block 100 bytes.
    if (w.block == 100) {
      const auto* masks = reinterpret_cast<const DWORD*>(mt->pbFormat + 88);
      EXPECT_EQ(masks[0], 0xF800u);
      EXPECT_EQ(masks[1], 0x07E0u);
      EXPECT_EQ(masks[2], 0x001Fu);
    }
    DeleteMediaType(mt);
  }
  AM_MEDIA_TYPE* none = nullptr;
  EXPECT_NE(types->Next(1, &none, nullptr), S_OK);

  // What the output takes: a YUY2 picture at least as wide as the input; RGB of its very
  // width, bottom-up.
  struct Case {
    const GUID* subtype;
    int width, height, bits;
    bool accepted;
  } cases[] = {
      {&MEDIASUBTYPE_YUY2, 352, 240, 16, true},     {&MEDIASUBTYPE_YUY2, 360, -240, 16, true},
      {&MEDIASUBTYPE_YUY2, 344, 240, 16, false},    {&MEDIASUBTYPE_YUY2, 352, 200, 16, false},
      {&MEDIASUBTYPE_RGB24, 352, 240, 24, true},    {&MEDIASUBTYPE_RGB24, 360, 240, 24, false},
      {&MEDIASUBTYPE_RGB565, 352, -240, 16, false}, {&MEDIASUBTYPE_RGB8, 352, 240, 8, false},
      {&MEDIASUBTYPE_RGB32, 352, 240, 32, false},
  };
  // A wider YUY2 picture passes as a longer row, 360 for 352, and its height may be negative; 344
  // is too narrow and 200 rows are too few.
  for (const Case& c : cases) {
    CMediaType mt = testkit::video_type(*c.subtype, c.width, c.height, c.bits);
    EXPECT_EQ(out->QueryAccept(&mt) == S_OK, c.accepted)
        << media_guid_name(*c.subtype) << " " << c.width << "x" << c.height;
  }
}

TEST_F(PictureEnhance, ThePageRestoresWhatItFoundUnlessApplied) {
  using namespace picture_enhance;
  ComPtr<IPictureEnhance> pe = create<IPictureEnhance>(CLSID_PictureEnhance, IID_IPictureEnhance);
  const Values start = {256, 0, 128, 180, 0, 0, 1, 0, 0};
  set(pe.get(), start);
  {
    platform::media::PropertyPageHost host;
    ASSERT_EQ(host.open(CLSID_PictureEnhancePropertyPage, pe.get()), S_OK);
    ASSERT_EQ(host.activate(), S_OK);
    HWND page = host.page_window();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(IsDlgButtonChecked(page, kDisableCheck), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(page, kNoneButton), BST_CHECKED);
    // Taken before any control is touched, so the golden picture shows the page with the start
    // values.
    expect_page_golden(page, "enhance_page.png");
    // "CRT" takes effect at once and keeps the disable mark.
    SendMessage(page, WM_COMMAND, kCrtButton,
                reinterpret_cast<LPARAM>(GetDlgItem(page, kCrtButton)));
    Values crt = kCrt;
    crt[6] = 1;
    EXPECT_EQ(get(pe.get()), crt);
    EXPECT_TRUE(host.dirty());
    EXPECT_EQ(IsDlgButtonChecked(page, kAblCheck), BST_CHECKED);
    // A track bar moved to a position below zero.
    SendMessage(page, WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, static_cast<WORD>(-20)),
                reinterpret_cast<LPARAM>(GetDlgItem(page, kBrightnessBar)));
    // The position travels in the high word of wParam, where -20 becomes 65516, so the page has to
    // read it as signed.
    EXPECT_EQ(get(pe.get())[1], -20);
    // The bar moved by its keys: a line up, then to its far end (63).
    for (UINT vk : {VK_LEFT, VK_END}) {
      // Messages the key leaves in the queue are dispatched before the value is read, so the
      // filter has had the bar's change by then.
      platform::ui::user_key(GetDlgItem(page, kBrightnessBar), vk);
      MSG msg;
      while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
      EXPECT_EQ(get(pe.get())[1], vk == VK_LEFT ? -21 : 63);
    }
    // Unticking "disable".
    CheckDlgButton(page, kDisableCheck, BST_UNCHECKED);
    // CheckDlgButton changes the mark without telling the dialog, so the click notification is
    // sent by hand.
    SendMessage(page, WM_COMMAND, kDisableCheck,
                reinterpret_cast<LPARAM>(GetDlgItem(page, kDisableCheck)));
    EXPECT_EQ(get(pe.get())[6], 0);
    // Left without Apply.
    EXPECT_EQ(host.close(), S_OK);
  }
  // All nine values are back, the disable mark included, although the preset, the bar and the
  // check box had each changed the filter directly.
  EXPECT_EQ(get(pe.get()), start);
  {
    platform::media::PropertyPageHost host;
    ASSERT_EQ(host.open(CLSID_PictureEnhancePropertyPage, pe.get()), S_OK);
    ASSERT_EQ(host.activate(), S_OK);
    HWND page = host.page_window();
    SendMessage(page, WM_COMMAND, kLcdButton,
                reinterpret_cast<LPARAM>(GetDlgItem(page, kLcdButton)));
    SendMessage(page, WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, 190),
                reinterpret_cast<LPARAM>(GetDlgItem(page, kHueBar)));
    ASSERT_EQ(host.apply(), S_OK);
    // "Reset" after Apply is undone on leaving: the applied values stay.
    SendMessage(page, WM_COMMAND, kResetButton,
                reinterpret_cast<LPARAM>(GetDlgItem(page, kResetButton)));
    // Unlike the presets, Reset clears the disable mark too: slot 6 of kDefaults is 0 while the
    // filter was disabled before.
    EXPECT_EQ(get(pe.get()), kDefaults);
    EXPECT_EQ(host.close(), S_OK);
  }
  // The applied state: the LCD preset, the disable mark kept from the start values, and the hue
  // moved from 180 to 190.
  Values lcd = kLcd;
  lcd[6] = 1;
  lcd[3] = 190;
  EXPECT_EQ(get(pe.get()), lcd);
}

}  // namespace

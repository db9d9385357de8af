// The image effects filter library: a copy transform that turns uncompressed pictures
// into YUY2 and runs one of eleven effects on each frame, its property page, and their
// registration.
#include "filters/image_effects.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>

#include "filters/effect_kernels.h"
#include "filters/picture_transform.h"
#include "filters/sample_properties.h"
#include "filters/track_bar.h"
#include "platform/controls/button.h"
#include "platform/controls/dialog.h"
#include "platform/media/baseclasses.h"
#include "platform/resources.h"

namespace {

namespace fx = filters::fx;
using namespace image_effects;

// Both CheckInputType and SetMediaType look subtypes up here, so the formats accepted and the
// formats set up stay the same. On false `*f` is left unset, so callers must test the result
// before using it.
bool input_format(const GUID& subtype, fx::InputFormat* f) {
  static const struct {
    const GUID* subtype;
    fx::InputFormat format;
  } kFormats[] = {{&MEDIASUBTYPE_YUY2, fx::InputFormat::kYUY2},
                  {&MEDIASUBTYPE_UYVY, fx::InputFormat::kUYVY},
                  {&MEDIASUBTYPE_RGB24, fx::InputFormat::kRGB24},
                  {&MEDIASUBTYPE_RGB565, fx::InputFormat::kRGB565},
                  {&MEDIASUBTYPE_RGB555, fx::InputFormat::kRGB555},
                  {&MEDIASUBTYPE_RGB8, fx::InputFormat::kRGB8}};
  for (const auto& e : kFormats)
    if (*e.subtype == subtype) {
      *f = e.format;
      return true;
    }
  return false;
}

// The effect and the strength in one word, so the streaming thread reads a pair that a
// setter wrote together.
constexpr uint64_t pack(int effect, int strength) {
  // The cast through uint32_t keeps a negative strength from sign-extending over the effect's
  // half: effect 1011 with strength -16 packs to 0x000003F3FFFFFFF0.
  return (uint64_t(uint32_t(effect)) << 32) | uint32_t(strength);
}
constexpr int effect_of(uint64_t v) { return static_cast<int>(static_cast<uint32_t>(v >> 32)); }
// The low half taken as a signed int gives the sign back: 0xFFFFFFF0 reads as -16.
constexpr int strength_of(uint64_t v) { return static_cast<int>(static_cast<uint32_t>(v)); }

using filters::video_info;
constexpr LONG kMaxSide = filters::kMaxPictureSide;

// Connecting goes through CheckInputType, GetMediaType and CheckTransform. SetMediaType then turns
// the input type into `layout_` and `state_`, which Transform relies on for each frame. The
// control methods meet the streaming side in `choice_` alone.
class CImageEffectsFilter final : public filters::CPictureTransform,
                                  public IImageEffects,
                                  public ISpecifyPropertyPages {
 public:
  static CUnknown* CreateInstance(IUnknown* outer, HRESULT* phr) {
    auto* f = new (std::nothrow) CImageEffectsFilter(outer);
    if (!f && phr) *phr = E_OUTOFMEMORY;
    return f;
  }

  // Several bases bring in IUnknown; the macro supplies the one set of its methods, which pass to
  // the owner, so the filter can be aggregated.
  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** ppv) override {
    CheckPointer(ppv, E_POINTER);
    // The cast picks the base whose method table the caller expects; a plain `this` would be
    // ambiguous or point at the wrong one.
    if (iid == IID_IImageEffects) return GetInterface(static_cast<IImageEffects*>(this), ppv);
    if (iid == IID_ISpecifyPropertyPages)
      return GetInterface(static_cast<ISpecifyPropertyPages*>(this), ppv);
    return CPictureTransform::NonDelegatingQueryInterface(iid, ppv);
  }

  // ---- IImageEffects ----
  HRESULT SetEffectMode(int mode) override {
    // A setter loads the pair, replaces one half and stores it. Without the lock, two setters
    // running at once could each put back the other's old half. Transform needs no lock, as it
    // does a single atomic load.
    CAutoLock lock(&params_);
    if (mode < 0 || mode > 11) return E_INVALIDARG;
    // Modes count from 0 while kernels are chosen by ids counting from kNone; the getter subtracts
    // the same offset. The strength half is carried over unchanged.
    choice_.store(pack(fx::kNone + mode, strength_of(choice_.load())));
    return S_OK;
  }
  HRESULT GetEffectMode(int* mode) override {
    CheckPointer(mode, E_POINTER);
    CAutoLock lock(&params_);
    *mode = effect_of(choice_.load()) - fx::kNone;
    return S_OK;
  }
  HRESULT SetEffectValue(int value) override {
    CAutoLock lock(&params_);
    if (value < fx::kMinStrength || value > fx::kMaxStrength) return E_INVALIDARG;
    choice_.store(pack(effect_of(choice_.load()), value));
    return S_OK;
  }
  HRESULT GetEffectValue(int* value) override {
    CheckPointer(value, E_POINTER);
    CAutoLock lock(&params_);
    *value = strength_of(choice_.load());
    return S_OK;
  }

  // ---- ISpecifyPropertyPages ----
  HRESULT GetPages(CAUUID* pages) override {
    return platform::media::one_property_page(pages, CLSID_ImageEffectsPropertyPage);
  }

  // ---- The transform ----
  HRESULT CheckInputType(const CMediaType* mt) override {
    const VIDEOINFOHEADER* vih = video_info(mt);
    fx::InputFormat format;
    if (!vih || !input_format(*mt->Subtype(), &format)) return E_INVALIDARG;
    const BITMAPINFOHEADER& bmi = vih->bmiHeader;
    // A negative height marks a top-down picture, so the limits are applied to its magnitude.
    const LONG height = bmi.biHeight < 0 ? -bmi.biHeight : bmi.biHeight;
    if (bmi.biWidth <= 0 || height == 0 || bmi.biWidth > kMaxSide || height > kMaxSide)
      return E_INVALIDARG;
    // This size of YUV picture is refused, as it always was.
    if ((format == fx::InputFormat::kYUY2 || format == fx::InputFormat::kUYVY) &&
        bmi.biWidth == 160 && height == 112)
      return E_INVALIDARG;
    return S_OK;
  }

  HRESULT CheckTransform(const CMediaType* in, const CMediaType* out) override {
    // Passing this check also guarantees that the input has a VIDEOINFOHEADER, which is why the
    // one fetched from `in` below is used without a null test.
    HRESULT hr = CheckInputType(in);
    if (FAILED(hr)) return hr;
    const VIDEOINFOHEADER* o = video_info(out);
    if (!o) return E_INVALIDARG;
    // The frame is written as YUY2 of the input's (even) size: an output that cannot hold
    // it is refused.
    const BITMAPINFOHEADER& ib = video_info(in)->bmiHeader;
    const BITMAPINFOHEADER& ob = o->bmiHeader;
    // Rounding up to even makes a 721-wide input need a 722-wide output, while 720 stays 720.
    // Heights are compared without their sign, so either row order is accepted. GetMediaType must
    // round the same way, or the type it offers would be refused here.
    if (*out->Subtype() != MEDIASUBTYPE_YUY2 || ob.biWidth != ((ib.biWidth + 1) & ~1) ||
        std::abs(ob.biHeight) != std::abs(ib.biHeight))
      return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
  }

  HRESULT GetMediaType(int position, CMediaType* mt) override {
    if (position < 0) return E_INVALIDARG;
    // One output type is offered, at position 0, and it depends on the input type, hence the need
    // for a connected input below.
    if (position > 0) return VFW_S_NO_MORE_ITEMS;
    if (!m_pInput->IsConnected()) return E_UNEXPECTED;
    const CMediaType& in = m_pInput->CurrentMediaType();
    const VIDEOINFOHEADER* ivih = video_info(&in);
    if (!ivih) return E_UNEXPECTED;
    *mt = in;
    mt->SetType(&MEDIATYPE_Video);
    mt->SetSubtype(&MEDIASUBTYPE_YUY2);
    mt->SetFormatType(&FORMAT_VideoInfo);
    auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt->AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
    if (!vih) return E_OUTOFMEMORY;
    BITMAPINFOHEADER& b = vih->bmiHeader;
    b.biSize = sizeof(BITMAPINFOHEADER);
    // YUY2 stores pixels in pairs that share their chroma, four bytes a pair, so an odd width
    // gains a column.
    b.biWidth = (ivih->bmiHeader.biWidth + 1) & ~1;
    b.biHeight = std::abs(ivih->bmiHeader.biHeight);
    b.biPlanes = 1;
    b.biBitCount = 16;
    b.biCompression = MEDIASUBTYPE_YUY2.Data1;
    // The size is worked out from the header fields, so they must be filled in first. A 720 x 480
    // picture gives 720 * 2 * 480 = 691200 bytes.
    b.biSizeImage = GetBitmapSize(&b);
    vih->rcSource = RECT{};
    vih->rcTarget = RECT{};
    vih->AvgTimePerFrame = ivih->AvgTimePerFrame;
    // Frame times are in 100 ns units: 691200 bytes every 400000 units (25 frames a second) come
    // to 138240000 bits a second.
    vih->dwBitRate = filters::video_bit_rate(b.biSizeImage, ivih->AvgTimePerFrame);
    vih->dwBitErrorRate = 0;
    // DecideBufferSize in the base class takes the output buffer's size from this value.
    mt->SetSampleSize(b.biSizeImage);
    return S_OK;
  }

  HRESULT SetMediaType(PIN_DIRECTION direction, const CMediaType* mt) override {
    // The output frame's geometry follows from the input type, so setting the output pin's type
    // changes nothing here.
    if (direction != PINDIR_INPUT) return S_OK;
    const VIDEOINFOHEADER* vih = video_info(mt);
    fx::InputFormat format;
    if (!vih || !input_format(*mt->Subtype(), &format)) return E_INVALIDARG;
    const BITMAPINFOHEADER& b = vih->bmiHeader;
    layout_.format = format;
    layout_.width = b.biWidth;
    // The sign of the height moves into `top_down`; from here on the height itself is positive.
    layout_.height = std::abs(b.biHeight);
    layout_.top_down = b.biHeight < 0;
    layout_.stride = fx::input_stride(format, b.biWidth, b.biHeight, b.biSizeImage);
    state_.set_geometry(b.biWidth, layout_.height);
    if (format == fx::InputFormat::kRGB8) {
      // The palette, each entry's reserved byte cleared; entries the block lacks are black.
      const size_t have = std::min<size_t>((mt->FormatLength() - sizeof(VIDEOINFOHEADER)) / 4, 256);
      std::memset(state_.palette, 0, sizeof state_.palette);
      // The entry count comes from the bytes after the header, so 64 bytes give 16 entries, and it
      // is capped at the table's 256. video_info has already refused blocks shorter than the
      // header, so the subtraction cannot wrap.
      std::memcpy(state_.palette, mt->Format() + sizeof(VIDEOINFOHEADER), have * 4);
      for (auto& e : state_.palette) e.reserved = 0;
    }
    return S_OK;
  }

  HRESULT Transform(IMediaSample* in, IMediaSample* out) override {
    const HRESULT hr = filters::copy_sample_properties(in, out);
    if (FAILED(hr)) return hr;
    BYTE* src = nullptr;
    BYTE* dst = nullptr;
    in->GetPointer(&src);
    out->GetPointer(&dst);
    // A sample too short for its picture, or an output buffer too small for the frame,
    // is dropped rather than read or written past its end.
    if (!src || !dst || static_cast<size_t>(in->GetActualDataLength()) < fx::input_bytes(layout_) ||
        static_cast<size_t>(out->GetSize()) < state_.byte_count)
      return S_FALSE;
    fx::convert(state_, layout_, src, dst);
    // Loaded once, so that the effect and the strength used for this frame belong together even if
    // a setter runs meanwhile.
    const uint64_t choice = choice_.load();
    const int strength = strength_of(choice);
    // With no kernel chosen the converted frame goes out as it is. Otherwise the kernel works in
    // place on the output buffer, so the conversion must come first.
    if (const fx::Kernel k = fx::choose_kernel(effect_of(choice), strength)) {
      state_.set_strength(strength);
      k(state_, dst);
    }
    // The buffer may be larger than the frame, so the length tells the next filter how much of it
    // is picture.
    out->SetActualDataLength(static_cast<LONG>(state_.byte_count));
    return S_OK;
  }

 private:
  explicit CImageEffectsFilter(IUnknown* outer)
      : CPictureTransform(NAME("Kova Image Effects"), NAME("Image effects input"),
                          NAME("Image effects output"), outer, CLSID_ImageEffects) {}

  CCritSec params_;
  std::atomic<uint64_t> choice_{pack(fx::kNone, 0)};
  // Used by the streaming thread only, once the input type is set.
  fx::KernelState state_;
  fx::InputLayout layout_;
};

// The page: a radio button per effect, a track bar for the level. Changes act at once.
class CImageEffectsPropertyPage final : public CBasePropertyPage {
 public:
  static CUnknown* CreateInstance(IUnknown* outer, HRESULT* phr) {
    auto* p = new (std::nothrow) CImageEffectsPropertyPage(outer);
    if (!p && phr) *phr = E_OUTOFMEMORY;
    return p;
  }

  // The query's reference is kept in `effects_` until OnDisconnect or the destructor releases it.
  // On failure the pointer is reset to null, which the other methods read as not connected.
  HRESULT OnConnect(IUnknown* object) override {
    CheckPointer(object, E_POINTER);
    if (FAILED(object->QueryInterface(IID_IImageEffects, reinterpret_cast<void**>(&effects_)))) {
      effects_ = nullptr;
      return E_NOINTERFACE;
    }
    return S_OK;
  }
  HRESULT OnDisconnect() override {
    if (!effects_) return E_UNEXPECTED;
    effects_->Release();
    effects_ = nullptr;
    return S_OK;
  }
  // Shows the filter's present settings. OnConnect must have succeeded first, since `effects_` is
  // used directly.
  HRESULT OnActivate() override {
    int mode = 0, strength = 0;
    effects_->GetEffectMode(&mode);
    effects_->GetEffectValue(&strength);
    CheckRadioButton(m_Dlg, kFirstEffectButton, kLastEffectButton, kFirstEffectButton + mode);
    level_.set_range(m_Dlg, 0, 31);
    // The bar is upside down relative to the strength: position 0, its top, is strength 15,
    // position 15 is 0 and position 31 is -16.
    level_.set_pos(m_Dlg, 15 - strength);
    return S_OK;
  }
  INT_PTR OnReceiveMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) override {
    if (msg == WM_COMMAND && effects_) {
      // Commands from other controls come here too. Their ids give modes outside 0 to 11, which
      // SetEffectMode refuses without a change: the track bar's 1020 would give 20.
      effects_->SetEffectMode(static_cast<int>(LOWORD(wparam)) - kFirstEffectButton);
      return TRUE;
    }
    if (msg == WM_VSCROLL && effects_) {
      // Keys and presses beside the thumb move the bar too: the level follows wherever
      // the bar is left, not only a dragged thumb.
      if (GetDlgCtrlID(reinterpret_cast<HWND>(lparam)) == level_.id)
        effects_->SetEffectValue(15 - filters::page::scrolled_to(m_Dlg, level_, wparam));
      return TRUE;
    }
    return CBasePropertyPage::OnReceiveMessage(hwnd, msg, wparam, lparam);
  }

 private:
  explicit CImageEffectsPropertyPage(IUnknown* outer)
      : CBasePropertyPage(NAME("Kova Image Effects Property Page"), outer,
                          static_cast<int>(kPageDialog), static_cast<int>(kPageTitle)) {
    level_.id = kLevelTrackBar;
  }
  // Covers a page destroyed while still connected; after OnDisconnect the pointer is null and
  // nothing is released twice.
  ~CImageEffectsPropertyPage() override {
    if (effects_) effects_->Release();
  }

  IImageEffects* effects_ = nullptr;
  filters::page::TrackBar level_;
};

// The null subtype registers the pins for video in general; the exact formats are settled by
// CheckInputType and CheckTransform when connecting.
const REGPINTYPES kVideo = {&MEDIATYPE_Video, &GUID_NULL};
const AMOVIESETUP_PIN kPins[] = {
    {u"Input", FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, &kVideo},
    {u"Output", FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, &kVideo},
};
// This merit keeps automatic graph building from choosing the filter, so a program has to add it
// itself. The 2 is the number of entries in `kPins` and must change with it.
const AMOVIESETUP_FILTER kSetup = {&CLSID_ImageEffects, u"Kova Image Effects", MERIT_DO_NOT_USE, 2,
                                   kPins};

}  // namespace

// The base classes' class factory and registration code find the library's objects through this
// table and its count, by these exact names. The page has no setup data, so it is registered as a
// COM class but not as a filter.
CFactoryTemplate g_Templates[] = {
    {u"Kova Image Effects", &CLSID_ImageEffects, CImageEffectsFilter::CreateInstance, nullptr,
     &kSetup},
    {u"Kova Image Effects Property Page", &CLSID_ImageEffectsPropertyPage,
     CImageEffectsPropertyPage::CreateInstance, nullptr, nullptr},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

HRESULT DllRegisterServer() { return AMovieDllRegisterServer2(TRUE); }
HRESULT DllUnregisterServer() { return AMovieDllRegisterServer2(FALSE); }

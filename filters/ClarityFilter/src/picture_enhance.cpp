// The picture enhancement filter library: a copy transform that adjusts a YUY2 picture
// (gain, brightness, saturation, hue, sharpness, gamma) and delivers YUY2 or RGB, its
// property page with three presets, and their registration.
#include "filters/picture_enhance.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "filters/enhance_kernels.h"
#include "filters/picture_transform.h"
#include "filters/sample_properties.h"
#include "filters/track_bar.h"
#include "platform/controls/button.h"
#include "platform/controls/dialog.h"
#include "platform/media/baseclasses.h"
#include "platform/resources.h"

namespace {

namespace en = filters::enhance;
using namespace picture_enhance;

constexpr LONG kMaxSide = filters::kMaxPictureSide;
using filters::video_info;

// The defaults leave the picture unchanged and equal the Reset preset. SetParameters and kPresets
// fill this by position, so reordering the fields would silently mix up values.
struct Parameters {
  int picture = 256, brightness = 0, color = 128, hue = 180, sharpness = 0, gamma = 0;
  int disable = 0, abl = 0, mode = 0;
};

enum class Output { kNone, kYUY2, kUYVY, kRGB24, kRGB565, kRGB555, kY41P };

Output output_of(const GUID& subtype) {
  if (subtype == MEDIASUBTYPE_YUY2) return Output::kYUY2;
  if (subtype == MEDIASUBTYPE_UYVY) return Output::kUYVY;
  if (subtype == MEDIASUBTYPE_RGB24) return Output::kRGB24;
  if (subtype == MEDIASUBTYPE_RGB565) return Output::kRGB565;
  if (subtype == MEDIASUBTYPE_RGB555) return Output::kRGB555;
  if (subtype == MEDIASUBTYPE_Y41P) return Output::kY41P;
  return Output::kNone;
}

bool is_rgb(Output o) {
  return o == Output::kRGB24 || o == Output::kRGB565 || o == Output::kRGB555;
}

// Ask only after is_rgb: every other kind falls through to RGB555.
en::RgbFormat rgb_format(Output o) {
  return o == Output::kRGB24    ? en::RgbFormat::kRGB24
         : o == Output::kRGB565 ? en::RgbFormat::kRGB565
                                : en::RgbFormat::kRGB555;
}

// A work buffer aligned to 32 bytes.
struct AlignedFree {
  // The memory comes from aligned_alloc, which pairs with free, not delete.
  void operator()(uint8_t* p) const { std::free(p); }
};
struct WorkBuffer {
  std::unique_ptr<uint8_t, AlignedFree> data;
  size_t size = 0;

  // A buffer of the same size is kept; any other size gets a new one and the contents are lost. On
  // failure the buffer is empty with size 0, so the next call tries again.
  bool ensure(size_t n) {
    if (data && size == n) return true;
    // aligned_alloc wants a multiple of the alignment, so 100 bytes become 128.
    data.reset(static_cast<uint8_t*>(std::aligned_alloc(32, (n + 31) & ~size_t{31})));
    size = data ? n : 0;
    return data != nullptr;
  }
  void release() {
    data.reset();
    size = 0;
  }
  uint8_t* get() const { return data.get(); }
};

// While pins connect, the type methods check formats and SetMediaType stores the sizes.
// StartStreaming derives the working width and buffers from them, Transform uses these for each
// frame, and StopStreaming frees the buffers. Parameters may change at any time, so they have a
// lock of their own.
class CPictureEnhanceFilter final : public filters::CPictureTransform,
                                    public IPictureEnhance,
                                    public ISpecifyPropertyPages {
 public:
  static CUnknown* CreateInstance(IUnknown* outer, HRESULT* phr) {
    auto* f = new (std::nothrow) CPictureEnhanceFilter(outer);
    if (!f && phr) *phr = E_OUTOFMEMORY;
    return f;
  }

  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** ppv) override {
    CheckPointer(ppv, E_POINTER);
    // The cast selects the interface's own base subobject; a plain this would be ambiguous between
    // the bases.
    if (iid == IID_IPictureEnhance) return GetInterface(static_cast<IPictureEnhance*>(this), ppv);
    if (iid == IID_ISpecifyPropertyPages)
      return GetInterface(static_cast<ISpecifyPropertyPages*>(this), ppv);
    return CPictureTransform::NonDelegatingQueryInterface(iid, ppv);
  }

  // ---- IPictureEnhance ----
  HRESULT GetParameters(int* picture, int* brightness, int* color, int* hue, int* sharpness,
                        int* gamma, int* disable, int* abl, int* mode) override {
    if (!picture || !brightness || !color || !hue || !sharpness || !gamma || !disable || !abl ||
        !mode)
      return E_POINTER;
    // One lock over all nine reads keeps values from two SetParameters calls from mixing.
    CAutoLock lock(&params_lock_);
    *picture = p_.picture;
    *brightness = p_.brightness;
    *color = p_.color;
    *hue = p_.hue;
    *sharpness = p_.sharpness;
    *gamma = p_.gamma;
    *disable = p_.disable;
    *abl = p_.abl;
    *mode = p_.mode;
    return S_OK;
  }
  HRESULT SetParameters(int picture, int brightness, int color, int hue, int sharpness, int gamma,
                        int disable, int abl, int mode) override {
    CAutoLock lock(&params_lock_);
    p_ = {picture, brightness, color, hue, sharpness, gamma, disable, abl, mode};
    return S_OK;
  }

  // ---- ISpecifyPropertyPages ----
  HRESULT GetPages(CAUUID* pages) override {
    return platform::media::one_property_page(pages, CLSID_PictureEnhancePropertyPage);
  }

  // ---- The transform ----
  HRESULT CheckInputType(const CMediaType* mt) override {
    const VIDEOINFOHEADER* vih = video_info(mt);
    if (!vih || *mt->Subtype() != MEDIASUBTYPE_YUY2) return E_INVALIDARG;
    const LONG w = vih->bmiHeader.biWidth, h = std::abs(vih->bmiHeader.biHeight);
    // YUY2 pixels share colour in pairs, so the width must be even. The height's sign is ignored
    // and only its size is checked.
    if (w <= 0 || (w & 1) || h == 0 || w > kMaxSide || h > kMaxSide) return E_INVALIDARG;
    return S_OK;
  }

  HRESULT CheckTransform(const CMediaType* in, const CMediaType* out) override {
    HRESULT hr = CheckInputType(in);
    if (FAILED(hr)) return hr;
    const VIDEOINFOHEADER* o = video_info(out);
    if (!o) return E_INVALIDARG;
    if (*out->Subtype() == MEDIASUBTYPE_RGB8 || *out->Subtype() == MEDIASUBTYPE_RGB32)
      return E_INVALIDARG;
    const BITMAPINFOHEADER& ib = video_info(in)->bmiHeader;
    const BITMAPINFOHEADER& ob = o->bmiHeader;
    const Output kind = output_of(*out->Subtype());
    // Only YUY2 output may be wider than the input, to allow for padded rows: for a 720 input, 768
    // passes and 704 does not. Other types must match exactly.
    if (kind == Output::kYUY2 ? ob.biWidth < ib.biWidth : ob.biWidth != ib.biWidth)
      return VFW_E_TYPE_NOT_ACCEPTED;
    if (ob.biWidth > kMaxSide || std::abs(ob.biHeight) != std::abs(ib.biHeight))
      return VFW_E_TYPE_NOT_ACCEPTED;
    if (kind == Output::kYUY2 && (ob.biWidth & 1)) return VFW_E_TYPE_NOT_ACCEPTED;
    // A negative height means top-down rows, which are refused for RGB.
    if (is_rgb(kind) && ob.biHeight < 0) return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
  }

  // Offers four types in order, YUY2 first. They are built from the input's size and frame time,
  // so the input pin must be connected.
  HRESULT GetMediaType(int position, CMediaType* mt) override {
    if (position < 0) return E_INVALIDARG;
    if (position > 3) return VFW_S_NO_MORE_ITEMS;
    if (!m_pInput->IsConnected()) return E_UNEXPECTED;
    const CMediaType& in = m_pInput->CurrentMediaType();
    const VIDEOINFOHEADER* ivih = video_info(&in);
    if (!ivih) return E_UNEXPECTED;
    static const struct {
      const GUID* subtype;
      WORD bits;
      DWORD compression;
    } kTypes[] = {{&MEDIASUBTYPE_YUY2, 16, MEDIASUBTYPE_YUY2.Data1},
                  {&MEDIASUBTYPE_RGB24, 24, 0},
                  {&MEDIASUBTYPE_RGB565, 16, 3},
                  {&MEDIASUBTYPE_RGB555, 16, 0}};
    const auto& t = kTypes[position];
    // RGB565 is described by bit fields (compression 3), so its three colour masks must follow the
    // header.
    const ULONG block =
        position == 2 ? sizeof(VIDEOINFOHEADER) + SIZE_MASKS : sizeof(VIDEOINFOHEADER);
    *mt = in;
    mt->SetType(&MEDIATYPE_Video);
    mt->SetSubtype(t.subtype);
    mt->SetFormatType(&FORMAT_VideoInfo);
    // Replaces the block copied from the input type. ivih stays valid because it points into the
    // pin's type, not into mt.
    BYTE* format = mt->AllocFormatBuffer(block);
    if (!format) return E_OUTOFMEMORY;
    auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(format);
    vih->AvgTimePerFrame = ivih->AvgTimePerFrame;
    BITMAPINFOHEADER& b = vih->bmiHeader;
    b.biSize = sizeof(BITMAPINFOHEADER);
    b.biWidth = ivih->bmiHeader.biWidth;
    // Made positive, since CheckTransform refuses RGB with a negative height.
    b.biHeight = std::abs(ivih->bmiHeader.biHeight);
    b.biPlanes = 1;
    b.biBitCount = t.bits;
    b.biCompression = t.compression;
    // Computed from the width, height and bit count, so those must be set first.
    b.biSizeImage = GetBitmapSize(&b);
    b.biClrUsed = 0;
    b.biClrImportant = 0;
    if (position == 2) std::memcpy(format + sizeof(VIDEOINFOHEADER), bits565, SIZE_MASKS);
    vih->dwBitRate = filters::video_bit_rate(b.biSizeImage, ivih->AvgTimePerFrame);
    vih->dwBitErrorRate = 0;
    mt->SetSampleSize(b.biSizeImage);
    return S_OK;
  }

  HRESULT SetMediaType(PIN_DIRECTION direction, const CMediaType* mt) override {
    const VIDEOINFOHEADER* vih = video_info(mt);
    if (!vih) return E_INVALIDARG;
    CAutoLock lock(&params_lock_);
    if (direction == PINDIR_INPUT) {
      in_width_ = vih->bmiHeader.biWidth;
      height_ = std::abs(vih->bmiHeader.biHeight);
    } else {
      // The output height is not stored, because CheckTransform has already required it to equal
      // the input's.
      output_ = output_of(*mt->Subtype());
      out_width_ = vih->bmiHeader.biWidth;
    }
    return S_OK;
  }

  HRESULT StartStreaming() override {
    CAutoLock lock(&params_lock_);
    // Rounds the width up to a multiple of 8: 352 stays and is direct, while 356 becomes 360 and
    // needs the intermediate buffers.
    proc_width_ = (in_width_ + 7) & ~7;
    direct_ = proc_width_ == in_width_;
    // A different output width overrides the rounding and is used as it is.
    if (out_width_ != in_width_) {
      direct_ = false;
      proc_width_ = out_width_;
    }
    // Two bytes per pixel, the size of a YUY2 picture at the working width.
    const size_t image = static_cast<size_t>(proc_width_) * height_ * 2;
    // Needed on the direct path too: RGB output is enhanced into it, and Transform takes a missing
    // buffer as a sign that streaming has not started.
    if (!work_[0].ensure((image & ~size_t{3}) + 128)) return E_OUTOFMEMORY;
    if (!direct_) {
      if (!work_[1].ensure(image + 64)) return E_OUTOFMEMORY;
      // Three bytes per pixel instead of two, hence 3 / 2: 352 x 240 gives 168960 bytes of YUY2
      // and 253440 of RGB24.
      if (output_ == Output::kRGB24 && !work_[2].ensure(image * 3 / 2 + 32)) return E_OUTOFMEMORY;
      if ((output_ == Output::kRGB565 || output_ == Output::kRGB555) &&
          !work_[2].ensure(image + 32))
        return E_OUTOFMEMORY;
    }
    return S_OK;
  }

  HRESULT StopStreaming() override {
    CAutoLock lock(&params_lock_);
    CAutoLock filter(&m_csFilter);
    // After this Transform returns S_FALSE until StartStreaming has run again.
    for (auto& b : work_) b.release();
    return S_OK;
  }

  HRESULT Transform(IMediaSample* in, IMediaSample* out) override {
    Parameters p;
    {
      CAutoLock lock(&params_lock_);
      // Copied so the lock is not held while pixels are processed; a change made during a frame
      // waits for the next.
      p = p_;
    }
    // The hue is an angle: any value reads the table at its place in the circle.
    const int hue = ((p.hue % 360) + 360) % 360;
    const en::HueTable& table = en::hue_table();
    const en::Params ep{p.picture, p.brightness, p.color, hue, p.sharpness, p.gamma};
    // hue is within 0..359 even for negative settings, so both lookups stay in range: -10 % 360 is
    // -10, and adding 360 gives 350.
    const int cosine = table.cosine[hue], sine = table.sine[hue];

    HRESULT hr = filters::copy_sample_properties(in, out);
    if (FAILED(hr)) return hr;
    BYTE* src = nullptr;
    BYTE* dst = nullptr;
    // Both pointers start null, so a call that sets nothing is caught by the check below.
    in->GetPointer(&src);
    out->GetPointer(&dst);
    const int w = in_width_, h = height_, pw = proc_width_, ow = out_width_;
    const size_t in_bytes = static_cast<size_t>(w) * h * 2;
    size_t out_bytes = 0;
    if (output_ == Output::kYUY2) out_bytes = static_cast<size_t>(ow) * h * 2;
    if (is_rgb(output_)) out_bytes = en::rgb_stride(rgb_format(output_), ow) * h;
    // A sample too short for its picture, an output buffer too small for the frame, or
    // streaming that never started, drops the frame rather than reading or writing past
    // an end.
    if (!src || !dst || static_cast<size_t>(in->GetActualDataLength()) < in_bytes ||
        static_cast<size_t>(out->GetSize()) < out_bytes || !work_[0].get() ||
        (!direct_ && !work_[1].get()) || (!direct_ && is_rgb(output_) && !work_[2].get()))
      return S_FALSE;
    const bool rgb = is_rgb(output_);
    // rgb_format has no answer for other kinds, so they get a placeholder that is not used.
    const en::RgbFormat fmt = rgb ? rgb_format(output_) : en::RgbFormat::kRGB24;
    const int bpp = output_ == Output::kRGB24 ? 3 : 2;
    uint8_t* b1 = work_[0].get();
    uint8_t* b2 = work_[1].get();
    uint8_t* b3 = work_[2].get();
    if (output_ == Output::kYUY2) {
      if (p.disable && direct_) {
        // Direct means equal widths, so the rows are contiguous on both sides and one copy moves
        // the picture.
        std::memcpy(dst, src, in_bytes);
      } else if (p.disable) {
        en::widen_rows(src, dst, ow, h, w);
      } else {
        // Rows of the input width, enhanced, then black up to the output width.
        en::enhance(src, static_cast<size_t>(w) * 2, dst, w, ow - w, h, ep, cosine, sine);
      }
    } else if (rgb) {
      if (p.disable && direct_) {
        en::yuy2_to_rgb(src, dst, w, h, fmt);
      } else if (p.disable) {
        // Without a direct path the picture is widened to the working width, converted there, and
        // copied out at the output width: 356 to 360 and back to 356.
        en::widen_rows(src, b1, pw, h, w);
        en::yuy2_to_rgb(b1, b3, pw, h, fmt);
        en::copy_rows(b3, dst, pw, h, ow, bpp);
      } else if (direct_) {
        // Enhancement works on YUY2, so it has to come before the conversion to RGB.
        en::enhance(src, static_cast<size_t>(w) * 2, b1, w, 0, h, ep, cosine, sine);
        en::yuy2_to_rgb(b1, dst, w, h, fmt);
      } else {
        // Each step reads one buffer and writes the next: widened in b1, enhanced in b2, RGB in
        // b3.
        en::widen_rows(src, b1, pw, h, w);
        en::enhance(b1, static_cast<size_t>(pw) * 2, b2, pw, 0, h, ep, cosine, sine);
        en::yuy2_to_rgb(b2, b3, pw, h, fmt);
        en::copy_rows(b3, dst, pw, h, ow, bpp);
      }
    }
    // Other output types get nothing written.
    out->SetActualDataLength(static_cast<LONG>(out_bytes));
    return S_OK;
  }

 private:
  explicit CPictureEnhanceFilter(IUnknown* outer)
      : CPictureTransform(NAME("KOVA Picture Enhancement"), NAME("Picture enhancement input"),
                          NAME("Picture enhancement output"), outer, CLSID_PictureEnhance) {}

  // Guards p_ and the sizes and formats below whenever they are set.
  CCritSec params_lock_;
  Parameters p_;
  Output output_ = Output::kNone;
  int in_width_ = 352, height_ = 240, out_width_ = 352, proc_width_ = 352;
  // True when input, working and output widths are all equal, so no widening or trimming is
  // needed.
  bool direct_ = true;
  // The first holds widened or enhanced YUY2, the second enhanced YUY2 on the indirect path, the
  // third RGB at the working width.
  WorkBuffer work_[3];
};

// ---- The page ---------------------------------------------------------------------------

struct Preset {
  int id;
  Parameters values;
  // When true, the user's disable setting survives the preset; Reset and NONE clear it.
  bool keeps_disable;
};
// Values follow the field order of Parameters. CRT's 280 is a gain of 280 / 256, about 1.09, and
// its color 150 / 128 is about 1.17.
constexpr Preset kPresets[] = {
    {kResetButton, {256, 0, 128, 180, 0, 0, 0, 0, 0}, false},
    {kNoneButton, {256, 0, 128, 180, 0, 0, 0, 0, 0}, false},
    {kCrtButton, {280, 8, 150, 180, 128, 84, 0, 1, 1}, true},
    {kLcdButton, {300, 8, 160, 180, 256, 100, 0, 1, 2}, true},
};

// Edits go to the filter at once, so the picture shows them before Apply. current_ mirrors the
// controls, and restore_ is the set that goes back to the filter on disconnect.
class CPictureEnhancePropertyPage final : public CBasePropertyPage {
 public:
  static CUnknown* CreateInstance(IUnknown* outer, HRESULT* phr) {
    auto* p = new (std::nothrow) CPictureEnhancePropertyPage(outer);
    if (!p && phr) *phr = E_OUTOFMEMORY;
    return p;
  }

  HRESULT OnConnect(IUnknown* object) override {
    CheckPointer(object, E_POINTER);
    // The query adds a reference, which OnDisconnect releases, or the destructor if that never
    // ran.
    if (FAILED(object->QueryInterface(IID_IPictureEnhance, reinterpret_cast<void**>(&filter_)))) {
      filter_ = nullptr;
      return E_NOINTERFACE;
    }
    read(&current_);
    // Until the first Apply, the settings found at connection are the ones to return to.
    read(&restore_);
    return S_OK;
  }
  HRESULT OnDisconnect() override {
    if (!filter_) return E_UNEXPECTED;
    // Leaving without Apply undoes the changes.
    write(restore_);
    filter_->Release();
    filter_ = nullptr;
    return S_OK;
  }
  HRESULT OnActivate() override {
    static const struct {
      int id, lo, hi;
    } kRanges[] = {{kPictureBar, 128, 384}, {kBrightnessBar, -64, 63}, {kColorBar, 64, 192},
                   {kHueBar, 160, 200},     {kSharpnessBar, 0, 767},   {kGammaBar, 0, 127}};
    // Ranges are set before the positions, as a track bar keeps its position within its range.
    for (const auto& r : kRanges) bar(r.id)->set_range(m_Dlg, r.lo, r.hi);
    show(current_);
    return S_OK;
  }
  HRESULT OnApplyChanges() override {
    // The filter already has every edit through changed(), so reading it back captures what was
    // applied.
    read(&restore_);
    return S_OK;
  }
  INT_PTR OnReceiveMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) override {
    if (msg == WM_HSCROLL && filter_) {
      // For a track bar, lparam is the control's window, and its id selects the bar. Scrolls from
      // other controls are swallowed without effect.
      const filters::page::TrackBar* b = bar(GetDlgCtrlID(reinterpret_cast<HWND>(lparam)));
      if (b) {
        *value_of(b->id) = filters::page::scrolled_to(m_Dlg, *b, wparam);
        changed();
      }
      return TRUE;
    }
    if (msg == WM_COMMAND && filter_) {
      const int id = LOWORD(wparam);
      for (const Preset& p : kPresets) {
        if (p.id != id) continue;
        // Saved first, because the next line overwrites the whole set.
        const int disable = current_.disable;
        current_ = p.values;
        if (p.keeps_disable) current_.disable = disable;
        show(current_);
        changed();
        return TRUE;
      }
      if (id == kDisableCheck || id == kAblCheck) {
        (id == kDisableCheck ? current_.disable : current_.abl) =
            IsDlgButtonChecked(m_Dlg, id) == BST_CHECKED;
        changed();
        return TRUE;
      }
    }
    return CBasePropertyPage::OnReceiveMessage(hwnd, msg, wparam, lparam);
  }

 private:
  explicit CPictureEnhancePropertyPage(IUnknown* outer)
      : CBasePropertyPage(NAME("Picture Enhancement Property Page"), outer,
                          static_cast<int>(kPageDialog), static_cast<int>(kPageTitle)) {
    // Same order as values[] in show(), which pairs the two by index.
    const int ids[] = {kPictureBar, kBrightnessBar, kColorBar, kHueBar, kSharpnessBar, kGammaBar};
    for (int i = 0; i < 6; ++i) bars_[i].id = ids[i];
  }
  ~CPictureEnhancePropertyPage() override {
    if (filter_) filter_->Release();
  }

  // Null for an id that is not a bar. OnActivate does not check, so its table may list only ids
  // held in bars_.
  filters::page::TrackBar* bar(int id) {
    for (auto& b : bars_)
      if (b.id == id) return &b;
    return nullptr;
  }
  int* value_of(int id) {
    switch (id) {
      case kPictureBar: return &current_.picture;
      case kBrightnessBar: return &current_.brightness;
      case kColorBar: return &current_.color;
      case kHueBar: return &current_.hue;
      case kSharpnessBar: return &current_.sharpness;
      // Gamma also answers for unknown ids, so pass only ids that bar() has found.
      default: return &current_.gamma;
    }
  }
  void read(Parameters* v) {
    filter_->GetParameters(&v->picture, &v->brightness, &v->color, &v->hue, &v->sharpness,
                           &v->gamma, &v->disable, &v->abl, &v->mode);
  }
  void write(const Parameters& v) {
    filter_->SetParameters(v.picture, v.brightness, v.color, v.hue, v.sharpness, v.gamma, v.disable,
                           v.abl, v.mode);
  }
  void changed() {
    write(current_);
    // Marks the page changed so that its host can offer Apply.
    SetDirty();
  }
  // The controls from the values.
  void show(const Parameters& v) {
    // Without a dialog there is nothing to update; OnActivate shows the values once it exists.
    if (!m_Dlg) return;
    const int values[] = {v.picture, v.brightness, v.color, v.hue, v.sharpness, v.gamma};
    for (int i = 0; i < 6; ++i) bars_[i].set_pos(m_Dlg, values[i]);
    CheckDlgButton(m_Dlg, kDisableCheck, v.disable ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(m_Dlg, kAblCheck, v.abl ? BST_CHECKED : BST_UNCHECKED);
    // Adding the mode to the first id relies on the three being consecutive: mode 2 gives 1028.
    // Other modes leave the buttons as they are.
    if (v.mode >= 0 && v.mode <= 2)
      CheckRadioButton(m_Dlg, kNoneButton, kLcdButton, kNoneButton + v.mode);
  }

  IPictureEnhance* filter_ = nullptr;
  // current_ follows each edit; restore_ changes only on connect and Apply.
  Parameters current_, restore_;
  filters::page::TrackBar bars_[6];
};

// The null subtype registers the pins for any video; the exact formats are settled when pins
// connect.
const REGPINTYPES kVideo = {&MEDIATYPE_Video, &GUID_NULL};
const AMOVIESETUP_PIN kPins[] = {
    {u"Input", FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, &kVideo},
    {u"Output", FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, &kVideo},
};
// This merit keeps automatic graph building from choosing the filter, so a program must insert it
// explicitly.
const AMOVIESETUP_FILTER kSetup = {&CLSID_PictureEnhance, u"KOVA Picture Enhancement",
                                   MERIT_DO_NOT_USE, 2, kPins};

}  // namespace

// The base classes find this table and its count by these names. The page has no setup data, so it
// is registered as a COM class but not as a filter.
CFactoryTemplate g_Templates[] = {
    {u"KOVA Picture Enhancement", &CLSID_PictureEnhance, CPictureEnhanceFilter::CreateInstance,
     nullptr, &kSetup},
    {u"Picture Enhancement Property Page", &CLSID_PictureEnhancePropertyPage,
     CPictureEnhancePropertyPage::CreateInstance, nullptr, nullptr},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

// One call registers every entry of g_Templates, and FALSE below removes them again.
HRESULT DllRegisterServer() { return AMovieDllRegisterServer2(TRUE); }
HRESULT DllUnregisterServer() { return AMovieDllRegisterServer2(FALSE); }

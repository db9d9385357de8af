// A filter library as the suite's own filter libraries are built: factory templates with
// setup data, registration through the base classes, a copy transform, and a filter with
// a property page.
#include <algorithm>
#include <cstring>

#include "platform/controls/dialog.h"
#include "platform/controls/edit.h"
#include "platform/media/baseclasses.h"
#include "platform/resources.h"
#include "test_filters.h"

namespace {

// Returns a view into the media type's own format block, valid only as long as that type lives
// unchanged, or null for anything but PCM audio. The length is checked before the cast, so callers
// can read every WAVEFORMATEX field.
const WAVEFORMATEX* wave_of(const CMediaType* mt) {
  if (*mt->Type() != MEDIATYPE_Audio || *mt->Subtype() != MEDIASUBTYPE_PCM ||
      *mt->FormatType() != FORMAT_WaveFormatEx || mt->FormatLength() < sizeof(WAVEFORMATEX))
    return nullptr;
  return reinterpret_cast<const WAVEFORMATEX*>(mt->Format());
}

// Keeps the sample rate of the input and recomputes the fields that depend on channels and bits.
// For 8000 Hz, 2 channels and 16 bits the block is 4 bytes and the average rate 32000 bytes per
// second.
CMediaType pcm(const WAVEFORMATEX& in, WORD channels, WORD bits) {
  WAVEFORMATEX wf = in;
  wf.nChannels = channels;
  wf.wBitsPerSample = bits;
  wf.nBlockAlign = static_cast<WORD>(channels * bits / 8);
  wf.nAvgBytesPerSec = wf.nSamplesPerSec * wf.nBlockAlign;
  // Only the plain structure is stored as the format, so no extra bytes may be announced after it.
  wf.cbSize = 0;
  CMediaType mt;
  mt.SetType(&MEDIATYPE_Audio);
  mt.SetSubtype(&MEDIASUBTYPE_PCM);
  mt.SetFormatType(&FORMAT_WaveFormatEx);
  mt.SetFormat(reinterpret_cast<const BYTE*>(&wf), sizeof wf);
  mt.SetSampleSize(wf.nBlockAlign);
  return mt;
}

// A converting transform: 16-bit PCM of any channel count in, `channels` x `bits` out.
class Converter : public CTransformFilter {
 public:
  Converter(const TCHAR* name, IUnknown* outer, REFCLSID clsid, WORD out_channels, WORD out_bits)
      : CTransformFilter(name, outer, clsid), out_channels_(out_channels), out_bits_(out_bits) {}

  HRESULT CheckInputType(const CMediaType* mt) override {
    const WAVEFORMATEX* wf = wave_of(mt);
    if (!wf || wf->wBitsPerSample != 16) return E_INVALIDARG;
    // A filter with stereo output takes mono only, because Gain writes each input sample to both
    // channels.
    if (out_channels_ == 2 && wf->nChannels != 1) return E_INVALIDARG;
    return S_OK;
  }
  HRESULT CheckTransform(const CMediaType* in, const CMediaType* out) override {
    const WAVEFORMATEX* a = wave_of(in);
    const WAVEFORMATEX* b = wave_of(out);
    if (!a || !b) return E_INVALIDARG;
    // With 0 configured the channel count follows the input, so stereo stays stereo; the sample
    // rate must match in either case.
    const WORD channels = out_channels_ ? out_channels_ : a->nChannels;
    return b->nChannels == channels && b->wBitsPerSample == out_bits_ &&
                   b->nSamplesPerSec == a->nSamplesPerSec
               ? S_OK
               : VFW_E_TYPE_NOT_ACCEPTED;
  }
  HRESULT GetMediaType(int position, CMediaType* mt) override {
    if (position < 0) return E_INVALIDARG;
    // One output type is offered, at position 0. It is built from the type of the input pin, which
    // therefore has to be connected first.
    if (position > 0) return VFW_S_NO_MORE_ITEMS;
    const WAVEFORMATEX* in = wave_of(&m_pInput->CurrentMediaType());
    if (!in) return E_UNEXPECTED;
    *mt = pcm(*in, out_channels_ ? out_channels_ : in->nChannels, out_bits_);
    return S_OK;
  }
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override {
    if (!m_pInput->IsConnected()) return E_UNEXPECTED;
    // Starts from the downstream request and only raises it, to at least 2 buffers of 4096 bytes.
    // The allocator may settle on less than asked, hence the comparison with what it actually
    // granted.
    ALLOCATOR_PROPERTIES want = *request, actual;
    want.cBuffers = std::max<LONG>(want.cBuffers, 2);
    want.cbBuffer = std::max<LONG>(want.cbBuffer, 4096);
    HRESULT hr = allocator->SetProperties(&want, &actual);
    if (FAILED(hr)) return hr;
    return actual.cBuffers < want.cBuffers || actual.cbBuffer < want.cbBuffer ? E_FAIL : S_OK;
  }

 protected:
  WORD out_channels_;  // 0: as the input
  WORD out_bits_;
};

class Narrower final : public Converter {
 public:
  static CUnknown* CreateInstance(IUnknown* outer, HRESULT* phr) { return new Narrower(outer); }
  HRESULT Transform(IMediaSample* in, IMediaSample* out) override {
    BYTE* src = nullptr;
    BYTE* dst = nullptr;
    in->GetPointer(&src);
    out->GetPointer(&dst);
    // Counts 16-bit samples over all channels. Each becomes one byte, so n is also the output
    // size: 256 bytes in give 128 out.
    const LONG n = in->GetActualDataLength() / 2;
    if (n > out->GetSize()) return E_UNEXPECTED;
    for (LONG i = 0; i < n; ++i) {
      int16_t v;
      std::memcpy(&v, src + 2 * i, 2);
      // The high byte, -128 to 127, is shifted to unsigned 8-bit sound with its silence at 128:
      // 256 becomes 129 and -1 becomes 127.
      dst[i] = static_cast<BYTE>((v >> 8) + 128);
    }
    out->SetActualDataLength(n);
    return S_OK;
  }

 private:
  explicit Narrower(IUnknown* outer)
      : Converter(NAME("test narrower"), outer, CLSID_TestNarrower, 0, 8) {}
};

class Gain final : public Converter, public ITestGain, public ISpecifyPropertyPages {
 public:
  static CUnknown* CreateInstance(IUnknown* outer, HRESULT* phr) { return new Gain(outer); }
  // Routes the IUnknown calls of all the inherited interfaces to the owner, so they share one
  // identity and one reference count.
  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** ppv) override {
    // The cast selects the ITestGain part of the object, whose address differs from that of the
    // filter part; GetInterface adds the caller's reference.
    if (iid == ITestGain::kIID) return GetInterface(static_cast<ITestGain*>(this), ppv);
    if (iid == IID_ISpecifyPropertyPages)
      return GetInterface(static_cast<ISpecifyPropertyPages*>(this), ppv);
    return Converter::NonDelegatingQueryInterface(iid, ppv);
  }
  HRESULT SetGain(int percent) override {
    CAutoLock lock(&params_);
    gain_ = percent;
    return S_OK;
  }
  HRESULT GetGain(int* percent) override {
    CheckPointer(percent, E_POINTER);
    CAutoLock lock(&params_);
    *percent = gain_;
    return S_OK;
  }
  HRESULT GetPages(CAUUID* pages) override {
    return platform::media::one_property_page(pages, CLSID_TestGainPage);
  }
  HRESULT Transform(IMediaSample* in, IMediaSample* out) override {
    // Read once per buffer, so a change made on the page during play takes effect from the next
    // buffer and never in the middle of one.
    int gain;
    GetGain(&gain);
    BYTE* src = nullptr;
    BYTE* dst = nullptr;
    in->GetPointer(&src);
    out->GetPointer(&dst);
    const LONG n = in->GetActualDataLength() / 2;
    // Each 2-byte mono sample becomes a 4-byte stereo frame, so the output needs twice the input's
    // bytes.
    if (n * 4 > out->GetSize()) return E_UNEXPECTED;
    for (LONG i = 0; i < n; ++i) {
      int16_t v;
      std::memcpy(&v, src + 2 * i, 2);
      // The product is formed in int and limited before it is narrowed: 20000 at 200 percent is
      // 40000 and ends as 32767, while 1000 at 40 percent gives 400.
      const int16_t w = static_cast<int16_t>(std::clamp(v * gain / 100, -32768, 32767));
      std::memcpy(dst + 4 * i, &w, 2);
      std::memcpy(dst + 4 * i + 2, &w, 2);
    }
    out->SetActualDataLength(n * 4);
    return S_OK;
  }

 private:
  explicit Gain(IUnknown* outer) : Converter(NAME("test gain"), outer, CLSID_TestGain, 2, 16) {}
  // Guards gain_ alone, since the page sets it while the streaming thread may be reading it.
  CCritSec params_;
  int gain_ = 100;
};

// The gain filter's page: an edit box with the gain in percent.
class GainPage final : public CBasePropertyPage {
 public:
  static CUnknown* CreateInstance(IUnknown* outer, HRESULT* phr) { return new GainPage(outer); }
  HRESULT OnConnect(IUnknown* object) override {
    // A successful query leaves a counted reference in gain_, held until OnDisconnect. Failure
    // goes back to the host, which is how an unsuitable object is refused.
    return object->QueryInterface(ITestGain::kIID, reinterpret_cast<void**>(&gain_));
  }
  HRESULT OnDisconnect() override {
    if (!gain_) return E_UNEXPECTED;
    gain_->Release();
    gain_ = nullptr;
    return S_OK;
  }
  HRESULT OnActivate() override {
    int g = 0;
    gain_->GetGain(&g);
    SetDlgItemInt(m_Dlg, kTestPageGainEdit, static_cast<UINT>(g), TRUE);
    // Comes after the edit box is filled, because setting its text can itself raise EN_CHANGE and
    // mark the page as changed.
    m_bDirty = FALSE;
    return S_OK;
  }
  INT_PTR OnReceiveMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) override {
    if (msg == WM_COMMAND && LOWORD(wparam) == kTestPageGainEdit && HIWORD(wparam) == EN_CHANGE) {
      SetDirty();
      return TRUE;
    }
    return CBasePropertyPage::OnReceiveMessage(hwnd, msg, wparam, lparam);
  }
  HRESULT OnApplyChanges() override {
    BOOL ok = FALSE;
    const int g = static_cast<int>(GetDlgItemInt(m_Dlg, kTestPageGainEdit, &ok, TRUE));
    // Text that is not a number leaves the filter's gain as it was.
    if (!ok) return E_INVALIDARG;
    return gain_->SetGain(g);
  }

 private:
  explicit GainPage(IUnknown* outer)
      : CBasePropertyPage(NAME("Test Gain Page"), outer, static_cast<int>(kTestPageDialog),
                          static_cast<int>(kTestPageTitle)) {}
  ITestGain* gain_ = nullptr;
};

// The library's resources, under its module's name.
struct Resources {
  // Runs when the library is loaded, so the title and dialog are in place before a page can be
  // created.
  Resources() {
    platform::res::add_strings("media_test_filters", LANGID_ENGLISH_US, {{kTestPageTitle, "Gain"}});
    DialogTemplate page;
    page.style = WS_CHILD | DS_CONTROL;
    page.cx = 160;
    page.cy = 40;
    page.items.push_back({kTestPageGainEdit, "Edit", "", WS_TABSTOP, 0, 10, 10, 60, 14});
    platform::res::add_dialog("media_test_filters", LANGID_ENGLISH_US, kTestPageDialog, page);
  }
} g_resources;

const REGPINTYPES kPcm = {&MEDIATYPE_Audio, &MEDIASUBTYPE_PCM};
// The second flag marks the output pin. Both filters share this table, so it names PCM audio
// without saying which channels or bits they take.
const AMOVIESETUP_PIN kPins[] = {
    {u"Input", FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, &kPcm},
    {u"Output", FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, &kPcm},
};
const AMOVIESETUP_FILTER kNarrowerSetup = {&CLSID_TestNarrower, u"Test Narrower", MERIT_NORMAL, 2,
                                           kPins};
const AMOVIESETUP_FILTER kGainSetup = {&CLSID_TestGain, u"Test Gain", MERIT_DO_NOT_USE, 2, kPins};

}  // namespace

// The base classes find the library's classes through this table and its count. The page has no
// setup data, so it can be created by class id without being listed as a filter.
CFactoryTemplate g_Templates[] = {
    {u"Test Narrower", &CLSID_TestNarrower, Narrower::CreateInstance, nullptr, &kNarrowerSetup},
    {u"Test Gain", &CLSID_TestGain, Gain::CreateInstance, nullptr, &kGainSetup},
    {u"Test Gain Page", &CLSID_TestGainPage, GainPage::CreateInstance, nullptr, nullptr},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

HRESULT DllRegisterServer() { return AMovieDllRegisterServer2(TRUE); }
HRESULT DllUnregisterServer() { return AMovieDllRegisterServer2(FALSE); }

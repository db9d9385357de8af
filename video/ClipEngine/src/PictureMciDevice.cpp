/*
 * Splices two picture filters into the playback graph, between the pin that feeds the video
 * renderer and the renderer itself, and sets them up from values in the registry.
 * InsertPictureFilters creates the filters, applies the settings and then has the pins rewired;
 * only the control interfaces stay in members, while its filter references are given back before
 * it returns. The setters do nothing while their interface is null, so they may be called before
 * an insertion. ReleaseGraph drops these interfaces before the base class's own ReleaseGraph runs.
 */
#include "video/PictureMciDevice.h"

#include <vector>

#include "platform/com/com.h"
#include "platform/media/graph.h"
#include "platform/media/mediatype.h"
#include "platform/registry.h"

namespace {

// Takes the pointer by reference and nulls it, so a second release of the same member does
// nothing.
template <class T>
void ReleaseInto(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

// The first filters of the graph, each with a reference.
std::vector<IBaseFilter*> EnumFilters(IGraphBuilder* graph, ULONG most = 16) {
  // A null graph or a failed enumeration gives an empty vector. The caller hands the result to
  // ReleaseAll.
  std::vector<IBaseFilter*> out;
  IEnumFilters* e = nullptr;
  if (!graph || FAILED(graph->EnumFilters(&e)) || !e) return out;
  IBaseFilter* f = nullptr;
  ULONG got = 0;
  while (out.size() < most && e->Next(1, &f, &got) == S_OK && got == 1) out.push_back(f);
  e->Release();
  return out;
}

// The first pins of a filter, each with a reference.
std::vector<IPin*> GetPins(IBaseFilter* filter, ULONG most) {
  std::vector<IPin*> out;
  IEnumPins* e = nullptr;
  if (FAILED(filter->EnumPins(&e)) || !e) return out;
  IPin* p = nullptr;
  ULONG got = 0;
  while (out.size() < most && e->Next(1, &p, &got) == S_OK && got == 1) out.push_back(p);
  e->Release();
  return out;
}

template <class T>
void ReleaseAll(std::vector<T*>& v) {
  for (T* p : v)
    if (p) p->Release();
  v.clear();
}

// True only for a connected pin: ConnectionMediaType fails on a loose one, so a renderer that
// nothing feeds is not recognised.
bool IsVideoInput(IPin* pin) {
  PIN_DIRECTION dir = PINDIR_OUTPUT;
  if (FAILED(pin->QueryDirection(&dir)) || dir != PINDIR_INPUT) return false;
  AM_MEDIA_TYPE mt{};
  if (FAILED(pin->ConnectionMediaType(&mt))) return false;
  const bool video = mt.majortype == MEDIATYPE_Video;
  // The format block inside mt belongs to the caller, so it is freed once the major type has been
  // compared.
  FreeMediaType(mt);
  return video;
}

// One DWORD of the bar's settings under the current user; the default when missing.
DWORD ReadBarDword(const char* name, DWORD fallback) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Kova Corporation\\Zentaro\\Orvex", 0, KEY_READ,
                    &key) != ERROR_SUCCESS)
    return fallback;
  DWORD value = 0, type = 0, size = sizeof value;
  const LONG rc =
      RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  // RegQueryValueExA writes the stored length into size; a value shorter than four bytes is
  // refused here, and a longer one already fails the call.
  return rc == ERROR_SUCCESS && size == sizeof value ? value : fallback;
}

}  // namespace

CPictureMciDevice::CPictureMciDevice() : CMciDevice(VideoCdOptions()) {}

// The base destructor, which runs next, knows nothing of these members, so they are released here.
CPictureMciDevice::~CPictureMciDevice() { ReleasePictureInterfaces(); }

// Returns the filter with one reference for the caller. The graph takes its own in AddFilter, so
// the filter stays in the graph after the caller releases it.
IBaseFilter* CPictureMciDevice::AddFilterByClsid(REFCLSID clsid) {
  IBaseFilter* filter = nullptr;
  // The media layer's own classes first, then the filter libraries an installation
  // registered (the suite's picture filters are among them).
  HRESULT hr =
      platform::media::create_instance(clsid, IID_IBaseFilter, reinterpret_cast<void**>(&filter));
  // Only an unregistered class leads to the second lookup; another error from the first one is
  // final.
  if (hr == REGDB_E_CLASSNOTREG)
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                          reinterpret_cast<void**>(&filter));
  if (FAILED(hr) || !filter) return nullptr;
  if (FAILED(m_pGraph->AddFilter(filter, nullptr))) {
    filter->Release();
    return nullptr;
  }
  return filter;
}

// Returns 1 only when the whole chain is connected, otherwise 0.
int CPictureMciDevice::InsertPictureFilters() {
  ReleaseInto(m_pEffects);
  ReleaseInto(m_pEnhance);
  if (!m_pGraph) return 0;
  IBaseFilter* effects = AddFilterByClsid(CLSID_ImageEffects);
  if (!effects) return 0;
  if (FAILED(effects->QueryInterface(IID_IImageEffects, reinterpret_cast<void**>(&m_pEffects)))) {
    m_pEffects = nullptr;
    effects->Release();
    return 0;
  }
  IBaseFilter* enhance = AddFilterByClsid(CLSID_PictureEnhance);
  if (!enhance ||
      FAILED(enhance->QueryInterface(IID_IPictureEnhance, reinterpret_cast<void**>(&m_pEnhance)))) {
    m_pEnhance = nullptr;
    ReleaseInto(enhance);
    effects->Release();
    return 0;
  }
  // Needs m_pEnhance, which was set just above, and runs before the pins are joined.
  ApplyPictureSettings();
  const int connected = ConnectPictureFilters(effects, enhance);
  effects->Release();
  enhance->Release();
  return connected;
}

// Turns d -> r into d -> effects -> enhance -> r, where r is the renderer's input and d the output
// feeding it. Pin 0 of each picture filter is used as its input and pin 1 as its output.
int CPictureMciDevice::ConnectPictureFilters(IBaseFilter* effects, IBaseFilter* enhance) {
  std::vector<IBaseFilter*> filters = EnumFilters(m_pGraph);
  // The interface is kept across insertions, so the properties are written only when it is newly
  // found.
  if (!m_pDecoderProperty) {
    for (IBaseFilter* f : filters) {
      if (SUCCEEDED(f->QueryInterface(IID_IMpegDecoderProperty,
                                      reinterpret_cast<void**>(&m_pDecoderProperty))) &&
          m_pDecoderProperty) {
        for (auto [id, value] : {std::pair{1007, 1}, {1009, 0}, {1010, 0}, {1011, 1}, {1017, 1}})
          m_pDecoderProperty->SetProperty(id, value);
        break;
      }
      m_pDecoderProperty = nullptr;
    }
  }
  // The renderer: a filter of one pin, an input carrying video.
  IPin* r = nullptr;
  for (IBaseFilter* f : filters) {
    // A limit of two is enough to tell a filter with one pin from a larger one.
    std::vector<IPin*> pins = GetPins(f, 2);
    if (pins.size() == 1 && IsVideoInput(pins[0])) {
      r = pins[0];
      // The reference moves to r: clearing without a release keeps ReleaseAll below from giving it
      // back.
      pins.clear();
    }
    ReleaseAll(pins);
    if (r) break;
  }
  ReleaseAll(filters);
  if (!r) return 0;
  IPin* d = nullptr;
  r->ConnectedTo(&d);
  std::vector<IPin*> e = GetPins(effects, 2), p = GetPins(enhance, 2);
  int result = 0;
  if (d && e.size() == 2 && p.size() == 2) {
    // Disconnect breaks only the pin it is given, so both ends of the connection need a call.
    m_pGraph->Disconnect(r);
    m_pGraph->Disconnect(d);
    result = SUCCEEDED(m_pGraph->Connect(d, e[0])) && SUCCEEDED(m_pGraph->Connect(e[1], p[0])) &&
             SUCCEEDED(m_pGraph->Connect(p[1], r));
    if (!result) {
      // Put the decoder back on the renderer, so that the picture is still shown.
      for (IPin* pin : {d, e[0], e[1], p[0], p[1], r}) m_pGraph->Disconnect(pin);
      // Works only because all six pins were freed first; a half-built chain may still hold d or
      // r.
      m_pGraph->Connect(d, r);
    }
  }
  ReleaseAll(e);
  ReleaseAll(p);
  if (d) d->Release();
  r->Release();
  return result;
}

// The result is that of the last filter asked, and 0 when there are none, so m_pAudioChannel tells
// whether one was found.
HRESULT CPictureMciDevice::FindAudioChannel() {
  ReleaseInto(m_pAudioChannel);
  std::vector<IBaseFilter*> filters = EnumFilters(m_pGraph);
  HRESULT hr = 0;
  for (IBaseFilter* f : filters) {
    hr = f->QueryInterface(IID_IMpegAudioChannel, reinterpret_cast<void**>(&m_pAudioChannel));
    if (SUCCEEDED(hr) && m_pAudioChannel) break;
    m_pAudioChannel = nullptr;
  }
  ReleaseAll(filters);
  return hr;
}

void CPictureMciDevice::SetEffectMode(int mode) {
  if (m_pEffects) m_pEffects->SetEffectMode(mode);
}

void CPictureMciDevice::SetEffectValue(int value) {
  if (m_pEffects) m_pEffects->SetEffectValue(value);
}

void CPictureMciDevice::SelectAudioChannel(int channel) {
  if (m_pAudioChannel) m_pAudioChannel->SetChannel(channel);
}

void CPictureMciDevice::ApplyPictureSettings() {
  if (!m_pEnhance) return;
  const auto v = [](const char* name, DWORD fallback) {
    return static_cast<int>(ReadBarDword(name, fallback));
  };
  // Stored steps are scaled to the filter's units. The fallbacks give picture (8 + 8) * 16 = 256,
  // brightness 8 * 8 - 64 = 0, color 128, hue 180, and 0 for sharpness and gamma.
  const int picture = (v("AdjustImagePicture", 8) + 8) * 16;
  const int brightness = v("AdjustImageBrightness", 8) * 8 - 64;
  const int color = v("AdjustImageColor", 8) * 8 + 64;
  const int hue = v("AdjustImageHue", 8) * 3 + 156;
  const int sharpness = v("AdjustImageSharpness", 0) * 48;
  const int gamma = v("AdjustImageGamma", 0) * 8;
  m_pEnhance->SetParameters(picture, brightness, color, hue, sharpness, gamma, 0, 1, 0);
}

void CPictureMciDevice::ReleasePictureInterfaces() {
  if (m_pGraph) StopGraph();
  ReleaseInto(m_pEffects);
  ReleaseInto(m_pEnhance);
  // Takes back the 1 written in ConnectPictureFilters, which must happen while the interface is
  // still held.
  if (m_pDecoderProperty) m_pDecoderProperty->SetProperty(1007, 0);
  ReleaseInto(m_pDecoderProperty);
  ReleaseInto(m_pAudioChannel);
}

void CPictureMciDevice::ReleaseGraph() {
  ReleasePictureInterfaces();
  CMciDevice::ReleaseGraph();
}

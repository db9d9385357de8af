#include "platform/media/graph.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "file_source.h"
#include "platform/clock.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/objects.h"
#include "platform/media/renderer.h"
#include "platform/media/source.h"
#include "platform/text.h"

namespace platform::media {
namespace {

// Asked of a graph by this layer to find its own object behind an interface.
constexpr IID IID_GraphSelf = platform::com::guid("{6D1F3E0A-2B44-4C1B-9A53-7A0E5C2B9F11}");

constexpr LONG kDefaultStyle = 0x06CF0000;  // overlapped window, clipping siblings and children
constexpr double kEndTolerance = 1e-6;

struct Event {
  LONG code;
  LONG_PTR p1, p2;
};

class Graph;
// The graph whose lock this thread holds while it calls into renderers: an end reported
// from inside such a call is picked up before the call returns.
thread_local Graph* t_inside = nullptr;
struct Inside {
  explicit Inside(Graph* g) : prev(t_inside) { t_inside = g; }
  ~Inside() { t_inside = prev; }
  Graph* prev;
};

struct Rendered {
  std::unique_ptr<Renderer> renderer;
  MediaInfo info;
  bool failed = false;
};

class Graph final : public IGraphBuilder,
                    public IMediaControl,
                    public IMediaEvent,
                    public IMediaPosition,
                    public IVideoWindow,
                    public IBasicAudio {
 public:
  Graph() = default;

  ~Graph() {
    // The renderers' alarm threads may be calling back into the graph: end them before
    // anything else goes, without holding the graph's lock.
    for (auto& r : rendered_) r.renderer.reset();
    for (auto& [name, f] : filters_) {
      f->JoinFilterGraph(nullptr, nullptr);
      f->Release();
    }
    if (event_) CloseHandle(event_);
  }

  // IUnknown.
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IGraphBuilder || iid == IID_IFilterGraph)
      *out = static_cast<IGraphBuilder*>(this);
    else if (iid == IID_IMediaControl) *out = static_cast<IMediaControl*>(this);
    else if (iid == IID_IMediaEvent) *out = static_cast<IMediaEvent*>(this);
    else if (iid == IID_IMediaPosition) *out = static_cast<IMediaPosition*>(this);
    else if (iid == IID_IVideoWindow) *out = static_cast<IVideoWindow*>(this);
    else if (iid == IID_IBasicAudio) *out = static_cast<IBasicAudio*>(this);
    else if (iid == IID_GraphSelf) {
      *out = this;
      return S_OK;  // not counted: used only while the caller holds a reference
    } else return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }

  // IFilterGraph.
  HRESULT AddFilter(IBaseFilter* filter, LPCWSTR name) override {
    if (!filter) return E_POINTER;
    std::lock_guard g(mu_);
    std::string n = name ? platform::com::utf8_from_olestr(name) : "";
    if (n.empty()) n = "Filter " + std::to_string(++unnamed_);
    if (filters_.count(n)) return VFW_E_DUPLICATE_NAME;
    filter->AddRef();
    filters_.emplace(n, filter);
    const std::u16string wide = platform::text::utf8_to_utf16(n);
    filter->JoinFilterGraph(this, wide.c_str());
    return S_OK;
  }
  HRESULT RemoveFilter(IBaseFilter* filter) override {
    std::lock_guard g(mu_);
    for (auto it = filters_.begin(); it != filters_.end(); ++it) {
      if (it->second != filter) continue;
      filter->JoinFilterGraph(nullptr, nullptr);
      filter->Release();
      filters_.erase(it);
      return S_OK;
    }
    return VFW_E_NOT_FOUND;
  }
  HRESULT EnumFilters(IEnumFilters**) override { return E_NOTIMPL; }
  HRESULT FindFilterByName(LPCWSTR name, IBaseFilter** out) override {
    if (!name || !out) return E_POINTER;
    *out = nullptr;
    std::lock_guard g(mu_);
    auto it = filters_.find(platform::com::utf8_from_olestr(name));
    if (it == filters_.end()) return VFW_E_NOT_FOUND;
    it->second->AddRef();
    *out = it->second;
    return S_OK;
  }
  HRESULT ConnectDirect(IPin*, IPin*, const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
  HRESULT Reconnect(IPin*) override { return E_NOTIMPL; }
  HRESULT Disconnect(IPin*) override { return E_NOTIMPL; }
  HRESULT SetDefaultSyncSource() override { return S_OK; }

  // IGraphBuilder.
  HRESULT Connect(IPin*, IPin*) override { return E_NOTIMPL; }
  HRESULT Render(IPin*) override { return E_NOTIMPL; }
  HRESULT RenderFile(LPCWSTR file, LPCWSTR) override {
    if (!file) return E_POINTER;
    return render(platform::com::utf8_from_olestr(file));
  }
  HRESULT AddSourceFilter(LPCWSTR, LPCWSTR, IBaseFilter**) override { return E_NOTIMPL; }
  HRESULT SetLogFile(uintptr_t) override { return S_OK; }
  HRESULT Abort() override { return S_OK; }
  HRESULT ShouldOperationContinue() override { return S_OK; }

  // IMediaControl.
  HRESULT Run() override {
    std::lock_guard g(mu_);
    Inside inside(this);
    for (auto& [n, f] : filters_) f->Run(0);
    for (auto& r : rendered_) r.renderer->run();
    state_ = State_Running;
    complete_sent_ = false;
    auto_show();
    refresh();
    return S_OK;
  }
  HRESULT Pause() override {
    std::lock_guard g(mu_);
    Inside inside(this);
    refresh();
    for (auto& [n, f] : filters_) f->Pause();
    for (auto& r : rendered_) r.renderer->pause();
    state_ = State_Paused;
    auto_show();
    return S_OK;
  }
  HRESULT Stop() override {
    std::lock_guard g(mu_);
    Inside inside(this);
    refresh();
    for (auto& [n, f] : filters_) f->Stop();
    for (auto& r : rendered_) r.renderer->stop();
    state_ = State_Stopped;
    return S_OK;
  }
  HRESULT GetState(LONG, OAFilterState* state) override {
    if (!state) return E_POINTER;
    std::lock_guard g(mu_);
    refresh();
    *state = state_;  // the simulated renderers change state at once
    return S_OK;
  }
  HRESULT RenderFile(BSTR file) override {
    if (!file) return E_POINTER;
    return render(platform::com::utf8_from_bstr(file));
  }
  HRESULT StopWhenReady() override {
    Pause();
    return Stop();
  }

  // IMediaEvent.
  HRESULT GetEventHandle(OAEVENT* handle) override {
    if (!handle) return E_POINTER;
    std::lock_guard g(mu_);
    // Made when first asked for: a graph that only measures a file needs no kernel object.
    // It is set while events are queued.
    if (!event_) event_ = CreateEventA(nullptr, TRUE, events_.empty() ? FALSE : TRUE, nullptr);
    if (!event_) return E_OUTOFMEMORY;
    *handle = reinterpret_cast<OAEVENT>(event_);
    return S_OK;
  }
  HRESULT GetEvent(LONG* code, LONG_PTR* p1, LONG_PTR* p2, LONG timeout_ms) override {
    if (!code || !p1 || !p2) return E_POINTER;
    std::unique_lock lock(mu_);
    const bool got = platform::clock().wait_for(lock, cv_, static_cast<uint32_t>(timeout_ms), [&] {
      refresh();
      return !events_.empty();
    });
    if (!got) return E_ABORT;
    const Event e = events_.front();
    events_.pop_front();
    if (events_.empty() && event_) ResetEvent(event_);
    *code = e.code;
    *p1 = e.p1;
    *p2 = e.p2;
    return S_OK;
  }
  HRESULT WaitForCompletion(LONG timeout_ms, LONG* code) override {
    if (!code) return E_POINTER;
    *code = 0;
    std::unique_lock lock(mu_);
    if (state_ != State_Running) return VFW_E_WRONG_STATE;
    const bool got = platform::clock().wait_for(lock, cv_, static_cast<uint32_t>(timeout_ms), [&] {
      refresh();
      return std::any_of(events_.begin(), events_.end(), [](const Event& e) { return is_end(e.code); });
    });
    if (!got) return E_ABORT;
    for (const Event& e : events_)
      if (is_end(e.code)) *code = e.code;
    return S_OK;
  }
  HRESULT CancelDefaultHandling(LONG) override { return S_OK; }
  HRESULT RestoreDefaultHandling(LONG) override { return S_OK; }
  HRESULT FreeEventParams(LONG, LONG_PTR, LONG_PTR) override { return S_OK; }  // no event carries owned data

  // IMediaPosition.
  HRESULT get_Duration(REFTIME* length) override {
    if (!length) return E_POINTER;
    std::lock_guard g(mu_);
    if (rendered_.empty()) return E_NOTIMPL;
    *length = duration_;
    return S_OK;
  }
  HRESULT put_CurrentPosition(REFTIME time) override {
    std::lock_guard g(mu_);
    Inside inside(this);
    if (rendered_.empty()) return E_NOTIMPL;
    if (!(time >= 0)) return E_INVALIDARG;
    time = std::min(time, duration_);
    for (auto& r : rendered_) r.renderer->seek(std::min(time, r.info.duration));
    complete_sent_ = false;
    return S_OK;
  }
  HRESULT get_CurrentPosition(REFTIME* time) override {
    if (!time) return E_POINTER;
    std::lock_guard g(mu_);
    if (rendered_.empty()) return E_NOTIMPL;
    refresh();
    double pos = 0;
    for (auto& r : rendered_) pos = std::max(pos, r.renderer->position());
    *time = pos;
    return S_OK;
  }
  HRESULT get_StopTime(REFTIME* time) override {
    if (!time) return E_POINTER;
    std::lock_guard g(mu_);
    if (rendered_.empty()) return E_NOTIMPL;
    *time = stop_;
    return S_OK;
  }
  HRESULT put_StopTime(REFTIME time) override {
    std::lock_guard g(mu_);
    Inside inside(this);
    if (rendered_.empty()) return E_NOTIMPL;
    if (!(time >= 0)) return E_INVALIDARG;
    stop_ = std::min(time, duration_);
    for (auto& r : rendered_) r.renderer->set_stop(std::min(stop_, r.info.duration));
    complete_sent_ = false;
    return S_OK;
  }
  HRESULT get_PrerollTime(REFTIME* time) override {
    if (!time) return E_POINTER;
    *time = 0;
    return S_OK;
  }
  HRESULT put_PrerollTime(REFTIME) override { return S_OK; }
  HRESULT put_Rate(double rate) override {
    if (!(rate > 0) || !std::isfinite(rate)) return E_INVALIDARG;
    std::lock_guard g(mu_);
    Inside inside(this);
    rate_ = rate;
    for (auto& r : rendered_) r.renderer->set_rate(rate);
    return S_OK;
  }
  HRESULT get_Rate(double* rate) override {
    if (!rate) return E_POINTER;
    std::lock_guard g(mu_);
    *rate = rate_;
    return S_OK;
  }
  HRESULT CanSeekForward(LONG* can) override {
    if (!can) return E_POINTER;
    *can = OATRUE;
    return S_OK;
  }
  HRESULT CanSeekBackward(LONG* can) override {
    if (!can) return E_POINTER;
    *can = OATRUE;
    return S_OK;
  }

  // IBasicAudio.
  HRESULT put_Volume(LONG volume) override {
    std::lock_guard g(mu_);
    if (!has_audio_) return E_NOTIMPL;
    if (volume < -10000 || volume > 0) return E_INVALIDARG;
    volume_ = volume;
    for (auto& r : rendered_) r.renderer->set_volume(volume);
    return S_OK;
  }
  HRESULT get_Volume(LONG* volume) override {
    if (!volume) return E_POINTER;
    std::lock_guard g(mu_);
    if (!has_audio_) return E_NOTIMPL;
    *volume = volume_;
    return S_OK;
  }
  HRESULT put_Balance(LONG balance) override {
    std::lock_guard g(mu_);
    if (!has_audio_) return E_NOTIMPL;
    if (balance < -10000 || balance > 10000) return E_INVALIDARG;
    balance_ = balance;
    for (auto& r : rendered_) r.renderer->set_balance(balance);
    return S_OK;
  }
  HRESULT get_Balance(LONG* balance) override {
    if (!balance) return E_POINTER;
    std::lock_guard g(mu_);
    if (!has_audio_) return E_NOTIMPL;
    *balance = balance_;
    return S_OK;
  }

  // IVideoWindow: the window's state; the presenter shows it once there is one.
  HRESULT put_Caption(BSTR caption) override {
    return set_video([&] { caption_ = caption ? std::u16string(caption, SysStringLen(caption)) : u""; });
  }
  HRESULT get_Caption(BSTR* caption) override {
    if (!caption) return E_POINTER;
    return get_video([&] {
      *caption = SysAllocStringLen(caption_.data(), static_cast<UINT>(caption_.size()));
      return *caption ? S_OK : E_OUTOFMEMORY;
    });
  }
  HRESULT put_WindowStyle(LONG v) override { return set_video([&] { style_ = v; }); }
  HRESULT get_WindowStyle(LONG* v) override { return get_value(v, style_); }
  HRESULT put_WindowStyleEx(LONG v) override { return set_video([&] { style_ex_ = v; }); }
  HRESULT get_WindowStyleEx(LONG* v) override { return get_value(v, style_ex_); }
  HRESULT put_AutoShow(LONG v) override { return set_video([&] { auto_show_ = v ? OATRUE : OAFALSE; }); }
  HRESULT get_AutoShow(LONG* v) override { return get_value(v, auto_show_); }
  HRESULT put_WindowState(LONG v) override { return set_video([&] { window_state_ = v; }); }
  HRESULT get_WindowState(LONG* v) override { return get_value(v, window_state_); }
  HRESULT put_BackgroundPalette(LONG v) override { return set_video([&] { palette_ = v; }); }
  HRESULT get_BackgroundPalette(LONG* v) override { return get_value(v, palette_); }
  HRESULT put_Visible(LONG v) override { return set_video([&] { visible_ = v ? OATRUE : OAFALSE; }); }
  HRESULT get_Visible(LONG* v) override { return get_value(v, visible_); }
  HRESULT put_Left(LONG v) override { return set_video([&] { left_ = v; }); }
  HRESULT get_Left(LONG* v) override { return get_value(v, left_); }
  HRESULT put_Width(LONG v) override { return v < 0 ? E_INVALIDARG : set_video([&] { width_ = v; }); }
  HRESULT get_Width(LONG* v) override { return get_value(v, width_); }
  HRESULT put_Top(LONG v) override { return set_video([&] { top_ = v; }); }
  HRESULT get_Top(LONG* v) override { return get_value(v, top_); }
  HRESULT put_Height(LONG v) override { return v < 0 ? E_INVALIDARG : set_video([&] { height_ = v; }); }
  HRESULT get_Height(LONG* v) override { return get_value(v, height_); }
  HRESULT put_Owner(OAHWND v) override { return set_video([&] { owner_ = v; }); }
  HRESULT get_Owner(OAHWND* v) override { return get_value(v, owner_); }
  HRESULT put_MessageDrain(OAHWND v) override { return set_video([&] { drain_ = v; }); }
  HRESULT get_MessageDrain(OAHWND* v) override { return get_value(v, drain_); }
  HRESULT get_BorderColor(LONG* v) override { return get_value(v, border_); }
  HRESULT put_BorderColor(LONG v) override { return set_video([&] { border_ = v; }); }
  HRESULT get_FullScreenMode(LONG* v) override { return get_value(v, full_screen_); }
  HRESULT put_FullScreenMode(LONG v) override { return set_video([&] { full_screen_ = v ? OATRUE : OAFALSE; }); }
  HRESULT SetWindowForeground(LONG) override { return set_video([] {}); }
  HRESULT NotifyOwnerMessage(OAHWND, LONG, LONG_PTR, LONG_PTR) override { return set_video([] {}); }
  HRESULT SetWindowPosition(LONG l, LONG t, LONG w, LONG h) override {
    if (w < 0 || h < 0) return E_INVALIDARG;
    return set_video([&] { left_ = l, top_ = t, width_ = w, height_ = h; });
  }
  HRESULT GetWindowPosition(LONG* l, LONG* t, LONG* w, LONG* h) override {
    if (!l || !t || !w || !h) return E_POINTER;
    return get_video([&] {
      *l = left_, *t = top_, *w = width_, *h = height_;
      return S_OK;
    });
  }
  HRESULT GetMinIdealImageSize(LONG* w, LONG* h) override { return GetMaxIdealImageSize(w, h); }
  HRESULT GetMaxIdealImageSize(LONG* w, LONG* h) override {
    if (!w || !h) return E_POINTER;
    return get_video([&] {
      *w = video_w_, *h = video_h_;
      return S_OK;
    });
  }
  HRESULT GetRestorePosition(LONG* l, LONG* t, LONG* w, LONG* h) override { return GetWindowPosition(l, t, w, h); }
  HRESULT HideCursor(LONG v) override { return set_video([&] { cursor_hidden_ = v ? OATRUE : OAFALSE; }); }
  HRESULT IsCursorHidden(LONG* v) override { return get_value(v, cursor_hidden_); }

  HRESULT raise(LONG code, LONG_PTR p1, LONG_PTR p2) {
    std::lock_guard g(mu_);
    push(code, p1, p2);
    return S_OK;
  }

 private:
  static bool is_end(LONG code) { return code == EC_COMPLETE || code == EC_USERABORT || code == EC_ERRORABORT; }

  HRESULT render(const std::string& path) {
    MediaInfo info;
    detail::MediaFile file;
    if (path.empty() || detail::open_media_file(path, &file) != ProbeError::None)
      return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    if (file.begins_with("MThd")) {
      auto ms = detail::midi_length_ms(file);
      if (!ms) return VFW_E_INVALID_FILE_FORMAT;
      info.format = "midi";
      info.duration = *ms / 1000.0;
      StreamInfo s;
      s.kind = StreamInfo::Audio;
      s.codec = "midi";
      info.streams.push_back(s);
    } else if (detail::probe_media_file(file, &info) != ProbeError::None) {
      return VFW_E_UNKNOWN_FILE_TYPE;
    }
    const std::filesystem::path& native = file.native;
    std::unique_ptr<Renderer> renderer = make_renderer(info);
    const HRESULT hr = renderer->open(native, info, [this](HRESULT result) { on_renderer_end(result); });
    if (FAILED(hr)) return hr;

    std::lock_guard g(mu_);
    Inside inside(this);
    const bool first_video = info.has_video() && !has_video_;
    has_video_ = has_video_ || info.has_video();
    has_audio_ = has_audio_ || info.has_audio();
    duration_ = std::max(duration_, info.duration);
    stop_ = duration_;
    renderer->set_rate(rate_);
    if (state_ == State_Running) renderer->run();
    if (first_video) {
      const StreamInfo* v = info.first(StreamInfo::Video);
      video_w_ = v->width > 0 ? v->width : 320;
      video_h_ = v->height > 0 ? v->height : 240;
      width_ = video_w_;
      height_ = video_h_;
      caption_ = platform::text::utf8_to_utf16(native.filename().string());
    }
    rendered_.push_back(Rendered{std::move(renderer), std::move(info)});
    return S_OK;
  }

  void on_renderer_end(HRESULT result) {
    {
      std::lock_guard g(end_mu_);
      reported_.push_back(result);
    }
    if (t_inside == this) return;  // the graph's own call takes it up
    std::lock_guard g(mu_);
    refresh();
  }

  // Queues EC_ERRORABORT for a renderer's failure, and EC_COMPLETE once every renderer
  // of a running graph has reached its end.
  void refresh() {
    std::vector<HRESULT> reported;
    {
      std::lock_guard g(end_mu_);
      reported.swap(reported_);
    }
    for (HRESULT hr : reported) {
      if (SUCCEEDED(hr) || state_ != State_Running || complete_sent_) continue;
      complete_sent_ = true;
      push(EC_ERRORABORT, hr, 0);
    }
    if (state_ != State_Running || complete_sent_ || rendered_.empty()) return;
    for (auto& r : rendered_) {
      const double end = std::min(stop_, r.info.duration);
      if (r.renderer->position() < end - kEndTolerance) return;
    }
    complete_sent_ = true;
    push(EC_COMPLETE, S_OK, 0);
  }

  void push(LONG code, LONG_PTR p1, LONG_PTR p2) {
    events_.push_back({code, p1, p2});
    if (event_) SetEvent(event_);
    cv_.notify_all();
  }

  void auto_show() {
    if (has_video_ && auto_show_) visible_ = OATRUE;
  }

  template <class F>
  HRESULT set_video(F f) {
    std::lock_guard g(mu_);
    if (!has_video_) return E_NOINTERFACE;
    f();
    return S_OK;
  }
  template <class F>
  HRESULT get_video(F f) {
    std::lock_guard g(mu_);
    if (!has_video_) return E_NOINTERFACE;
    return f();
  }
  template <class T>
  HRESULT get_value(T* out, const T& value) {
    if (!out) return E_POINTER;
    return get_video([&] {
      *out = value;
      return S_OK;
    });
  }

  std::atomic<ULONG> refs_{1};
  std::mutex mu_;
  std::mutex end_mu_;  // guards reported_; taken alone or inside mu_
  std::vector<HRESULT> reported_;
  std::condition_variable cv_;
  HANDLE event_ = nullptr;
  std::deque<Event> events_;
  std::vector<Rendered> rendered_;
  std::map<std::string, IBaseFilter*> filters_;
  int unnamed_ = 0;
  FILTER_STATE state_ = State_Stopped;
  bool complete_sent_ = false;
  double duration_ = 0, stop_ = 0, rate_ = 1.0;
  bool has_audio_ = false, has_video_ = false;
  LONG volume_ = 0, balance_ = 0;
  std::u16string caption_;
  LONG style_ = kDefaultStyle, style_ex_ = 0, auto_show_ = OATRUE, window_state_ = 1, palette_ = OAFALSE;
  LONG visible_ = OAFALSE, left_ = 0, top_ = 0, width_ = 0, height_ = 0, border_ = 0, full_screen_ = OAFALSE;
  LONG cursor_hidden_ = OAFALSE, video_w_ = 0, video_h_ = 0;
  OAHWND owner_ = 0, drain_ = 0;
};

std::mutex g_classes_mu;
std::map<GUID, FilterFactory>& filter_classes() {
  static std::map<GUID, FilterFactory> m;
  return m;
}

}  // namespace

HRESULT create_instance(REFCLSID clsid, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (clsid == CLSID_FilterGraph) {
    auto* g = new Graph();
    const HRESULT hr = g->QueryInterface(iid, out);
    g->Release();
    return hr;
  }
  FilterFactory factory;
  {
    std::lock_guard g(g_classes_mu);
    auto it = filter_classes().find(clsid);
    if (it == filter_classes().end()) return REGDB_E_CLASSNOTREG;
    factory = it->second;
  }
  IBaseFilter* filter = nullptr;
  HRESULT hr = factory(&filter);
  if (FAILED(hr)) return hr;
  if (!filter) return E_FAIL;
  hr = filter->QueryInterface(iid, out);
  filter->Release();
  return hr;
}

void register_filter_class(REFCLSID clsid, FilterFactory factory) {
  std::lock_guard g(g_classes_mu);
  if (factory) filter_classes()[clsid] = std::move(factory);
  else filter_classes().erase(clsid);
}

HRESULT raise_graph_event(IUnknown* graph, LONG code, LONG_PTR p1, LONG_PTR p2) {
  if (!graph) return E_POINTER;
  void* self = nullptr;
  if (FAILED(graph->QueryInterface(IID_GraphSelf, &self)) || !self) return E_NOINTERFACE;
  return static_cast<Graph*>(self)->raise(code, p1, p2);
}

}  // namespace platform::media

#include "platform/media/graph.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "file_source.h"
#include "filters/builtin.h"
#include "filters/media_filters.h"
#include "internal.h"
#include "platform/clock.h"
#include "platform/com/com.h"
#include "platform/com/object.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/objects.h"
#include "platform/media/filterreg.h"
#include "platform/media/refclock.h"
#include "platform/media/renderer.h"
#include "platform/media/source.h"
#include "platform/text.h"
#include "video_window.h"

namespace platform::media {
namespace {

using platform::com::ComPtr;

// Asked of a graph by this layer to find its own object behind an interface.
constexpr IID IID_GraphSelf = platform::com::guid("{6D1F3E0A-2B44-4C1B-9A53-7A0E5C2B9F11}");

constexpr LONG kDefaultStyle = 0x06CF0000;  // overlapped window, clipping siblings and children
constexpr double kEndTolerance = 1e-6;
constexpr int kMaxChain = 4;  // intermediate filters on one connection
constexpr DWORD kStopWhenReadyMs = 10000;
constexpr int kPrerollMs = 1000;

struct Event {
  LONG code;
  LONG_PTR p1, p2;
};

// A file rendered by RenderFile: its length and the timekeeper that plays it on the clock.
struct Rendered {
  std::unique_ptr<Renderer> renderer;
  MediaInfo info;
};

// ---- Pins -------------------------------------------------------------------------------------

std::vector<ComPtr<IPin>> pins_of(IBaseFilter* filter) {
  std::vector<ComPtr<IPin>> out;
  ComPtr<IEnumPins> e;
  if (FAILED(filter->EnumPins(reinterpret_cast<IEnumPins**>(e.out()))) || !e) return out;
  for (;;) {
    IPin* p = nullptr;
    ULONG got = 0;
    if (e->Next(1, &p, &got) != S_OK || got != 1 || !p) break;
    out.emplace_back(p);
  }
  return out;
}

PIN_DIRECTION direction_of(IPin* pin) {
  PIN_DIRECTION d = PINDIR_INPUT;
  pin->QueryDirection(&d);
  return d;
}

std::vector<ComPtr<IPin>> pins_of(IBaseFilter* filter, PIN_DIRECTION dir) {
  std::vector<ComPtr<IPin>> out;
  for (auto& p : pins_of(filter))
    if (direction_of(p.get()) == dir) out.push_back(p);
  return out;
}

ComPtr<IPin> peer_of(IPin* pin) {
  IPin* other = nullptr;
  if (FAILED(pin->ConnectedTo(&other))) return {};
  return ComPtr<IPin>(other);
}

ComPtr<IBaseFilter> owner_of(IPin* pin) {
  PIN_INFO info{};
  if (FAILED(pin->QueryPinInfo(&info))) return {};
  return ComPtr<IBaseFilter>(info.pFilter);
}

std::vector<CMediaType> types_of(IPin* pin) {
  std::vector<CMediaType> out;
  ComPtr<IEnumMediaTypes> e;
  if (FAILED(pin->EnumMediaTypes(reinterpret_cast<IEnumMediaTypes**>(e.out()))) || !e) return out;
  for (int i = 0; i < 64; ++i) {
    AM_MEDIA_TYPE* mt = nullptr;
    ULONG got = 0;
    if (e->Next(1, &mt, &got) != S_OK || got != 1 || !mt) break;
    out.emplace_back(*mt);
    DeleteMediaType(mt);
  }
  return out;
}

bool guid_matches(const GUID& a, const GUID& b) {
  return a == GUID_NULL || b == GUID_NULL || a == b;
}

// Whether a filter's registered input takes one of the types an output pin offers.
bool takes_any(const FilterSetup& setup, const std::vector<CMediaType>& offered) {
  for (const PinSetup& pin : setup.pins) {
    if (pin.output) continue;
    for (const auto& [major, minor] : pin.types) {
      if (offered.empty() && major == GUID_NULL) return true;
      for (const CMediaType& t : offered)
        if (guid_matches(major, t.majortype) && guid_matches(minor, t.subtype)) return true;
    }
  }
  return false;
}

bool has_output(const FilterSetup& setup) {
  return std::any_of(setup.pins.begin(), setup.pins.end(),
                     [](const PinSetup& p) { return p.output; });
}

// A filter the graph may add to connect or render a pin.
struct Candidate {
  FilterSetup setup;
  std::function<HRESULT(IBaseFilter**)> make;
};

// The media library's filters and those in the class store, by merit (the highest
// first); filters the graph must never pick by itself are left out.
std::vector<Candidate> candidates_for(const std::vector<CMediaType>& offered, bool renderers) {
  std::vector<Candidate> out;
  for (const detail::BuiltinFilter& b : detail::builtin_filters()) {
    if (b.setup.merit <= MERIT_DO_NOT_USE || !takes_any(b.setup, offered)) continue;
    if (!renderers && !has_output(b.setup)) continue;
    out.push_back({b.setup, b.make});
  }
  for (FilterSetup& f : registered_filters()) {
    if (f.merit <= MERIT_DO_NOT_USE || !takes_any(f, offered)) continue;
    if (!renderers && !has_output(f)) continue;
    const CLSID clsid = f.clsid;
    out.push_back({std::move(f), [clsid](IBaseFilter** made) {
                     return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                             reinterpret_cast<void**>(made));
                   }});
  }
  std::stable_sort(out.begin(), out.end(), [](const Candidate& a, const Candidate& b) {
    return a.setup.merit > b.setup.merit;
  });
  return out;
}

class Graph;
class FilterEnum;

class Graph final : public IGraphBuilder,
                    public IMediaControl,
                    public IMediaEvent,
                    public IMediaPosition,
                    public IVideoWindow,
                    public IBasicAudio,
                    public IMediaFilter,
                    public IMediaEventSink {
 public:
  Graph() = default;

  ~Graph() {
    // A stream thread still delivering may report its end meanwhile: it must find the
    // graph no longer running before the renderers it would ask go.
    {
      std::lock_guard e(ev_mu_);
      running_ = false;
    }
    // The renderers' alarm threads may be calling back into the graph: end them before
    // anything else goes.
    for (auto& r : rendered_) r.renderer.reset();
    {
      std::lock_guard g(mu_);
      if (state_ != State_Stopped)
        for (IBaseFilter* f : order()) f->Stop();
      // A renderer kept by someone else must not draw into (or report the closing of) the
      // window of a graph that is gone; with the streams stopped the window goes here, on
      // the thread that made it.
      for (auto& [name, f] : filters_)
        if (auto t = ask_video_target(f)) t->SetVideoWindow(nullptr);
      window_.reset();
      // Connections hold their peers: every one is taken apart before the filters go.
      for (auto& [name, f] : filters_)
        for (auto& p : pins_of(f)) p->Disconnect();
      for (auto& [name, f] : filters_) {
        f->SetSyncSource(nullptr);
        f->JoinFilterGraph(nullptr, nullptr);
        f->Release();
      }
      filters_.clear();
    }
    if (clock_) clock_->Release();
    if (event_) CloseHandle(event_);
  }

  // IUnknown.
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IGraphBuilder || iid == IID_IFilterGraph)
      *out = static_cast<IGraphBuilder*>(this);
    else if (iid == IID_IMediaControl)
      *out = static_cast<IMediaControl*>(this);
    else if (iid == IID_IMediaEvent)
      *out = static_cast<IMediaEvent*>(this);
    else if (iid == IID_IMediaPosition)
      *out = static_cast<IMediaPosition*>(this);
    else if (iid == IID_IVideoWindow)
      *out = static_cast<IVideoWindow*>(this);
    else if (iid == IID_IBasicAudio)
      *out = static_cast<IBasicAudio*>(this);
    else if (iid == IID_IMediaFilter || iid == IID_IPersist)
      *out = static_cast<IMediaFilter*>(this);
    else if (iid == IID_IMediaEventSink)
      *out = static_cast<IMediaEventSink*>(this);
    else if (iid == IID_GraphSelf) {
      *out = this;
      return S_OK;  // not counted: used only while the caller holds a reference
    } else
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }

  // ---- IFilterGraph ----------------------------------------------------------------------------
  HRESULT AddFilter(IBaseFilter* filter, LPCWSTR name) override {
    if (!filter) return E_POINTER;
    std::lock_guard g(mu_);
    for (auto& [n, f] : filters_)
      if (f == filter) return VFW_E_DUPLICATE_NAME;
    std::string n = name ? platform::com::utf8_from_olestr(name) : "";
    if (n.empty()) {
      FILTER_INFO info{};
      if (SUCCEEDED(filter->QueryFilterInfo(&info))) {
        if (info.pGraph) info.pGraph->Release();
        std::u16string own(info.achName);
        n = platform::text::utf16_to_utf8(own);
      }
      if (n.empty() || has_name(n)) n = unique_name(n.empty() ? "Filter" : n);
    }
    if (has_name(n)) return VFW_E_DUPLICATE_NAME;
    filter->AddRef();
    filters_.emplace_back(n, filter);
    const std::u16string wide = platform::text::utf8_to_utf16(n);
    const HRESULT hr = filter->JoinFilterGraph(this, wide.c_str());
    if (FAILED(hr)) {
      filters_.pop_back();
      filter->Release();
      return hr;
    }
    if (clock_) filter->SetSyncSource(clock_);
    return S_OK;
  }
  HRESULT RemoveFilter(IBaseFilter* filter) override {
    std::lock_guard g(mu_);
    for (auto it = filters_.begin(); it != filters_.end(); ++it) {
      if (it->second != filter) continue;
      if (state_ != State_Stopped) filter->Stop();
      for (auto& p : pins_of(filter)) {
        if (ComPtr<IPin> other = peer_of(p.get())) other->Disconnect();
        p->Disconnect();
      }
      filter->SetSyncSource(nullptr);
      filter->JoinFilterGraph(nullptr, nullptr);
      filters_.erase(it);
      filter->Release();
      return S_OK;
    }
    return VFW_E_NOT_FOUND;
  }
  HRESULT EnumFilters(IEnumFilters** out) override;
  HRESULT FindFilterByName(LPCWSTR name, IBaseFilter** out) override {
    if (!name || !out) return E_POINTER;
    *out = nullptr;
    std::lock_guard g(mu_);
    const std::string wanted = platform::com::utf8_from_olestr(name);
    for (auto& [n, f] : filters_) {
      if (n != wanted) continue;
      f->AddRef();
      *out = f;
      return S_OK;
    }
    return VFW_E_NOT_FOUND;
  }
  HRESULT ConnectDirect(IPin* out, IPin* in, const AM_MEDIA_TYPE* mt) override {
    if (!out || !in) return E_POINTER;
    std::lock_guard g(mu_);
    if (!in_graph(out) || !in_graph(in)) return VFW_E_NOT_IN_GRAPH;
    if (direction_of(out) != PINDIR_OUTPUT || direction_of(in) != PINDIR_INPUT)
      return VFW_E_INVALID_DIRECTION;
    return out->Connect(in, mt);
  }
  HRESULT Reconnect(IPin* pin) override {
    if (!pin) return E_POINTER;
    std::lock_guard g(mu_);
    ComPtr<IPin> other = peer_of(pin);
    if (!other) return VFW_E_NOT_CONNECTED;
    const bool output = direction_of(pin) == PINDIR_OUTPUT;
    IPin* out = output ? pin : other.get();
    IPin* in = output ? other.get() : pin;
    out->Disconnect();
    in->Disconnect();
    return out->Connect(in, nullptr);
  }
  HRESULT Disconnect(IPin* pin) override {
    if (!pin) return E_POINTER;
    std::lock_guard g(mu_);
    return pin->Disconnect();
  }
  HRESULT SetDefaultSyncSource() override {
    std::lock_guard g(mu_);
    ComPtr<IReferenceClock> c = filter_clock();
    return set_clock(c ? c.get() : make_system_clock().get(), true);
  }

  // ---- IGraphBuilder ---------------------------------------------------------------------------
  HRESULT Connect(IPin* out, IPin* in) override {
    if (!out || !in) return E_POINTER;
    std::lock_guard g(mu_);
    if (!in_graph(out) || !in_graph(in)) return VFW_E_NOT_IN_GRAPH;
    if (direction_of(out) != PINDIR_OUTPUT || direction_of(in) != PINDIR_INPUT)
      return VFW_E_INVALID_DIRECTION;
    if (ComPtr<IPin> p = peer_of(out)) return VFW_E_ALREADY_CONNECTED;
    return connect(out, in, 0);
  }
  HRESULT Render(IPin* out) override {
    if (!out) return E_POINTER;
    std::lock_guard g(mu_);
    if (!in_graph(out)) return VFW_E_NOT_IN_GRAPH;
    if (direction_of(out) != PINDIR_OUTPUT) return VFW_E_INVALID_DIRECTION;
    if (ComPtr<IPin> p = peer_of(out)) return VFW_E_ALREADY_CONNECTED;
    return render(out, 0);
  }
  HRESULT RenderFile(LPCWSTR file, LPCWSTR) override {
    if (!file) return E_POINTER;
    return render_file(platform::com::utf8_from_olestr(file));
  }
  HRESULT AddSourceFilter(LPCWSTR, LPCWSTR, IBaseFilter**) override { return E_NOTIMPL; }
  HRESULT SetLogFile(uintptr_t) override { return S_OK; }
  HRESULT Abort() override { return S_OK; }
  HRESULT ShouldOperationContinue() override { return S_OK; }

  // ---- IMediaControl, IMediaFilter
  // -----------------------------------------------------------------
  HRESULT Run() override {
    // From stopped, the streams start paused and the run starts once every renderer holds
    // its first sample; else the first pictures come late by the time the source and the
    // decoders take to start.
    bool stopped = false;
    {
      std::lock_guard g(mu_);
      stopped = state_ == State_Stopped;
    }
    if (stopped) preroll();
    std::lock_guard g(mu_);
    const uint64_t now = clock().now_ms();
    // The stream time goes on from where a pause held it.
    const uint64_t held = state_ == State_Paused ? paused_at_ms_ : 0;
    return run(static_cast<REFERENCE_TIME>(now - std::min(now, held)) * MILLISECONDS);
  }
  HRESULT Run(REFERENCE_TIME start) override {
    std::lock_guard g(mu_);
    return run(start);
  }
  HRESULT Pause() override {
    std::lock_guard g(mu_);
    if (state_ == State_Running) {
      const uint64_t now = clock().now_ms();
      const uint64_t start =
          static_cast<uint64_t>(std::max<REFERENCE_TIME>(0, start_ / MILLISECONDS));
      paused_at_ms_ = now > start ? now - start : 0;
    } else if (state_ == State_Stopped) {
      paused_at_ms_ = 0;
      ensure_clock();
      restart_completion();
    }
    refresh_locked();
    show_pictures();
    HRESULT result = S_OK;
    for (IBaseFilter* f : order()) {
      const HRESULT hr = f->Pause();
      if (FAILED(hr) && SUCCEEDED(result)) result = hr;
    }
    for (auto& r : rendered_) r.renderer->pause();
    state_ = State_Paused;
    set_running(false);
    auto_show();
    return result;
  }
  HRESULT Stop() override {
    std::lock_guard g(mu_);
    refresh_locked();
    HRESULT result = S_OK;
    for (IBaseFilter* f : order()) {
      const HRESULT hr = f->Stop();
      if (FAILED(hr) && SUCCEEDED(result)) result = hr;
    }
    for (auto& r : rendered_) r.renderer->stop();
    state_ = State_Stopped;
    // The next run goes on from where this one stopped.
    reposition(timeline_position());
    paused_at_ms_ = 0;
    set_running(false);
    restart_completion();
    return result;
  }
  HRESULT GetState(LONG timeout_ms, OAFilterState* state) override {
    if (!state) return E_POINTER;
    FILTER_STATE s = State_Stopped;
    const HRESULT hr = GetState(static_cast<DWORD>(timeout_ms), &s);
    *state = s;
    return hr;
  }
  HRESULT GetState(DWORD timeout_ms, FILTER_STATE* state) override {
    if (!state) return E_POINTER;
    std::lock_guard g(mu_);
    refresh_locked();
    *state = state_;
    // A filter still on its way to the graph's state (a renderer waiting for its first
    // sample) answers within the time-out, or the graph reports the transition.
    const uint64_t deadline = timeout_ms == INFINITE ? UINT64_MAX : clock().now_ms() + timeout_ms;
    for (IBaseFilter* f : order()) {
      const uint64_t now = clock().now_ms();
      const DWORD left = deadline == UINT64_MAX
                             ? INFINITE
                             : static_cast<DWORD>(deadline > now ? deadline - now : 0);
      FILTER_STATE fs;
      const HRESULT hr = f->GetState(left, &fs);
      if (hr == VFW_S_STATE_INTERMEDIATE) return VFW_S_STATE_INTERMEDIATE;
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  }
  HRESULT RenderFile(BSTR file) override {
    if (!file) return E_POINTER;
    return render_file(platform::com::utf8_from_bstr(file));
  }
  HRESULT StopWhenReady() override {
    // Paused first, so that the renderers keep what they show; stopped once every filter
    // has finished pausing.
    Pause();
    OAFilterState s;
    GetState(static_cast<LONG>(kStopWhenReadyMs), &s);
    return Stop();
  }
  HRESULT GetClassID(CLSID* clsid) override {
    if (!clsid) return E_POINTER;
    *clsid = CLSID_FilterGraph;
    return S_OK;
  }
  HRESULT SetSyncSource(IReferenceClock* c) override {
    std::lock_guard g(mu_);
    if (state_ != State_Stopped) return VFW_E_NOT_STOPPED;
    return set_clock(c, true);
  }
  HRESULT GetSyncSource(IReferenceClock** c) override {
    if (!c) return E_POINTER;
    std::lock_guard g(mu_);
    ensure_clock();
    *c = clock_;
    if (clock_) clock_->AddRef();
    return S_OK;
  }

  // ---- IMediaEventSink
  // ---------------------------------------------------------------------------
  HRESULT Notify(LONG code, LONG_PTR p1, LONG_PTR p2) override {
    std::lock_guard g(ev_mu_);
    if (is_end(code)) ++ends_;
    // Told whether or not the graph runs: a file that cannot be read while paused is
    // still a fault its owner has to hear of.
    if (code == EC_ERRORABORT && listener_) listener_(code);
    if (code == EC_COMPLETE) {
      // One from each renderer; the owner hears one when all have come.
      completed_.insert(reinterpret_cast<IBaseFilter*>(p2));
      check_complete();
      return S_OK;
    }
    if (code == EC_ERRORABORT || code == EC_USERABORT) {
      end_with(code, p1, p2);
      return S_OK;
    }
    push(code, p1, p2);
    return S_OK;
  }

  // ---- IMediaEvent
  // -------------------------------------------------------------------------------
  HRESULT GetEventHandle(OAEVENT* handle) override {
    if (!handle) return E_POINTER;
    std::lock_guard g(ev_mu_);
    // Made when first asked for: a graph that only measures a file needs no kernel object.
    // It is set while events are queued.
    if (!event_) event_ = CreateEventA(nullptr, TRUE, events_.empty() ? FALSE : TRUE, nullptr);
    if (!event_) return E_OUTOFMEMORY;
    *handle = reinterpret_cast<OAEVENT>(event_);
    return S_OK;
  }
  HRESULT GetEvent(LONG* code, LONG_PTR* p1, LONG_PTR* p2, LONG timeout_ms) override {
    if (!code || !p1 || !p2) return E_POINTER;
    std::unique_lock lock(ev_mu_);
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
    std::unique_lock lock(ev_mu_);
    if (!running_) return VFW_E_WRONG_STATE;
    const bool got = platform::clock().wait_for(lock, cv_, static_cast<uint32_t>(timeout_ms), [&] {
      refresh();
      return std::any_of(events_.begin(), events_.end(),
                         [](const Event& e) { return is_end(e.code); });
    });
    if (!got) return E_ABORT;
    for (const Event& e : events_)
      if (is_end(e.code)) *code = e.code;
    return S_OK;
  }
  HRESULT CancelDefaultHandling(LONG) override { return S_OK; }
  HRESULT RestoreDefaultHandling(LONG) override { return S_OK; }
  HRESULT FreeEventParams(LONG, LONG_PTR, LONG_PTR) override {
    return S_OK;
  }  // no event carries owned data

  // ---- IMediaPosition ---------------------------------------------------------------------------
  HRESULT get_Duration(REFTIME* length) override {
    if (!length) return E_POINTER;
    std::lock_guard g(mu_);
    if (rendered_.empty()) return E_NOTIMPL;
    *length = duration_;
    return S_OK;
  }
  HRESULT put_CurrentPosition(REFTIME time) override {
    std::lock_guard g(mu_);
    if (rendered_.empty()) return E_NOTIMPL;
    if (!(time >= 0)) return E_INVALIDARG;
    time = std::min(time, duration_);
    for (auto& r : rendered_) r.renderer->seek(std::min(time, r.info.duration));
    reposition(time);
    restart_completion();
    return S_OK;
  }
  HRESULT get_CurrentPosition(REFTIME* time) override {
    if (!time) return E_POINTER;
    std::lock_guard g(mu_);
    if (rendered_.empty()) return E_NOTIMPL;
    refresh_locked();
    *time = timeline_position();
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
    if (rendered_.empty()) return E_NOTIMPL;
    if (!(time >= 0)) return E_INVALIDARG;
    {
      std::lock_guard e(ev_mu_);
      stop_ = std::min(time, duration_);
    }
    for (auto& r : rendered_) r.renderer->set_stop(std::min(stop_, r.info.duration));
    for (auto& [n, f] : filters_)
      if (auto p = ask_positions(f)) p->SetStop(stop_ < duration_ ? stop_ : -1);
    restart_completion();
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
    if (rate == rate_) return S_OK;
    rate_ = rate;
    for (auto& r : rendered_) r.renderer->set_rate(rate);
    reposition(timeline_position());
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

  // ---- IBasicAudio
  // -------------------------------------------------------------------------------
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

  // ---- IVideoWindow: the window's state; the presenter shows it once there is one ---------------
  HRESULT put_Caption(BSTR caption) override {
    return set_video([&] {
      caption_ = caption ? std::u16string(caption, SysStringLen(caption)) : u"";
      if (window_) window_->set_caption(caption_);
    });
  }
  HRESULT get_Caption(BSTR* caption) override {
    if (!caption) return E_POINTER;
    return get_video([&] {
      *caption = SysAllocStringLen(caption_.data(), static_cast<UINT>(caption_.size()));
      return *caption ? S_OK : E_OUTOFMEMORY;
    });
  }
  HRESULT put_WindowStyle(LONG v) override {
    return set_video([&] {
      style_ = v;
      if (window_) window_->set_style(v);
    });
  }
  HRESULT get_WindowStyle(LONG* v) override { return get_value(v, style_); }
  HRESULT put_WindowStyleEx(LONG v) override {
    return set_video([&] {
      style_ex_ = v;
      if (window_) window_->set_style_ex(v);
    });
  }
  HRESULT get_WindowStyleEx(LONG* v) override { return get_value(v, style_ex_); }
  HRESULT put_AutoShow(LONG v) override {
    return set_video([&] { auto_show_ = v ? OATRUE : OAFALSE; });
  }
  HRESULT get_AutoShow(LONG* v) override { return get_value(v, auto_show_); }
  HRESULT put_WindowState(LONG v) override {
    return set_video([&] { window_state_ = v; });
  }
  HRESULT get_WindowState(LONG* v) override { return get_value(v, window_state_); }
  HRESULT put_BackgroundPalette(LONG v) override {
    return set_video([&] { palette_ = v; });
  }
  HRESULT get_BackgroundPalette(LONG* v) override { return get_value(v, palette_); }
  HRESULT put_Visible(LONG v) override {
    return set_video([&] {
      visible_ = v ? OATRUE : OAFALSE;
      if (window_) window_->set_visible(visible_);
    });
  }
  HRESULT get_Visible(LONG* v) override { return get_value(v, visible_); }
  HRESULT put_Left(LONG v) override {
    return set_video([&] {
      left_ = v;
      place_window();
    });
  }
  HRESULT get_Left(LONG* v) override { return get_value(v, left_); }
  HRESULT put_Width(LONG v) override {
    if (v < 0) return E_INVALIDARG;
    return set_video([&] {
      width_ = v;
      place_window();
    });
  }
  HRESULT get_Width(LONG* v) override { return get_value(v, width_); }
  HRESULT put_Top(LONG v) override {
    return set_video([&] {
      top_ = v;
      place_window();
    });
  }
  HRESULT get_Top(LONG* v) override { return get_value(v, top_); }
  HRESULT put_Height(LONG v) override {
    if (v < 0) return E_INVALIDARG;
    return set_video([&] {
      height_ = v;
      place_window();
    });
  }
  HRESULT get_Height(LONG* v) override { return get_value(v, height_); }
  HRESULT put_Owner(OAHWND v) override {
    return set_video([&] {
      owner_ = v;
      if (window_) window_->set_owner(reinterpret_cast<HWND>(v));
    });
  }
  HRESULT get_Owner(OAHWND* v) override { return get_value(v, owner_); }
  HRESULT put_MessageDrain(OAHWND v) override {
    return set_video([&] {
      drain_ = v;
      if (window_) window_->set_drain(reinterpret_cast<HWND>(v));
    });
  }
  HRESULT get_MessageDrain(OAHWND* v) override { return get_value(v, drain_); }
  HRESULT get_BorderColor(LONG* v) override { return get_value(v, border_); }
  HRESULT put_BorderColor(LONG v) override {
    return set_video([&] {
      border_ = v;
      if (window_) window_->set_border(static_cast<DWORD>(v));
    });
  }
  HRESULT get_FullScreenMode(LONG* v) override { return get_value(v, full_screen_); }
  HRESULT put_FullScreenMode(LONG v) override {
    return set_video([&] {
      full_screen_ = v ? OATRUE : OAFALSE;
      if (window_) window_->set_full_screen(full_screen_);
    });
  }
  HRESULT SetWindowForeground(LONG) override {
    return set_video([] {});
  }
  HRESULT NotifyOwnerMessage(OAHWND, LONG, LONG_PTR, LONG_PTR) override {
    return set_video([] {});
  }
  HRESULT SetWindowPosition(LONG l, LONG t, LONG w, LONG h) override {
    if (w < 0 || h < 0) return E_INVALIDARG;
    return set_video([&] {
      left_ = l, top_ = t, width_ = w, height_ = h;
      place_window();
    });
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
  HRESULT GetRestorePosition(LONG* l, LONG* t, LONG* w, LONG* h) override {
    return GetWindowPosition(l, t, w, h);
  }
  HRESULT HideCursor(LONG v) override {
    return set_video([&] { cursor_hidden_ = v ? OATRUE : OAFALSE; });
  }
  HRESULT IsCursorHidden(LONG* v) override { return get_value(v, cursor_hidden_); }

  void set_listener(std::function<void(LONG)> listener) {
    std::lock_guard g(ev_mu_);
    listener_ = std::move(listener);
  }
  bool paint(HDC dc, const RECT& area) {
    std::lock_guard g(mu_);
    if (!window_) return false;
    window_->paint(dc, area);
    return true;
  }

  HRESULT raise(LONG code, LONG_PTR p1, LONG_PTR p2) {
    std::lock_guard g(ev_mu_);
    push(code, p1, p2);
    return S_OK;
  }

  // A copy of the filter list for an enumerator (each with a reference).
  std::vector<IBaseFilter*> filter_snapshot() {
    std::lock_guard g(mu_);
    std::vector<IBaseFilter*> out;
    for (auto& [n, f] : filters_) {
      f->AddRef();
      out.push_back(f);
    }
    return out;
  }

 private:
  static bool is_end(LONG code) {
    return code == EC_COMPLETE || code == EC_USERABORT || code == EC_ERRORABORT;
  }

  bool has_name(const std::string& name) const {
    return std::any_of(filters_.begin(), filters_.end(),
                       [&](const auto& e) { return e.first == name; });
  }
  std::string unique_name(const std::string& base) {
    if (!has_name(base)) return base;
    for (int i = 2;; ++i) {
      std::string n = base + " " + std::to_string(i);
      if (!has_name(n)) return n;
    }
  }

  bool in_graph(IPin* pin) {
    ComPtr<IBaseFilter> owner = owner_of(pin);
    if (!owner) return false;
    for (auto& [n, f] : filters_)
      if (f == owner.get()) return true;
    return false;
  }

  // Every filter, those downstream before those that feed them (the order of state
  // changes: a filter stops before the one that feeds it, so a streaming thread blocked
  // downstream always wakes).
  std::vector<IBaseFilter*> order() {
    std::vector<IBaseFilter*> out;
    std::set<IBaseFilter*> seen;
    std::function<void(IBaseFilter*)> visit = [&](IBaseFilter* f) {
      if (!seen.insert(f).second) return;
      for (auto& p : pins_of(f, PINDIR_OUTPUT)) {
        ComPtr<IPin> other = peer_of(p.get());
        if (!other) continue;
        ComPtr<IBaseFilter> next = owner_of(other.get());
        if (next) visit(next.get());
      }
      out.push_back(f);
    };
    for (auto& [n, f] : filters_) visit(f);
    // Only filters of this graph (a peer outside it is not ours to drive).
    std::erase_if(out, [&](IBaseFilter* f) {
      return std::none_of(filters_.begin(), filters_.end(), [&](auto& e) { return e.second == f; });
    });
    return out;
  }

  // The filters that end a stream: inputs connected, no output pin.
  std::set<IBaseFilter*> renderers() {
    std::set<IBaseFilter*> out;
    for (auto& [n, f] : filters_) {
      bool input = false, output = false;
      for (auto& p : pins_of(f)) {
        if (direction_of(p.get()) == PINDIR_OUTPUT)
          output = true;
        else if (ComPtr<IPin> other = peer_of(p.get()))
          input = true;
      }
      if (input && !output) out.insert(f);
    }
    return out;
  }

  static ComPtr<IReferenceClock> make_system_clock() {
    HRESULT hr = S_OK;
    CUnknown* c = CSystemClock::CreateInstance(nullptr, &hr);
    IReferenceClock* clock = nullptr;
    if (c) c->NonDelegatingQueryInterface(IID_IReferenceClock, reinterpret_cast<void**>(&clock));
    return ComPtr<IReferenceClock>(clock);
  }

  HRESULT set_clock(IReferenceClock* c, bool chosen) {
    if (c) c->AddRef();
    if (clock_) clock_->Release();
    clock_ = c;
    clock_chosen_ = chosen;
    for (auto& [n, f] : filters_) f->SetSyncSource(clock_);
    return S_OK;
  }

  // A clock a filter of the graph offers (the sound renderer's: the time of the sound
  // being heard, so that pictures follow the sound); null when none does.
  ComPtr<IReferenceClock> filter_clock() {
    for (auto& [n, f] : filters_) {
      IReferenceClock* c = nullptr;
      if (SUCCEEDED(f->QueryInterface(IID_IReferenceClock, reinterpret_cast<void**>(&c))) && c)
        return ComPtr<IReferenceClock>(c);
    }
    return {};
  }

  // Unless the owner chose a clock (or none) itself: a filter's clock, else the system
  // clock. A stopped graph takes a filter's clock that came with a filter added since.
  void ensure_clock() {
    if (clock_chosen_ || (clock_ && state_ != State_Stopped)) return;
    ComPtr<IReferenceClock> c = filter_clock();
    if (c && c.get() != clock_)
      set_clock(c.get(), false);
    else if (!clock_)
      set_clock(make_system_clock().get(), false);
  }

  // Pauses a graph that has renderers of ours and waits until each has taken a sample
  // more, for at most kPrerollMs of real time (a stream may have nothing to give).
  void preroll() {
    std::vector<std::pair<ComPtr<detail::IRenderedSamples>, uint64_t>> renderers_seen;
    {
      std::lock_guard g(mu_);
      for (IBaseFilter* f : renderers()) {
        detail::IRenderedSamples* r = nullptr;
        uint64_t n = 0;
        if (SUCCEEDED(
                f->QueryInterface(detail::IRenderedSamples::kIID, reinterpret_cast<void**>(&r))) &&
            SUCCEEDED(r->GetRendered(&n, nullptr)))
          renderers_seen.emplace_back(ComPtr<detail::IRenderedSamples>(r), n);
        else if (r)
          r->Release();
      }
    }
    if (renderers_seen.empty()) return;  // nothing to wait for
    const uint64_t ends = ends_seen();
    Pause();
    // A stream that ends or fails first (an empty or damaged file) gives nothing to wait for.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPrerollMs);
    for (auto& [r, before] : renderers_seen) {
      uint64_t n = before;
      while (SUCCEEDED(r->GetRendered(&n, nullptr)) && n == before && ends_seen() == ends &&
             std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  uint64_t ends_seen() {
    std::lock_guard e(ev_mu_);
    return ends_;
  }

  HRESULT run(REFERENCE_TIME start) {
    ensure_clock();
    refresh_locked();
    show_pictures();
    start_ = start;
    // Asked of the pins before the event lock: a streaming thread reports events while it
    // holds its filter's locks.
    std::set<IBaseFilter*> ends = renderers();
    {
      std::lock_guard e(ev_mu_);
      running_ = true;
      complete_sent_ = false;
      // A renderer that reached its end while paused does not report it again.
      if (state_ == State_Stopped) completed_.clear();
      expected_ = std::move(ends);
      clocked_ = clock_ != nullptr;
      if (held_abort_) {
        const Event held = *held_abort_;
        held_abort_.reset();
        end_with(held.code, held.p1, held.p2);
      }
    }
    HRESULT result = S_OK;
    for (IBaseFilter* f : order()) {
      const HRESULT hr = f->Run(start);
      if (FAILED(hr) && SUCCEEDED(result)) result = hr;
    }
    for (auto& r : rendered_) r.renderer->run();
    state_ = State_Running;
    auto_show();
    refresh_locked();
    return result;
  }

  void set_running(bool running) {
    std::lock_guard e(ev_mu_);
    running_ = running;
  }

  // After a seek or a new stop time the end comes anew.
  void restart_completion() {
    std::lock_guard e(ev_mu_);
    complete_sent_ = false;
    completed_.clear();
    held_abort_.reset();
  }

  // ---- Connection
  // -----------------------------------------------------------------------------------
  HRESULT connect(IPin* out, IPin* in, int depth) {
    HRESULT hr = out->Connect(in, nullptr);
    if (SUCCEEDED(hr) || depth >= kMaxChain) return hr;
    const std::vector<CMediaType> offered = types_of(out);
    ComPtr<IBaseFilter> from = owner_of(out);
    CLSID from_class{};
    if (from) from->GetClassID(&from_class);
    for (Candidate& c : candidates_for(offered, false)) {
      if (c.setup.clsid == from_class && from_class != GUID_NULL) continue;
      ComPtr<IBaseFilter> f;
      if (!add_candidate(c, &f)) continue;
      if (connect_through(out, f.get(),
                          [&](IPin* next) { return SUCCEEDED(connect(next, in, depth + 1)); }))
        return S_OK;
      remove_candidate(f.get());
    }
    return VFW_E_CANNOT_CONNECT;
  }

  HRESULT render(IPin* out, int depth) {
    if (depth > kMaxChain) return VFW_E_CANNOT_RENDER;
    // Filters already in the graph with a free input come first: an owner may have added
    // the one it wants.
    for (auto& [n, f] : std::vector<std::pair<std::string, IBaseFilter*>>(filters_)) {
      ComPtr<IBaseFilter> owner = owner_of(out);
      if (f == owner.get()) continue;
      for (auto& in : pins_of(f, PINDIR_INPUT)) {
        if (ComPtr<IPin> p = peer_of(in.get())) continue;
        if (FAILED(out->Connect(in.get(), nullptr))) continue;
        if (render_outputs(f, depth)) return S_OK;
        out->Disconnect();
        in->Disconnect();
      }
    }
    for (Candidate& c : candidates_for(types_of(out), true)) {
      ComPtr<IBaseFilter> f;
      if (!add_candidate(c, &f)) continue;
      if (connect_through(out, f.get(), [&](IPin*) { return true; }) &&
          render_outputs(f.get(), depth))
        return S_OK;
      remove_candidate(f.get());
    }
    return VFW_E_CANNOT_RENDER;
  }

  // Renders the outputs of a filter just connected: true when it has none (a renderer)
  // or at least one of them was rendered.
  bool render_outputs(IBaseFilter* f, int depth) {
    auto outputs = pins_of(f, PINDIR_OUTPUT);
    if (outputs.empty()) return true;
    bool any = false;
    for (auto& p : outputs) {
      if (ComPtr<IPin> peer = peer_of(p.get())) {
        any = true;
        continue;
      }
      if (SUCCEEDED(render(p.get(), depth + 1))) any = true;
    }
    return any;
  }

  bool add_candidate(Candidate& c, ComPtr<IBaseFilter>* out) {
    IBaseFilter* f = nullptr;
    if (FAILED(c.make(&f)) || !f) return false;
    *out = ComPtr<IBaseFilter>(f);
    const std::u16string name =
        platform::text::utf8_to_utf16(unique_name(c.setup.name.empty() ? "Filter" : c.setup.name));
    return SUCCEEDED(AddFilter(f, name.c_str()));
  }

  void remove_candidate(IBaseFilter* f) { RemoveFilter(f); }

  // Connects `out` to a free input of `f`, then asks `onward` about each of f's outputs
  // until one goes on; false (and everything taken apart) when none did.
  template <class Onward>
  bool connect_through(IPin* out, IBaseFilter* f, Onward onward) {
    for (auto& in : pins_of(f, PINDIR_INPUT)) {
      if (ComPtr<IPin> p = peer_of(in.get())) continue;
      if (FAILED(out->Connect(in.get(), nullptr))) continue;
      auto outputs = pins_of(f, PINDIR_OUTPUT);
      if (outputs.empty() && onward(nullptr)) return true;
      for (auto& next : outputs)
        if (onward(next.get())) return true;
      out->Disconnect();
      in->Disconnect();
    }
    return false;
  }

  // ---- Files
  // ----------------------------------------------------------------------------------------
  HRESULT render_file(const std::string& path) {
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
    const std::filesystem::path native = file.native;
    std::unique_ptr<Renderer> renderer = make_renderer(info);
    HRESULT hr = renderer->open(native, info, [this](HRESULT result) { on_renderer_end(result); });
    if (FAILED(hr)) return hr;

    std::lock_guard g(mu_);
    if (state_ != State_Stopped) return VFW_E_NOT_STOPPED;
    // The file source, named after the file, and a chain from each of its pins to a
    // renderer.
    IBaseFilter* made = nullptr;
    hr = detail::make_file_source(std::move(file), info, &made);
    if (FAILED(hr)) return hr == VFW_E_UNSUPPORTED_STREAM ? VFW_E_UNKNOWN_FILE_TYPE : hr;
    ComPtr<IBaseFilter> source(made);
    const std::u16string name = platform::text::utf8_to_utf16(unique_name(native.string()));
    hr = AddFilter(source.get(), name.c_str());
    if (FAILED(hr)) return hr;
    int pins = 0, rendered = 0;
    for (auto& p : pins_of(source.get(), PINDIR_OUTPUT)) {
      ++pins;
      if (SUCCEEDED(render(p.get(), 0))) ++rendered;
    }
    if (rendered == 0) {
      RemoveFilter(source.get());
      return VFW_E_UNSUPPORTED_STREAM;
    }
    if (auto positions = ask_positions(source.get())) positions->SetPositions(0, -1, rate_);

    const bool first_video = info.has_video() && !has_video_;
    has_video_ = has_video_ || info.has_video();
    has_audio_ = has_audio_ || info.has_audio();
    renderer->set_rate(rate_);
    const std::set<IBaseFilter*> ends = renderers_from(source.get());
    {
      std::lock_guard e(ev_mu_);
      duration_ = std::max(duration_, info.duration);
      stop_ = duration_;
      if (first_video) {
        const StreamInfo* v = info.first(StreamInfo::Video);
        video_w_ = v->width > 0 ? v->width : 320;
        video_h_ = v->height > 0 ? v->height : 240;
        width_ = video_w_;
        height_ = video_h_;
        caption_ = platform::text::utf8_to_utf16(native.filename().string());
      }
      rendered_.push_back(Rendered{std::move(renderer), std::move(info)});
      timed_.insert(ends.begin(), ends.end());
    }
    return rendered < pins ? VFW_S_PARTIAL_RENDER : S_OK;
  }

  static ComPtr<detail::ISourcePositions> ask_positions(IBaseFilter* f) {
    detail::ISourcePositions* p = nullptr;
    if (FAILED(f->QueryInterface(detail::ISourcePositions::kIID, reinterpret_cast<void**>(&p))))
      return {};
    return ComPtr<detail::ISourcePositions>(p);
  }

  // The renderers a filter feeds.
  std::set<IBaseFilter*> renderers_from(IBaseFilter* from) {
    std::set<IBaseFilter*> out, seen;
    std::function<void(IBaseFilter*)> walk = [&](IBaseFilter* f) {
      if (!seen.insert(f).second) return;
      auto outputs = pins_of(f, PINDIR_OUTPUT);
      if (outputs.empty()) {
        out.insert(f);
        return;
      }
      for (auto& p : outputs)
        if (ComPtr<IPin> peer = peer_of(p.get()))
          if (ComPtr<IBaseFilter> next = owner_of(peer.get())) walk(next.get());
    };
    walk(from);
    out.erase(from);
    return out;
  }

  // Every file source plays from `position` at the graph's rate. While running, the graph
  // holds, the sources start again there, and the stream time starts anew.
  void reposition(double position) {
    std::vector<ComPtr<detail::ISourcePositions>> sources;
    for (auto& [n, f] : filters_)
      if (auto p = ask_positions(f)) sources.push_back(p);
    if (sources.empty()) return;
    const double stop = stop_ < duration_ ? stop_ : -1;
    const bool running = state_ == State_Running;
    if (running)
      for (IBaseFilter* f : order()) f->Pause();
    for (auto& p : sources) p->SetPositions(position, stop, rate_);
    if (running) {
      start_ = static_cast<REFERENCE_TIME>(clock().now_ms()) * MILLISECONDS;
      for (IBaseFilter* f : order()) f->Run(start_);
    } else {
      paused_at_ms_ = 0;
    }
  }

  double timeline_position() {
    double pos = 0;
    for (auto& r : rendered_) pos = std::max(pos, r.renderer->position());
    return pos;
  }

  void on_renderer_end(HRESULT result) {
    std::lock_guard g(ev_mu_);
    if (FAILED(result))
      end_with(EC_ERRORABORT, result, 0);
    else
      check_complete();
  }

  // ---- Events (under ev_mu_) -----------------------------------------------------------------
  // The first end of a run: EC_ERRORABORT and EC_USERABORT end it as EC_COMPLETE does.
  void end_with(LONG code, LONG_PTR p1, LONG_PTR p2) {
    if (code == EC_USERABORT) {
      push(code, p1, p2);
      return;
    }
    if (complete_sent_) return;
    if (!running_) {
      // A fault while paused (a stream refused as it started) ends the next run at once:
      // the stream it stopped will not end on its own.
      if (code == EC_ERRORABORT && !held_abort_) held_abort_ = Event{code, p1, p2};
      return;
    }
    complete_sent_ = true;
    push(code, p1, p2);
  }

  bool timelines_at_end() {
    if (!clocked_) return true;  // without a clock the renderers end when their streams do
    for (auto& r : rendered_) {
      const double end = std::min(stop_, r.info.duration);
      if (r.renderer && r.renderer->position() < end - kEndTolerance) return false;
    }
    return true;
  }

  // EC_COMPLETE once a running graph's files have played to their end on the clock and
  // every renderer not kept in time by them has reported its end.
  void check_complete() {
    if (!running_ || complete_sent_) return;
    if (rendered_.empty() && expected_.empty()) return;
    if (!timelines_at_end()) return;
    for (IBaseFilter* r : expected_) {
      if (clocked_ && !rendered_.empty() && timed_.count(r)) continue;
      if (!completed_.count(r)) return;
    }
    complete_sent_ = true;
    push(EC_COMPLETE, S_OK, 0);
  }

  void refresh() { check_complete(); }
  void refresh_locked() {
    std::lock_guard e(ev_mu_);
    refresh();
  }

  void push(LONG code, LONG_PTR p1, LONG_PTR p2) {
    events_.push_back({code, p1, p2});
    if (event_) SetEvent(event_);
    cv_.notify_all();
  }

  void auto_show() {
    if (has_video_ && auto_show_ && !visible_) {
      visible_ = OATRUE;
      if (window_) window_->set_visible(true);
    }
  }

  static ComPtr<detail::IVideoTarget> ask_video_target(IBaseFilter* f) {
    detail::IVideoTarget* t = nullptr;
    if (FAILED(f->QueryInterface(detail::IVideoTarget::kIID, reinterpret_cast<void**>(&t))))
      return {};
    return ComPtr<detail::IVideoTarget>(t);
  }

  // The video window, made on the first call that needs it (on the caller's thread, which
  // then owns it) with everything set so far.
  void ensure_window() {
    if (window_ || !has_video_) return;
    window_ = detail::VideoWindow::make(width_, height_, caption_, style_, [this] {
      std::lock_guard e(ev_mu_);
      end_with(EC_USERABORT, 0, 0);
    });
    if (!window_) return;
    window_->set_style_ex(style_ex_);
    window_->set_border(static_cast<DWORD>(border_));
    window_->set_drain(reinterpret_cast<HWND>(drain_));
    if (owner_) window_->set_owner(reinterpret_cast<HWND>(owner_));
    place_window();
    if (full_screen_) window_->set_full_screen(true);
    if (visible_) window_->set_visible(true);
  }
  void place_window() {
    if (window_) window_->set_position(left_, top_, width_, height_);
  }
  // The video renderers of the graph draw into its window.
  void show_pictures() {
    if (!has_video_) return;
    ensure_window();
    for (auto& [name, f] : filters_)
      if (auto t = ask_video_target(f)) t->SetVideoWindow(window_);
  }

  template <class F>
  HRESULT set_video(F f) {
    std::lock_guard g(mu_);
    if (!has_video_) return E_NOINTERFACE;
    ensure_window();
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
  // Topology, states and positions. Filters call back into the graph while it holds it
  // (connections, reconnections), so it is recursive; event reports never take it.
  std::recursive_mutex mu_;
  std::vector<std::pair<std::string, IBaseFilter*>>
      filters_;  // with references, in the order added
  FILTER_STATE state_ = State_Stopped;
  IReferenceClock* clock_ = nullptr;  // with a reference
  bool clock_chosen_ = false;
  REFERENCE_TIME start_ = 0;
  uint64_t paused_at_ms_ = 0;  // the stream time a pause held

  // Events and the end of a run: taken alone or inside mu_.
  std::mutex ev_mu_;
  std::condition_variable cv_;
  HANDLE event_ = nullptr;
  std::deque<Event> events_;
  std::function<void(LONG)> listener_;
  std::vector<Rendered> rendered_;
  bool running_ = false, complete_sent_ = false, clocked_ = true;
  std::set<IBaseFilter*> expected_;   // renderers of this run
  std::set<IBaseFilter*> completed_;  // those that reported their end
  std::optional<Event> held_abort_;   // a fault reported while paused, for the next run
  uint64_t ends_ = 0;                 // ends and aborts reported, ever
  std::set<IBaseFilter*> timed_;      // renderers kept in time by a file's timeline
  double duration_ = 0, stop_ = 0;

  double rate_ = 1.0;
  bool has_audio_ = false, has_video_ = false;
  LONG volume_ = 0, balance_ = 0;
  std::u16string caption_;
  LONG style_ = kDefaultStyle, style_ex_ = 0, auto_show_ = OATRUE, window_state_ = 1,
       palette_ = OAFALSE;
  LONG visible_ = OAFALSE, left_ = 0, top_ = 0, width_ = 0, height_ = 0, border_ = 0,
       full_screen_ = OAFALSE;
  LONG cursor_hidden_ = OAFALSE, video_w_ = 0, video_h_ = 0;
  OAHWND owner_ = 0, drain_ = 0;
  std::shared_ptr<detail::VideoWindow> window_;
};

// Enumerates the filters a graph held when it was made.
class FilterEnum final : public platform::com::ComObject<IEnumFilters> {
 public:
  explicit FilterEnum(std::vector<IBaseFilter*> filters, size_t at = 0)
      : filters_(std::move(filters)), at_(at) {}
  HRESULT Next(ULONG count, IBaseFilter** out, ULONG* fetched) override {
    if (!out) return E_POINTER;
    if (count > 1 && !fetched) return E_INVALIDARG;
    ULONG got = 0;
    while (got < count && at_ < filters_.size()) {
      out[got] = filters_[at_++];
      out[got]->AddRef();
      ++got;
    }
    if (fetched) *fetched = got;
    return got == count ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG count) override {
    const size_t left = filters_.size() - at_;
    at_ += std::min<size_t>(count, left);
    return count <= left ? S_OK : S_FALSE;
  }
  HRESULT Reset() override {
    at_ = 0;
    return S_OK;
  }
  HRESULT Clone(IEnumFilters** out) override {
    if (!out) return E_POINTER;
    for (IBaseFilter* f : filters_) f->AddRef();
    *out = new FilterEnum(filters_, at_);
    return S_OK;
  }

 private:
  ~FilterEnum() override {
    for (IBaseFilter* f : filters_) f->Release();
  }
  std::vector<IBaseFilter*> filters_;
  size_t at_;
};

HRESULT Graph::EnumFilters(IEnumFilters** out) {
  if (!out) return E_POINTER;
  *out = new FilterEnum(filter_snapshot());
  return S_OK;
}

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
  if (factory)
    filter_classes()[clsid] = std::move(factory);
  else
    filter_classes().erase(clsid);
}

HRESULT raise_graph_event(IUnknown* graph, LONG code, LONG_PTR p1, LONG_PTR p2) {
  if (!graph) return E_POINTER;
  void* self = nullptr;
  if (FAILED(graph->QueryInterface(IID_GraphSelf, &self)) || !self) return E_NOINTERFACE;
  return static_cast<Graph*>(self)->raise(code, p1, p2);
}

namespace detail {

bool set_graph_listener(IUnknown* graph, std::function<void(LONG code)> listener) {
  void* self = nullptr;
  if (!graph || FAILED(graph->QueryInterface(IID_GraphSelf, &self)) || !self) return false;
  static_cast<Graph*>(self)->set_listener(std::move(listener));
  return true;
}

bool paint_graph_picture(IUnknown* graph, HDC dc, const RECT& area) {
  void* self = nullptr;
  if (!graph || FAILED(graph->QueryInterface(IID_GraphSelf, &self)) || !self) return false;
  return static_cast<Graph*>(self)->paint(dc, area);
}

}  // namespace detail

}  // namespace platform::media

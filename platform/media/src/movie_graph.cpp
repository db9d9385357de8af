#include "movie_graph.h"

#include <chrono>
#include <thread>
#include <utility>
#include <vector>

#include "filters/media_filters.h"
#include "internal.h"
#include "platform/com/bstr.h"
#include "platform/com/object.h"
#include "platform/media/filter.h"
#include "platform/media/graph.h"
#include "platform/media/source.h"
#include "platform/text.h"
#include "platform/ui/windows.h"

namespace platform::media::detail {
namespace {

template <class I>
platform::com::ComPtr<I> ask(IUnknown* o, REFIID iid) {
  I* p = nullptr;
  if (o) o->QueryInterface(iid, reinterpret_cast<void**>(&p));
  return platform::com::ComPtr<I>(p);
}

// How long a seek or step waits for the picture of its new position: a paused graph's
// renderers take the first sample after a seek as soon as the decoders give it.
constexpr auto kCueWait = std::chrono::milliseconds(1000);

using Taken = std::vector<std::pair<platform::com::ComPtr<IRenderedSamples>, uint64_t>>;

// The graph's renderers and how many samples each has taken so far.
Taken samples_taken(IGraphBuilder* graph) {
  Taken taken;
  IEnumFilters* e = nullptr;
  if (!graph || FAILED(graph->EnumFilters(&e)) || !e) return taken;
  IBaseFilter* f = nullptr;
  while (e->Next(1, &f, nullptr) == S_OK) {
    auto r = ask<IRenderedSamples>(f, IRenderedSamples::kIID);
    uint64_t n = 0;
    if (r && SUCCEEDED(r->GetRendered(&n, nullptr))) taken.emplace_back(std::move(r), n);
    f->Release();
  }
  e->Release();
  return taken;
}

}  // namespace

std::unique_ptr<MovieGraph> MovieGraph::open(const std::string& path, std::function<void()> fault,
                                             std::string* why) {
  IGraphBuilder* g = nullptr;
  if (FAILED(create_instance(CLSID_FilterGraph, IID_IGraphBuilder, reinterpret_cast<void**>(&g))) ||
      !g) {
    if (why) *why = "no filter graph";
    return nullptr;
  }
  std::unique_ptr<MovieGraph> m(new MovieGraph);
  m->graph_ = g;
  m->fault_ = std::move(fault);
  const std::u16string wide = platform::text::utf8_to_utf16(path);
  const HRESULT hr = g->RenderFile(wide.c_str(), nullptr);
  if (FAILED(hr)) {
    if (why)
      *why =
          "the file cannot be rendered (error " + std::to_string(static_cast<uint32_t>(hr)) + ")";
    return nullptr;
  }
  // A graph with pictures answers the video window's questions.
  LONG visible = 0;
  m->has_video_ = SUCCEEDED(ask<IVideoWindow>(g, IID_IVideoWindow)->get_Visible(&visible));
  MovieGraph* self = m.get();
  set_graph_listener(g, [self](LONG) {
    if (!self->failed_.exchange(true) && self->fault_) self->fault_();
  });
  return m;
}

MovieGraph::~MovieGraph() {
  if (!graph_) return;
  set_graph_listener(graph_, nullptr);
  if (auto mc = ask<IMediaControl>(graph_, IID_IMediaControl)) mc->Stop();
  graph_->Release();
}

void MovieGraph::set_owner(uint32_t handle) {
  HWND owner = DwordToHandle(handle);
  if (owner && !IsWindow(owner)) owner = nullptr;
  auto vw = ask<IVideoWindow>(graph_, IID_IVideoWindow);
  if (!has_video_ || !vw) return;
  vw->put_Owner(reinterpret_cast<OAHWND>(owner));
  vw->put_MessageDrain(reinterpret_cast<OAHWND>(owner));
  if (!owner) return;
  vw->put_WindowStyle(static_cast<LONG>(WS_CHILD | WS_CLIPSIBLINGS));
  // Until a destination is put, the picture fills the owner's client area.
  RECT r{};
  GetClientRect(owner, &r);
  vw->SetWindowPosition(0, 0, r.right - r.left, r.bottom - r.top);
}

void MovieGraph::set_caption(const std::string& text) {
  auto vw = ask<IVideoWindow>(graph_, IID_IVideoWindow);
  if (!has_video_ || !vw) return;
  const std::u16string wide = platform::text::utf8_to_utf16(text);
  BSTR b = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  vw->put_Caption(b);
  SysFreeString(b);
}

void MovieGraph::set_show(int cmd_show) {
  auto vw = ask<IVideoWindow>(graph_, IID_IVideoWindow);
  if (!has_video_ || !vw) return;
  if (cmd_show == SW_HIDE) {
    vw->put_AutoShow(OAFALSE);
    vw->put_Visible(OAFALSE);
    return;
  }
  vw->put_WindowState(cmd_show);
  vw->put_AutoShow(OATRUE);
  if (video_on_) vw->put_Visible(OATRUE);
}

void MovieGraph::set_destination(LONG left, LONG top, LONG width, LONG height) {
  auto vw = ask<IVideoWindow>(graph_, IID_IVideoWindow);
  if (has_video_ && vw) vw->SetWindowPosition(left, top, width, height);
}

void MovieGraph::set_video(bool on) {
  auto vw = ask<IVideoWindow>(graph_, IID_IVideoWindow);
  if (!has_video_ || !vw || on == video_on_) return;
  video_on_ = on;
  vw->put_AutoShow(on ? OATRUE : OAFALSE);
  if (!on || started_) vw->put_Visible(on ? OATRUE : OAFALSE);
}

void MovieGraph::play(int64_t from_ms, int64_t to_ms) {
  auto mc = ask<IMediaControl>(graph_, IID_IMediaControl);
  auto mp = ask<IMediaPosition>(graph_, IID_IMediaPosition);
  if (!mc || !mp) return;
  OAFilterState state = State_Stopped;
  mc->GetState(0, &state);
  mp->put_StopTime(static_cast<double>(to_ms) / 1000.0);
  if (from_ms != held_at_ || state != State_Paused)
    mp->put_CurrentPosition(static_cast<double>(from_ms) / 1000.0);
  if (state != State_Running) mc->Run();
  held_at_ = -1;
  started_ = true;
}

void MovieGraph::halt() {
  auto mc = ask<IMediaControl>(graph_, IID_IMediaControl);
  OAFilterState state = State_Stopped;
  if (!mc || (SUCCEEDED(mc->GetState(0, &state)) && state == State_Paused)) return;
  // The picture stays; a pause keeps the graph's streams where they are.
  mc->Pause();
  started_ = true;
}

void MovieGraph::hold(int64_t at_ms) {
  auto mc = ask<IMediaControl>(graph_, IID_IMediaControl);
  auto mp = ask<IMediaPosition>(graph_, IID_IMediaPosition);
  if (!mc || !mp) return;
  halt();
  if (at_ms == held_at_) return;
  const Taken before = samples_taken(graph_);
  mp->put_CurrentPosition(static_cast<double>(at_ms) / 1000.0);
  held_at_ = at_ms;
  // The command is done when its picture is: a caller that repaints straight after a
  // waited seek or step must get the new picture, not the one before. Real time, bounded:
  // a stream that has nothing more to give, or a file that fails, ends the wait.
  const auto until = std::chrono::steady_clock::now() + kCueWait;
  for (const auto& [r, n0] : before) {
    uint64_t n = n0;
    while (SUCCEEDED(r->GetRendered(&n, nullptr)) && n == n0 && !failed_ &&
           std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

bool MovieGraph::paint(HDC dc, const RECT& area) {
  return started_ && paint_graph_picture(graph_, dc, area);
}

}  // namespace platform::media::detail

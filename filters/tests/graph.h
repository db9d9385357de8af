// What the filter libraries' tests share: the libraries registered as an installation
// registers them, and a graph of a synthetic source, one filter and a recording sink.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/com.h"
#include "platform/com/object.h"
#include "platform/media/baseclasses.h"
#include "platform/media/graph.h"
#include "platform/muldiv.h"
#include "platform/ui.h"
#include "testkit/filters.h"
#include "testkit/golden.h"
#include "testkit/home.h"

namespace filters::testing {

using platform::com::ComPtr;

// Lets a test reach a filter the way a player does, by class id from a registered library.
// library() finds the shared objects in the lib directory beside the test's bin directory, and
// Registered registers them before each test and gives helpers for creating objects and finding
// pins. Chain then builds source, filter and sink into a graph, and its play() returns what the
// sink received. A test has to check the chain's connection results before it plays.
inline std::string library(const char* name) {
  return (testkit::bin_dir().parent_path() / "lib" / (std::string("lib") + name + ".so")).string();
}

class Registered : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    // COM is initialised before this loop. The graph library is registered with the filters
    // because Chain also creates its graph by class id.
    for (const char* lib : {"effects", "ClarityFilter", "WaveGauge", "platform_media_graph"})
      ASSERT_EQ(platform::com::register_server_library(library(lib)), S_OK) << lib;
  }
  void TearDown() override { CoUninitialize(); }

 public:
  // A failure is recorded but does not stop the test; the result is then a null pointer, which the
  // caller has to check before use.
  template <class I>
  static ComPtr<I> create(REFCLSID clsid, REFIID iid) {
    I* p = nullptr;
    EXPECT_EQ(
        CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, reinterpret_cast<void**>(&p)),
        S_OK);
    return ComPtr<I>(p);
  }
  // Checks nothing itself: an interface the object lacks gives a null pointer, which the
  // destructor of Chain tests for.
  template <class I>
  static ComPtr<I> ask(IUnknown* object, REFIID iid) {
    I* p = nullptr;
    object->QueryInterface(iid, reinterpret_cast<void**>(&p));
    return ComPtr<I>(p);
  }
  // A property page's dialog as it shows: painted, captured and compared with its
  // golden picture.
  static void expect_page_golden(HWND page, const char* name) {
    HWND frame = GetParent(page);
    // The parent goes first, since a child window is not visible while its parent is hidden.
    ShowWindow(frame, SW_SHOW);
    ShowWindow(page, SW_SHOW);
    MSG m;
    // The limit of 1000 messages keeps a window that goes on asking for repaints from hanging the
    // test.
    for (int n = 0; n < 1000 && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE); ++n) DispatchMessage(&m);
    platform::gdi::Surface shot;
    ASSERT_TRUE(platform::ui::capture_window(page, shot));
    testkit::expect_golden(shot, std::string(ZENTARO_FILTERS_GOLDENS) + "/" + name);
  }
  static ComPtr<IPin> pin(IBaseFilter* f, PIN_DIRECTION dir) {
    ComPtr<IEnumPins> e;
    f->EnumPins(reinterpret_cast<IEnumPins**>(e.out()));
    IPin* p = nullptr;
    while (e->Next(1, &p, nullptr) == S_OK) {
      PIN_DIRECTION d;
      p->QueryDirection(&d);
      // The first pin of the wanted direction keeps its reference, which goes into the returned
      // pointer; pins passed over are released.
      if (d == dir) return ComPtr<IPin>(p);
      p->Release();
    }
    return {};
  }
};

// source -> filter -> sink in a graph without a clock.
struct Chain {
  ComPtr<IGraphBuilder> graph;
  testkit::SyntheticSource* source = nullptr;
  testkit::RecordingSink* sink = nullptr;
  // Both start as failures, so out_result stays E_FAIL when the input could not be connected and
  // the output was never tried.
  HRESULT in_result = E_FAIL, out_result = E_FAIL;

  Chain(IBaseFilter* filter, testkit::SyntheticSource::Options so,
        testkit::RecordingSink::Options ko) {
    IGraphBuilder* g = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                               reinterpret_cast<void**>(&g)),
              S_OK);
    graph = ComPtr<IGraphBuilder>(g);
    source = testkit::SyntheticSource::make(std::move(so));
    sink = testkit::RecordingSink::make(std::move(ko));
    graph->AddFilter(source, u"Source");
    graph->AddFilter(filter, u"Filter");
    graph->AddFilter(sink, u"Sink");
    in_result = graph->ConnectDirect(Registered::pin(source, PINDIR_OUTPUT).get(),
                                     Registered::pin(filter, PINDIR_INPUT).get(), nullptr);
    if (SUCCEEDED(in_result))
      out_result = graph->ConnectDirect(Registered::pin(filter, PINDIR_OUTPUT).get(),
                                        Registered::pin(sink, PINDIR_INPUT).get(), nullptr);
  }
  ~Chain() {
    // Streaming is stopped first, then the graph is let go, and only then the chain's own
    // references to source and sink.
    ComPtr<IMediaControl> mc = Registered::ask<IMediaControl>(graph.get(), IID_IMediaControl);
    if (mc) mc->Stop();
    graph.reset();
    source->Release();
    sink->Release();
  }
  // Plays to the end; the samples the sink got.
  std::vector<testkit::Received> play() {
    ComPtr<IMediaFilter> mf = Registered::ask<IMediaFilter>(graph.get(), IID_IMediaFilter);
    // With no clock the samples are not held back until their time stamps, so playing takes no
    // longer than the processing.
    EXPECT_EQ(mf->SetSyncSource(nullptr), S_OK);
    ComPtr<IMediaControl> mc = Registered::ask<IMediaControl>(graph.get(), IID_IMediaControl);
    EXPECT_EQ(mc->Run(), S_OK);
    EXPECT_TRUE(sink->wait_for_end());
    mc->Stop();
    return sink->samples();
  }
};

}  // namespace filters::testing

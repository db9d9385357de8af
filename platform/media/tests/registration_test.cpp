// Filter libraries in the class store: registration with setup data, creation by class
// id, the graph's intelligent connection through a registered filter, and a property
// page driven through the host.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/com/com.h"
#include "platform/com/object.h"
#include "platform/controls/dialog.h"
#include "platform/controls/edit.h"
#include "platform/kernel/library.h"
#include "platform/media/baseclasses.h"
#include "platform/media/graph.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "test_filters.h"
#include "testkit/filters.h"
#include "testkit/home.h"

namespace {

using platform::com::ComPtr;

// Resolves against the directory beside the test binaries, so "media_test_filters" becomes <parent
// of bin>/lib/libmedia_test_filters.so. Registering, loading and the registration program all take
// their path from here.
std::string library(const char* name) {
  return (testkit::bin_dir().parent_path() / "lib" / (std::string("lib") + name + ".so")).string();
}

class Registered : public testing::Test {
 protected:
  // Registers both libraries anew for each test, which lets a test leave the filter library
  // unregistered. The graph's library is needed because graph() creates its object by class id. A
  // failed ASSERT here keeps the test body from running.
  void SetUp() override {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    ASSERT_EQ(platform::com::register_server_library(library("media_test_filters")), S_OK);
    ASSERT_EQ(platform::com::register_server_library(library("platform_media_graph")), S_OK);
  }
  void TearDown() override { CoUninitialize(); }

  // A failed creation is only recorded, and the result is then an empty pointer, so callers check
  // it before use. The reference from CoCreateInstance passes to the ComPtr without a Release.
  static ComPtr<IGraphBuilder> graph() {
    IGraphBuilder* g = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                               reinterpret_cast<void**>(&g)),
              S_OK);
    return ComPtr<IGraphBuilder>(g);
  }
  // The result code is dropped: an object without the interface yields an empty pointer, since p
  // starts as null.
  template <class I>
  static ComPtr<I> ask(IUnknown* object, REFIID iid) {
    I* p = nullptr;
    object->QueryInterface(iid, reinterpret_cast<void**>(&p));
    return ComPtr<I>(p);
  }
  // Walks the pins and returns the first one of the wanted direction, or an empty pointer when
  // there is none. Next hands out a reference with each pin: the match keeps it inside the ComPtr,
  // the others are released on the way.
  static ComPtr<IPin> pin(IBaseFilter* f, PIN_DIRECTION dir) {
    ComPtr<IEnumPins> e;
    f->EnumPins(reinterpret_cast<IEnumPins**>(e.out()));
    IPin* p = nullptr;
    while (e->Next(1, &p, nullptr) == S_OK) {
      PIN_DIRECTION d;
      p->QueryDirection(&d);
      if (d == dir) return ComPtr<IPin>(p);
      p->Release();
    }
    return {};
  }
  // Lists the names in the order the graph enumerates its filters, which the connection test
  // compares exactly.
  static std::vector<std::string> filter_names(IGraphBuilder* g) {
    std::vector<std::string> out;
    ComPtr<IEnumFilters> e;
    EXPECT_EQ(g->EnumFilters(reinterpret_cast<IEnumFilters**>(e.out())), S_OK);
    IBaseFilter* f = nullptr;
    while (e->Next(1, &f, nullptr) == S_OK) {
      FILTER_INFO info;
      f->QueryFilterInfo(&info);
      // QueryFilterInfo returns the graph with a reference added, which would keep the graph alive
      // if it were not given back.
      if (info.pGraph) info.pGraph->Release();
      out.push_back(platform::text::utf16_to_utf8(info.achName));
      f->Release();
    }
    return out;
  }
};

}  // namespace

TEST_F(Registered, LibrariesRegisterTheirFiltersWithSetupDataAndCountTheirObjects) {
  std::vector<platform::media::FilterSetup> filters = platform::media::registered_filters();
  // The library has three class templates, but the property page carries no setup data and so is
  // not listed as a filter.
  ASSERT_EQ(filters.size(), 2u);
  // Sorting makes the checks independent of the order in the registry: "Test Gain" comes before
  // "Test Narrower".
  std::sort(filters.begin(), filters.end(), [](auto& a, auto& b) { return a.name < b.name; });
  EXPECT_EQ(filters[0].name, "Test Gain");
  EXPECT_EQ(filters[0].merit, MERIT_DO_NOT_USE);
  EXPECT_EQ(filters[1].name, "Test Narrower");
  EXPECT_EQ(filters[1].clsid, CLSID_TestNarrower);
  EXPECT_EQ(filters[1].merit, MERIT_NORMAL);
  ASSERT_EQ(filters[1].pins.size(), 2u);
  EXPECT_FALSE(filters[1].pins[0].output);
  EXPECT_TRUE(filters[1].pins[1].output);
  EXPECT_EQ(filters[1].pins[1].types,
            (std::vector<std::pair<GUID, GUID>>{{MEDIATYPE_Audio, MEDIASUBTYPE_PCM}}));

  // Objects of the library keep it from unloading; the page is a class of it as well.
  platform::kernel::Library lib(library("media_test_filters"));
  // Loaded from the same path as the registered server, so that the count asked here is the one
  // its objects change.
  auto can_unload = reinterpret_cast<DllCanUnloadNowFn>(lib.symbol("DllCanUnloadNow"));
  ASSERT_NE(can_unload, nullptr);
  IBaseFilter* f = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_TestNarrower, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                             reinterpret_cast<void**>(&f)),
            S_OK);
  CLSID clsid{};
  f->GetClassID(&clsid);
  EXPECT_EQ(clsid, CLSID_TestNarrower);
  // The live filter is what holds the library; after its last Release the answer turns to S_OK.
  EXPECT_EQ(can_unload(), S_FALSE);
  f->Release();
  EXPECT_EQ(can_unload(), S_OK);
  IUnknown* page = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_TestGainPage, nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage,
                             reinterpret_cast<void**>(&page)),
            S_OK);
  page->Release();

  // With true as second argument the call takes the registration back: the table is empty and the
  // class id is unknown afterwards.
  ASSERT_EQ(platform::com::register_server_library(library("media_test_filters"), true), S_OK);
  EXPECT_TRUE(platform::media::registered_filters().empty());
  EXPECT_EQ(CoCreateInstance(CLSID_TestNarrower, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                             reinterpret_cast<void**>(&f)),
            REGDB_E_CLASSNOTREG);
}

// The table is kept between renders and read again once the registry changed, here by
// another process: the registration program taking the library out and putting it back.
TEST_F(Registered, TheFilterTableFollowsARegistrationMadeByAnotherProcess) {
  // This first read matters: it fills the table, so the empty result further down shows that the
  // kept copy was given up.
  ASSERT_EQ(platform::media::registered_filters().size(), 2u);
  const std::string regsvr = (testkit::bin_dir() / "zentaro-regsvr").string();
  // std::system returns 0 only if the command ran and exited with 0, so a failed unregistration
  // stops the test here.
  ASSERT_EQ(std::system((regsvr + " /u " + library("media_test_filters") + " >/dev/null").c_str()),
            0);
  EXPECT_TRUE(platform::media::registered_filters().empty());
  ASSERT_EQ(std::system((regsvr + " " + library("media_test_filters") + " >/dev/null").c_str()), 0);
  EXPECT_EQ(platform::media::registered_filters().size(), 2u);
}

TEST_F(Registered, ConnectInsertsARegisteredFilterButNeverOneThatMustNotBeUsed) {
  ComPtr<IGraphBuilder> g = graph();
  ASSERT_TRUE(g);
  auto* source = testkit::SyntheticSource::make({});  // 16-bit mono
  // The sink takes 8-bit mono only while the source offers 16-bit mono, so the two need a
  // converter between them. The narrower fits, as it keeps channels and rate and changes just the
  // sample size.
  testkit::RecordingSink::Options eight;
  eight.accept = {testkit::pcm_type(8000, 1, 8)};
  eight.keep_all_data = true;
  auto* sink = testkit::RecordingSink::make(eight);
  ASSERT_EQ(g->AddFilter(source, u"Source"), S_OK);
  ASSERT_EQ(g->AddFilter(sink, u"Sink"), S_OK);
  ComPtr<IPin> out = pin(source, PINDIR_OUTPUT), in = pin(sink, PINDIR_INPUT);
  // ConnectDirect adds no filters, so it fails on the differing types; Connect on the same pins
  // may search the registered ones.
  EXPECT_EQ(g->ConnectDirect(out.get(), in.get(), nullptr), VFW_E_NO_ACCEPTABLE_TYPES);
  ASSERT_EQ(g->Connect(out.get(), in.get()), S_OK);
  EXPECT_EQ(filter_names(g.get()), (std::vector<std::string>{"Source", "Sink", "Test Narrower"}));

  // It plays: without a clock, as fast as the samples come; the sink's end is the graph's.
  ComPtr<IMediaFilter> mf = ask<IMediaFilter>(g.get(), IID_IMediaFilter);
  ASSERT_EQ(mf->SetSyncSource(nullptr), S_OK);
  ComPtr<IMediaControl> mc = ask<IMediaControl>(g.get(), IID_IMediaControl);
  ComPtr<IMediaEvent> me = ask<IMediaEvent>(g.get(), IID_IMediaEvent);
  ASSERT_EQ(mc->Run(), S_OK);
  LONG code = 0;
  LONG_PTR p1, p2;
  // Blocks until the graph reports something; the first event has to be the completion.
  ASSERT_EQ(me->GetEvent(&code, &p1, &p2, INFINITE), S_OK);
  EXPECT_EQ(code, EC_COMPLETE);
  mc->Stop();
  const auto got = sink->samples();
  ASSERT_EQ(got.size(), 100u);
  ASSERT_EQ(got[7].length, 128);  // 256 bytes of 16-bit sound, narrowed
  for (int k = 0; k < 128; ++k) {
    // Rebuilds the 16-bit sample from two source bytes, low byte first, then applies the same
    // narrowing as the filter: -32768 gives 0, 0 gives 128 and 32767 gives 255.
    const int16_t v = static_cast<int16_t>(testkit::SyntheticSource::byte_of(7, 2 * k) |
                                           (testkit::SyntheticSource::byte_of(7, 2 * k + 1) << 8));
    EXPECT_EQ(got[7].data[static_cast<size_t>(k)], static_cast<uint8_t>((v >> 8) + 128)) << k;
  }
  // The transform passes on the time stamp of its input: sample 7 starts at 2240000 units of 100
  // ns, or 224 ms.
  EXPECT_EQ(got[7].start, 7 * 320000);

  // A stereo sink: only the gain filter could serve, and the graph never picks it.
  ComPtr<IGraphBuilder> g2 = graph();
  auto* source2 = testkit::SyntheticSource::make({});
  testkit::RecordingSink::Options stereo;
  // The narrower cannot help here, since its output is 8-bit and keeps the one channel of the
  // source.
  stereo.accept = {testkit::pcm_type(8000, 2, 16)};
  auto* sink2 = testkit::RecordingSink::make(stereo);
  g2->AddFilter(source2, u"Source");
  g2->AddFilter(sink2, u"Sink");
  ComPtr<IPin> out2 = pin(source2, PINDIR_OUTPUT), in2 = pin(sink2, PINDIR_INPUT);
  EXPECT_EQ(g2->Connect(out2.get(), in2.get()), VFW_E_CANNOT_CONNECT);
  EXPECT_EQ(filter_names(g2.get()).size(), 2u);  // whatever was tried is gone again
  // Added by its owner, it connects.
  IBaseFilter* gain = nullptr;
  // Merit only steers the graph's own choice; creation by class id works for the gain filter all
  // the same.
  ASSERT_EQ(CoCreateInstance(CLSID_TestGain, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                             reinterpret_cast<void**>(&gain)),
            S_OK);
  ASSERT_EQ(g2->AddFilter(gain, nullptr), S_OK);
  ComPtr<IPin> gin = pin(gain, PINDIR_INPUT), gout = pin(gain, PINDIR_OUTPUT);
  // The input goes first because the filter derives its output type from the format its input pin
  // is connected with.
  EXPECT_EQ(g2->Connect(out2.get(), gin.get()), S_OK);
  EXPECT_EQ(g2->Connect(gout.get(), in2.get()), S_OK);
  gain->Release();
  // Drops the test's own references; the graphs hold theirs until g and g2 go out of scope.
  source->Release();
  sink->Release();
  source2->Release();
  sink2->Release();
}

TEST_F(Registered, AHostDrivesAFiltersPropertyPage) {
  IBaseFilter* gain = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_TestGain, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                             reinterpret_cast<void**>(&gain)),
            S_OK);
  // The list comes from the filter's ISpecifyPropertyPages, which Gain answers through GetPages.
  const std::vector<CLSID> pages = platform::media::property_pages_of(gain);
  ASSERT_EQ(pages, std::vector<CLSID>{CLSID_TestGainPage});
  {
    platform::media::PropertyPageHost host;
    // Opening connects the page to the filter, and only then can activate create the window and
    // fill it from the current gain.
    ASSERT_EQ(host.open(pages[0], gain), S_OK);
    EXPECT_EQ(host.title(), "Gain");
    ASSERT_EQ(host.activate(), S_OK);
    HWND page = host.page_window();
    ASSERT_NE(page, nullptr);
    // The whole page shows: the frame's client area is the page's size, caption aside.
    RECT page_rect, client;
    GetWindowRect(page, &page_rect);
    GetClientRect(GetParent(page), &client);
    // A client rectangle starts at 0,0, so right and bottom are its width and height; the window
    // rectangle is in screen coordinates and needs the subtraction.
    EXPECT_EQ(client.right, page_rect.right - page_rect.left);
    EXPECT_EQ(client.bottom, page_rect.bottom - page_rect.top);
    char text[16] = {};
    GetDlgItemText(page, kTestPageGainEdit, text, sizeof text);
    EXPECT_STREQ(text, "100");
    EXPECT_FALSE(host.dirty());
    // A user types 40: the page is changed, and the filter gets it on apply.
    SetDlgItemText(page, kTestPageGainEdit, "40");
    // The notification carries the control id in the low word and EN_CHANGE in the high word, the
    // pair OnReceiveMessage looks for.
    SendMessage(page, WM_COMMAND, MAKEWPARAM(kTestPageGainEdit, EN_CHANGE),
                reinterpret_cast<LPARAM>(GetDlgItem(page, kTestPageGainEdit)));
    EXPECT_TRUE(host.dirty());
    EXPECT_EQ(host.last_status(), PROPPAGESTATUS_DIRTY);
    int percent = 0;
    ComPtr<ITestGain> control = ask<ITestGain>(gain, ITestGain::kIID);
    // The filter still has 100 here: typing only marks the page, and the value travels on apply.
    control->GetGain(&percent);
    EXPECT_EQ(percent, 100);
    ASSERT_EQ(host.apply(), S_OK);
    control->GetGain(&percent);
    EXPECT_EQ(percent, 40);
    EXPECT_FALSE(host.dirty());
    ASSERT_EQ(host.deactivate(), S_OK);
    // Deactivating destroys the page's window, so the old handle is no longer valid.
    EXPECT_FALSE(IsWindow(page));
    EXPECT_EQ(host.close(), S_OK);
  }
  // A page on an object without its interface refuses to connect.
  platform::media::PropertyPageHost host;
  auto* sink = testkit::RecordingSink::make({});
  // The page's OnConnect returns the result of its QueryInterface, and the host passes that on.
  // With no page connected, activate has nothing to show and fails.
  EXPECT_EQ(host.open(CLSID_TestGainPage, sink), E_NOINTERFACE);
  EXPECT_EQ(host.activate(), E_UNEXPECTED);
  EXPECT_TRUE(platform::media::property_pages_of(sink).empty());
  sink->Release();
  gain->Release();
}

// The installation puts the filter libraries into the class store: players create the
// filters by class id, and their setup data is there for the graph.
#include <gtest/gtest.h>

#include <algorithm>

#include "filters/image_effects.h"
#include "filters/picture_enhance.h"
#include "filters/wave_gauge.h"
#include "install/install.h"
#include "platform/com/com.h"
#include "platform/media/filterreg.h"
#include "platform/media/streambase.h"

namespace {

// Runs the real installation and then looks at the class store as a player would: each filter must
// be listed with its name, merit and pins, and must be creatable by class id. Installing comes
// before the list is read, since the list is taken once and searched for each filter.
TEST(FiltersInstallation, RegistersTheFiltersWithTheirSetupData) {
  ASSERT_TRUE(install::install());
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  const auto filters = platform::media::registered_filters();
  struct Want {
    const CLSID* clsid;
    const char* name;
    const GUID* major;
  } wants[] = {{&CLSID_ImageEffects, "Kova Image Effects", &MEDIATYPE_Video},
               {&CLSID_PictureEnhance, "KOVA Picture Enhancement", &MEDIATYPE_Video},
               {&CLSID_WaveGauge, "Kova WaveGauge", &GUID_NULL}};
  for (const Want& w : wants) {
    SCOPED_TRACE(w.name);
    const auto it = std::find_if(filters.begin(), filters.end(),
                                 [&](const auto& f) { return f.clsid == *w.clsid; });
    // Fatal, because the checks below dereference the iterator; the pin count is asserted for the
    // same reason before the pins are indexed.
    ASSERT_NE(it, filters.end());
    EXPECT_EQ(it->name, w.name);
    EXPECT_EQ(it->merit, MERIT_DO_NOT_USE);
    ASSERT_EQ(it->pins.size(), 2u);
    EXPECT_EQ(it->pins[0].name, "Input");
    EXPECT_FALSE(it->pins[0].output);
    EXPECT_EQ(it->pins[1].name, "Output");
    EXPECT_TRUE(it->pins[1].output);
    ASSERT_EQ(it->pins[0].types.size(), 1u);
    EXPECT_EQ(it->pins[0].types[0].first, *w.major);
    IBaseFilter* f = nullptr;
    // Being listed is not enough: this shows that the registered library can be loaded and makes
    // the object.
    EXPECT_EQ(CoCreateInstance(*w.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                               reinterpret_cast<void**>(&f)),
              S_OK);
    if (f) f->Release();
  }
  CoUninitialize();
}

}  // namespace

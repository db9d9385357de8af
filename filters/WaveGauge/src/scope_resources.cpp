// The scope library's strings and its format page's dialog template, shipped in
// WaveGauge.zres.
#include "filters/wave_gauge.h"
#include "platform/controls/button.h"
#include "platform/controls/dialog.h"
#include "platform/controls/listbox.h"
#include "platform/resources.h"
#include "scope_strings.h"

namespace {

using namespace wave_gauge;

// scope_string looks the strings up under the same module name, so the two constants must agree.
constexpr const char* kModule = "WaveGauge";

// The constructor of the static g_strings registers the strings during static initialisation.
struct Strings {
  Strings() {
    platform::res::add_strings(kModule, LANGID_ENGLISH_US,
                               {{kFormatLabel, "Format:  "},
                                {kMajorTypeLabel, "Major Type:  "},
                                {kSubTypeLabel, "Sub Type:  "},
                                {kAnyType, "Any Media Type/Sub Type"},
                                {kPageTitle, "NullIP"},
                                {kWaveText, "Mode 3 : Wave"},
                                {kLevelText, "Mode 1 : Level"},
                                {kSpectrumText, "Mode 2 : Spectrum"},
                                {kFontFace, "MS Sans Serif"}});
  }
} g_strings;

// Registers the page's template the same way, under the id CScopePropertyPage hands to its base
// class. The group box keeps a margin of 7: 7 + 286 + 7 = 300 and 7 + 106 + 7 = 120.
struct Dialog {
  Dialog() {
    DialogTemplate page;
    page.style = WS_CHILD | DS_CONTROL;
    page.cx = 300;
    page.cy = 120;
    page.items.push_back({-1, "Button", "Media Types", BS_GROUPBOX, 0, 7, 7, 286, 106});
    // Without LBS_NOTIFY the list would send no LBN_SELCHANGE and the page would not turn dirty.
    page.items.push_back({kTypeList, "ListBox", "",
                          LBS_NOTIFY | WS_VSCROLL | WS_HSCROLL | WS_BORDER | WS_TABSTOP, 0, 14, 20,
                          272, 86});
    platform::res::add_dialog("WaveGauge", LANGID_ENGLISH_US, kPageDialog, page);
  }
} g_dialog;

}  // namespace

// The filter library the media tests register (libmedia_test_filters.so): its class ids
// and the interface of its gain filter.
#pragma once

#include "platform/com/guid.h"
#include "platform/com/unknown.h"

// Turns 16-bit sound into 8-bit sound; merit "normal", so the graph may insert it.
inline constexpr CLSID CLSID_TestNarrower =
    platform::com::guid("{6F0C2A51-3B1D-4E7A-9C6B-21D4E8F0A101}");
// Turns mono 16-bit sound into stereo with a gain; merit "do not use": only its owner adds
// it. It has a property page.
inline constexpr CLSID CLSID_TestGain =
    platform::com::guid("{6F0C2A51-3B1D-4E7A-9C6B-21D4E8F0A102}");
inline constexpr CLSID CLSID_TestGainPage =
    platform::com::guid("{6F0C2A51-3B1D-4E7A-9C6B-21D4E8F0A103}");

struct ITestGain : IUnknown {
  static constexpr IID kIID = platform::com::guid("{6F0C2A51-3B1D-4E7A-9C6B-21D4E8F0A104}");
  virtual HRESULT SetGain(int percent) = 0;
  virtual HRESULT GetGain(int* percent) = 0;

 protected:
  ~ITestGain() = default;
};

// The page's dialog and its controls.
constexpr UINT kTestPageDialog = 101;
constexpr UINT kTestPageTitle = 102;
constexpr int kTestPageGainEdit = 1001;

// The audio scope filter: its class, its page and its two interfaces, as the bar that
// inserts it into its audio graphs sees them.
#pragma once

#include "platform/com/guid.h"
#include "platform/com/unknown.h"
#include "platform/gdi/types.h"
#include "platform/media/filter.h"
#include "platform/ui/types.h"

class CMediaType;

inline constexpr CLSID CLSID_WaveGauge =
    platform::com::guid("{E1DA0800-4A4F-11D2-A8DC-00E029225A70}");
inline constexpr CLSID CLSID_WaveGaugePropertyPage =
    platform::com::guid("{E1DA0801-4A4F-11D2-A8DC-00E029225A70}");

// The media type the filter accepts.
struct IScopeFormat : IUnknown {
  static constexpr IID kIID = platform::com::guid("{E1DA0802-4A4F-11D2-A8DC-00E029225A70}");
  // Selects the only type both pins accept (null: any PCM type). E_UNEXPECTED while the
  // filter runs; VFW_E_TYPE_NOT_ACCEPTED (after a warning box) when a connected
  // neighbour cannot carry it. A connected input of another type is connected again.
  virtual HRESULT SetMediaType(const AM_MEDIA_TYPE* type) = 0;
  // The selected type (an invalid type when none is), owned by the filter.
  virtual HRESULT GetMediaType(CMediaType** type) = 0;
  // The pin connected to the input, with a reference, or null.
  virtual HRESULT GetUpstreamPin(IPin** pin) = 0;
  virtual HRESULT GetState(FILTER_STATE* state) = 0;

 protected:
  ~IScopeFormat() = default;
};
inline constexpr IID IID_IScopeFormat = IScopeFormat::kIID;

// Where and what the scope draws. Capture runs only while a window is set.
struct IKovaWaveGauge : IUnknown {
  static constexpr IID kIID = platform::com::guid("{E1DA0803-4A4F-11D2-A8DC-00E029225A70}");
  virtual HRESULT SetWindow(HWND window) = 0;
  // The rectangle in the window's whole-window coordinates.
  virtual HRESULT SetRect(int x, int y, int width, int height) = 0;
  // 0 clear, 1 wave, 2 spectrum, 3 level.
  virtual HRESULT SetMode(int mode) = 0;
  // Kept; the display paces itself on the graph's clock.
  virtual HRESULT SetClock(IUnknown* clock) = 0;
  // Colours and a bitmap kept for callers that set them; no picture uses them.
  virtual HRESULT SetLineColor(COLORREF color) = 0;
  virtual HRESULT SetFillColor(COLORREF color) = 0;
  virtual HRESULT SetPeakColors(COLORREF color, COLORREF top) = 0;
  virtual HRESULT SetPeakFall(int fall) = 0;
  virtual HRESULT SetPeriod(int milliseconds) = 0;
  // E_FAIL when the file is not a bitmap that can be read.
  virtual HRESULT LoadBitmap(const char* path) = 0;

 protected:
  ~IKovaWaveGauge() = default;
};
inline constexpr IID IID_IKovaWaveGauge = IKovaWaveGauge::kIID;

namespace wave_gauge {
constexpr UINT kPageDialog = 101;
constexpr int kTypeList = 1001;
}  // namespace wave_gauge

// The image effects filter's class, its property page and its control interface, as
// players that insert the filter by class id see them.
#pragma once

#include "platform/com/guid.h"
#include "platform/com/unknown.h"

inline constexpr CLSID CLSID_ImageEffects =
    platform::com::guid("{A529D301-1622-11D2-8FC2-00600893BE98}");
inline constexpr CLSID CLSID_ImageEffectsPropertyPage =
    platform::com::guid("{A529D302-1622-11D2-8FC2-00600893BE98}");

// Effect and strength of the filter. Modes 0 (none) to 11: 1 Emboss, 2 Mosaic, 3 Soft
// Focus, 4 Mirror, 5 Wave, 6 Painting, 7 Outline, 8 Black & White, 9 Sepia, 10 Negative,
// 11 Basic Color. Strengths -16 to 15. Out-of-range values give E_INVALIDARG and change
// nothing. Either may change while the filter streams; a frame uses the old or the new.
struct IImageEffects : IUnknown {
  static constexpr IID kIID = platform::com::guid("{A529D303-1622-11D2-8FC2-00600893BE98}");
  virtual HRESULT SetEffectMode(int mode) = 0;
  virtual HRESULT GetEffectMode(int* mode) = 0;
  virtual HRESULT SetEffectValue(int value) = 0;
  virtual HRESULT GetEffectValue(int* value) = 0;

 protected:
  ~IImageEffects() = default;
};
inline constexpr IID IID_IImageEffects = IImageEffects::kIID;

// The page's dialog and controls.
namespace image_effects {
constexpr UINT kPageDialog = 1050;
constexpr UINT kPageTitle = 2000;
constexpr int kFirstEffectButton = 1000;  // radio buttons 1000 "None" .. 1011 "Basic Color"
constexpr int kLastEffectButton = 1011;
constexpr int kLevelTrackBar = 1020;
}  // namespace image_effects

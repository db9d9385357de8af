// The picture enhancement filter's class, its property page and its control interface,
// as players that insert the filter by class id see them.
#pragma once

#include "platform/com/guid.h"
#include "platform/com/unknown.h"

inline constexpr CLSID CLSID_PictureEnhance =
    platform::com::guid("{A8CB8830-783D-11D1-BDE9-00A024481BB0}");
inline constexpr CLSID CLSID_PictureEnhancePropertyPage =
    platform::com::guid("{03034080-8BC7-11D1-BDF5-00A024481BB0}");

// The nine parameters: picture (gain, 256 = 1.0), brightness, color (128 = 1.0), hue
// (angle + 180 degrees), sharpness, gamma, disable (nonzero: format conversion only), ABL
// and mode (preset 0 NONE, 1 CRT, 2 LCD; both only kept). Set unchecked; a change applies
// from the next frame. The property page's ranges: picture 128..384, brightness -64..63,
// color 64..192, hue 160..200, sharpness 0..767, gamma 0..127.
struct IPictureEnhance : IUnknown {
  static constexpr IID kIID = platform::com::guid("{CD4C0550-8BFF-11D1-BDF7-00A024481BB0}");
  // E_POINTER (and nothing written) when any pointer is null.
  virtual HRESULT GetParameters(int* picture, int* brightness, int* color, int* hue, int* sharpness,
                                int* gamma, int* disable, int* abl, int* mode) = 0;
  virtual HRESULT SetParameters(int picture, int brightness, int color, int hue, int sharpness,
                                int gamma, int disable, int abl, int mode) = 0;

 protected:
  ~IPictureEnhance() = default;
};
inline constexpr IID IID_IPictureEnhance = IPictureEnhance::kIID;

// The page's dialog and controls.
namespace picture_enhance {
constexpr UINT kPageDialog = 101;
constexpr UINT kPageTitle = 102;
constexpr int kPictureBar = 1005, kBrightnessBar = 1010, kColorBar = 1011, kHueBar = 1012,
              kSharpnessBar = 1013, kGammaBar = 1016;
constexpr int kDisableCheck = 1017, kAblCheck = 1006, kResetButton = 1007;
constexpr int kNoneButton = 1026, kCrtButton = 1027, kLcdButton = 1028;
}  // namespace picture_enhance

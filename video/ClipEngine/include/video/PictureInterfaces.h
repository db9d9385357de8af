// The control interfaces of the suite's two picture filters, as the filters answer
// them, and their class ids.
#pragma once

#include "platform/com/guid.h"
#include "platform/com/unknown.h"

inline constexpr CLSID CLSID_ImageEffects =
    platform::com::guid("{A529D301-1622-11D2-8FC2-00600893BE98}");
inline constexpr CLSID CLSID_PictureEnhance =
    platform::com::guid("{A8CB8830-783D-11D1-BDE9-00A024481BB0}");

struct IImageEffects : IUnknown {
  static constexpr IID kIID = platform::com::guid("{A529D303-1622-11D2-8FC2-00600893BE98}");
  virtual HRESULT SetEffectMode(int mode) = 0;
  virtual HRESULT GetEffectMode(int* mode) = 0;
  virtual HRESULT SetEffectValue(int value) = 0;
  virtual HRESULT GetEffectValue(int* value) = 0;

 protected:
  ~IImageEffects() = default;
};

struct IPictureEnhance : IUnknown {
  static constexpr IID kIID = platform::com::guid("{CD4C0550-8BFF-11D1-BDF7-00A024481BB0}");
  virtual HRESULT GetParameters(int* picture, int* brightness, int* color, int* hue, int* sharpness,
                                int* gamma, int* disable, int* abl, int* mode) = 0;
  virtual HRESULT SetParameters(int picture, int brightness, int color, int hue, int sharpness,
                                int gamma, int disable, int abl, int mode) = 0;

 protected:
  ~IPictureEnhance() = default;
};

inline constexpr IID IID_IImageEffects = IImageEffects::kIID;
inline constexpr IID IID_IPictureEnhance = IPictureEnhance::kIID;

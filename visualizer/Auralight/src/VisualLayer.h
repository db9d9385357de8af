// The layers the render thread composes, and the parameters it hands every layer.
#pragma once

#include "AuralightSettings.h"
#include "platform/gdi/types.h"

namespace auralight {

struct LayerParams {
  HBITMAP target = nullptr;  // the bitmap a layer paints into
  // 256 values each: the spectrum (first 128 valid) and the two channels in −0.5 .. 0.5
  const double* spectrum = nullptr;
  const double* left = nullptr;
  const double* right = nullptr;

  // picture layer
  int bCrossFade = 1;
  int nCrossFadeInterval = 8;
  int bMixTwoImage = 1;
  int bChangeColorKind = 0;
  int nChangeColorKind = 0;
  int pictureTrigger = 0;
  int pictureChangeCount = 0;
  int pictureHalve = 0;

  // image layer
  int bRotateAnglePerFrame = 1;
  int nRotateAnglePerFrame = 5;
  int bZoom = 1;
  ZoomRect zoomRect;
  int nZoomPercentage = 50;
  int bMoveImage = 1;
  int nMoveImage = 3;
  int imageTrigger = 0;
  int imageChangeCount = 0;
  int imageHalve = 0;

  // graphic layer
  int nAnalyzerType = 0;
  int nGraphicRotateAnglePerFrame = 0;
  int nZoomIndex = 9;
  int nAveragePixel = 3;
  double fadeFactor = 245.0 / 255.0;
  int graphicHalve = 0;
};

class CVisualLayer {
 public:
  CVisualLayer() = default;
  CVisualLayer(const CVisualLayer&) = delete;
  CVisualLayer& operator=(const CVisualLayer&) = delete;
  virtual int Init(int width, int height, const char* path, int count) = 0;
  virtual int Render(LayerParams* params) = 0;
  virtual ~CVisualLayer() = default;
};

}  // namespace auralight

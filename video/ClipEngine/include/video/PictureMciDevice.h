// CPictureMciDevice: the picture side of the graph player. On a graph that has rendered
// an MPEG file it puts the suite's image effects filter and picture enhancement filter
// between the decoder's video output and the video renderer, sets the decoder's
// properties, selects its audio channel and applies the user's picture adjustment.
// Every step that cannot get a filter or an interface gives up quietly and leaves the
// graph playing without the picture filters.
#pragma once

#include "common/MciDevice.h"
#include "video/PictureInterfaces.h"

struct IBaseFilter;
struct IMpegAudioChannel;
struct IMpegDecoderProperty;

class CPictureMciDevice : public CMciDevice {
 public:
  CPictureMciDevice();
  ~CPictureMciDevice() override;

  // Adds, connects and sets up the two filters; 1 when the chain is connected.
  int InsertPictureFilters();
  HRESULT FindAudioChannel();
  void SetEffectMode(int mode);
  void SetEffectValue(int value);
  // 0, 1 or 2 as the decoder counts its channels.
  void SelectAudioChannel(int channel);
  void ApplyPictureSettings();
  // Stops, releases the interfaces of the filters, then the graph.
  void ReleaseGraph() override;
  // The interfaces alone (the graph stays with its owner).
  void ReleasePictureInterfaces();

  IImageEffects* GetEffects() const { return m_pEffects; }
  IPictureEnhance* GetEnhance() const { return m_pEnhance; }

 private:
  IBaseFilter* AddFilterByClsid(REFCLSID clsid);
  int ConnectPictureFilters(IBaseFilter* effects, IBaseFilter* enhance);

  IImageEffects* m_pEffects = nullptr;
  IMpegAudioChannel* m_pAudioChannel = nullptr;
  IPictureEnhance* m_pEnhance = nullptr;
  IMpegDecoderProperty* m_pDecoderProperty = nullptr;
};

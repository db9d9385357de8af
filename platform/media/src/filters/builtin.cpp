/*
 * Pairs the setup data of the decoders and renderers with the functions that create them. The
 * helpers assemble one record from names, pins and types, and the accessor hands out the finished
 * table. Audio leaves the decoder as PCM, which is among the types the audio renderer's pin lists,
 * so the two can be joined.
 */
#include "builtin.h"

#include "media_filters.h"

namespace platform::media::detail {
namespace {

PinSetup pin(const char* name, bool output, std::vector<std::pair<GUID, GUID>> types) {
  PinSetup p;
  p.name = name;
  p.output = output;
  p.types = std::move(types);
  return p;
}

FilterSetup setup(const CLSID& clsid, const char* name, DWORD merit, std::vector<PinSetup> pins) {
  FilterSetup f;
  f.clsid = clsid;
  f.name = name;
  f.merit = merit;
  f.pins = std::move(pins);
  return f;
}

}  // namespace

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference.
const std::vector<BuiltinFilter>& builtin_filters() {
  static const std::vector<BuiltinFilter> filters = {
      {setup(CLSID_VideoDecoder, "Video Decoder", MERIT_NORMAL,
             {pin("In", false, {{MEDIATYPE_Video, GUID_NULL}}),
              pin("Out", true, {{MEDIATYPE_Video, GUID_NULL}})}),
       make_video_decoder},
      {setup(CLSID_AudioDecoder, "Audio Decoder", MERIT_NORMAL,
             {pin("In", false, {{MEDIATYPE_Audio, GUID_NULL}}),
              pin("Out", true, {{MEDIATYPE_Audio, MEDIASUBTYPE_PCM}})}),
       make_audio_decoder},
      {setup(CLSID_VideoRenderer, "Video Renderer", MERIT_NORMAL,
             {pin("Input", false, {{MEDIATYPE_Video, GUID_NULL}})}),
       make_video_renderer},
      {setup(CLSID_AudioRenderer, "Audio Renderer", MERIT_NORMAL,
             {pin("Input", false,
                  {{MEDIATYPE_Audio, MEDIASUBTYPE_PCM}, {MEDIATYPE_Midi, GUID_NULL}})}),
       make_audio_renderer},
  };
  return filters;
}

}  // namespace platform::media::detail

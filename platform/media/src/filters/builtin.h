// The media library's own filters that the graph may pick by itself when it connects or
// renders pins (decoders and renderers), with their setup data.
#pragma once

#include <functional>
#include <vector>

#include "platform/media/filterreg.h"

namespace platform::media::detail {

struct BuiltinFilter {
  FilterSetup setup;
  std::function<HRESULT(IBaseFilter** out)> make;
};

const std::vector<BuiltinFilter>& builtin_filters();

}  // namespace platform::media::detail

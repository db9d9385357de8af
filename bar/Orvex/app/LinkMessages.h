// The registered messages of the bar's links to the analyzer and the visualizer, numbered
// with the bar's other messages once the home is known.
#pragma once

#include "platform/types.h"

namespace orvex {

struct LinkMessages {
  UINT bandMeterHwnd = 0, bandMeterQuit = 0, bandMeterDrawingStopped = 0;
  UINT visualizerLaunch = 0, visualizerClose = 0;
  UINT dvdSucceeded = 0, dvdClosed = 0, remoteKey = 0, spinKnob = 0, playTrackPost = 0;
};
extern LinkMessages g_linkMessages;
void RegisterLinkMessages();

// The display-mode menu and its commands, in the menu's order.
inline constexpr UINT kMenuDisplayMode = 416;
inline constexpr UINT kCmdAnalyzerLevel = 32853, kCmdAnalyzerSpectrum = 32854,
                      kCmdAnalyzerWave = 32855, kCmdAnalyzerOff = 32860;

}  // namespace orvex

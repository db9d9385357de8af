// The main window's layout in client pixels: one rectangle per control, for an external
// MD deck or for the PC's built-in MD unit. The window's client area is 318 by 349 pixels.
#pragma once

#include "platform/geometry.h"

namespace deckplayer {

// The rows of the table, in its order.
enum LayoutRow : int {
  kRowSeparatorTop,
  kRowMove,
  kRowDivide,
  kRowCombine,
  kRowABErase,
  kRowErase,
  kRowStartDubbing,
  kRowEndDubbing,
  kRowLabelPrint,
  kRowSeparatorBottom,
  kRowFrame,
  kRowRecModeLabel,
  kRowInputModeLabel,
  kRowChannel,
  kRowInputMode,
  kRowDiscNameLabel,
  kRowDiscName,
  kRowTextSetButton,
  kRowTimeLabel,
  kRowTime,
  kRowTimeModeButton,
  kRowScale0,
  kRowScale50,
  kRowScale100,
  kRowUsageBar,
  kRowPower,
  kRowStop,
  kRowPlay,
  kRowPause,
  kRowRecord,
  kRowEject,
  kRowPrevious,
  kRowNext,
  kRowFastRewind,
  kRowFastForward,
  kRowTrackList,
  kRowTextSetCaption,
  kRowTimeCaption,
  kLayoutRows
};

class CMainLayout {
 public:
  explicit CMainLayout(bool internalMd);
  // 0, 0, 318, 349.
  bool GetClientSize(RECT* rect) const;
  bool GetRect(int row, RECT* rect) const;
  // The control each row places.
  static int ControlOf(int row);

 private:
  RECT m_rects[kLayoutRows];
};

}  // namespace deckplayer

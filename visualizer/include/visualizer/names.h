// The names the visualizer (Auralight), its settings utility (AuraTool) and the bar's
// spectrum analyzer (BandMeter) share with each other and with the bar: whoever talks to one
// of them includes this header rather than typing the names again.
#pragma once

namespace visualizer {

// ---- The visualizer ("Auralight") ----
// One copy runs; a second start ends without a word.
inline constexpr const char* kAuralightMutex = "ZEVUVEZ_MUTEX";
// Its settings live under the maker's key in this family (also written by the utility).
inline constexpr const char* kAuralightFamily = "Zentaro\\Auralight";
// visualizer -> bar: its window is going.
inline constexpr const char* kAuralightCloseMessage = "WM_ZEVUVEZ_CLOSE";
// bar -> visualizer: the bar's window in wParam.
inline constexpr const char* kAuralightHwndMessage = "WM_ZEVUVEZ_HWND";
// utility -> visualizer: read the settings again.
inline constexpr const char* kAuralightReloadMessage = "WM_ZEVUVEZ_RELOADSETTING";
// utility -> bar: start the visualizer again.
inline constexpr const char* kAuralightLaunchMessage = "WM_ZEVUVEZ_LAUNCH";

// ---- The settings utility ("AuraTool") ----
inline constexpr const char* kAuraToolMutex = "ZEVUVEZUTIL_MUTEX";

// ---- The spectrum analyzer ("BandMeter") ----
// One copy runs; a second start hands the first the window to draw into.
inline constexpr const char* kBandMeterMutex = "BANDMETER";
// Its settings section (under the maker's "Zentaro" family), where it publishes its window
// as "hWnd" and reads the view and colour values.
inline constexpr const char* kAnalyzerSection = "Analyzer";
// analyzer -> bar: ready (wParam: the analyzer's window).
inline constexpr const char* kBandMeterHwndMessage = "WM_BANDMETERTOQV_HWND";
// analyzer -> bar: retargeted to no window.
inline constexpr const char* kBandMeterDrawingStoppedMessage = "WM_BANDMETERTOQV_DRAWINGSTOPPED";
// analyzer -> bar: the analyzer's window is going.
inline constexpr const char* kBandMeterQuitMessage = "WM_BANDMETERTOQV_QUIT";
// bar -> analyzer: read the view mode again.
inline constexpr const char* kBandMeterDisplayModeMessage = "WM_QVTOBANDMETER_DISPLAYMODE";
// bar -> analyzer: read every colour again.
inline constexpr const char* kBandMeterColourMessage = "WM_QVTOBANDMETER_CHANGEANALYZERCOLOR";
// bar -> analyzer: read the background colour again.
inline constexpr const char* kBandMeterBackColourMessage = "WM_QVTOBANDMETER_CHANGEBKCOLOR";
// bar -> analyzer: end.
inline constexpr const char* kBandMeterQuitRequestMessage = "WM_QVTOBANDMETER_QUITREQUEST";
// second start -> first: draw into the window in wParam.
inline constexpr const char* kBandMeterRetargetMessage = "WMCDSATOCDSA";

}  // namespace visualizer

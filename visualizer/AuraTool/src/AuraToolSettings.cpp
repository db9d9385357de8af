/*
 * Moves the visualizer's settings between the registry and small value structs, and contacts the
 * visualizer by window message. Reads start from defaults and writes go through a key made by Key
 * for one section; tables of names and member pointers let the same templates serve the picture,
 * image and graphic pages. Saving, notifying and resetting are separate steps, so a caller writes
 * its values first and then calls AfterSheetSaved.
 */
#include "AuraToolSettings.h"

#include "common/RegistryKey.h"
#include "platform/kernel.h"
#include "platform/ui.h"
#include "visualizer/names.h"

namespace auratool {

namespace {

constexpr const char* kFamily = visualizer::kAuralightFamily;

CRegistryKey Key(const char* section) { return CRegistryKey(kZentaroMaker, kFamily, section); }

// Whole numbers are stored as DWORDs; those that may be negative come back through int.
void Read(const CRegistryKey& key, const char* name, int& value) {
  // Starting from the caller's value keeps the default when nothing is stored. The casts keep the
  // bits: -5 is stored as 4294967291 and comes back as -5.
  DWORD v = DWORD(value);
  key.ReadDword(name, v);
  value = int(v);
}
void Write(CRegistryKey& key, const char* name, int value) { key.WriteDword(name, DWORD(value)); }

// Copies each named value from the local machine's key to the current user's.
void CopyInstalled(const char* section, std::initializer_list<const char*> names) {
  CRegistryKey key = Key(section);
  for (const char* name : names) {
    DWORD v = 0;
    // Asks the local machine's key alone, since an ordinary read would find the user's own value
    // first and copy it onto itself. A name missing there is skipped.
    if (key.ReadMachineDword(name, v)) key.WriteDword(name, v);
  }
}

}  // namespace

void ModeValues::Read() {
  // Cleared first, so reading again after the value has gone gives 0 and not the earlier
  // combination.
  nDrawLayer = 0;
  Key("").ReadDword("nDrawLayer", nDrawLayer);
}
void ModeValues::Save() const { Key("").WriteDword("nDrawLayer", nDrawLayer); }

namespace {

// A page's values: its section and, once, each value's name and member, in the order a
// save writes them.
template <class Values>
struct Field {
  // The name is the registry value and the member pointer says where it lives in the struct. Only
  // int members fit; a member without a row is neither read nor saved.
  const char* name;
  int Values::*member;
};

template <class Values, size_t N>
void ReadFields(Values& values, const char* section, const Field<Values> (&fields)[N]) {
  // Restores the struct's defaults before reading, so a missing value does not keep what the
  // object held before: without a stored "nZoomPercentage" the image page gets 50.
  values = Values{};
  const CRegistryKey key = Key(section);
  for (const Field<Values>& f : fields) auratool::Read(key, f.name, values.*f.member);
}

template <class Values, size_t N>
void WriteFields(const Values& values, const char* section, const Field<Values> (&fields)[N]) {
  CRegistryKey key = Key(section);
  for (const Field<Values>& f : fields) Write(key, f.name, values.*f.member);
}

// This table serves reading, saving and the reset, so a row added here takes part in all three.
constexpr Field<PictureValues> kPictureFields[] = {
    {"nCrossFadeInterval", &PictureValues::nCrossFadeInterval},
    {"bCrossFade", &PictureValues::bCrossFade},
    {"nChangeColorKind", &PictureValues::nChangeColorKind},
    {"bChangeColorKind", &PictureValues::bChangeColorKind},
    {"bMixTwoImage", &PictureValues::bMixTwoImage}};
constexpr Field<ImageValues> kImageFields[] = {
    {"nZoomPercentage", &ImageValues::nZoomPercentage},
    {"bZoom", &ImageValues::bZoom},
    {"nRotateAnglePerFrame", &ImageValues::nRotateAnglePerFrame},
    {"bRotateAnglePerFrame", &ImageValues::bRotateAnglePerFrame},
    {"nMoveImage", &ImageValues::nMoveImage},
    {"bMoveImage", &ImageValues::bMoveImage}};
constexpr Field<GraphicValues> kGraphicFields[] = {
    {"nZoomIndex", &GraphicValues::nZoomIndex},
    {"nDecreaseIntensityPerFrame", &GraphicValues::nDecreaseIntensityPerFrame},
    {"nAveragePixel", &GraphicValues::nAveragePixel},
    {"nRotateAnglePerFrame", &GraphicValues::nRotateAnglePerFrame},
    {"nAnalyzerType", &GraphicValues::nAnalyzerType}};

// Copies a page's values from the local machine's key to the current user's.
template <class Values, size_t N>
void CopyInstalled(const char* section, const Field<Values> (&fields)[N]) {
  // Works like the overload above but takes the names from a page's table, so those pages need no
  // second list.
  CRegistryKey key = Key(section);
  for (const Field<Values>& f : fields) {
    DWORD v = 0;
    if (key.ReadMachineDword(f.name, v)) key.WriteDword(f.name, v);
  }
}

}  // namespace

void PictureValues::Read() { ReadFields(*this, "Layer1A", kPictureFields); }
void PictureValues::Save() const { WriteFields(*this, "Layer1A", kPictureFields); }

void ImageValues::Read() { ReadFields(*this, "Layer1B", kImageFields); }
void ImageValues::Save() const { WriteFields(*this, "Layer1B", kImageFields); }

void GraphicValues::Read() { ReadFields(*this, "Layer2", kGraphicFields); }
void GraphicValues::Save() const { WriteFields(*this, "Layer2", kGraphicFields); }

DWORD VisualizerWindow() {
  DWORD handle = 0;
  Key("").ReadDword("hWnd", handle);
  return handle;
}

bool AfterSheetSaved() {
  // Written before the message is posted, so the visualizer finds the new mode when it reloads.
  Key("").WriteDword("nMode", 0);
  const DWORD window = VisualizerWindow();
  if (window == 0) return false;
  // Registering the same text gives the same message number in every process, which is how both
  // programs agree on it; the static keeps the number after the first call. PostMessage does not
  // wait for the reload to happen.
  static const UINT reload = RegisterWindowMessage(visualizer::kAuralightReloadMessage);
  PostMessage(DwordToHandle(window), reload, 0, 0);
  return true;
}

std::array<DWORD, 5> ReadColors() {
  std::array<DWORD, 5> colors{};
  CRegistryKey key = Key("Layer2");
  // Position i means the same colour here, in WriteColors and in kColorNames, so the three must
  // keep one order. Red 255 with green 128 is stored as 255 + 128 × 256 = 33023.
  for (size_t i = 0; i < colors.size(); ++i) key.ReadDword(kColorNames[i], colors[i]);
  return colors;
}
void WriteColors(const std::array<DWORD, 5>& colors) {
  CRegistryKey key = Key("Layer2");
  for (size_t i = 0; i < colors.size(); ++i) key.WriteDword(kColorNames[i], colors[i]);
}

PictureSize ReadPictureSize() {
  // Both sides start at 320, unlike the struct's own height of 240. With neither value stored,
  // ResolutionPosition gets 320 / 320 = 1 and opens at 320 / 80 - 2 = 2.
  PictureSize size{320, 320};
  CRegistryKey key = Key("");
  key.ReadDword("nImageWidth", size.width);
  key.ReadDword("nImageHeight", size.height);
  return size;
}
void WritePictureSize(PictureSize size) {
  CRegistryKey key = Key("");
  key.WriteDword("nImageWidth", size.width);
  key.WriteDword("nImageHeight", size.height);
}
// The ratio is a whole-number division, so 160×120, 240×180 and 320×240 all give 1 and open at 0,
// 1 and 2. A size of 400×200 gives 2 and opens at the largest.
int ResolutionPosition(PictureSize size) {
  // a stored height of 0 has no ratio: it opens at the largest size
  if (size.height == 0 || size.width / size.height != 1) return 2;
  // Signed arithmetic is needed because a small width goes below zero: 100×80 gives 1 - 2 = -1,
  // which then becomes 2. In unsigned arithmetic it would wrap to a huge number.
  const long long position = static_cast<long long>(size.width / 80) - 2;
  return position < 0 || position > 2 ? 2 : int(position);
}
PictureSize ResolutionSize(int position) {
  // Expects a position from 0 to 2 and does not check it. Position 1 gives 80 + 160 = 240 by 60 +
  // 120 = 180.
  return {DWORD(80 * position + 160), DWORD(60 * position + 120)};
}

Responsiveness ReadResponsiveness() {
  Responsiveness r;
  CRegistryKey key = Key("");
  Read(key, "nTriggerFreqThresholdValue", r.threshold);
  // Only the lowest index is read, since it alone identifies the band. If it is missing, 0 leads
  // to position 0.
  DWORD indexMin = 0;
  key.ReadDword("nTriggerFreqIndexMin", indexMin);
  r.frequency = FrequencyPosition(indexMin);
  return r;
}
void WriteResponsiveness(Responsiveness r) {
  static constexpr DWORD kMin[] = {3, 6, 12, 24}, kMax[] = {11, 23, 47, 95};
  // A position outside the tables falls back to the first band, which keeps the indexing in range.
  // Position 2 writes 12 and 47; the two ends are always written as a pair.
  const int f = r.frequency < 0 || r.frequency > 3 ? 0 : r.frequency;
  CRegistryKey key = Key("");
  Write(key, "nTriggerFreqThresholdValue", r.threshold);
  key.WriteDword("nTriggerFreqIndexMin", kMin[f]);
  key.WriteDword("nTriggerFreqIndexMax", kMax[f]);
}
// The reverse of kMin in WriteResponsiveness, with 3 covered by the default; a changed band start
// must be changed in both places.
int FrequencyPosition(DWORD indexMin) {
  switch (indexMin) {
    case 6: return 1;
    case 12: return 2;
    case 24: return 3;
    default: return 0;
  }
}

void ResetToInstalledValues() {
  // Only the registry changes here: value structs already read keep their old contents, and no
  // message is posted to a running visualizer.
  CopyInstalled("", {"nImageWidth", "nImageHeight", "nDrawLayer", "nTriggerFreqThresholdValue",
                     "nTriggerFreqIndexMin", "nTriggerFreqIndexMax"});
  CopyInstalled("Layer1A", kPictureFields);
  CopyInstalled("Layer1B", kImageFields);
  CopyInstalled("Layer2",
                {"DrawWaveLeftColor", "DrawWaveRightColor", "DrawWaveBackColor", "DrawLevelColor",
                 "DrawLevelTopColor", "DrawLevelBackColor", "DrawSpectrumColor",
                 "DrawSpectrumTopColor", "DrawTextColor", "nZoomIndex",
                 "nDecreaseIntensityPerFrame", "nAveragePixel", "nRotateAnglePerFrame"});
}

Launch LaunchVisualizer() {
  // Being able to open the mutex shows that the bar is running. The handle is closed at once
  // because only its existence matters.
  if (HANDLE bar = OpenMutexA(SYNCHRONIZE, FALSE, "KovaHalvaneOrvexHogeHoge")) {
    CloseHandle(bar);
    DWORD window = 0;
    // If the bar runs but has no window stored, the answer is none; the program is not opened
    // directly in that case.
    if (!CRegistryKey(kZentaroMaker, "Zentaro", "Orvex").ReadDword("hWnd", window))
      return Launch::none;
    static const UINT launch = RegisterWindowMessage(visualizer::kAuralightLaunchMessage);
    PostMessage(DwordToHandle(window), launch, 0, 0);
    return Launch::askedBar;
  }
  CString path;
  // Reached only when the bar is not running. Without a stored path there is nothing to open.
  if (!Key("").ReadString("InstalledPath", path)) return Launch::none;
  ShellExecuteA(nullptr, nullptr, path, nullptr, nullptr, SW_SHOWNORMAL);
  return Launch::opened;
}

}  // namespace auratool

// Skin display: a 320 x 240 picture of which only the pixels that two index masks allow
// are shown, the masks' indexes standing for segments of level meters and spectrum bands.
// A skin N in the skin folder is N.txt (first line "Auralight_Title:" and the title), N.bmp
// (the picture: 8, 24 or 32 bits), NMaskAll.bmp and NMaskLimit.bmp (8-bit indexes).
#pragma once

#include <vector>

#include "VisualLayer.h"
#include "platform/cstring.h"

namespace auralight {

struct SkinList {
  std::vector<CString> names;   // base names
  std::vector<CString> titles;  // as the menus show them
  CString basePath;             // folder + "\" + the chosen base name; empty without skins
};

// The usable skins of `folder`. The chosen index falls back to 0 when it is not below the
// count; without skins the display mode and the index become 0.
SkinList BuildSkinList(const CString& folder, int& nLayer3Index, int& nMode);

class CSkinLayer : public CVisualLayer {
 public:
  static constexpr int kWidth = 320, kHeight = 240;
  ~CSkinLayer() override = default;
  // 1 when the three bitmaps of `path` (a skin's base path) loaded and are usable.
  int Init(int width, int height, const char* path, int count) override;
  // Composes the skin for the frame's sound into params->target; on failure the target
  // becomes none (a black frame).
  int Render(LayerParams* params) override;

  void UpdateTables(const LayerParams& params);
  int Compose();
  int Blit(HBITMAP target);

  int m_nWidth = kWidth, m_nHeight = kHeight;
  CString m_strBasePath;
  int m_nTableSize = 256;
  std::vector<unsigned char> m_all, m_limit;
  int m_nPeakWidth = 0;
  // A bitmap file less its 14-byte file header, and where its pixels begin in it.
  struct Packed {
    std::vector<unsigned char> block;  // empty when missing or refused
    size_t pixels = 0;
  };
  Packed m_picture, m_maskAll, m_maskLimit;
  std::vector<unsigned char> m_output;

 private:
  int LoadFiles();
};

}  // namespace auralight

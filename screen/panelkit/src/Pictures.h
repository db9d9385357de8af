// Pictures of the screen: device-independent bitmaps held in a memory DC (the drawing
// surface and full-colour pictures), run-length opacity masks painted in one colour at a
// blend level (icons, labels, glyphs, dots), frame animations and number lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Items.h"
#include "platform/cstring.h"
#include "platform/gdi/types.h"

// The largest picture the loaders accept: the platform's own limits on bitmaps.
inline constexpr int kMaxPictureSide = 32767;
inline constexpr int64_t kMaxPicturePixels = 40'000'000;

// Entries of the colour table a bit count has (1 -> 2, 4 -> 16, 8 -> 256, 16/24/32 -> 0),
// -1 for any other bit count.
int ColorTableSize(int bits);
// Bytes of one row, rounded up to whole 32-bit words.
int RowStride(int bits, int width);

struct DibHeader {
  int colors = 0;              // colour-table entries
  int stride = 0;              // bytes per row
  std::vector<uint8_t> block;  // BITMAPINFOHEADER followed by the colour table
  BITMAPINFO* info() { return reinterpret_cast<BITMAPINFO*>(block.data()); }
  const BITMAPINFOHEADER& header() const {
    return *reinterpret_cast<const BITMAPINFOHEADER*>(block.data());
  }
};

class CDibPicture {
 public:
  CDibPicture() = default;
  virtual ~CDibPicture();
  CDibPicture(const CDibPicture&) = delete;
  CDibPicture& operator=(const CDibPicture&) = delete;

  // A BMP, a GIF (with its transparency) or any other picture the OLE loader reads.
  bool Load(const CString& path);
  bool LoadBmp(const CString& path);
  // A BMP file held in memory (what LoadBmp reads).
  bool LoadBmpBytes(const uint8_t* data, size_t size);
  bool LoadOlePicture(const CString& path, BYTE fill);
  bool LoadGif(const CString& path);
  // width < 1: the screen's size; bits < 1: the screen's depth.
  bool CreateBlank(int width, int height, int bits);
  void Free();
  void Fill(BYTE value);

  bool IsLoaded() const { return loaded_; }
  SIZE GetSize() const;
  int GetBitCount() const;
  COLORREF GetPixelColor(int x, int y) const;
  bool SetPixelColor(int x, int y, COLORREF colour);
  bool SetClip(int left, int top, int right, int bottom);
  const RECT& GetClip() const { return clip_; }
  void SetClipRect(const RECT& r) { clip_ = r; }

  // The whole picture 1:1 at (x, y) on the surface, within the surface's clip.
  bool Draw(CDibPicture* surface, int x, int y);
  void StretchDraw(HDC dc, const RECT& dest, const RECT& source);
  bool StretchTo(HDC dc, int x, int y, const SIZE* size, const RECT* source);
  bool StretchDrawTo(CDibPicture* surface, const RECT& dest, const RECT& source);
  bool ScaleBrightness(int percent);

  HDC GetDC() const { return dc_; }
  uint8_t* Bits() const { return bits_; }
  int Stride() const { return header_.stride; }
  // The memory of picture row y counted from the top.
  uint8_t* Row(int y) const;

 private:
  bool MakeSection(const std::vector<uint8_t>& header_block, int colors);
  void MakePalette();

  bool loaded_ = false;
  DibHeader header_;
  HDC dc_ = nullptr;
  uint8_t* bits_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HBITMAP old_bitmap_ = nullptr;
  HPALETTE palette_ = nullptr;
  std::unique_ptr<CDibPicture> mask_;
  RECT clip_{};
};

struct MaskRun {
  int16_t x = 0;
  int16_t y = 0;
  int16_t opacity = 0;  // 0..256
  int16_t length = 0;
  bool operator==(const MaskRun&) const = default;
};

class CMaskImage {
 public:
  CMaskImage() = default;
  virtual ~CMaskImage() = default;

  bool Load(const CString& path);
  // The runs of a picture already loaded: its red channel is the opacity.
  void FromPicture(const CDibPicture& picture);
  void SetColor(COLORREF colour) { colour_ = colour; }
  COLORREF GetColor() const { return colour_; }
  bool SetBlendLevel(int level) {
    level_ = level;
    return true;
  }
  int GetBlendLevel() const { return level_; }
  bool Draw(CDibPicture* surface, int x, int y) const;
  bool DrawAligned(CDibPicture* surface, const RECT& box, int hAlign, int vAlign) const;
  void CopyFrom(const CMaskImage& other) { *this = other; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  const std::vector<MaskRun>& Runs() const { return runs_; }

 private:
  int width_ = 0;
  int height_ = 0;
  COLORREF colour_ = RGB(255, 255, 255);
  int level_ = 256;
  std::vector<MaskRun> runs_;
};

POINT AlignBox(int w, int h, const RECT& box, int hAlign, int vAlign);
bool BlendRuns(CDibPicture* surface, int x, int y, COLORREF colour,
               const std::vector<MaskRun>& runs, int level);
bool FillBlend(CDibPicture* surface, const RECT& rect, COLORREF colour, int alpha, bool fill);
COLORREF ContrastColor(COLORREF c);

class NumberList : public std::vector<unsigned> {
 public:
  // Appends each word of `text` (split at any of `separators`) read as a decimal; a word
  // that is not one is skipped. The index of the first appended entry, -1 when none.
  int AppendNumbers(const CString& text, const char* separators);
};

class CItemAnime : public CItem {
 public:
  CItemAnime() = default;
  ~CItemAnime() override = default;

  bool AddFrame(const CString& path);
  void AddFrameImage(const CMaskImage& image);
  bool SetOrder(const CString& text);
  bool SetOrderArray(const std::vector<int>& order);
  bool SetSpeed(int ms);
  void Run(bool on);
  CMaskImage* GetCurrentFrame();
  CMaskImage* GetFrame(int index);
  int FrameCount() const { return static_cast<int>(frames_.size()); }
  bool SetBlendLevel(int level);
  void CopyFrom(const CItemAnime& source);
  int Position() const { return position_; }
  void SetPosition(int p) { position_ = p; }
  const std::vector<int>& Order() const { return order_; }
  int Period() const { return period_; }

  void OnCreate() override;
  void OnTimer() override;

 private:
  std::vector<std::unique_ptr<CMaskImage>> frames_;
  std::vector<int> order_;
  int position_ = 0;
  int period_ = 300;
};

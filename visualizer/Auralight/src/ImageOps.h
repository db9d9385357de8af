// The visualizer's image operations: free functions over 32-bit DIB sections, and picture
// files loaded into such bitmaps.
//
// Pixel conventions, shared by every operation:
// - A bitmap is a DIB section of 32 bits per pixel, bottom-up, bytes blue, green, red and
//   a fourth byte. All four bytes are channels: every operation treats the fourth like the
//   other three (nothing is alpha).
// - Coordinates are memory coordinates: x counts columns from the left, y counts stored
//   rows from the first one, which is the bottom row on screen. Larger y is higher up.
// - The functions work on the bitmaps' own pixel memory; none copies a picture to reach
//   its pixels. Temporary bitmaps live only inside one call.
// - Per-pixel operations (copy, add, average, shifts, not, colour matrices, blur) cover
//   the part that all their bitmaps share, from (0, 0); the rest of the destination keeps
//   its values. Geometric operations (resize, zoom, rotate) fill the whole destination.
//
// Every operation returns 1, or 0 when a bitmap is not a 32-bit DIB section (then nothing
// is written); the destination may be one of the sources unless an operation says not.
#pragma once

#include <cstddef>

#include "platform/gdi/types.h"

// A 32-bit (or `bits`-bit) bottom-up DIB section, zero-filled; the caller deletes it with
// DeleteObject. Null for a width or height below 1.
HBITMAP CreateDib32(int width, int height, int bits = 32);

// Replaces *bitmap (deleting the old one) with a new 32-bit bitmap holding the packed DIB
// (info header, colour table, pixels). 0, and *bitmap untouched, when the block is not a
// DIB we can draw.
int ConvertFromDib(const void* packed, size_t size, HBITMAP* bitmap);
// The module's bitmap resource `id` as a new 32-bit bitmap in *bitmap (the old one is
// deleted); 0 when the resource is missing.
int LoadBitmapResource(UINT id, HBITMAP* bitmap);
// The picture file `path` (BMP, JPEG, PNG or GIF; a Windows path or a native one) as a new
// 32-bit bitmap of its size in pixels in *bitmap; pixels a transparent GIF leaves open are
// black. 0, and *bitmap untouched, when the file does not open as a picture.
int LoadPictureToBitmap(const char* path, HBITMAP* bitmap);

// Interpolation: nearest neighbour samples the source pixel under the destination pixel's
// centre (the lower one when the centre falls on a boundary between source pixels);
// linear weighs the four source pixels around it (weights in steps of 1/128), the
// picture's edge pixels repeating beyond its border.
constexpr int kNearest = 0, kLinear = 1;
// The one composition the visualizer uses: a·alphaA/255 + b·alphaB/255 per channel,
// each product rounded to nearest and the sum saturating at 255.
constexpr int kCompositePlus = 5;

int CopyImage(HBITMAP dst, HBITMAP src);
int ClearImage(HBITMAP bitmap);
// Per channel min(a + b, 255).
int AddImages(HBITMAP dst, HBITMAP a, HBITMAP b);
// Per channel (a >> 1) + (b >> 1).
int AverageImages(HBITMAP dst, HBITMAP a, HBITMAP b);
// Per channel v >> n (n 0 to 8).
int ShiftRight(HBITMAP dst, HBITMAP src, int n);
// Per channel 255 - v.
int InvertImage(HBITMAP dst, HBITMAP src);
// Colour matrices of whole numbers, coefficient × 2147483647 truncated, applied as
// (Σ m·v) >> 31 and held to 0..255: the products truncate, so a channel at full weight
// loses one step (255 becomes 254, 1 becomes 0).
// Grey: every colour channel = 0.1 B + 0.6 G + 0.3 R. Sepia: B = 0.06 B + 0.36 G + 0.18 R,
// G = 0.08 B + 0.48 G + 0.24 R, R = 0.1 B + 0.6 G + 0.3 R. The fourth channel keeps its
// value (less the same truncation).
int ToGray(HBITMAP dst, HBITMAP src);
int ToSepia(HBITMAP dst, HBITMAP src);
// Every channel × f (0 to 1), with the matrices' truncation.
int ScaleImage(HBITMAP dst, HBITMAP src, double f);
// Box blur of n by n with the anchor in the middle: pixel (x, y) becomes the mean of the
// source over x - n/2 .. x - n/2 + n - 1 (and the same in y), rounded to nearest. Beyond
// the picture's border its edge pixels repeat, so a flat picture stays flat up to its
// edges. n of 1 or less copies. The destination must not be the source.
int Blur(HBITMAP dst, HBITMAP src, int n);
// The whole source stretched over the whole destination.
int ResizeImage(HBITMAP dst, HBITMAP src, int interpolation);
// Turns the picture `angle` degrees counter-clockwise (as seen on screen) about the
// source's centre (width / 2, height / 2), the destination sharing the source's
// coordinates. Destination pixels whose centre falls outside the source are black. The
// destination must not be the source.
int RotateBitmap(HBITMAP dst, HBITMAP src, double angle, int interpolation);
// The rectangle (x, y, w, h) of the source stretched over the whole destination; linear
// interpolation repeats the rectangle's own edge pixels, it never reads outside it. 0 when
// the rectangle does not lie inside the source or is empty. The destination must not be
// the source.
int ZoomRect(HBITMAP dst, HBITMAP src, int x, int y, int w, int h, int interpolation);
// ZoomRect of the middle: margins width / (n + 2) and height / (n + 2) on each side
// (n = 1 keeps the middle third, n = 9 the middle 9/11). n below 1 is taken as 1 (0
// would leave no rectangle).
int ZoomCentre(HBITMAP dst, HBITMAP src, int n, int interpolation);
// The graphic layer's feedback step: rotate by `angle`, zoom into the centre with index
// n, blur of `blur`, multiply by f; nearest neighbour throughout.
int Trail(HBITMAP dst, HBITMAP src, double angle, int n, int blur, double f);
// a·alphaA/255 + b·alphaB/255 (kCompositePlus, the only type); 0 for any other type.
int AlphaComposite(HBITMAP dst, HBITMAP a, int alphaA, HBITMAP b, int alphaB, int type);
// Step `step` of `steps` from the old picture to the new: new weight step·alpha/steps
// (whole numbers), old weight alpha − new weight. Step 0 gives the old picture, step =
// steps the new one (with alpha 255, exactly).
int CrossFade(HBITMAP dst, HBITMAP oldPicture, HBITMAP newPicture, int step, int steps, int type,
              int alpha);
// dst(x, y) = src(x + dx, y + dy) wherever both lie inside the pictures: the picture
// moves by (−dx, −dy). Destination pixels with no source keep their values. The
// destination must not be the source.
int ShiftImage(HBITMAP dst, HBITMAP src, int dx, int dy);

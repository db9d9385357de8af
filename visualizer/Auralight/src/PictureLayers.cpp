/*
 * Keeps the decoded pictures of a folder in a ring of slots and draws them as two layers: one
 * cross-fades between pictures, the other turns, zooms and shakes them at a third of the frame
 * size. Init opens the folder and fills slots; Render passes the picture between two scratch
 * bitmaps, index o naming the newest result. For folders with more files than slots, a loader
 * thread decodes a batch outside the window being drawn from, then moves the window on. Slots hold
 * shared pointers exchanged under m_slotLock, so a picture in use outlives its slot.
 */
#include "PictureLayers.h"

#include "ImageOps.h"
#include "platform/gdi/dc.h"
#include "platform/random.h"
#include "platform/shell/file.h"

namespace auralight {

namespace {

constexpr UINT kDefaultPictureId = 142;
constexpr int kDefaultWidth = 320, kDefaultHeight = 240;

// A bitmap deleted at the end of the scope.
struct Temp {
  HBITMAP h;
  Temp(int w, int hgt) : h(CreateDib32(w, hgt)) {}
  ~Temp() {
    if (h) DeleteObject(h);
  }
  Temp(const Temp&) = delete;
  Temp& operator=(const Temp&) = delete;
};

// The remainder of a negative number is negative in C++: -1 % 16 is -1, and adding 16 before the
// second remainder gives 15.
int Wrap(int i, int n) { return ((i % n) + n) % n; }

}  // namespace

// The last PicturePtr to go deletes the bitmap, so replacing a slot does not disturb a layer still
// showing that picture.
Picture::~Picture() {
  if (bitmap) DeleteObject(bitmap);
}

HBITMAP LoadDefaultPicture() {
  HBITMAP bitmap = nullptr;
  if (LoadBitmapResource(kDefaultPictureId, &bitmap)) return bitmap;
  // No picture among the module's resources: a dark blue to orange ramp of the same size.
  bitmap = CreateDib32(kDefaultWidth, kDefaultHeight);
  DIBSECTION ds;
  if (!bitmap || GetObject(bitmap, sizeof(ds), &ds) != int(sizeof(ds))) return bitmap;
  for (int y = 0; y < kDefaultHeight; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(ds.dsBm.bmBits) +
                                            ptrdiff_t(y) * ds.dsBm.bmWidthBytes);
    for (int x = 0; x < kDefaultWidth; ++x) {
      // Red runs from 0 to 255 across. Blue runs from 96 to 96 + 80 = 176 over the rows, so it
      // never carries into the green byte.
      const uint32_t r = uint32_t(x * 255 / (kDefaultWidth - 1)),
                     b = uint32_t(y * 160 / (kDefaultHeight - 1));
      row[x] = r << 16 | (r / 2) << 8 | (0x60 + b / 2);
    }
  }
  return bitmap;
}

// ---- File list --------------------------------------------------------------------------

void CImageFileList::Reset() {
  m_names.clear();
  m_names.reserve(512);
}

void CImageFileList::Scan(const CString& folder, const char* pattern) {
  CFileFind finder;
  BOOL more = finder.FindFile(folder + "\\" + pattern);
  while (more) {
    more = finder.FindNextFile();
    m_names.push_back(finder.GetFileName());
  }
}

// ---- Picture sets -----------------------------------------------------------------------

CPictureSetLayer::CPictureSetLayer(int batch) : m_nBatch(batch), m_slots(size_t(4 * batch)) {}

// Destroying a std::thread that is still joinable ends the program, so the loader is joined first.
CPictureSetLayer::~CPictureSetLayer() { WaitLoader(); }

int CPictureSetLayer::Init(int width, int height, const char* path, int) {
  m_nHeight = height;
  m_nWidth = width;
  // The size has to be set before this call, because the slots are created with it. A result of 0
  // means the default picture is in use; the layer counts as ready all the same.
  const int result = OpenFolder(path ? path : "");
  m_bReady = 1;
  return result;
}

int CPictureSetLayer::LoadPicture(const char* path, HBITMAP* out, platform::Random&) {
  return LoadPictureToBitmap(path, out);
}

PicturePtr CPictureSetLayer::Slot(int i) const {
  // The lock covers only the copying of the pointer; the copy then keeps the picture alive for the
  // caller.
  std::lock_guard lock(m_slotLock);
  return m_slots[size_t(i)];
}

void CPictureSetLayer::SetSlot(int i, PicturePtr picture) {
  std::lock_guard lock(m_slotLock);
  m_slots[size_t(i)] = std::move(picture);
}

// Runs on both the opening thread and the loader, so the generator is passed in. A file that fails
// to load is replaced by the default picture, and the result is stretched to the layer's size
// whatever its proportions.
PicturePtr CPictureSetLayer::LoadSlot(const CString& name, platform::Random& random) {
  HBITMAP loaded = nullptr;
  if (!LoadPicture(m_strFolder + "\\" + name, &loaded, random)) loaded = LoadDefaultPicture();
  HBITMAP slot = CreateDib32(m_nWidth, m_nHeight);
  if (slot && loaded) ResizeImage(slot, loaded, kLinear);
  if (loaded) DeleteObject(loaded);
  return std::make_shared<Picture>(slot);
}

int CPictureSetLayer::OpenFolder(const CString& path) {
  // The loader reads the folder, the file list and the ring start, all replaced below, so it has
  // to finish first.
  WaitLoader();
  m_nRingStart = 0;
  m_strFolder = path;
  m_files.Reset();
  for (const char* pattern : {"*.bmp", "*.jpg", "*.jpeg", "*.gif"})
    m_files.Scan(m_strFolder, pattern);
  for (int i = 0; i < SlotCount(); ++i) SetSlot(i, nullptr);
  platform::Random& random = platform::random();
  const int count = m_files.GetCount();
  int result = 1;
  if (count == 0) {
    HBITMAP picture = LoadDefaultPicture();
    HBITMAP slot = CreateDib32(m_nWidth, m_nHeight);
    if (slot && picture) ResizeImage(slot, picture, kLinear);
    if (picture) DeleteObject(picture);
    SetSlot(0, std::make_shared<Picture>(slot));
    m_nAvailable = 1;
    m_bStreaming = 0;
    result = 0;
  } else if (count > SlotCount()) {
    // Half the ring is filled with random picks, which may repeat. With a batch of 4, a folder of
    // 17 files exceeds the 16 slots and starts with slots 0 to 7.
    for (int i = 0; i < 2 * m_nBatch; ++i)
      SetSlot(i, LoadSlot(m_files.GetAt(int(random.below(uint32_t(count)))), random));
    m_nAvailable = 2 * m_nBatch;
    m_bStreaming = 1;
  } else {
    // Every file fits, so each gets a slot of its own and no loader is needed.
    for (int i = 0; i < count; ++i) SetSlot(i, LoadSlot(m_files.GetAt(i), random));
    m_nAvailable = count;
    m_bStreaming = 0;
  }
  m_current = Take(RandomSlot());
  m_next = Take(RandomSlot());
  return result;
}

int CPictureSetLayer::RandomSlot() {
  const int drawn = int(platform::random().below(uint32_t(m_nAvailable)));
  if (!m_bStreaming) return drawn;
  // The draw lies within the two batches from the ring start: with a batch of 4 and a start of 12,
  // a draw of 6 gives slot 18 - 16 = 2.
  return Wrap(drawn + m_nRingStart, SlotCount());
}

PicturePtr CPictureSetLayer::Take(int slot) { return Slot(slot); }

int CPictureSetLayer::StartLoader() {
  if (!m_bStreaming) return 1;
  if (m_bLoaderRunning) return 0;
  // Assigning to a thread object that is still joinable would end the program.
  if (m_loader.joinable()) m_loader.join();  // the last batch, already over
  m_bLoaderRunning = true;
  // The loader draws from a generator of its own, seeded here, so that the two threads
  // never share one.
  const uint64_t seed = uint64_t(platform::random().next()) << 32 | platform::random().next();
  m_loader = std::thread([this, seed] { LoaderProc(seed); });
  return 1;
}

void CPictureSetLayer::LoaderProc(uint64_t seed) {
  platform::SeededRandom random(seed);
  // The batch just after the window in use. With a batch of 4 and a start of 0 the loader fills
  // slots 8 to 11, then the start becomes 4 and the window 4 to 11.
  const int first = Wrap(m_nRingStart + 2 * m_nBatch, SlotCount());
  const int count = m_files.GetCount();
  for (int i = 0; i < m_nBatch; ++i) {
    const int slot = Wrap(first + i, SlotCount());
    // Drops the ring's hold on the old picture before the next is decoded, so both need not be in
    // memory together.
    SetSlot(slot, nullptr);
    SetSlot(slot, LoadSlot(m_files.GetAt(int(random.below(uint32_t(count)))), random));
  }
  // The window moves only once the whole batch is in place, and the running flag falls last, so
  // the next loader starts from the new position.
  m_nRingStart = Wrap(m_nRingStart + m_nBatch, SlotCount());
  m_bLoaderRunning = false;
}

void CPictureSetLayer::WaitLoader() {
  if (m_loader.joinable()) m_loader.join();
}

// ---- Picture layer ----------------------------------------------------------------------

int CPictureLayer::Init(int width, int height, const char* path, int count) {
  const int result = CPictureSetLayer::Init(width, height, path, count);
  m_nFadeStep = 0;
  // Two buffers, so that one mixture can be on show while NextPicture writes the other.
  for (PicturePtr& mix : m_mix) mix = std::make_shared<Picture>(CreateDib32(m_nWidth, m_nHeight));
  m_nMixIndex = 0;
  return result;
}

int CPictureLayer::LoadPicture(const char* path, HBITMAP* out, platform::Random& random) {
  if (!CPictureSetLayer::LoadPicture(path, out, random)) return 0;
  // About one picture in ten is shown as a negative; inverting in place works because each pixel
  // depends on itself alone.
  if (random.below(100) < 10) InvertImage(*out, *out);
  return 1;
}

PicturePtr CPictureLayer::NextPicture(const LayerParams& p) {
  if (!p.bMixTwoImage) return Take(RandomSlot());
  // The mixture made last may have just become m_current, so the new one goes into the other
  // buffer.
  m_nMixIndex ^= 1;
  const PicturePtr a = Take(RandomSlot());
  const PicturePtr b = Take(RandomSlot());
  PicturePtr& mix = m_mix[m_nMixIndex];
  if (a && b && mix) AverageImages(mix->bitmap, b->bitmap, a->bitmap);
  return mix;
}

void CPictureLayer::FadeStep(HBITMAP target, const LayerParams& p) {
  const int steps = p.nCrossFadeInterval;
  if (m_nFadeStep < steps && p.bCrossFade) {
    // Blending happens at a third of the size in each direction, about a ninth of the pixels, and
    // the result is stretched back up.
    const int w = m_nWidth / 3, h = m_nHeight / 3;
    Temp from(w, h), to(w, h), mixed(w, h);
    if (m_current) ResizeImage(from.h, m_current->bitmap, kNearest);
    if (m_next) ResizeImage(to.h, m_next->bitmap, kNearest);
    CrossFade(mixed.h, from.h, to.h, m_nFadeStep, steps, kCompositePlus, 255);
    ++m_nFadeStep;
    ResizeImage(target, mixed.h, kLinear);
    return;
  }
  // The fade is over or switched off: the new picture is shown whole, becomes the current one, and
  // its successor is chosen for the next change.
  if (m_next) CopyImage(target, m_next->bitmap);
  m_current = m_next;
  m_next = NextPicture(p);
  m_nFadeStep = 0;
}

int CPictureLayer::Render(LayerParams* p) {
  if (!m_bReady || !p) return 0;
  Temp w0(m_nWidth, m_nHeight), w1(m_nWidth, m_nHeight);
  HBITMAP work[2] = {w0.h, w1.h};
  int o = 0;
  // A trigger during a fade is ignored. Starting at step 1 marks the fade as running; with 30
  // steps the first blend gives the new picture 255 / 30 = 8.
  if (p->pictureTrigger && m_nFadeStep == 0) {
    m_nFadeStep = 1;
    ++p->pictureChangeCount;
  }
  if (m_nFadeStep)
    FadeStep(work[0], *p);
  else if (m_current)
    CopyImage(work[0], m_current->bitmap);
  if (p->bChangeColorKind) {
    o = 1;
    if (p->nChangeColorKind == 0) ToGray(work[1], work[0]);
    if (p->nChangeColorKind == 1) ToSepia(work[1], work[0]);
  }
  if (p->pictureHalve) {
    o ^= 1;
    ShiftRight(work[o], work[o ^ 1], 1);
  }
  CopyImage(p->target, work[o]);
  return 1;
}

// ---- Image layer ------------------------------------------------------------------------

int CImageLayer::Init(int width, int height, const char* path, int count) {
  // Everything up to the last resize works at a third of the frame size.
  const int result = CPictureSetLayer::Init(width / 3, height / 3, path, count);
  m_nAngle = 0;
  return result;
}

int CImageLayer::Render(LayerParams* p) {
  if (!m_bReady || !p) return 0;
  Temp w0(m_nWidth, m_nHeight), w1(m_nWidth, m_nHeight);
  HBITMAP work[2] = {w0.h, w1.h};
  int o = 0;
  if (p->imageTrigger) {
    if (m_next) CopyImage(work[0], m_next->bitmap);
    m_current = m_next;
    m_next = Take(RandomSlot());
    ++p->imageChangeCount;
  } else if (m_current) {
    CopyImage(work[0], m_current->bitmap);
  }
  ClearImage(p->target);
  if (p->bRotateAnglePerFrame) {
    o = 1;
    RotateBitmap(work[1], work[0], m_nAngle, kNearest);
  }
  // The angle advances even while rotation is switched off, so the picture resumes at the angle
  // reached by then. The loops below hold it to -359 .. 359.
  m_nAngle += p->nRotateAnglePerFrame;
  while (m_nAngle >= 360) m_nAngle -= 360;
  while (m_nAngle < -359) m_nAngle += 360;
  if (p->bZoom) {
    o ^= 1;
    // ZoomRect names a type in this namespace, so the image operation needs the leading :: below.
    const ZoomRect& r = p->zoomRect;
    ::ZoomRect(work[o], work[o ^ 1], r.left, r.top, r.right - r.left, r.bottom - r.top, kLinear);
  }
  if (p->bMoveImage) {
    o ^= 1;
    // ShiftImage leaves uncovered pixels as they are, and this bitmap may still hold an earlier
    // stage of the picture.
    ClearImage(work[o]);
    platform::Random& random = platform::random();
    const int a = p->nMoveImage;
    // With a = 5 the draw of 0 to 9 becomes a shift of -5 to 4.
    const int dy = int(random.below(uint32_t(std::max(2 * a, 0)))) - a;
    const int dx = int(random.below(uint32_t(std::max(2 * a, 0)))) - a;
    ShiftImage(work[o], work[o ^ 1], dx, dy);
  }
  if (p->imageHalve) {
    o ^= 1;
    ShiftRight(work[o], work[o ^ 1], 1);
  }
  ResizeImage(p->target, work[o], kLinear);
  return 1;
}

}  // namespace auralight

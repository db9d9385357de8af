// The picture layer (whole pictures that change on beats with a cross-fade, a mix of two
// and a tint) and the image layer (third-size pictures turned, zoomed and shaken), over a
// table of decoded pictures that a background thread refills when the folder holds more
// pictures than the table.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "VisualLayer.h"
#include "platform/cstring.h"

namespace platform {
class Random;
}

namespace auralight {

// A bitmap shared by the slot table and the pictures on show: a slot the loader replaces
// stays alive for as long as the render thread still shows it.
struct Picture {
  HBITMAP bitmap = nullptr;
  explicit Picture(HBITMAP h) : bitmap(h) {}
  ~Picture();
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;
};
using PicturePtr = std::shared_ptr<Picture>;

// The built-in picture (the module's bitmap 142, or a drawn one when the module has none):
// a new 320 x 240 bitmap the caller deletes.
HBITMAP LoadDefaultPicture();

class CImageFileList {
 public:
  void Reset();
  // Appends the names (no folder) the file finder gives for folder + "\" + pattern.
  void Scan(const CString& folder, const char* pattern);
  int GetCount() const { return int(m_names.size()); }
  const CString& GetAt(int i) const { return m_names[size_t(i)]; }

 private:
  std::vector<CString> m_names;
};

class CPictureSetLayer : public CVisualLayer {
 public:
  explicit CPictureSetLayer(int batch);
  ~CPictureSetLayer() override;
  int Init(int width, int height, const char* path, int count) override;
  // Loads a picture file into a new bitmap; 0 when it does not open. `random` is the
  // generator of the thread that loads.
  virtual int LoadPicture(const char* path, HBITMAP* out, platform::Random& random);

  // 1, or 0 when the folder holds no picture (the built-in one is shown then).
  int OpenFolder(const CString& path);
  int RandomSlot();
  // 1 when a batch started or none is needed (not streaming); 0 while one still runs.
  int StartLoader();
  void WaitLoader();

  // The state, open to the render loop and to tests.
  int m_bStreaming = 0;
  const int m_nBatch;  // B: pictures per background batch; the table holds 4·B
  std::atomic<int> m_nRingStart{0};
  CString m_strFolder;
  int m_nWidth = 0, m_nHeight = 0;
  int m_bReady = 0;
  int m_nAvailable = 0;
  CImageFileList m_files;
  PicturePtr m_current, m_next;

  int SlotCount() const { return 4 * m_nBatch; }
  bool LoaderRunning() const { return m_bLoaderRunning; }
  PicturePtr Slot(int i) const;

 protected:
  void SetSlot(int i, PicturePtr picture);
  // A new slot-sized picture from the file `name` of the folder (the built-in one when it
  // does not load).
  PicturePtr LoadSlot(const CString& name, platform::Random& random);
  PicturePtr Take(int slot);
  void LoaderProc(uint64_t seed);

  mutable std::mutex m_slotLock;  // the slot table: the loader replaces, the renderer takes
  std::vector<PicturePtr> m_slots;
  std::thread m_loader;
  std::atomic<bool> m_bLoaderRunning{false};
};

class CPictureLayer : public CPictureSetLayer {
 public:
  CPictureLayer() : CPictureSetLayer(8) {}
  int Init(int width, int height, const char* path, int count) override;
  int Render(LayerParams* params) override;
  // One picture in ten is shown as its negative.
  int LoadPicture(const char* path, HBITMAP* out, platform::Random& random) override;

  int m_nFadeStep = 0;  // 0: no fade running
  int m_nMixIndex = 0;
  PicturePtr m_mix[2];

 private:
  void FadeStep(HBITMAP target, const LayerParams& p);
  PicturePtr NextPicture(const LayerParams& p);
};

class CImageLayer : public CPictureSetLayer {
 public:
  CImageLayer() : CPictureSetLayer(4) {}
  // The pictures are a third of the frame size.
  int Init(int width, int height, const char* path, int count) override;
  int Render(LayerParams* params) override;

  int m_nAngle = 0;  // degrees, −359 .. 359
};

}  // namespace auralight

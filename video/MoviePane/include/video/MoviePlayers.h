// The movie window's two players: CMovieFilterGraph plays through a filter graph,
// CQuickTimeMovie stands in for the movie-controller player that takes files ending in
// "mov" or "qt". Both report seconds and the same four status codes (1 playing,
// 2 stopped, 3 paused, 4 at the end).
#pragma once

#include <cstdint>
#include <string>

#include "common/MciDevice.h"

struct IImageEffects;
struct IPictureEnhance;
struct IMpegAudioChannel;
struct IMpegDecoderProperty;

class CMovieFilterGraph : public CMciDevice {
 public:
  CMovieFilterGraph();
  ~CMovieFilterGraph() override;

  // Stops the graph, releases the picture interfaces (the decoder's property 1007 back to
  // 0 first), then the graph.
  void ReleaseGraph() override;
  // Pauses, waits up to 5 s for the pause to take, then stops: the last frame stays shown.
  HRESULT StopGraph() override;

  // Called once the file is rendered; this player inserts no picture filters (0).
  int InsertPictureFilters();
  void SetEffectMode(int mode);
  void SetEffectValue(int value);
  // Hands the user's picture adjustment to the enhancement filter when there is one.
  void ApplyPictureSettings();
  // A DWORD under the bar's settings key; nonzero when it was read.
  static int ReadBarDword(const char* name, int* out);

  IImageEffects* m_pEffects = nullptr;
  IMpegAudioChannel* m_pAudioChannel = nullptr;
  IPictureEnhance* m_pEnhance = nullptr;
  IMpegDecoderProperty* m_pDecoderProperty = nullptr;
};

// A movie box as the controller keeps it.
struct QtRect {
  int16_t top = 0, left = 0, bottom = 0, right = 0;
};

// The movie-controller player. It reads a QuickTime file's header (the movie's time scale
// and duration, the first visual track's size) and runs the movie's time on the suite's
// clock; the pictures themselves are not decoded.
class CQuickTimeMovie {
 public:
  CQuickTimeMovie();
  virtual ~CQuickTimeMovie();
  CQuickTimeMovie(const CQuickTimeMovie&) = delete;
  CQuickTimeMovie& operator=(const CQuickTimeMovie&) = delete;

  // 1 when the file is a movie with a duration; 0 (and nothing loaded) otherwise.
  virtual int Open(const char* path);
  virtual void Close();
  virtual LRESULT HandleEvent(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  virtual int Attach(HWND window);
  virtual void Detach();
  virtual void SetMovieBox(const QtRect& box);
  virtual void Play();
  virtual void Stop();
  virtual void Pause();
  virtual double GetDuration() const;
  virtual double GetCurrentTime() const;
  // Goes to the whole seconds of `seconds` (the fraction is dropped).
  virtual void GoToTime(double seconds);
  virtual DWORD GetStatus() const;
  virtual void GetMovieBox(QtRect* box) const;
  virtual void Update();

  bool IsLoaded() const { return loaded_; }
  const std::string& Path() const { return path_; }

 private:
  // Movie time in units of the time scale, as of now.
  uint64_t Now() const;

  bool loaded_ = false;
  bool paused_ = false;
  bool running_ = false;
  std::string path_;
  HWND window_ = nullptr;
  HWND parent_ = nullptr;
  QtRect box_;
  uint32_t time_scale_ = 0;
  uint64_t duration_ = 0;
  uint64_t start_time_ = 0;     // movie time when the clock was last read into it
  uint64_t started_at_ms_ = 0;  // the clock when playing started
};

namespace moviepane {
// The header of a QuickTime file: time scale, duration and the first visual track's size.
struct MovieHeader {
  uint32_t time_scale = 0;
  uint64_t duration = 0;
  int width = 0, height = 0;
};
bool ReadMovieHeader(const std::string& path, MovieHeader* out);
}  // namespace moviepane

/*
 * Two movie players live here: one drives a filter graph with its effect and enhancement filters,
 * the other follows a QuickTime file by the clock alone. For the second, ReadMovieHeader searches
 * the file's boxes for time scale, duration and picture size, and Open copies them into the
 * player. Play, Pause, Stop and GoToTime then move a stored start time, from which Now works out
 * the position. Status and current time are derived from Now at each call, so nothing has to tick
 * in between.
 */
#include "video/MoviePlayers.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "filters/image_effects.h"
#include "filters/picture_enhance.h"
#include "platform/clock.h"
#include "platform/media/filter.h"
#include "platform/media/graph.h"
#include "platform/registry.h"
#include "video/MovieLayout.h"

// ---- The filter-graph player ----------------------------------------------------------

namespace {

template <class T>
void ReleaseInto(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

}  // namespace

CMovieFilterGraph::CMovieFilterGraph() : CMciDevice(MovieOptions()) {}

CMovieFilterGraph::~CMovieFilterGraph() { CMovieFilterGraph::ReleaseGraph(); }

// The graph is stopped before the filter interfaces are let go, and the base class releases the
// rest last. ReleaseInto leaves null pointers, so the destructor may run this again after an
// explicit call.
void CMovieFilterGraph::ReleaseGraph() {
  if (m_pGraph) StopGraph();
  ReleaseInto(m_pEffects);
  ReleaseInto(m_pEnhance);
  // The property goes back to 0 while the interface is still held; after the release there is no
  // pointer to do it through.
  if (m_pDecoderProperty) m_pDecoderProperty->SetProperty(1007, 0);
  ReleaseInto(m_pDecoderProperty);
  ReleaseInto(m_pAudioChannel);
  CMciDevice::ReleaseGraph();
}

// Pauses, waits up to 5000 ms for the pause to complete, then stops. Only Stop's result is
// returned; without a graph it is -1, and without a media control it is the query's error.
HRESULT CMovieFilterGraph::StopGraph() {
  if (!m_pGraph) return -1;
  IMediaControl* control = nullptr;
  HRESULT hr = m_pGraph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
  if (FAILED(hr)) return hr;
  control->Pause();
  OAFilterState state = 0;
  control->GetState(5000, &state);
  hr = control->Stop();
  control->Release();
  return hr;
}

int CMovieFilterGraph::InsertPictureFilters() { return 0; }

void CMovieFilterGraph::SetEffectMode(int mode) {
  if (m_pEffects) m_pEffects->SetEffectMode(mode);
}

void CMovieFilterGraph::SetEffectValue(int value) {
  if (m_pEffects) m_pEffects->SetEffectValue(value);
}

// Scales the stored settings to the filter's parameters. With nothing stored the first four come
// out as (8 + 8) * 16 = 256, 8 * 8 - 64 = 0, 8 * 8 + 64 = 128 and 8 * 3 + 156 = 180.
void CMovieFilterGraph::ApplyPictureSettings() {
  if (!m_pEnhance) return;
  const auto v = [](const char* name, int fallback) {
    int value = fallback;
    return ReadBarDword(name, &value) ? value : fallback;
  };
  m_pEnhance->SetParameters(
      (v("AdjustImagePicture", 8) + 8) * 16, v("AdjustImageBrightness", 8) * 8 - 64,
      v("AdjustImageColor", 8) * 8 + 64, v("AdjustImageHue", 8) * 3 + 156,
      v("AdjustImageSharpness", 0) * 48, v("AdjustImageGamma", 0) * 8, 0, 1, 0);
}

// On 0 the output is left untouched, so a caller's default survives.
int CMovieFilterGraph::ReadBarDword(const char* name, int* out) {
  auto key = platform::registry::Key::open(HKEY_CURRENT_USER, moviepane::kBarKey);
  if (!key) return 0;
  auto value = key.get_dword(name);
  if (!value) return 0;
  *out = static_cast<int>(*value);
  return 1;
}

// ---- The movie-controller player --------------------------------------------------------

namespace moviepane {

namespace {

uint32_t Be32(const unsigned char* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
uint64_t Be64(const unsigned char* p) { return uint64_t(Be32(p)) << 32 | Be32(p + 4); }

// The largest header this reader takes in: bigger "moov" boxes are refused.
constexpr uint64_t kMaxMoov = 16u << 20;

// Walks the boxes of [p, end), calling `f(type, body, body_size)` for each whole one.
template <class F>
void Boxes(const unsigned char* p, const unsigned char* end, F&& f) {
  while (end - p >= 8) {
    uint64_t size = Be32(p);
    size_t header = 8;
    // A size of 1 says that the real size follows the type as 64 bits; 0 says that the box runs to
    // the end of the range.
    if (size == 1) {
      if (end - p < 16) return;
      size = Be64(p + 8);
      header = 16;
    } else if (size == 0) {
      size = static_cast<uint64_t>(end - p);
    }
    // A size below the header's would make the body length wrap round, and one past the end would
    // read outside the buffer. Either ends the walk; boxes already passed to f stand.
    if (size < header || size > static_cast<uint64_t>(end - p)) return;
    f(Be32(p + 4), p + header, static_cast<size_t>(size - header));
    p += size;
  }
}

// Packs the letters as Be32 reads them, so types compare as integers: "moov" is 0x6D6F6F76. The
// array of 5 counts the closing zero.
constexpr uint32_t Tag(const char (&s)[5]) {
  return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 |
         uint32_t(uint8_t(s[2])) << 8 | uint8_t(s[3]);
}

// The first track with a usable size wins. One whose size is 0 sets nothing, so a later track can
// still supply it.
void ReadTrackHeader(const unsigned char* b, size_t n, MovieHeader* out) {
  if (n < 1 || out->width > 0) return;
  // version 0: 4 + 4 + 4 + 4 + 4 + 4 + 8 + 8 + 36 = 76 bytes before the size; version 1: 88
  const size_t at = b[0] == 1 ? 88 : 76;
  if (n < at + 8) return;
  // The sizes are 16.16 fixed point: 0x01400000 is 320 pixels.
  const int width = static_cast<int>(Be32(b + at) >> 16),
            height = static_cast<int>(Be32(b + at + 4) >> 16);
  // The upper limit lets Open narrow both sizes to int16_t without loss.
  if (width > 0 && height > 0 && width <= 32767 && height <= 32767) {
    out->width = width;
    out->height = height;
  }
}

}  // namespace

bool ReadMovieHeader(const std::string& path, MovieHeader* out) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) return false;
  // Top-level boxes: skip to "moov" (it may follow the media data).
  std::vector<unsigned char> moov;
  unsigned char head[16];
  while (std::fread(head, 1, 8, file.get()) == 8) {
    uint64_t size = Be32(head);
    uint64_t header = 8;
    if (size == 1) {
      if (std::fread(head + 8, 1, 8, file.get()) != 8) return false;
      size = Be64(head + 8);
      header = 16;
    }
    if (size != 0 && size < header) return false;
    if (Be32(head + 4) == Tag("moov")) {
      // Refused before any memory is taken for the box.
      if (size == 0 || size - header > kMaxMoov) return false;
      moov.resize(static_cast<size_t>(size - header));
      if (std::fread(moov.data(), 1, moov.size(), file.get()) != moov.size()) return false;
      break;
    }
    // Bodies of other boxes are seeked over, so large media data ahead of "moov" is not read. A
    // box reaching to the file's end has nothing behind it to search.
    if (size == 0 || fseeko(file.get(), static_cast<off_t>(size - header), SEEK_CUR) != 0)
      return false;
  }
  if (moov.empty()) return false;
  MovieHeader h;
  const unsigned char* end = moov.data() + moov.size();
  Boxes(moov.data(), end, [&](uint32_t type, const unsigned char* b, size_t n) {
    if (type == Tag("mvhd") && n >= 20) {
      // Version 1 has 64-bit dates, so the time scale follows 4 + 8 + 8 = 20 bytes; in version 0
      // it follows 4 + 4 + 4 = 12.
      if (b[0] == 1 && n >= 32) {
        h.time_scale = Be32(b + 20);
        h.duration = Be64(b + 24);
      } else if (b[0] == 0) {
        h.time_scale = Be32(b + 12);
        h.duration = Be32(b + 16);
      }
    } else if (type == Tag("trak")) {
      Boxes(b, b + n, [&](uint32_t t, const unsigned char* tb, size_t tn) {
        if (t == Tag("tkhd")) ReadTrackHeader(tb, tn, &h);
      });
    }
  });
  if (h.time_scale == 0) return false;
  *out = h;
  return true;
}

}  // namespace moviepane

CQuickTimeMovie::CQuickTimeMovie() = default;
CQuickTimeMovie::~CQuickTimeMovie() = default;

int CQuickTimeMovie::Open(const char* path) {
  if (!path || !*path) return 0;
  // The old movie goes before the new file is read, so a file that fails leaves the player closed.
  // An empty path returns earlier and changes nothing.
  Close();
  moviepane::MovieHeader h;
  if (!moviepane::ReadMovieHeader(path, &h)) return 0;
  path_ = path;
  time_scale_ = h.time_scale;
  duration_ = h.duration;
  box_ = {0, 0, static_cast<int16_t>(h.height), static_cast<int16_t>(h.width)};
  start_time_ = 0;
  running_ = paused_ = false;
  loaded_ = true;
  return 1;
}

void CQuickTimeMovie::Close() {
  loaded_ = running_ = paused_ = false;
  path_.clear();
  box_ = {};
  time_scale_ = 0;
  duration_ = 0;
  start_time_ = 0;
}

LRESULT CQuickTimeMovie::HandleEvent(HWND, UINT, WPARAM, LPARAM) { return 0; }

int CQuickTimeMovie::Attach(HWND window) {
  window_ = window;
  parent_ = window ? GetParent(window) : nullptr;
  return 0;
}

void CQuickTimeMovie::Detach() { window_ = parent_ = nullptr; }

void CQuickTimeMovie::SetMovieBox(const QtRect& box) { box_ = box; }

void CQuickTimeMovie::GetMovieBox(QtRect* box) const { *box = box_; }

// The position in time-scale units, held at the duration. At scale 600, 2500 ms after a start from
// 0 give 2500 * 600 / 1000 = 1500 units.
uint64_t CQuickTimeMovie::Now() const {
  if (!running_) return start_time_;
  const uint64_t elapsed_ms = platform::clock().now_ms() - started_at_ms_;
  const uint64_t t = start_time_ + elapsed_ms * time_scale_ / 1000;
  return t < duration_ ? t : duration_;
}

void CQuickTimeMovie::Play() {
  paused_ = false;
  if (!loaded_) return;
  // Takes in the time already run before the clock is read afresh, so Play on a running movie does
  // not jump back.
  start_time_ = Now();
  if (start_time_ >= duration_) start_time_ = 0;  // playing again from the end starts over
  started_at_ms_ = platform::clock().now_ms();
  running_ = true;
}

void CQuickTimeMovie::Stop() {
  // This must precede clearing running_, after which Now would return the old start time.
  start_time_ = Now();
  running_ = false;
  paused_ = false;
}

void CQuickTimeMovie::Pause() {
  start_time_ = Now();
  running_ = false;
  paused_ = true;
}

double CQuickTimeMovie::GetDuration() const {
  return time_scale_ ? static_cast<double>(duration_) / time_scale_ : 0;
}

double CQuickTimeMovie::GetCurrentTime() const {
  return time_scale_ ? static_cast<double>(Now()) / time_scale_ : 0;
}

// Fractions are dropped, so 7.9 goes to second 7; negative times go to 0 and late ones to the end.
// A running movie keeps running, its clock restarted so that earlier running time is not added.
void CQuickTimeMovie::GoToTime(double seconds) {
  if (!loaded_) return;
  const uint64_t whole = seconds > 0 ? static_cast<uint64_t>(seconds) : 0;
  const uint64_t t = whole * time_scale_;
  start_time_ = t < duration_ ? t : duration_;
  if (running_) started_at_ms_ = platform::clock().now_ms();
}

// Gives 1 playing, 2 stopped, 3 paused, 4 at the end. A running movie that reaches its duration
// falls through to 4, while one paused there still gives 3.
DWORD CQuickTimeMovie::GetStatus() const {
  const uint64_t now = Now();
  if (running_ && now < duration_) return 1;
  if (paused_) return 3;
  return now < duration_ ? 2 : 4;
}

void CQuickTimeMovie::Update() {}

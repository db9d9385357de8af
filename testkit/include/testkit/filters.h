// Filters for tests of graphs: a source that delivers made-up samples on its own thread
// and a sink that records what reaches it. Both are made with one reference (Release
// them, or hand them to a graph and release yours).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/media/streambase.h"

namespace testkit {

// A PCM sound type (16-bit when bits is 16) and a picture type (video-info header).
CMediaType pcm_type(int rate = 8000, int channels = 1, int bits = 16);
CMediaType video_type(const GUID& subtype, int width, int height, int bits);

class SyntheticSource : public CBaseFilter {
 public:
  struct Options {
    CMediaType type = pcm_type();
    int samples = 100;
    LONG bytes = 256;                  // per sample
    REFERENCE_TIME duration = 320000;  // per sample (32 ms)
    int sync_every = 1;                // every n-th sample is a sync point
    int preroll = 0;                   // the first n samples are preroll
    int buffers = 4;
    LONG align = 1;
  };
  static SyntheticSource* make(Options options);

  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int n) override;
  HRESULT Stop() override;
  HRESULT Pause() override;
  // The data of sample i: byte k is (i * 31 + k) & 0xFF.
  static uint8_t byte_of(int sample, int k) {
    return static_cast<uint8_t>((sample * 31 + k) & 0xFF);
  }
  const Options& options() const { return options_; }
  // The result of the last delivery that failed (S_OK while none did).
  HRESULT delivery_error();

 private:
  class Pin;
  explicit SyntheticSource(Options options);
  ~SyntheticSource() override;
  void stream();
  void join();

  Options options_;
  CCritSec lock_;
  Pin* pin_;
  std::thread thread_;
  std::mutex mu_;
  bool quit_ = false;
  HRESULT error_ = S_OK;
};

// What the sink saw of one sample.
struct Received {
  REFERENCE_TIME start = 0, end = 0;
  HRESULT time = S_OK;  // GetTime's answer
  LONGLONG media_start = 0, media_end = 0;
  bool media_time = false;
  bool sync = false, preroll = false, discontinuity = false;
  LONG length = 0;
  std::vector<uint8_t> data;  // the first bytes (all when keep_all_data)
};

class RecordingSink : public CBaseFilter {
 public:
  struct Options {
    // Types accepted: any major type GUID_NULL fields match; several may be given.
    std::vector<CMediaType> accept;
    bool own_allocator_only = false;  // refuses other allocators (samples then get copied)
    bool keep_all_data = false;
    size_t keep_bytes = 16;
    int buffers = 4;
    LONG buffer_bytes = 1 << 16;
  };
  static RecordingSink* make(Options options);

  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int n) override;

  std::vector<Received> samples();
  int end_of_streams();
  int flushes();
  // Waits (real time) for the end of the stream; false after `ms`.
  bool wait_for_end(int ms = 10000);
  bool wait_for_samples(size_t n, int ms = 10000);
  CMediaType connection_type();
  IMemAllocator* own_allocator() const { return own_; }

 private:
  class Pin;
  explicit RecordingSink(Options options);
  ~RecordingSink() override;
  void record(IMediaSample* sample);
  void end();
  void flushed();

  Options options_;
  CCritSec lock_;
  Pin* pin_;
  IMemAllocator* own_ = nullptr;
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<Received> samples_;
  int eos_ = 0;
  int flushes_ = 0;
};

}  // namespace testkit

// CWaveInCapture: records the sound card's input without pause into two buffers that take
// turns, and hands each filled buffer to its owner window.
//
// The format is 8-bit unsigned stereo (128 is silence, left first): 44,100 frames a second
// when the first device that reports its capabilities can do 44.1 kHz stereo 16-bit,
// else 22,050. Two forms: the visualizer's (8,192-byte buffers, the device posts
// MM_WIM_DATA to the owner) and the analyzer's (4,096-byte buffers, a callback posts
// WM_USER+101). Either way the owner gets wParam 0 or the device, lParam the buffer's
// header, and calls Receive on its own thread; a failing call is reported in a message
// box owned by the owner window while show-errors is set.
#pragma once

#include "platform/media/wave.h"
#include "platform/ui.h"

class CWaveInCapture {
 public:
  // How filled buffers reach the owner.
  enum class Delivery {
    kWindow,    // MM_WIM_DATA posted by the device
    kCallback,  // kCallbackMessage posted by the capture's callback function
  };
  static constexpr UINT kCallbackMessage = WM_USER + 101;

  // The visualizer's form: 8,192-byte buffers delivered as MM_WIM_DATA.
  CWaveInCapture() : CWaveInCapture(8192, Delivery::kWindow) {}
  CWaveInCapture(DWORD bufferBytes, Delivery delivery);
  virtual ~CWaveInCapture();
  CWaveInCapture(const CWaveInCapture&) = delete;
  CWaveInCapture& operator=(const CWaveInCapture&) = delete;

  // Opens the device for `owner` and starts recording: 0, or -1 when no device opened
  // (the buffers are then freed). A failure to queue or start shows in the state (2) and
  // the message box only, and still answers 0.
  int Start(HWND owner);
  // Frees any buffers and allocates the two headers with their zero-filled data.
  void AllocateBuffers();
  // 1 when a device is open for `owner`; 0 otherwise (state 1 when no device answered).
  int OpenDevice(HWND owner);
  // Prepares and adds header 0, then header 1, then starts: the start's result, or after a
  // failure (reported, and the device closed) Close's.
  MMRESULT QueueAndStart(HWND owner);
  // For a delivered buffer: copies the whole buffer to `dest` (bufferBytes) and queues the
  // header again; answers the recorded count, or 0 when it is larger than the buffer.
  // Does nothing and answers 0 unless capturing (state 0) and `header` is one of this
  // capture's buffers handed back by the device.
  DWORD Receive(HWND owner, WAVEHDR* header, BYTE* dest);
  // Prepares and adds the header again: 0 or the failing code (then, with show-errors
  // set, a message box and state 1).
  MMRESULT Requeue(HWND owner, WAVEHDR* header);
  // Takes every delivery still waiting for `owner` out of its queue and hands its buffer
  // straight back without copying, so that a slow owner never falls behind the sound.
  // Deliveries that are no longer this capture's are dropped.
  void DrainWaiting(HWND owner);
  // Stops, resets, unprepares, closes and frees; state 2. Harmless when repeated.
  MMRESULT Close();
  void FreeBuffers();

  // The message the device or the callback posts for a filled buffer.
  UINT DeliveryMessage() const {
    return m_delivery == Delivery::kWindow ? MM_WIM_DATA : kCallbackMessage;
  }
  DWORD BufferBytes() const { return m_dwBufferBytes; }

  enum State { kCapturing = 0, kFailed = 1, kClosed = 2 };

  int m_bShowErrors = 1;
  WAVEHDR* m_pHeaders[2] = {nullptr, nullptr};
  HWAVEIN m_hWaveIn = nullptr;
  char m_szError[128] = {};
  int m_nState = kCapturing;
  WAVEFORMATEX m_format = {};  // the format last asked of the device

 private:
  void ShowError(HWND owner, MMRESULT error);
  bool Owns(const WAVEHDR* header) const;

  const DWORD m_dwBufferBytes;
  const Delivery m_delivery;
};

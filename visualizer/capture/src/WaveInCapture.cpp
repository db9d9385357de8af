/*
 * Runs a two-buffer recording loop over the waveIn functions. Start allocates the headers, opens
 * the device, then queues both buffers. From then on the owner's thread keeps the sound flowing,
 * because a filled buffer rejoins the device's queue only through Receive or DrainWaiting, both by
 * way of Requeue. The state and the two header pointers decide whether a delivery still counts,
 * and Close empties both so that late ones are dropped.
 */
#include "visualizer/WaveInCapture.h"

#include <cstdlib>
#include <cstring>

#include "platform/controls/message_box.h"

namespace {

// The analyzer's callback: runs on the device's thread, so it only posts the filled
// buffer to the owner window given as instance data.
void PostFilledBuffer(HWAVEIN, UINT msg, DWORD_PTR instance, DWORD_PTR header, DWORD_PTR) {
  // The device also calls back when it opens and closes; those calls carry no buffer and are
  // ignored.
  if (msg == WIM_DATA)
    PostMessage(DwordToHandle(static_cast<DWORD>(instance)), CWaveInCapture::kCallbackMessage, 0,
                static_cast<LPARAM>(header));
}

}  // namespace

CWaveInCapture::CWaveInCapture(DWORD bufferBytes, Delivery delivery)
    : m_dwBufferBytes(bufferBytes), m_delivery(delivery) {}

CWaveInCapture::~CWaveInCapture() { Close(); }

int CWaveInCapture::Start(HWND owner) {
  m_nState = kCapturing;
  AllocateBuffers();
  if (!OpenDevice(owner)) {
    FreeBuffers();
    return -1;
  }
  QueueAndStart(owner);
  return 0;
}

// A slot whose header or data cannot be allocated is left null, which QueueAndStart later reports
// as MMSYSERR_NOMEM.
void CWaveInCapture::AllocateBuffers() {
  FreeBuffers();
  for (WAVEHDR*& h : m_pHeaders) {
    h = static_cast<WAVEHDR*>(std::calloc(1, sizeof(WAVEHDR)));
    if (!h) continue;
    h->lpData = static_cast<LPSTR>(std::calloc(1, m_dwBufferBytes));
    h->dwBufferLength = m_dwBufferBytes;
    if (!h->lpData) {
      std::free(h);
      h = nullptr;
    }
  }
}

int CWaveInCapture::OpenDevice(HWND owner) {
  m_hWaveIn = nullptr;
  m_nState = kCapturing;
  const UINT devices = waveInGetNumDevs();
  bool answered = false;
  WAVEINCAPSA caps = {};
  // The capabilities only settle the rate; the device itself is picked by WAVE_MAPPER below.
  for (UINT d = 0; d < devices && !answered; ++d)
    answered = waveInGetDevCaps(d, &caps, sizeof caps) == MMSYSERR_NOERROR;
  if (answered) {
    const DWORD rate = (caps.dwFormats & WAVE_FORMAT_4S16) ? 44100 : 22050;
    // A frame is 2 bytes, so 44,100 frames make 88,200 bytes a second: an 8,192-byte buffer holds
    // 4,096 frames, about 93 ms, and a 4,096-byte one about 46 ms.
    m_format = {WAVE_FORMAT_PCM, 2, rate, rate * 2, 2, 8, 0};
    const MMRESULT r = m_delivery == Delivery::kWindow
                           ? waveInOpen(&m_hWaveIn, WAVE_MAPPER, &m_format, HandleToDword(owner), 0,
                                        CALLBACK_WINDOW)
                           : waveInOpen(&m_hWaveIn, WAVE_MAPPER, &m_format,
                                        reinterpret_cast<DWORD_PTR>(&PostFilledBuffer),
                                        HandleToDword(owner), CALLBACK_FUNCTION);
    if (r != MMSYSERR_NOERROR) {
      m_hWaveIn = nullptr;
      ShowError(owner, r);
      return 0;
    }
  }
  if (m_hWaveIn) return 1;
  // no sound input at all: the user is told why nothing will be drawn
  if (!answered) ShowError(owner, MMSYSERR_NODRIVER);
  m_nState = kFailed;
  return 0;
}

MMRESULT CWaveInCapture::QueueAndStart(HWND owner) {
  MMRESULT r = MMSYSERR_NOERROR;
  for (WAVEHDR* h : m_pHeaders) {
    if (!h) {
      r = MMSYSERR_NOMEM;
      break;
    }
    if ((r = waveInPrepareHeader(m_hWaveIn, h, sizeof(WAVEHDR))) != MMSYSERR_NOERROR) break;
    if ((r = waveInAddBuffer(m_hWaveIn, h, sizeof(WAVEHDR))) != MMSYSERR_NOERROR) break;
  }
  if (r == MMSYSERR_NOERROR && (r = waveInStart(m_hWaveIn)) == MMSYSERR_NOERROR) return r;
  // Header 0 may already be queued when header 1 fails, so Close has to take it back from the
  // device before the memory is freed.
  ShowError(owner, r);
  return Close();
}

// Compares addresses without reading through the pointer, so callers test this before the header's
// flags. The null check matters because freed slots are null and would match a null header.
bool CWaveInCapture::Owns(const WAVEHDR* header) const {
  return header && (header == m_pHeaders[0] || header == m_pHeaders[1]);
}

DWORD CWaveInCapture::Receive(HWND owner, WAVEHDR* header, BYTE* dest) {
  // A late delivery (after a close, or of a buffer from before a restart), or a header that
  // is not ours at all, is left alone: its memory may be gone or still the device's.
  if (m_nState != kCapturing || !Owns(header) || (header->dwFlags & WHDR_INQUEUE)) return 0;
  // Copy and count are both taken before Requeue, after which the device may overwrite the data
  // and the header.
  std::memcpy(dest, header->lpData, m_dwBufferBytes);
  const DWORD recorded = header->dwBytesRecorded;
  Requeue(owner, header);
  return recorded <= m_dwBufferBytes ? recorded : 0;
}

MMRESULT CWaveInCapture::Requeue(HWND owner, WAVEHDR* header) {
  // Preparing a header that is still prepared does nothing and succeeds, so no unprepare is needed
  // between rounds.
  MMRESULT r = waveInPrepareHeader(m_hWaveIn, header, sizeof(WAVEHDR));
  if (r == MMSYSERR_NOERROR) r = waveInAddBuffer(m_hWaveIn, header, sizeof(WAVEHDR));
  if (r != MMSYSERR_NOERROR && m_bShowErrors) {
    ShowError(owner, r);
    m_nState = kFailed;
  }
  return r;
}

void CWaveInCapture::DrainWaiting(HWND owner) {
  const UINT msg = DeliveryMessage();
  MSG m;
  // The filter takes only delivery messages, leaving the owner's others queued. Should a Requeue
  // set the failed state, the remaining deliveries are still removed but not requeued.
  while (PeekMessage(&m, owner, msg, msg, PM_REMOVE)) {
    auto* header = reinterpret_cast<WAVEHDR*>(m.lParam);
    if (m_nState == kCapturing && Owns(header) && !(header->dwFlags & WHDR_INQUEUE))
      Requeue(owner, header);
  }
}

MMRESULT CWaveInCapture::Close() {
  waveInStop(m_hWaveIn);
  // The reset makes the device give up its queued buffers; a header still queued can be neither
  // unprepared nor safely freed, and the close would fail.
  waveInReset(m_hWaveIn);
  for (WAVEHDR* h : m_pHeaders)
    if (h) waveInUnprepareHeader(m_hWaveIn, h, sizeof(WAVEHDR));
  const MMRESULT r = waveInClose(m_hWaveIn);
  m_hWaveIn = nullptr;
  FreeBuffers();
  m_nState = kClosed;
  return r;
}

void CWaveInCapture::FreeBuffers() {
  for (WAVEHDR*& h : m_pHeaders) {
    if (!h) continue;
    std::free(h->lpData);
    std::free(h);
    h = nullptr;
  }
}

void CWaveInCapture::ShowError(HWND owner, MMRESULT error) {
  if (!m_bShowErrors) return;
  waveInGetErrorText(error, m_szError, sizeof m_szError);
  MessageBox(owner, m_szError, "", MB_OK);
}

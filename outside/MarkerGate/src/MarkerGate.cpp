#include "outside/MarkerGate.h"

#include <atomic>

#include "platform/kernel/objects.h"
#include "platform/ui.h"

namespace {

// One DWORD: the holder's window handle, 0 when nobody holds the marker. The block
// lives while any marker object of the session exists.
constexpr const char* kHolderBlock = "KovaIWLXMarkerHolder";
constexpr UINT kRequestTimeoutMs = 2000;

std::atomic_ref<DWORD> Slot(DWORD* p) { return std::atomic_ref<DWORD>(*p); }

}  // namespace

UINT CiWLXMarker::ReleaseRequestMessage() {
  return RegisterWindowMessage(kMarkerReleaseRequestMessage);
}

CiWLXMarker::CiWLXMarker(HWND window) : m_hWnd(window) {
  m_hMapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(DWORD),
                                  kHolderBlock);
  if (m_hMapping) m_pView = MapViewOfFile(m_hMapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(DWORD));
}

CiWLXMarker::~CiWLXMarker() {
  ReleaseMarkerMutex();
  if (m_pView) UnmapViewOfFile(m_pView);
  if (m_hMapping) CloseHandle(m_hMapping);
}

DWORD* CiWLXMarker::Holder() const { return static_cast<DWORD*>(m_pView); }

BOOL CiWLXMarker::GetMarkerMutex() {
  DWORD* holder = Holder();
  if (!holder || !m_hWnd) return FALSE;
  DWORD self = HandleToDword(m_hWnd);
  DWORD previous = Slot(holder).exchange(self);
  // The previous holder has lost the marker already (its IsHoldMutex answers FALSE);
  // the request makes it repaint without its lines. It is sent, not posted: a request
  // still queued when that window takes the marker back would make it give the marker up
  // again. A holder that does not answer in time is left to repaint later.
  if (previous != 0 && previous != self && IsWindow(DwordToHandle(previous))) {
    ULONG_PTR answer = 0;
    SendMessageTimeout(DwordToHandle(previous), ReleaseRequestMessage(), 0, 0, SMTO_ABORTIFHUNG,
                       kRequestTimeoutMs, &answer);
  }
  return TRUE;
}

BOOL CiWLXMarker::IsHoldMutex() const {
  DWORD* holder = Holder();
  return holder && m_hWnd && Slot(holder).load() == HandleToDword(m_hWnd);
}

void CiWLXMarker::ReleaseMarkerMutex() {
  DWORD* holder = Holder();
  if (!holder || !m_hWnd) return;
  DWORD self = HandleToDword(m_hWnd);
  Slot(holder).compare_exchange_strong(self, 0);
}

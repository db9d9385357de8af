/*
 * Hands the play queue to the MD player by way of the clipboard. MakeDeckBlock copies queue items
 * into a block, StartDeckPlayer launches the program, and StartHandOverWorker gives block and
 * process to a thread that waits for the player and then calls WriteDeckBlock. The worker takes
 * its process from the last successful StartDeckPlayer, so that call comes first when no player
 * runs yet.
 */
#include "DeckLink.h"

#include <algorithm>

#include "Loaders.h"
#include "PlayQueue.h"
#include "mdplayer/DeckPlayerNames.h"
#include "orvex/OrvexNames.h"
#include "platform/clipboard.h"
#include "platform/controls/message_box.h"
#include "platform/kernel/objects.h"
#include "platform/kernel/thread.h"
#include "platform/ui.h"

namespace orvex {

CPackageListBlock MakeDeckBlock(const CPlayQueue& queue, bool oneTrack, int oneTrackIndex) {
  CPackageListBlock block;
  block.form = 3;
  block.kind = kPackageListContents;
  block.id = 0;
  auto fill = [](PackageListEntry& e, const CPlayItem& item, int order) {
    e.packageId = 0;
    e.order = order;
    e.location = item.m_strPath;
    e.name = item.m_strName;
    const DWORD length = item.m_dwLength;
    // Minutes sit in bits 8 to 15 and seconds in bits 16 to 23; the other bytes are ignored.
    // 0x001E0300 is 3 minutes 30 seconds and gives 210.
    e.seconds = static_cast<int32_t>(((length >> 8) & 0xFF) * 60 + ((length >> 16) & 0xFF));
    e.typeName = FormatOfKind(item.m_nKind);
    e.source =
        item.m_nKind == kKindCdAudio && item.m_strDevice == "changer" ? 0x40 + item.m_nChanger : 0;
  };
  if (oneTrack) {
    if (const CPlayItem* item = queue.GetItemAt(oneTrackIndex)) {
      fill(block.entries[0], *item, oneTrackIndex + 1);
      block.count = 1;
    }
    return block;
  }
  const int n = std::min(queue.GetCount(), kPackageListMaxEntries);
  // A position without an item takes no entry, but order still counts queue positions: with the
  // second of three items missing, the entries carry orders 1 and 3.
  for (int i = 0; i < n; ++i)
    if (const CPlayItem* item = queue.GetItemAt(i))
      fill(block.entries[block.count++], *item, i + 1);
  return block;
}

int WriteDeckBlock(const CPackageListBlock& block) {
  HGLOBAL mem = block.ToGlobalMemory();
  if (!mem) return 0;
  if (!OpenClipboard(nullptr)) {
    GlobalFree(mem);
    return 0;
  }
  if (!EmptyClipboard()) {
    CloseClipboard();
    GlobalFree(mem);
    return 0;
  }
  const UINT format = RegisterClipboardFormatA(kOrvexClipboardFormat);
  // Once this succeeds the memory belongs to the clipboard; until then each way out has to free
  // it.
  const bool set = SetClipboardData(format, mem) != nullptr;
  // Closed before the window is told, because the player cannot open the clipboard while this
  // process holds it.
  CloseClipboard();
  if (!set) {
    GlobalFree(mem);
    return 0;
  }
  CDeckLink link;
  if (HWND window = link.GetDeckPlayerWindow())
    ::PostMessage(window, RegisterWindowMessageA(kOrvexClipboardMessage), 0, 0);
  return 1;
}

}  // namespace orvex

CDeckLink::CDeckLink() {
  m_key.SetKey(kZentaroMaker, kZentaroFamily, mdplayer::kSettingsSection);
  m_key.ReadString(mdplayer::kValueInstalledPath, m_strPath);
}

CDeckLink::~CDeckLink() {
  if (m_hProcess) CloseHandle(m_hProcess);
}

int CDeckLink::StartDeckPlayer(const CString& args) {
  if (m_strPath.IsEmpty()) return 0;
  const std::optional<std::string> program = platform::kernel::resolve_program(m_strPath.c_str());
  if (!program) return 0;
  platform::kernel::LaunchRequest request;
  request.program = *program;
  request.args.push_back(m_strPath.c_str());
  for (std::string& a : platform::kernel::split_command_line(args.c_str()))
    request.args.push_back(std::move(a));
  std::shared_ptr<platform::kernel::Process> started = platform::kernel::start_process(request);
  if (!started) return 0;
  HANDLE process = platform::kernel::process_handle(started);
  if (m_hProcess) CloseHandle(m_hProcess);
  m_process = started;
  m_hProcess = process;
  return 1;
}

HWND CDeckLink::GetDeckPlayerWindow() {
  DWORD value = 0;
  if (!m_key.ReadDword(mdplayer::kValueMainWindow, value) || !value) return nullptr;
  HWND window = DwordToHandle(value);
  return IsWindow(window) ? window : nullptr;
}

int CDeckLink::WaitDeckPlayerReady(DWORD timeoutMs, bool* timedOut) {
  if (timedOut) *timedOut = false;
  HANDLE mutex = CreateMutexA(nullptr, TRUE, mdplayer::kSyncRecMutex);
  if (!mutex) return 0;
  // Asking for ownership has effect only when the mutex is new. New means that no player holds it,
  // so it is given back at once; an existing one has to be waited for.
  if (GetLastError() != ERROR_ALREADY_EXISTS) {
    ReleaseMutex(mutex);
    CloseHandle(mutex);
    return 0;
  }
  const DWORD r = WaitForSingleObject(mutex, timeoutMs);
  // An abandoned mutex, whose holder ended without releasing it, is owned now just the same and
  // must be released too.
  const bool taken = r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
  if (taken) ReleaseMutex(mutex);
  CloseHandle(mutex);
  if (!taken && timedOut) *timedOut = r == WAIT_TIMEOUT;
  return taken ? 1 : 0;
}

namespace {

struct HandOver {
  CPackageListBlock block;
  bool windowKnown = false;
  std::shared_ptr<platform::kernel::Process> process;
};

void HandOverBox(const CString& text) { ::MessageBox(nullptr, text, orvex::kProgramName, MB_OK); }

DWORD HandOverProc(LPVOID param) {
  std::unique_ptr<HandOver> h(static_cast<HandOver*>(param));
  bool timedOut = false;
  if (h->windowKnown) {
    if (CDeckLink::WaitDeckPlayerReady(orvex::kDeckReadyWaitMs, &timedOut)) {
      orvex::WriteDeckBlock(h->block);
      return 0;
    }
    if (timedOut) {
      HandOverBox("MD Player timeout");
      return 0;
    }
  }
  // Also reached when windowKnown is set but nobody held the mutex. Without a process from an
  // earlier start this gives WAIT_FAILED and ends in the second box below.
  const DWORD idle = h->process ? h->process->wait_input_idle(orvex::kDeckIdleWaitMs) : WAIT_FAILED;
  if (idle == WAIT_TIMEOUT) {
    HandOverBox("MD Player timeout");
    return 0;
  }
  if (idle != WAIT_OBJECT_0) {
    HandOverBox(CString::Formatted("WaitForInputIdle failed. GetLastError returns(%d) handle(0x%x)",
                                   h->process ? 0 : ERROR_INVALID_HANDLE,
                                   h->process ? static_cast<unsigned>(h->process->pid()) : 0u));
    return 0;
  }
  if (CDeckLink::WaitDeckPlayerReady(orvex::kDeckReadyWaitMs, &timedOut))
    orvex::WriteDeckBlock(h->block);
  else if (timedOut)
    HandOverBox("MD Player timeout");
  return 0;
}

}  // namespace

HANDLE CDeckLink::StartHandOverWorker(const CPackageListBlock& block, bool windowKnown) {
  auto h = std::make_unique<HandOver>();
  h->block = block;
  h->windowKnown = windowKnown;
  h->process = m_process;
  // Suspended, so that h gives up ownership before the worker can run and delete the object; if
  // the thread is not created, h still frees it.
  HANDLE thread = CreateThread(nullptr, 0, HandOverProc, h.get(), CREATE_SUSPENDED, nullptr);
  if (!thread) return nullptr;
  h.release();
  ResumeThread(thread);
  return thread;
}

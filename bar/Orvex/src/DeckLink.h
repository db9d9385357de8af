// CDeckLink: the bar's side of the hand-over to the MD player (DeckPlayer). It starts the
// program by its installed path, finds its published window, and waits until a started
// copy has applied its own start request (it holds the hand-over mutex till then). The
// clipboard road waits on a worker thread of its own, never on the window's thread; the
// block it hands over is made from the queue before the worker starts, so the worker
// reads nothing the window's thread may change.
#pragma once

#include <memory>

#include "common/PackageListBlock.h"
#include "common/RegistryKey.h"
#include "platform/cstring.h"
#include "platform/kernel/process.h"
#include "platform/ui/types.h"

class CPlayQueue;

namespace orvex {

// How long the worker waits for a started MD player to take input, and for the one that
// holds the hand-over mutex to let it go.
inline constexpr DWORD kDeckIdleWaitMs = 10000;
inline constexpr DWORD kDeckReadyWaitMs = 60000;

// The block that hands the queue over (form 3, kind 2): one entry, the item at
// `oneTrackIndex`, when `oneTrack`; else the whole queue (128 items at most).
CPackageListBlock MakeDeckBlock(const CPlayQueue& queue, bool oneTrack, int oneTrackIndex);

// Puts `block` on the clipboard and tells the MD player's window (when it is published):
// 1 done, 0 when the clipboard could not be had.
int WriteDeckBlock(const CPackageListBlock& block);

}  // namespace orvex

class CDeckLink {
 public:
  // Reads "InstalledPath" of the section "MD".
  CDeckLink();
  ~CDeckLink();
  CDeckLink(const CDeckLink&) = delete;
  CDeckLink& operator=(const CDeckLink&) = delete;

  // Starts the MD player: its path is the program and argv[0] as it stands (blanks and
  // all), `args` (switches of the bar's own making, blank-separated) the further
  // arguments. 1 started, 0 not. The process of an earlier start is let go.
  int StartDeckPlayer(const CString& args);
  // The MD player's published main window; null when none is published or it is gone.
  HWND GetDeckPlayerWindow();
  // 1 once the MD player that holds the hand-over mutex has let it go within `timeoutMs`;
  // 0 when no MD player holds it, and 0 with `*timedOut` set when it still held it then.
  static int WaitDeckPlayerReady(DWORD timeoutMs = orvex::kDeckReadyWaitMs,
                                 bool* timedOut = nullptr);

  // Hands `block` over from a worker thread: waits for the MD player to be ready
  // (`windowKnown`: it ran already; else the process of the last start must take input
  // within 10 s first), then puts the block on the clipboard and tells its window.
  // Failures are said in message boxes of the worker. The worker's thread handle, or null.
  HANDLE StartHandOverWorker(const CPackageListBlock& block, bool windowKnown);

  int m_bOneTrack = 0;
  CString m_strPath;
  CRegistryKey m_key;
  // The process of the last successful start (its handle closed when replaced).
  HANDLE m_hProcess = nullptr;
  int m_nOneTrackIndex = 0;

 private:
  std::shared_ptr<platform::kernel::Process> m_process;
};

// The controller's life, plain sends, queries and the running of its workers.
#include "mdplayer/deck/DeckController.h"

#include <algorithm>
#include <chrono>

#include "platform/classlib/wnd.h"

// ---- Operation record -------------------------------------------------------------------

int CDeckOperationRecord::GetKind() const {
  // The answer can be out of date once the lock is released, so it can't stand in for the check
  // that a Take call makes under its own lock.
  std::lock_guard lk(m_mu);
  return m_kind;
}

bool CDeckOperationRecord::SetErase(const std::vector<int>& tracks) {
  // Checked before the lock and before anything is stored, so a refused list such as {3, 0} leaves
  // the earlier operation in place. An accepted one replaces whatever was waiting.
  if (tracks.empty() || std::any_of(tracks.begin(), tracks.end(), [](int t) { return t < 1; }))
    return false;
  std::lock_guard lk(m_mu);
  m_kind = kErase;
  m_tracks = tracks;
  return true;
}

namespace {
// Shared setter for the operations that need at most two numbers. Kind and numbers change under
// one lock, so a reader can't see a new kind with old numbers. A number below 1 is refused and the
// record stays as it was.
bool set_pair(std::mutex& mu, int& kind, int& a, int& b, int k, int x, int y) {
  if (x < 1 || y < 1) return false;
  std::lock_guard lk(mu);
  kind = k;
  a = x;
  b = y;
  return true;
}
}  // namespace

// Dividing needs one track only; the 1 fills the second place so that the range check in set_pair
// passes. The A-B erase and title write setters do the same.
bool CDeckOperationRecord::SetDivide(int track) {
  return set_pair(m_mu, m_kind, m_a, m_b, kDivide, track, 1);
}
bool CDeckOperationRecord::SetCombine(int a, int b) {
  return set_pair(m_mu, m_kind, m_a, m_b, kCombine, a, b);
}
bool CDeckOperationRecord::SetMove(int from, int to) {
  return set_pair(m_mu, m_kind, m_a, m_b, kMove, from, to);
}
bool CDeckOperationRecord::SetABErase(int track) {
  return set_pair(m_mu, m_kind, m_a, m_b, kABErase, track, 1);
}
bool CDeckOperationRecord::SetTitleWrite(int track) {
  return set_pair(m_mu, m_kind, m_a, m_b, kTitleWrite, track, 1);
}

// Claims the waiting operation once. The caller must already hold m_mu, since the check and the
// change to kTaken have to be one step. After SetMove(5, 2), TakeDivide fails and changes nothing,
// the first TakeMove yields 5 and 2, and a second TakeMove fails.
bool CDeckOperationRecord::Take(Kind kind) {
  if (m_kind != kind) return false;
  m_kind = kTaken;
  return true;
}

// The caller's list is written only on success, so on false it still holds what it held before.
bool CDeckOperationRecord::TakeErase(std::vector<int>& tracks) {
  std::lock_guard lk(m_mu);
  if (!Take(kErase)) return false;
  tracks = m_tracks;
  return true;
}

// Leaves the operation waiting. 0 means that no erase is waiting, because SetErase refuses an
// empty list.
int CDeckOperationRecord::PeekEraseCount() const {
  std::lock_guard lk(m_mu);
  return m_kind == kErase ? static_cast<int>(m_tracks.size()) : 0;
}

bool CDeckOperationRecord::TakeDivide(int& track) {
  std::lock_guard lk(m_mu);
  if (!Take(kDivide)) return false;
  track = m_a;
  return true;
}

// Reads the track without claiming it, so a later TakeDivide still succeeds.
bool CDeckOperationRecord::PeekDivide(int& track) const {
  std::lock_guard lk(m_mu);
  if (m_kind != kDivide) return false;
  track = m_a;
  return true;
}

bool CDeckOperationRecord::TakeCombine(int& a, int& b) {
  std::lock_guard lk(m_mu);
  if (!Take(kCombine)) return false;
  a = m_a;
  b = m_b;
  return true;
}

bool CDeckOperationRecord::TakeMove(int& from, int& to) {
  std::lock_guard lk(m_mu);
  if (!Take(kMove)) return false;
  from = m_a;
  to = m_b;
  return true;
}

bool CDeckOperationRecord::TakeABErase(int& track) {
  std::lock_guard lk(m_mu);
  if (!Take(kABErase)) return false;
  track = m_a;
  return true;
}

bool CDeckOperationRecord::TakeTitleWrite(int& track) {
  std::lock_guard lk(m_mu);
  if (!Take(kTitleWrite)) return false;
  track = m_a;
  return true;
}

// ---- Life -------------------------------------------------------------------------------

CDeckController::CDeckController(const CDeckBusCalls& calls) : m_calls(calls) {
  // Windows gives the same number for the same string in every program of the session, so a window
  // that registers these names can recognise the messages sent by Notify.
  m_msgMd = RegisterWindowMessage(kUnitMdMessage);
  m_msgProgress = RegisterWindowMessage(kUnitProgressMessage);
  m_msgQv = RegisterWindowMessage(kUnitQvMessage);
  m_msgSyncRec = RegisterWindowMessage(kUnitSyncRecMessage);
}

CDeckController::~CDeckController() { Shutdown(); }

// Builds the parts, joins them and registers the two sinks on the link, all under m_workMu. A
// non-null m_commands is the mark of a started controller, so a second call fails until Shutdown
// has run.
bool CDeckController::Start(int address, bool openPort) {
  std::lock_guard lk(m_workMu);
  if (m_commands) return false;
  // A link that already exists is used as it is, and openPort then has no effect.
  if (!m_link) {
    m_link = std::make_unique<CDeckBusLink>(m_calls);
    if (!m_link->Open(openPort)) {
      m_link.reset();
      return false;
    }
  }
  m_commands = std::make_unique<CDeckCommands>();
  m_model = std::make_unique<CMDDiscModel>();
  m_unit = std::make_unique<CDeckUnitState>();
  m_bar = std::make_unique<COrvexLinkSync>();
  // The answers are taken for the deck's own address, so that a deck driven as 'H'
  // ("MD2") is heard too.
  const bool ok = m_commands->Attach(m_link.get(), m_model.get(), m_unit.get()) &&
                  m_bar->AttachLink(m_link.get()) && m_unit->Attach(this) &&
                  m_link->RegisterDeckSink(m_commands.get(), address) &&
                  m_link->RegisterHostSink(m_bar.get(), 0);
  // The && chain stops at the first step that fails, so some parts may be joined and others not.
  // Deleting them all lets Start be tried again from the beginning.
  if (!ok) {
    DeleteParts();
    return false;
  }
  m_commands->SetDeviceAddress(address);
  m_bar->SetBarAddress(0);
  return true;
}

bool CDeckController::IsStarted() const {
  std::lock_guard lk(m_workMu);
  return m_commands != nullptr;
}

// Start and Shutdown call this with m_workMu held. The command object goes first because it was
// given plain pointers to the link, the model and the unit state.
void CDeckController::DeleteParts() {
  m_commands.reset();
  m_link.reset();  // closes the connection
  m_model.reset();
  m_unit.reset();
  m_bar.reset();
}

// Ends the workers before any part is deleted, since their work may still use the parts. The steps
// are: refuse new work, wake the waiting workers, wait until each is done, join them, then delete.
// The destructor calls it too, and on a controller that isn't started it only drops the link.
void CDeckController::Shutdown() {
  {
    std::lock_guard lk(m_workMu);
    if (!m_commands) {
      m_link.reset();
      return;
    }
    // Set under the lock that WaitTurn uses for its test, so a worker can't miss the change
    // between testing and going to sleep. From here on Launch refuses work and Notify sends
    // nothing new.
    m_stopping = true;
  }
  m_workCv.notify_all();
  m_commands->Cancel();
  m_bar->Cancel();
  // A worker may be in the middle of sending its event to the owner window: on that
  // window's thread the events are served while the workers end.
  const HWND owner = m_owner.load();
  // SendMessage from another thread returns only when the window's own thread has handled the
  // message. If that thread sat here without serving messages, it and a worker inside Notify would
  // wait for each other.
  const bool ownerThread =
      owner && GetWindowThreadProcessId(owner, nullptr) == platform::ui::current_thread_id();
  std::list<Worker> workers;
  {
    std::unique_lock lk(m_workMu);
    for (;;) {
      const bool all =
          std::all_of(m_workers.begin(), m_workers.end(), [](const Worker& w) { return w.done; });
      if (all) break;
      if (ownerThread) {
        // PeekMessage runs the handlers of messages sent from other threads, and such a handler
        // may call back into methods that lock m_workMu. PM_NOREMOVE leaves posted messages in the
        // queue.
        lk.unlock();
        MSG msg;
        PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
        lk.lock();
      }
      // The short wait on the owner's thread makes it return to PeekMessage soon, because a
      // message sent to the window does not signal this condition variable.
      m_workCv.wait_for(lk, std::chrono::milliseconds(ownerThread ? 5 : 100));
    }
    workers.swap(m_workers);
  }
  // A worker marks itself done shortly before its thread ends. The join covers that last stretch,
  // in which it still touches m_workCv.
  for (Worker& w : workers) w.thread.join();
  std::lock_guard lk(m_workMu);
  DeleteParts();
  m_stopping = false;
  // Workers that gave up waiting did not move m_serving on, so both counters start again together;
  // otherwise the next deck work could wait for a number that never comes up.
  m_nextTicket = m_serving = 0;
}

// Only the first window is accepted. The exchange succeeds just while no owner is stored, so a
// second call fails, even with the same window, and Shutdown does not clear it.
bool CDeckController::SetOwnerWindow(CWnd* window) {
  if (!window || !window->GetSafeHwnd()) return false;
  HWND expected = nullptr;
  return m_owner.compare_exchange_strong(expected, window->GetSafeHwnd());
}

bool CDeckController::SetTitlePacketInterval(int ms) {
  if (ms < 0) return false;
  m_interval = ms;
  return true;
}

bool CDeckController::SetTitleLengthNoInterval(int characters) {
  if (characters < 0) return false;
  m_noIntervalLength = characters;
  return true;
}

// ---- Workers ----------------------------------------------------------------------------

bool CDeckController::Turn::Wait() { return !m_held || m_c.WaitTurn(m_ticket); }

// Work may give up its turn early; the call that Launch makes afterwards then does nothing,
// because m_held is already false.
void CDeckController::Turn::Release() {
  if (m_held) m_c.ReleaseTurn(m_ticket);
  m_held = false;
}

// Sleeps until the ticket is served or the controller stops. Stopping wins even when the turn has
// come, so no work begins during Shutdown.
bool CDeckController::WaitTurn(uint64_t ticket) {
  std::unique_lock lk(m_workMu);
  m_workCv.wait(lk, [&] { return m_stopping || m_serving == ticket; });
  return !m_stopping;
}

void CDeckController::ReleaseTurn(uint64_t ticket) {
  {
    std::lock_guard lk(m_workMu);
    // Only the ticket being served moves the queue on. A worker that leaves because of a stop
    // while ticket 0 is served may hold ticket 1, and its release must not skip the others.
    if (m_serving == ticket) ++m_serving;
  }
  m_workCv.notify_all();
}

// Needs m_workMu held. Joining under the lock can't deadlock: a worker with done set has left its
// last locked section and only has the wake-up call to make.
void CDeckController::ReapLocked() {
  for (auto it = m_workers.begin(); it != m_workers.end();) {
    if (it->done) {
      it->thread.join();
      it = m_workers.erase(it);
    } else {
      ++it;
    }
  }
}

// Runs work on a thread of its own. With deck set it queues behind earlier deck work; otherwise it
// starts at once. False means that nothing was started.
bool CDeckController::Launch(bool deck, std::function<void(Turn&)> work) {
  std::lock_guard lk(m_workMu);
  if (m_stopping || !m_commands) return false;
  ReapLocked();
  // Without a window to report to, the work is not done at all.
  if (!m_owner.load()) return true;
  // Tickets are handed out in order of the calls: two deck works get 0 and 1, and the second wakes
  // when the release of the first raises m_serving from 0 to 1.
  const uint64_t ticket = deck ? m_nextTicket++ : 0;
  auto it = m_workers.emplace(m_workers.end());
  try {
    it->thread = std::thread([this, it, deck, ticket, work = std::move(work)] {
      Turn turn(*this, deck, ticket);
      if (turn.Wait()) work(turn);
      turn.Release();
      {
        std::lock_guard done(m_workMu);
        it->done = true;
      }
      m_workCv.notify_all();
    });
  } catch (const std::system_error&) {
    m_workers.erase(it);
    if (deck) --m_nextTicket;  // no later ticket exists: the lock is still held
    return false;
  }
  return true;
}

// Runs on a worker and blocks until the owner window has handled the message. The lock is given up
// before sending, as the handler may call methods that need it.
void CDeckController::Notify(UINT message, int code, int value) {
  {
    std::lock_guard lk(m_workMu);
    if (m_stopping) return;
  }
  if (HWND owner = m_owner.load()) ::SendMessage(owner, message, code, value);
}

// ---- Plain sends ------------------------------------------------------------------------

bool CDeckController::PowerOn() { return m_commands && m_commands->PowerOn(); }
bool CDeckController::Play() { return m_commands && m_commands->Play(); }
bool CDeckController::Stop() { return m_commands && m_commands->Stop(); }
bool CDeckController::Pause() { return m_commands && m_commands->Pause(); }
bool CDeckController::Next() { return m_commands && m_commands->Next(); }
bool CDeckController::Previous() { return m_commands && m_commands->Previous(); }
bool CDeckController::Record() { return m_commands && m_commands->Record(); }
bool CDeckController::FastRewind() { return m_commands && m_commands->FastRewind(); }
bool CDeckController::FastForward() { return m_commands && m_commands->FastForward(); }
bool CDeckController::SearchEnd() { return m_commands && m_commands->SearchEnd(); }
bool CDeckController::PlayTrack(int a, int n) { return m_commands && m_commands->PlayTrack(a, n); }
bool CDeckController::RequestTrackReport() {
  return m_commands && m_commands->RequestTrackReport();
}
bool CDeckController::DivideAdjust(int n) { return m_commands && m_commands->DivideAdjust(n); }
bool CDeckController::CombineSelect(int a, int b) {
  return m_commands && m_commands->CombineSelect(a, b);
}
// Both commands are sent even if the first one fails, so that remote mode is still asked to end;
// the result is true only when both went out.
bool CDeckController::CancelEdit() {
  if (!m_commands) return false;
  const bool cancelled = m_commands->EditCancel();
  const bool off = m_commands->RemoteOff();
  return cancelled && off;
}

bool CDeckController::PumpFrame() { return m_link && m_link->DispatchOne(); }

// ---- Queries ----------------------------------------------------------------------------

bool CDeckController::HasDisc() const { return m_unit && m_unit->PeekNoDisc() == 0; }
bool CDeckController::IsTocReady() const { return m_unit && m_unit->PeekTocRead() == 1; }
bool CDeckController::IsWritable() const { return m_unit && m_unit->PeekWritable() == 1; }

// The track number counts from 1, and 0 stands for an unknown position. The time queries rely on
// that to refuse.
int CDeckController::CurrentTrack() const {
  int first = 0, track = 0;
  if (!m_unit || !m_unit->PeekPosition(first, track)) return 0;
  return track;
}

namespace {
// A negative total becomes 0:00, which the remaining-time queries need when the elapsed time
// exceeds the stored length. 125 gives 2:05.
void split(int total, int& minutes, int& seconds) {
  if (total < 0) total = 0;
  minutes = total / 60;
  seconds = total % 60;
}
}  // namespace

// Adds the lengths of the tracks before the current one to the time within it. The outputs are
// written only on success.
bool CDeckController::GetElapsedInDisc(int& track, int& minutes, int& seconds) const {
  if (!m_unit || !m_model) return false;
  const int t = CurrentTrack();
  if (t < 1) return false;
  int m = 0, s = 0;
  if (!m_model->GetElapsedBefore(t - 1, m, s)) return false;
  int first = 0, tm = 0, ts = 0;
  m_unit->PeekTime(first, tm, ts);
  // Negative time parts count as zero. In track 3, with 7:50 before it and 1:25 played, 470 + 85 =
  // 555 seconds gives 9:15.
  split(m * 60 + s + std::max(tm, 0) * 60 + std::max(ts, 0), minutes, seconds);
  track = t;
  return true;
}

// Subtracts the elapsed time from the sum of the track lengths, not from the disc's capacity, so
// blank space is not counted.
bool CDeckController::GetRemainingInDisc(int& minutes, int& seconds) const {
  int track = 0, em = 0, es = 0, tm = 0, ts = 0;
  if (!m_model || !GetElapsedInDisc(track, em, es) || !m_model->GetTrackLengthTotal(tm, ts))
    return false;
  split((tm * 60 + ts) - (em * 60 + es), minutes, seconds);
  return true;
}

bool CDeckController::GetRemainingInTrack(int& minutes, int& seconds) const {
  if (!m_unit || !m_model) return false;
  const int t = CurrentTrack();
  int lm = 0, ls = 0;
  if (t < 1 || !m_model->GetTrackLength(t - 1, lm, ls)) return false;
  int first = 0, tm = 0, ts = 0;
  m_unit->PeekTime(first, tm, ts);
  split((lm * 60 + ls) - (std::max(tm, 0) * 60 + std::max(ts, 0)), minutes, seconds);
  return true;
}

bool CDeckController::GetDiscTotalTime(int& minutes, int& seconds) const {
  if (!m_model || !m_unit) return false;
  int cm = 0, cs = 0, sm = 0, ss = 0;
  m_model->GetTotalTime(minutes, seconds);
  m_model->GetCapacity(cm, cs);
  const bool sum = m_model->GetTrackLengthTotal(sm, ss);
  // All four conditions must hold before the minutes are raised. With a capacity of 1:30, PeekMono
  // not 0 and track lengths adding up to 121 seconds, a stored 5:10 is returned as 165:10; at
  // exactly 120 seconds it stays 5:10.
  if (cm < 3 && m_unit->PeekMono() != 0 && sum && sm * 60 + ss > 120) minutes += 160;
  return true;
}

bool CDeckController::GetDiscCapacity(int& minutes, int& seconds) const {
  if (!m_model) return false;
  m_model->GetCapacity(minutes, seconds);
  // Unlike the total time, this depends on the minutes alone: 2:30 becomes 162:30, while 3:00
  // stays as it is.
  if (minutes < 3) minutes += 160;
  return true;
}

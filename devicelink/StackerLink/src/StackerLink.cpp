/*
 * Controls up to three changers over one serial bus. Calls from the program are checked,
 * serialised by a lock and handed to the device object of the changer, which writes through the
 * shared CCommCtrl. Frames coming back enter at CAVCallbackFunc, are sorted by their first byte
 * and end in a device object or in the program's callback. A search for active changers runs on a
 * worker thread and collects its result in m_activeMask, one bit per changer. Closing must wait
 * for these workers before anything they use is deleted.
 */
#include "devicelink/StackerLink.h"

#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>

#include "common/RegistryKey.h"
#include "devicelink/BusFrames.h"
#include "devicelink/ChangerDevice.h"
#include "devicelink/CommandTranslator.h"
#include "devicelink/PortCaller.h"
#include "devicelink/SerialPortDialog.h"
#include "platform/kernel.h"
#include "platform/ui.h"

namespace changer = devicelink::changer;
namespace bus = devicelink::bus;

namespace {

using platform::CriticalSectionLock;

// The devices reach the bus through the controller's CCommCtrl.
class CommBus final : public ChangerBus {
 public:
  explicit CommBus(CCommCtrl* c) : m_c(c) {}
  int WriteCom(unsigned char* frame) override { return m_c->WriteCom(frame, nullptr); }
  int WriteAscii(const CString& hex) override { return m_c->WriteAscii(hex, nullptr); }
  int LockDev(unsigned char a, int lock) override { return m_c->LockDev(a, lock); }
  int CheckLock(unsigned char a, unsigned char& state) override { return m_c->CheckLock(a, state); }

 private:
  CCommCtrl* m_c;
};

}  // namespace

// Registered on first use: a library loaded into a program before the program has settled
// its home (a test's) would otherwise hold numbers from another home's table.
UINT StackerLinkControlMessage() {
  // The static keeps the number from the first call for all later ones.
  static const UINT message = RegisterWindowMessage("WM_TESSLINK_CHANGER_CONTROL");
  return message;
}

// State kept out of the class header; the controller creates it first and deletes it last.
struct StackerLinkLocks {
  // In order: one search at a time, creation of device objects, commands to the devices, and the
  // callback with its context.
  CRITICAL_SECTION active, creation, command, callback;
  CommBus* bus = nullptr;
  // The workers of ActiveDevReq are counted, so that the controller goes only after
  // them; `closing` (manual reset, set when the controller goes) ends their wait early.
  std::mutex workersMu;
  std::condition_variable workersCv;
  // Read and changed only with workersMu held.
  int workers = 0;
  HANDLE closing = nullptr;
};

// ---- records --------------------------------------------------------------------------------

void CCbData::SetBytes(const void* raw4, uint8_t conv) {
  if (!raw4) {
    value = 0;
    std::memset(raw, 0, sizeof raw);
    converted = 0;
    return;
  }
  std::memcpy(raw, raw4, 4);
  // The first byte is the highest: 01 02 03 04 gives 0x01020304. The cast comes before the shift
  // so that a first byte of 0x80 or more doesn't overflow an int.
  value = (uint32_t{raw[0]} << 24) | (uint32_t{raw[1]} << 16) | (uint32_t{raw[2]} << 8) | raw[3];
  converted = conv;
}

// The reverse of SetBytes, so value and raw keep describing the same number.
void CCbData::SetValue(uint32_t v, uint8_t conv) {
  value = v;
  raw[0] = static_cast<uint8_t>(v >> 24);
  raw[1] = static_cast<uint8_t>(v >> 16);
  raw[2] = static_cast<uint8_t>(v >> 8);
  raw[3] = static_cast<uint8_t>(v);
  converted = conv;
}

void CCbModelData::Assign(const CCbData& model) {
  // A converted model number is raised by 0xC800, so 0x0102 becomes 0xC902; raw is rebuilt from
  // the raised value.
  SetValue(model.value + (model.converted ? (200u << 8) : 0u), model.converted);
}

// Keeps eight bytes and two views of them, both high byte first: 12 34 56 78 at the start gives
// word[0] = 0x12345678, half[0] = 0x1234 and half[1] = 0x5678. Null gives zeros in all three.
void CCbStatusData::SetBytes(const void* raw8) {
  if (!raw8) {
    std::memset(raw, 0, sizeof raw);
  } else {
    std::memcpy(raw, raw8, 8);
  }
  for (int i = 0; i < 2; ++i)
    word[i] = (uint32_t{raw[4 * i]} << 24) | (uint32_t{raw[4 * i + 1]} << 16) |
              (uint32_t{raw[4 * i + 2]} << 8) | raw[4 * i + 3];
  for (int i = 0; i < 4; ++i) half[i] = static_cast<uint16_t>((raw[2 * i] << 8) | raw[2 * i + 1]);
}

// ---- construction -------------------------------------------------------------------------

CStackerLink::CStackerLink(ChangerEventCallback callback, void* context)
    : m_locks(new StackerLinkLocks) {
  m_activeMask = 0;
  m_activeQuery = 0;
  m_changerCount = 3;
  m_callback = callback;
  m_context = context;
  InitializeCriticalSection(&m_locks->active);
  InitializeCriticalSection(&m_locks->creation);
  InitializeCriticalSection(&m_locks->command);
  InitializeCriticalSection(&m_locks->callback);
  // Manual reset matters: once set, the event must release every waiting worker and stay set for
  // the later check in ActiveDevReq.
  m_locks->closing = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  m_key = new CRegistryKey(kZentaroMaker, kZentaroFamily, devicelink::kSectionCdChanger);
  CString setting;
  void* ctx = this;
  // With "no" the context is null, and CAVCallbackFunc then drops every frame, so this controller
  // hears no answers.
  if (m_key->ReadString("PortHub", setting) && setting == "no") ctx = nullptr;
  m_comm = new CCommCtrl(&CStackerLink::CAVCallbackFunc, ctx, 1);
  // The devices take this bus pointer in their constructor, so it has to exist before them.
  m_locks->bus = new CommBus(m_comm);
  m_translator = new CExtensionUnitTranslator;
  // Slots count from 1, so the index equals the changer number and the bus address is 0x40 plus
  // the index.
  for (int c = 1; c <= 3; ++c) m_device[c] = new CChangerDevice(c, callback, context, m_locks->bus);
  // Started after the devices exist, because incoming frames are routed to them.
  m_comm->StartMonitor();
  // Addresses 0x41 to 0x43 each get a 2010 frame and then a 2020 frame. Write results are ignored,
  // so a closed port doesn't stop construction.
  for (const char* f : {"810705412010FF", "810705422010FF", "810705432010FF", "810705412020FF",
                        "810705422020FF", "810705432020FF"})
    m_comm->WriteAscii(f, nullptr);
  Sleep(300);
}

CStackerLink::~CStackerLink() {
  // Set before the wait below; otherwise a running search would hold up closing for its full
  // timeout.
  if (m_locks->closing) SetEvent(m_locks->closing);
  {
    // Workers use the bus client, the mask and the locks, so none may be left when these are
    // deleted.
    std::unique_lock lk(m_locks->workersMu);
    m_locks->workersCv.wait(lk, [&] { return m_locks->workers == 0; });
  }
  // Needs the port still open, hence ahead of CloseCom.
  for (int c = 1; c <= 3; ++c)
    if (m_device[c]) m_device[c]->RemoteOffAtClose();
  CloseCom();
  // The bus client goes first, so that no frame reaches a device being deleted.
  delete m_comm;
  m_comm = nullptr;
  for (int c = 1; c <= 3; ++c) {
    delete m_device[c];
    m_device[c] = nullptr;
  }
  // Outlives the devices, which hold a pointer to it.
  delete m_locks->bus;
  delete m_key;
  delete m_translator;
  DeleteCriticalSection(&m_locks->active);
  DeleteCriticalSection(&m_locks->creation);
  DeleteCriticalSection(&m_locks->command);
  DeleteCriticalSection(&m_locks->callback);
  if (m_locks->closing) CloseHandle(m_locks->closing);
  delete m_locks;
}

int CStackerLink::NewDeviceObject(int changer) {
  // Keeps two callers from both finding an empty slot and creating two objects for it. An existing
  // device is kept and 0 is returned.
  CriticalSectionLock g(m_locks->creation);
  if (changer < 1 || changer > 3) return changer::kBadChanger;
  if (!m_device[changer])
    m_device[changer] = new CChangerDevice(changer, m_callback, m_context, m_locks->bus);
  return 0;
}

// Gives nullptr for a number outside 1..3, which callers turn into kBadChanger.
CChangerDevice* CStackerLink::Device(int changer) const {
  return changer >= 1 && changer <= 3 ? m_device[changer] : nullptr;
}

CChangerDevice* CStackerLink::Valid(int changer) const { return Device(changer); }

// Runs f on the device with the command lock held. The lock is shared by all changers, so a call
// that waits for an answer also holds up commands to the others.
template <class F>
int CStackerLink::Command(int changer, F f) {
  CChangerDevice* d = Valid(changer);
  if (!d) return changer::kBadChanger;
  CriticalSectionLock g(m_locks->command);
  return f(*d);
}

// For calls with arguments to check: a bad changer number is reported ahead of a bad argument, and
// f runs only when both are fine.
template <class F>
int CStackerLink::Request(int changer, bool argumentsOk, F f) {
  if (!Valid(changer)) return changer::kBadChanger;
  if (!argumentsOk) return changer::kOutOfRange;
  return Command(changer, f);
}

// Changer 0 replaces the controller's own callback and that of each existing device; 1..3 changes
// just that device and leaves the controller's as it is.
int CStackerLink::SetCallbackFunction(ChangerEventCallback callback, void* context, int changer) {
  if (changer == 0) {
    {
      // Function and context change together, so ExecCallback can't pair a new function with an
      // old context.
      CriticalSectionLock g(m_locks->callback);
      m_callback = callback;
      m_context = context;
    }
    for (int c = 1; c <= 3; ++c)
      if (m_device[c]) m_device[c]->SetCallback(callback, context);
    return 0;
  }
  CChangerDevice* d = Valid(changer);
  if (!d) return changer::kBadChanger;
  d->SetCallback(callback, context);
  return 0;
}

// ---- port -------------------------------------------------------------------------------

int CStackerLink::SetComPort(char* portName) {
  // A null name is stored as an empty string.
  return m_key->WriteString(devicelink::kValueComPort, portName ? portName : "")
             ? 0
             : changer::kComPortNotWritten;
}

int CStackerLink::GetComPort() { return PortNumberFromSetting(); }

int CStackerLink::OpenCom() {
  const int port = GetComPort();
  // A setting that is neither 1 nor 2, errors included, opens "TUVO_MD".
  return m_comm->OpenCom(port == 1 ? "COM1" : port == 2 ? "COM2" : "TUVO_MD");
}

// Cancel only skips storing a new choice: the port is still opened with the current setting and a
// search is started. The result is that of this OpenCom, not of the search.
int CStackerLink::OpenComDlg() {
  SerialPortDialog dlg;
  // Radio index 0 is COM1 and 1 is COM2; a setting other than port 2 preselects COM1.
  dlg.m_nPort = GetComPort() == 2 ? 1 : 0;
  if (dlg.DoModal() == IDOK) {
    m_activeMask = 0;
    // SetComPort takes a writable char*, so string literals can't be passed directly.
    char com1[] = "COM1", com2[] = "COM2";
    if (const int r = SetComPort(dlg.m_nPort == 1 ? com2 : com1)) return r;
  }
  // Reached after Cancel with no usable setting, for example; COM1 is then stored as the default.
  if (GetComPort() < 0) {
    char com1[] = "COM1";
    if (const int r = SetComPort(com1)) return r;
  }
  const int r = OpenCom();
  m_activeQuery = 0;
  m_comm->StartMonitor();
  ActiveDevReq();
  return r;
}

int CStackerLink::CloseCom() {
  // Changers found on the old connection no longer count, so the next search asks all of them
  // again.
  m_activeMask = 0;
  m_comm->CloseCom();
  return 0;
}

int CStackerLink::WriteCom(CString frame) { return m_comm->WriteAscii(frame, nullptr); }

int CStackerLink::ReadCom(CString*) {
  m_comm->StartMonitor();
  return 0;
}

// ---- commands -------------------------------------------------------------------------------

int CStackerLink::LockDevice(int c, int lock) {
  // This and the wrappers below differ only in the device method; Command resolves the number and
  // locks, and the device's result is returned unchanged.
  return Command(c, [&](CChangerDevice& d) { return d.LockDevice(lock); });
}
int CStackerLink::RemoteOn(int c, int on) {
  return Command(c, [&](CChangerDevice& d) { return d.RemoteOn(on); });
}
int CStackerLink::CheckLock(int c, unsigned char& s) {
  return Command(c, [&](CChangerDevice& d) { return d.CheckLock(s); });
}
int CStackerLink::PowerOn(int c, int on) {
  return Command(c, [&](CChangerDevice& d) { return d.PowerOn(on); });
}
int CStackerLink::Play(int c, int t, int disc) {
  return Command(c, [&](CChangerDevice& d) { return d.Play(t, disc); });
}
int CStackerLink::OneTrackPlay(int c, int t, int disc, int f) {
  return Command(c, [&](CChangerDevice& d) { return d.OneTrackPlay(t, disc, f); });
}
int CStackerLink::SeekPlay(int c, int m, int s) {
  return Command(c, [&](CChangerDevice& d) { return d.SeekPlay(m, s); });
}
// Splits into minutes and seconds: 125 becomes 2 and 5.
int CStackerLink::SeekPlay(int c, int seconds) { return SeekPlay(c, seconds / 60, seconds % 60); }
int CStackerLink::Pause(int c, int on) {
  return Command(c, [&](CChangerDevice& d) { return d.Pause(on); });
}
int CStackerLink::Pause(int c, int t, int disc) {
  // The overload with a track and disc goes to PauseAt, not to the on/off Pause.
  return Command(c, [&](CChangerDevice& d) { return d.PauseAt(t, disc); });
}
int CStackerLink::OneTrackPause(int c, int t, int disc, int f) {
  return Command(c, [&](CChangerDevice& d) { return d.OneTrackPause(t, disc, f); });
}
int CStackerLink::REW(int c, int on) {
  return Command(c, [&](CChangerDevice& d) { return d.REW(on); });
}
int CStackerLink::FF(int c, int on) {
  return Command(c, [&](CChangerDevice& d) { return d.FF(on); });
}
int CStackerLink::Prev(int c) {
  return Command(c, [&](CChangerDevice& d) { return d.Prev(); });
}
int CStackerLink::Next(int c) {
  return Command(c, [&](CChangerDevice& d) { return d.Next(); });
}
int CStackerLink::PeakSearch(int c) {
  return Command(c, [&](CChangerDevice& d) { return d.PeakSearch(); });
}
int CStackerLink::FadeOut(int c, int s) {
  // Checked before the changer number, so when both are wrong the answer is kOutOfRange. Both
  // ends, 2 and 30, are allowed.
  if (s < 2 || s > 30) return changer::kOutOfRange;
  return Command(c, [&](CChangerDevice& d) { return d.FadeOut(s); });
}
int CStackerLink::FadeIn(int c, int s) {
  if (s < 2 || s > 30) return changer::kOutOfRange;
  return Command(c, [&](CChangerDevice& d) { return d.FadeIn(s); });
}

int CStackerLink::Stop(int changer, int closeWhenIdle) {
  // Held until the port is closed, so no other command can slip in between the idle check and
  // CloseCom.
  CriticalSectionLock g(m_locks->command);
  CChangerDevice* d = Valid(changer);
  const int r = d ? d->Stop(closeWhenIdle) : changer::kBadChanger;
  if (closeWhenIdle) {
    // One busy device keeps the port open for all. The check also runs when the changer number was
    // bad, and the Stop result is returned either way.
    for (int c = 1; c <= 3; ++c)
      if (m_device[c] && !m_device[c]->IsIdle()) return r;
    CloseCom();
    m_activeMask = 0;
  }
  return r;
}

int CStackerLink::ModelNameReq(int c, CString* n) {
  return Request(c, n != nullptr, [&](CChangerDevice& d) { return d.ModelNameReq(n); });
}
int CStackerLink::TocReq(int c, CIndexCharData* r) {
  return Request(c, r != nullptr, [&](CChangerDevice& d) { return d.TocReq(r); });
}
int CStackerLink::PosReq(int c, CIndexCharData* r) {
  return Request(c, r != nullptr, [&](CChangerDevice& d) { return d.PosReq(r); });
}
int CStackerLink::IsrcReq(int c, CIndexCharData* r) {
  return Request(c, r != nullptr, [&](CChangerDevice& d) { return d.IsrcReq(r); });
}
int CStackerLink::TextLangReq(int c, CIndexCharData* r) {
  return Request(c, r != nullptr, [&](CChangerDevice& d) { return d.TextLangReq(r); });
}
int CStackerLink::MemoReq(int c, CTextStringData* r, int kind, int disc, int mode) {
  // Memos exist for kinds 1 and 3 only; TextReq also accepts 2.
  return Request(c, r && (kind == 1 || kind == 3),
                 [&](CChangerDevice& d) { return d.MemoReq(r, kind, disc, mode); });
}
int CStackerLink::TextReq(int c, CTextStringData* r, int kind, int index) {
  return Request(c, r && kind >= 1 && kind <= 3,
                 [&](CChangerDevice& d) { return d.TextReq(r, kind, index); });
}
int CStackerLink::ModelReq(int c) {
  return Command(c, [&](CChangerDevice& d) { return d.ModelReq(); });
}
int CStackerLink::StatusReq(int c) {
  return Command(c, [&](CChangerDevice& d) { return d.StatusReq(); });
}
int CStackerLink::DiscDataReq(int c) {
  return Command(c, [&](CChangerDevice& d) { return d.DiscDataReq(); });
}
int CStackerLink::TrackTimeReq(int c, int t) {
  return Command(c, [&](CChangerDevice& d) { return d.TrackTimeReq(t); });
}
int CStackerLink::MemoSetReq(int c, const CString& memo, int kind, int index) {
  return Command(c, [&](CChangerDevice& d) { return d.MemoSetReq(memo, kind, index); });
}
int CStackerLink::GetModel(int c, CCbModelData& m, unsigned ms) {
  return Command(c, [&](CChangerDevice& d) { return d.GetModel(m, ms); });
}
int CStackerLink::GetMediaKey(int c, CString* key, unsigned ms) {
  return Request(c, key != nullptr, [&](CChangerDevice& d) { return d.GetMediaKey(key, ms); });
}
int CStackerLink::SetTextLang(int c, unsigned char lang, unsigned ms) {
  return Command(c, [&](CChangerDevice& d) { return d.SetTextLang(lang, ms); });
}

int CStackerLink::IsRemote(int c) {
  // Reads the flag without the command lock, so it doesn't wait for a running command.
  CChangerDevice* d = Valid(c);
  return d ? d->m_remote : changer::kBadChanger;
}
int CStackerLink::IsElapsedTimeOn(int c) {
  CChangerDevice* d = Valid(c);
  return d ? d->m_elapsedTime : changer::kBadChanger;
}
int CStackerLink::ElapsedTimeReq(int changer, int on) {
  if (changer == 0) {
    // Changer 0 means all of them; their individual results are dropped and 0 is returned.
    for (int c = 1; c <= 3; ++c)
      if (m_device[c]) m_device[c]->ElapsedTimeReq(on);
    return 0;
  }
  CChangerDevice* d = Valid(changer);
  return d ? d->ElapsedTimeReq(on) : changer::kBadChanger;
}

int CStackerLink::GetStatName(int changer, CString& name) {
  // A number outside 0..3 leaves name untouched, while 0 passes this test, finds no device and
  // clears it.
  if (changer < 0 || changer > 3) return changer::kBadChanger;
  CChangerDevice* d = Valid(changer);
  if (!d) {
    name.clear();
    return changer::kBadChanger;
  }
  name = d->GetStatName();
  return 0;
}

// ---- active changers ---------------------------------------------------------------------------

int CStackerLink::CheckSelectDevice(int changer) {
  // Changer 2 has address 0x42 and mask bit 1, value 2.
  const unsigned char address = static_cast<unsigned char>(0x40 + changer);
  unsigned char state = 0;
  int r = m_comm->CheckLock(address, state);
  if (r != 0) return r;
  // A lock state other than 0 counts as active, so no query is sent.
  if (state) {
    m_activeMask |= 1 << (changer - 1);
    return 0;
  }
  CString q;
  // The answer arrives later: ControlTesslinkResponse sets the bit while m_activeQuery is on.
  q.Format("810705%02x2010FF", address);
  r = m_comm->WriteAscii(q, nullptr);
  // A locked device counts as found, yet the code still goes back to the caller.
  if (r == bus::kDeviceLocked) m_activeMask |= 1 << (changer - 1);
  return r;
}

// Returns the mask, with changers 1 and 3 giving 5, or the negative error of a failed query. The
// wait lasts the full timeout even when all changers have been found, unless the controller closes
// during the unpumped wait.
int CStackerLink::GetActiveDev(unsigned timeoutMs, bool pumpMessages) {
  CriticalSectionLock g(m_locks->active);
  // Raised before the first query, or a quick answer would not be counted.
  m_activeQuery = 1;
  for (int c = 1; c <= 3; ++c) {
    // Bits from earlier searches are kept, so a known changer isn't asked again.
    if (m_activeMask & (1 << (c - 1))) continue;
    const int r = CheckSelectDevice(c);
    if (r < 0) {
      m_activeQuery = 0;
      return r;
    }
  }
  if (pumpMessages) {
    const DWORD start = GetTickCount();
    // The unsigned difference stays right when the tick count wraps to 0.
    while (GetTickCount() - start < timeoutMs) {
      MSG msg;
      // Dispatching messages keeps the windows of the calling thread responsive during the wait.
      while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  } else {
    // Nothing signals the event but the controller going away.
    WaitForSingleObject(m_locks->closing, timeoutMs);
  }
  m_activeQuery = 0;
  return m_activeMask;
}

// Returns as soon as the worker is started; the mask comes later as event 0x8001, four bytes with
// the highest first. A negative search error is sent in the same form.
int CStackerLink::ActiveDevReq() {
  const int r = OpenCom();
  if (r < 0) return r;
  {
    std::lock_guard lk(m_locks->workersMu);
    // Counted before the thread starts, so the destructor can't miss a worker that hasn't run yet.
    ++m_locks->workers;
  }
  try {
    std::thread([this] {
      const int mask = GetActiveDev(1500, false);
      const unsigned char b[4] = {
          static_cast<unsigned char>(mask >> 24), static_cast<unsigned char>(mask >> 16),
          static_cast<unsigned char>(mask >> 8), static_cast<unsigned char>(mask)};
      // A controller that is going away reports nothing more.
      if (WaitForSingleObject(m_locks->closing, 0) != WAIT_OBJECT_0) ExecCallback(0x8001, b);
      std::lock_guard lk(m_locks->workersMu);
      --m_locks->workers;
      // Signalled with the mutex still held: the destructor deletes m_locks once it sees 0, so it
      // must not wake and proceed before this call is done.
      m_locks->workersCv.notify_all();
    }).detach();
  } catch (const std::exception&) {
    // The std::thread constructor threw, so no worker will lower the count; left raised, it would
    // block the destructor forever.
    std::lock_guard lk(m_locks->workersMu);
    --m_locks->workers;
    return changer::kThreadFailed;
  }
  return 0;
}

// ---- frames ------------------------------------------------------------------------------

void CStackerLink::CAVCallbackFunc(unsigned char* frame, void* context) {
  // Without a controller a frame has nowhere to go.
  if (!context || !frame) return;
  // The context is the `this` given to CCommCtrl in the constructor.
  static_cast<CStackerLink*>(context)->ReceiveCommResponse(frame);
}

void CStackerLink::ExecCallback(unsigned event, const unsigned char* data) {
  // Held while the program's function runs, so replacing the controller's callback from another
  // thread waits for it to return. The same thread may enter again, as a critical section is
  // recursive.
  CriticalSectionLock g(m_locks->callback);
  if (m_callback) m_callback(event, data, m_context);
}

void CStackerLink::ReceiveCommResponse(const unsigned char* frame) {
  // The parsers see at most 25 bytes of a frame, in a zero-filled 32-byte copy (the
  // translator reads 32).
  unsigned char copy[32] = {};
  // frame[1] is the length of the whole frame; a frame marked 40 is cut to 25 bytes, one marked 9
  // is copied whole.
  int n = frame[1] < 25 ? frame[1] : 25;
  std::memcpy(copy, frame, static_cast<size_t>(n));
  if (copy[0] == 0x2E && copy[1] == 0x04 && copy[2] == 0x01 && copy[3] == 0xFF) {
    ExecCallback(0xC004, nullptr);
    return;
  }
  if (copy[0] == 0x2E && copy[1] == 0x06 && copy[2] == 0x10) {
    // 'A' to 'C' are the addresses 0x41 to 0x43, so subtracting 0x40 gives the changer number.
    if (copy[3] >= 'A' && copy[3] <= 'C') {
      CChangerDevice* d = m_device[copy[3] - 0x40];
      // A clear 0x02 bit ends remote mode here, before the device is notified; a set bit doesn't
      // turn it on.
      if (!(copy[4] & 0x02)) d->m_remote = 0;
      d->Notify(0xF001, copy + 3);
    } else {
      // Other addresses belong to no device object, so the controller's own callback gets the
      // event.
      ExecCallback(0xF001, copy + 3);
    }
    return;
  }
  if (copy[0] == 0x90) {
    // An untranslated frame is still handled in its raw form; the flag tells the device which of
    // the two it gets.
    unsigned char out[32] = {};
    if (m_translator->TranslateExtensionFrame(copy, out))
      ControlTesslinkResponse(out, true);
    else
      ControlTesslinkResponse(copy, false);
    return;
  }
  if (copy[0] == 0xA1) RiDezareCommand(copy);
}

void CStackerLink::ControlTesslinkResponse(const unsigned char* f, bool converted) {
  if (f[3] < 'A' || f[3] > 'C') return;
  const int changer = f[3] - 0x40;
  CChangerDevice* d = m_device[changer];
  if (!d) return;
  // Comes before the error check: even an error answer proves that the changer is there.
  if (m_activeQuery) m_activeMask |= 1 << (changer - 1);
  const unsigned code = (unsigned{f[4]} << 8) | f[5];
  if (f[4] == 0x40) {
    d->OnErrorAnswer(0x4000 | f[5]);
    return;
  }
  // The value sits in bytes 6, 7, 9 and 10, skipping byte 8: 01 02 00 03 04 gives 0x01020304.
  // BuildMdEventFrame writes the same gap.
  if (code == 0x2020) {
    const long v = static_cast<long>((uint32_t{f[6]} << 24) | (uint32_t{f[7]} << 16) |
                                     (uint32_t{f[9]} << 8) | f[10]);
    d->OnNormalAnswer(code, v, converted);
    return;
  }
  switch (code) {
    // These codes pass the whole frame on instead of folding it into one number.
    case 0x2022:
    case 0x2023:
    case 0x2040:
    case 0x2042:
    case 0x2046:
    case 0x2048:
    case 0x2049:
    case 0x204A:
    case 0x204B:
    case 0x204C:
    case 0x204D:
    case 0x2060:
    case 0x2063:
    case 0x2064: d->OnLongAnswer(code, f, converted); return;
    default: {
      uint32_t v = 0;
      // Index of the last data byte, as the final byte of the frame is the end mark. A length of 9
      // takes bytes 6 and 7; a length of 7 has no data and gives 0.
      const int end = f[1] >= 2 ? f[1] - 2 : 0;
      // v has 32 bits, so with more than four data bytes only the last four remain.
      for (int i = 6; i <= end && i < 25; ++i) v = (v << 8) | f[i];
      d->OnNormalAnswer(code, static_cast<long>(v), converted);
    }
  }
}

void CStackerLink::RiDezareCommand(const unsigned char* f) {
  if (f[3] < 'A' || f[3] > 'C') return;
  const unsigned code = (unsigned{f[4]} << 8) | f[5];
  // Only the listed codes reach the program; the rest are dropped silently.
  switch (code) {
    case 0x0202:
    case 0x2010:
    case 0x2020:
    case 0x2021:
    case 0x2044:
    case 0x2045:
    case 0x2063:
    case 0x2064: break;
    default: return;
  }
  // The changer goes into the third byte: address 'A' with code 0x2010 becomes event 0xF12010. It
  // goes to the controller's callback, not the device's, with the data from byte 6 on.
  ExecCallback((static_cast<unsigned>(0xF0 + f[3] - 0x40) << 16) | code, f + 6);
}

// Builds the frame for one event and returns its length, or kNoFrameForm. Bits 16..23 of the event
// are the changer, 8..15 and 0..7 the two code bytes.
int BuildMdEventFrame(unsigned event, long value, unsigned char f[32]) {
  std::memset(f, 0, 32);
  const uint32_t v = static_cast<uint32_t>(value);
  if (event == 0x5000) {
    const unsigned char x[4] = {0xB0, 0x04, 0x50, 0xFF};
    std::memcpy(f, x, 4);
    return 4;
  }
  // Here the changer comes from the value, not from the event; outside 1..3 the address is 0.
  if (event == 0x8202) {
    const unsigned char a = value >= 1 && value <= 3 ? static_cast<unsigned char>(0x40 + value) : 0;
    const unsigned char x[7] = {0xB0, 0x07, 0x05, a, 0x82, 0x02, 0xFF};
    std::memcpy(f, x, 7);
    return 7;
  }
  const unsigned hiBits = (event >> 16) & 0xFF;
  const unsigned char hi = (event >> 8) & 0xFF, lo = event & 0xFF;
  f[0] = 0xB0;
  f[2] = 0x05;
  // Changer 2 becomes 0x42; without a changer the address stays 0.
  f[3] = hiBits ? static_cast<unsigned char>(0x40 | hiBits) : 0;
  int i = 4;
  auto put = [&](unsigned x) { f[i++] = static_cast<unsigned char>(x); };
  if (hi == 0x00) {
    put(0x00);
  } else if (hi == 0x01 || hi == 0x02 || hi == 0x10 || hi == 0x40) {
    put(hi), put(lo);
  } else if (hi == 0x20 && ((lo >= 0x80 && lo <= 0x92) || lo == 0x99 || lo == 0x9A)) {
    put(0x20), put(lo);
  } else if (hi == 0x20 && (lo == 0x10 || lo == 0x21)) {
    // Only the low 16 bits are sent: event 0x012010 with value 5 gives B0 09 05 41 20 10 00 05 FF.
    put(0x20), put(lo), put(v >> 8), put(v);
  } else if (hi == 0x20 && lo == 0x20) {
    // A zero byte separates the two halves of the value, as ControlTesslinkResponse expects when
    // reading code 0x2020.
    put(0x20), put(0x20), put(v >> 24), put(v >> 16), put(0), put(v >> 8), put(v);
  } else if (hi == 0x20 && (lo == 0x50 || lo == 0x51 || lo == 0x62)) {
    put(0x20), put(lo), put(v >> 24), put(v >> 16), put(v >> 8), put(v);
  } else if (hi == 0x20 && lo == 0x60) {
    // The value holds the address of six bytes (a long holds a pointer here).
    put(0x20), put(0x60);
    // The six bytes must stay valid until this function returns; a null address sends six zeros.
    const unsigned char* src = reinterpret_cast<const unsigned char*>(static_cast<intptr_t>(value));
    for (int k = 0; k < 6; ++k) put(src ? src[k] : 0);
  } else {
    // f already holds its first bytes here but no length, so it must not be sent.
    return changer::kNoFrameForm;
  }
  put(0xFF);
  // The length is known only now and counts the whole frame, end mark included.
  f[1] = static_cast<unsigned char>(i);
  return i;
}

int CStackerLink::SendEventToMd(unsigned event, long value) {
  // Shares the lock of the device commands, so an event isn't sent in the middle of one.
  CriticalSectionLock g(m_locks->command);
  unsigned char f[32];
  const int n = BuildMdEventFrame(event, value, f);
  if (n < 0) return n;
  return m_comm->WriteCom(f, nullptr);
}

// Gives two lower-case digits, 0x4B as "4b". The buffer is static, so the next call from any
// thread overwrites it; copy the result first.
unsigned char* CStackerLink::Xtoa(unsigned char byte) {
  static unsigned char buf[3];
  static const char kHex[] = "0123456789abcdef";
  buf[0] = static_cast<unsigned char>(kHex[byte >> 4]);
  buf[1] = static_cast<unsigned char>(kHex[byte & 15]);
  buf[2] = 0;
  return buf;
}

// Accepts both cases, 'b' and 'B' giving 11. Another character gives 0, which can't be told from
// '0'.
unsigned char CStackerLink::Atox(unsigned char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned char>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<unsigned char>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<unsigned char>(c - 'a' + 10);
  return 0;
}

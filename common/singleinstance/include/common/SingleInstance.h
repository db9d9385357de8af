// The start of every program of the suite with a window: it runs once at a time (holding a
// named mutex while it runs; a second start may bring the running copy forward), and it
// greets the UI library before it shows anything.
#pragma once

#include "platform/kernel/handles.h"
#include "platform/types.h"
#include "platform/ui/types.h"

// Looks for the program's named mutex and, when no other copy holds it, makes it and takes
// it without waiting. The mutex is released and closed when the object goes.
class CSingleInstance {
 public:
  enum Start {
    kFirst,        // this copy holds the mutex
    kAnotherRuns,  // the mutex was there already
    kNotTaken,     // it could not be made or taken (another copy made it meanwhile)
  };

  explicit CSingleInstance(LPCSTR name);
  ~CSingleInstance();
  CSingleInstance(const CSingleInstance&) = delete;
  CSingleInstance& operator=(const CSingleInstance&) = delete;

  Start Result() const { return m_start; }
  bool First() const { return m_start == kFirst; }

  // The window of the copy that runs, found by its title (nullptr when there is none):
  // restored when minimised and brought to the front, its last active popup over it.
  static HWND ActivateRunning(LPCSTR title);

 private:
  HANDLE m_mutex = nullptr;
  Start m_start = kNotTaken;
};

// Tells the UI library that this program has started (its instance handle, its thread and
// the product word). Answers the library's reply, -1 when the library is not there (and
// says in *present whether it is, for programs that need it); most programs go on whatever
// it answers. COM must be initialised on the calling thread.
LONG GreetUILibrary(LPCSTR product, bool* present = nullptr);

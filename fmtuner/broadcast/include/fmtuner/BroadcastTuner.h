// What the data-broadcast classes need of the tuner that owns them: its queue of data
// groups, its packet collector and air-data driver, the flags it shares with the
// reception thread, its presets and the window its notices go to. The tuner model
// derives from it.
#pragma once

#include "fmtuner/DataGroup.h"
#include "platform/classlib/object.h"
#include "platform/cstring.h"
#include "platform/kernel/handles.h"
#include "platform/types.h"
#include "platform/ui/types.h"

class CAirDataDLL;
class CPacketCollector;

class CBroadcastTuner : public CObject {
  DECLARE_DYNAMIC(CBroadcastTuner)
 public:
  ~CBroadcastTuner() override = default;

  // Takes the block onto the queue; FALSE (the caller keeps it) once the tuner closes.
  virtual BOOL PushDataGroup(DataGroup&& block) = 0;
  virtual CPacketCollector& GetPacketCollector() = 0;
  virtual CAirDataDLL& GetAirDataDLL() = 0;
  // Asks the reception thread to end.
  virtual BOOL GetStopFlag() const = 0;
  virtual void SetReceptionRunning(BOOL running) = 0;
  // The reception thread as the windows see it (null once it ended).
  virtual void SetReceptionThread(HANDLE thread) = 0;
  // Data groups are arriving (the main window's indicator).
  virtual void SetDataArriving(BOOL arriving) = 0;
  // Preset `index` of the receiving area; FALSE when there is none.
  virtual BOOL GetPreset(int index, CString& name, float& mhz) const = 0;
  // The controller window, which hears the tuner's and the station's notices.
  virtual HWND GetControllerWindow() const = 0;

 protected:
  CBroadcastTuner() = default;
};

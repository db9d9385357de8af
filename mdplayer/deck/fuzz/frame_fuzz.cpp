// Arbitrary bytes as frames from the bus, one after the other (each as long as its byte 1
// says, at least 2 bytes): each goes through the link's filter and out of its queue to the
// deck protocol and the bar link, and, as its own exact-length buffer, to both sinks
// directly. Nothing may be read outside a frame, and the disc model never holds more than
// 255 tracks.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "mdplayer/deck/DeckCommands.h"
#include "mdplayer/deck/DeckUnitState.h"
#include "mdplayer/deck/MDDiscModel.h"
#include "mdplayer/deck/OrvexLink.h"

namespace {

// The owner's work on the model, without a controller: what grows or empties it.
class ModelOwner : public CDeckUnitOwner {
 public:
  explicit ModelOwner(CMDDiscModel& m) : m_(m) {}
  void ResetDiscModel() override { m_.Reset(); }
  bool StartReadAll() override { return true; }
  bool StartReread() override { return true; }
  bool RequestTrackReport() override { return true; }
  void OnRecordingStarted() override { m_.AppendTracks(1); }
  void OnRecordingTrackAdded() override { m_.AppendTracks(1); }
  void OnRecordingEnded() override {}

 private:
  CMDDiscModel& m_;
};

struct Rig {
  Rig() : owner(model) {
    unit.Attach(&owner);
    commands.Attach(&link, &model, &unit);
    commands.SetDeviceAddress('G');  // no connection: every send fails quietly
    bar.AttachLink(&link);
    bar.SetBarAddress(0);
    link.RegisterDeckSink(&commands, 'G');
    link.RegisterHostSink(&bar, 0);
    model.AppendTracks(5);
  }
  CDeckBusLink link;
  CMDDiscModel model;
  CDeckUnitState unit;
  ModelOwner owner;
  CDeckCommands commands;
  COrvexLinkSync bar;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Rig* rig = new Rig;
  size_t at = 0;
  while (at + 2 <= size) {
    const size_t want = data[at + 1] < 2 ? 2 : data[at + 1];
    const size_t n = want <= size - at ? want : size - at;
    // Exactly the frame's bytes (padded to its length byte when the input ends early).
    std::vector<uint8_t> frame(data + at, data + at + n);
    frame.resize(want, 0);
    at += n;
    CDeckBusLink::OnReceive(frame.data(), &rig->link);
    while (rig->link.DispatchOne()) {
    }
    if (want >= 3 && want <= 32) {
      rig->commands.HandleFrame(frame.data());
      rig->bar.HandleFrame(frame.data());
    }
    int count = 0;
    if ((rig->model.GetTrackCount(count) && count > CMDDiscModel::kMaxTracks) ||
        rig->model.TrackRecords() > CMDDiscModel::kMaxTracks)
      std::abort();
  }
  return 0;
}

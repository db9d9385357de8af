// A changer link that answers in place of the changers' driver: every request is noted as
// a line ("TrackTimeReq 2 3") and answered by `answer`, which gives the request's result
// and may post the changer's events to the bar's window the way the driver's callback
// does (through the same packing). Without `answer` every request succeeds silently.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ChangerLink.h"

namespace bartest {

// Turns the bar's requests into text and lets the test play the changers. An override packs its
// arguments into a Call and passes it to Note, which appends a line to `calls` and then asks
// `answer` for the result; a few overrides return a field of their own instead. Events travel the
// other way: Post, called from a test or from inside `answer`, feeds them to ChangerEventProc with
// the link's notify window. A test therefore sets `answer`, `active`, `capacities` and `stateName`
// before it triggers the code that asks.
class FakeChangerLink : public CChangerLink {
 public:
  // `a` and `b` hold the request's arguments in the order they are logged. `toc` and `text` are
  // the caller's own buffers, set only by the requests that carry one, so `answer` can fill them
  // before it returns.
  struct Call {
    std::string name;
    int changer = 0, a = 0, b = 0;
    CIndexCharData* toc = nullptr;
    CTextStringData* text = nullptr;
  };

  std::vector<std::string> calls;
  std::function<int(const Call&)> answer;
  int active = 7;
  // The capacities GetChangerModels gives for changers 1..3 (0: no answer).
  unsigned capacities[4] = {0, 200, 200, 200};
  CString stateName = "stop";

  // Posts changer event `code` of `changer` with the answer's bytes (none: a failed answer).
  void Post(int changer, unsigned code, const std::vector<uint8_t>& bytes) {
    // Shorter answers are padded with zeros up to eight bytes and longer ones are cut there.
    uint8_t data[8] = {};
    for (size_t i = 0; i < bytes.size() && i < 8; ++i) data[i] = bytes[i];
    // The changer goes in the upper 16 bits and the code in the lower: changer 2 with code 5 gives
    // 0x20005. A code above 0xFFFF would run into the changer number.
    orvex::ChangerEventProc(static_cast<unsigned>(changer) << 16 | code,
                            bytes.empty() ? nullptr : data, GetNotifyWindow());
  }
  // Matches by prefix, so "Pause 1" counts both "Pause 1 0" and "Pause 1 1".
  size_t Count(const std::string& prefix) const {
    size_t n = 0;
    for (const auto& c : calls)
      if (c.compare(0, prefix.size(), prefix) == 0) ++n;
    return n;
  }

  int OpenComDlg() override { return Note({"OpenComDlg"}); }
  int LockDevice(int c, int lock) override { return Note({"LockDevice", c, lock}); }
  int RemoteOn(int c, int on) override { return Note({"RemoteOn", c, on}); }
  int Play(int c, int track, int disc) override { return Note({"Play", c, track, disc}); }
  int OneTrackPlay(int c, int track, int disc, int) override {
    return Note({"OneTrackPlay", c, track, disc});
  }
  int SeekPlay(int c, int seconds) override { return Note({"SeekPlay", c, seconds}); }
  int Pause(int c, int on) override { return Note({"Pause", c, on}); }
  int OneTrackPause(int c, int track, int disc, int) override {
    return Note({"OneTrackPause", c, track, disc});
  }
  int Stop(int c, int close) override { return Note({"Stop", c, close}); }
  int REW(int c, int on) override { return Note({"REW", c, on}); }
  int FF(int c, int on) override { return Note({"FF", c, on}); }
  int GetActiveDev() override {
    Note({"GetActiveDev"});
    // `answer` is still called through Note, but its result is dropped; set `active` to change
    // this reply.
    return active;
  }
  int GetChangerModels(unsigned out[4]) override {
    Note({"GetChangerModels"});
    int mask = 0;
    for (int c = 0; c < 4; ++c) {
      out[c] = capacities[c];
      // Changer c takes bit c - 1, so the default capacities give 1 | 2 | 4 = 7. Index 0 is copied
      // out but has no bit.
      if (c && capacities[c]) mask |= 1 << (c - 1);
    }
    return mask;
  }
  int ModelReq(int c) override { return Note({"ModelReq", c}); }
  int StatusReq(int c) override { return Note({"StatusReq", c}); }
  int DiscDataReq(int c) override { return Note({"DiscDataReq", c}); }
  int TocReq(int c, CIndexCharData* r) override {
    Call call{"TocReq", c};
    call.toc = r;
    return Note(call);
  }
  int MemoReq(int c, CTextStringData* r, int kind, int disc) override {
    Call call{"MemoReq", c, kind, disc};
    call.text = r;
    return Note(call);
  }
  int TextReq(int c, CTextStringData* r, int kind, int index) override {
    Call call{"TextReq", c, kind, index};
    call.text = r;
    return Note(call);
  }
  int TrackTimeReq(int c, int track) override { return Note({"TrackTimeReq", c, track}); }
  int ElapsedTimeReq(int c, int on) override { return Note({"ElapsedTimeReq", c, on}); }
  int CheckLock(int c, unsigned char& state) override {
    // Set before Note and not part of the Call, so `answer` can change the return value but not
    // the state.
    state = 2;
    return Note({"CheckLock", c});
  }
  int CloseCom() override { return Note({"CloseCom"}); }
  int GetStatName(int c, CString& name) override {
    name = stateName;
    Note({"GetStatName", c});
    return 0;
  }
  int SendEventToMd(unsigned event, long value) override {
    // Only the low 16 bits are compared. This event returns before Note, so it neither reaches
    // `answer` nor appears in `calls`.
    if ((event & 0xFFFF) == 0x2051) return 0;
    return Note({"SendEventToMd", static_cast<int>(event), static_cast<int>(value)});
  }

 private:
  int Note(const Call& call) {
    std::string line = call.name;
    // The line carries only the numbers a request really has; a new request must be added to these
    // lists if it takes fewer than two or a third, or its line shows a meaningless 0 or lacks a
    // value.
    if (call.name != "OpenComDlg" && call.name != "GetActiveDev" && call.name != "CloseCom" &&
        call.name != "GetChangerModels") {
      line += " " + std::to_string(call.changer);
      if (call.name != "ModelReq" && call.name != "StatusReq" && call.name != "DiscDataReq" &&
          call.name != "TocReq" && call.name != "CheckLock" && call.name != "GetStatName")
        line += " " + std::to_string(call.a);
      if (call.name == "Play" || call.name == "OneTrackPlay" || call.name == "OneTrackPause" ||
          call.name == "MemoReq" || call.name == "TextReq")
        line += " " + std::to_string(call.b);
    }
    // Logged before `answer` runs, so an `answer` that looks at `calls` finds its own request
    // last.
    calls.push_back(line);
    return answer ? answer(call) : 0;
  }
};

}  // namespace bartest

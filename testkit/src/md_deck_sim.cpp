/*
 * Simulates an MD deck on a command bus: a command body comes in, the deck's state changes, and
 * the answers go back as whole frames. Commands are sorted by their first byte and then by code
 * into transport, edit and data requests, each yielding answer bodies. Framing comes last, and
 * there the fault settings hold back or double the frames. Tests change the same state directly,
 * and some of these changes send a frame unasked through the sender. One mutex guards the state.
 * The state's own methods do not lock, so their callers must hold it.
 */
#include "testkit/md_deck_sim.h"

#include <algorithm>
#include <mutex>

namespace testkit {

namespace {

// Both title packets have 19-byte bodies: 5 leading bytes and 14 of text, or 3 and 16.
constexpr int kFirstText = 14;
constexpr int kNextText = 16;

// The extended answers of an MD deck: key, code, and the length of the standard frame
// the port server makes of it.
struct ExtendedRow {
  uint8_t key, high, low, length;
};
constexpr ExtendedRow kExtended[] = {
    {0x2E, 0x01, 0x02, 7},  {0x2F, 0x01, 0x03, 7},  {0x00, 0x02, 0x01, 7},  {0x01, 0x02, 0x02, 7},
    {0x02, 0x02, 0x03, 7},  {0x04, 0x02, 0x21, 7},  {0x07, 0x02, 0x25, 7},  {0x03, 0x02, 0x40, 7},
    {0x0D, 0x02, 0x42, 7},  {0x2A, 0x02, 0x82, 7},  {0x2B, 0x02, 0x83, 7},  {0x2C, 0x02, 0x84, 7},
    {0x2D, 0x02, 0x85, 7},  {0x3E, 0x10, 0x03, 7},  {0x3F, 0x10, 0x04, 7},  {0x61, 0x20, 0x10, 9},
    {0x70, 0x20, 0x20, 12}, {0x71, 0x20, 0x21, 12}, {0x6A, 0x20, 0x22, 21}, {0x72, 0x20, 0x24, 14},
    {0x50, 0x20, 0x50, 11}, {0x51, 0x20, 0x51, 11}, {0x54, 0x20, 0x54, 10}, {0x97, 0x20, 0x55, 11},
    {0x58, 0x20, 0x58, 24}, {0x59, 0x20, 0x59, 24}, {0x5A, 0x20, 0x5A, 24}, {0x5B, 0x20, 0x5B, 24},
    {0x60, 0x20, 0x60, 13}, {0x62, 0x20, 0x62, 11}, {0x05, 0x20, 0x80, 7},  {0x08, 0x20, 0x82, 7},
    {0x16, 0x20, 0x85, 7},  {0x17, 0x20, 0x86, 7},  {0x1F, 0x20, 0x87, 7},  {0x15, 0x20, 0x8A, 7},
    {0x32, 0x20, 0x8B, 7},  {0x31, 0x20, 0x8C, 7},  {0x33, 0x20, 0x8D, 7},  {0x7A, 0x20, 0x91, 8},
    {0x7B, 0x20, 0x92, 8},  {0x0F, 0x40, 0x02, 7},  {0x0E, 0x40, 0x03, 7},
};

// Two decimal digits, one in each half byte: 47 gives 0x47. Hundreds are lost, so 123 gives 0x23.
uint8_t bcd(int n) { return static_cast<uint8_t>(((n / 10) % 10) << 4 | (n % 10)); }
uint8_t u8(int n) { return static_cast<uint8_t>(n); }

// Ends at a zero, after `n` bytes or at the end of `b`, so a short packet is no problem.
std::string cut_at_zero(const Bytes& b, size_t from, size_t n) {
  std::string out;
  for (size_t i = from; i < from + n && i < b.size() && b[i] != 0; ++i)
    out.push_back(static_cast<char>(b[i]));
  return out;
}

}  // namespace

struct MdDeckSim::State {
  // The pending edit. A confirming command is accepted only in the step that belongs to it, which
  // enforces the order of an edit.
  enum Edit { kNoEdit, kDivide, kCombine, kABStep1, kABStep2, kABStep3 };

  std::mutex mu;
  uint8_t address = 'G';
  std::function<void(const Bytes&)> sender;
  bool power = true;
  bool loaded = false;
  MdSimDisc disc;
  std::string name = "SIM-MD DECK";
  bool mono = false;
  int input = 3;
  bool signal = true;
  int record_minutes = 3, record_seconds = 0;
  // 0 stopped, 1 playing, 2 paused, 4 recording, 5 record-paused. It fills the low four bits of a
  // status byte.
  int state = 0;
  // Counted from 1; 0 means that no track is selected.
  int track = 0;
  bool remote = false;
  bool sync1 = false, sync2 = false;
  bool recording_track = false;  // a track is being recorded
  Edit edit = kNoEdit;
  int edit_a = 0, edit_b = 0;  // combine: the tracks; A-B: points in seconds; divide: point
  // A title being written: the disc (0) or a track (1-based), its set (0 or 2), the text.
  int write_target = -1;
  int write_set = 0;
  std::string write_text;
  // Faults.
  int refuse = 0;
  bool silent = false, hold = false, twice = false, extended = false;
  std::vector<Bytes> held;
  std::vector<Bytes> received;

  // Zero without a disc, although `disc` keeps its contents after an eject. This makes track_at
  // give null for every number.
  int count() const { return loaded ? static_cast<int>(disc.tracks.size()) : 0; }
  // Points into the track list, so the pointer does not survive an insertion or removal.
  MdSimTrack* track_at(int n) {
    return n >= 1 && n <= count() ? &disc.tracks[static_cast<size_t>(n - 1)] : nullptr;
  }
  int total_seconds() const {
    int s = 0;
    for (const MdSimTrack& t : disc.tracks) s += t.minutes * 60 + t.seconds;
    return s;
  }
  int used(int set) const {
    size_t n = (set == 0 ? disc.title0 : disc.title2).size();
    for (const MdSimTrack& t : disc.tracks) n += (set == 0 ? t.title0 : t.title2).size();
    return static_cast<int>(n);
  }
  // A target without a track falls back to the disc's title, so a caller has to check the track
  // first.
  std::string& title_of(int target, int set) {
    MdSimTrack* t = target == 0 ? nullptr : track_at(target);
    if (!t) return set == 0 ? disc.title0 : disc.title2;
    return set == 0 ? t->title0 : t->title2;
  }
  // Title characters free for a title of `target` (its own present title counted free).
  int free_for(int target, int set) {
    if (target != 0 && !track_at(target)) return 0;
    const int own = static_cast<int>(title_of(target, set).size());
    // Disc and track titles of a set share one room. With a room of 100, 60 used and 10 of those
    // in the present title, 50 are free.
    return std::max(0, disc.title_room - used(set) + own);
  }
  bool writable() const { return loaded && !disc.write_protected; }

  // One answer body as a whole frame, standard or extended.
  Bytes frame(const Bytes& body) const {
    // A body without a row in the table gets the standard frame even in extended mode.
    if (extended && body.size() >= 2) {
      for (const ExtendedRow& r : kExtended) {
        if (r.high != body[0] || r.low != body[1]) continue;
        Bytes data(body.begin() + 2, body.end());
        // A standard frame has 7 bytes around its data, so the row's length less 7 is the data
        // size. Shorter data is filled with zeros and longer data cut. {0x20, 0x50, 0x00, track}
        // has length 11: four data bytes, and an extended frame of 10.
        data.resize(r.length > 7 ? static_cast<size_t>(r.length - 7) : 0, 0);
        // Numbers the port server reads as BCD.
        auto to_bcd = [&](size_t i) {
          if (i < data.size()) data[i] = bcd(data[i]);
        };
        // For 0x60 these are the total minutes and seconds; the track count before them stays
        // binary.
        if (r.key == 0x60) to_bcd(3), to_bcd(4);
        if (r.key == 0x50 || r.key == 0x51 || r.key == 0x62) to_bcd(2), to_bcd(3);
        if (r.key == 0x54) to_bcd(1), to_bcd(2);
        Bytes f = {0x90, 0, 0x07, static_cast<uint8_t>(address + 0x71), r.key};
        f.insert(f.end(), data.begin(), data.end());
        f.push_back(0xFF);
        // Filled in last, as it counts the whole frame including the closing 0xFF.
        f[1] = u8(f.size());
        return f;
      }
    }
    Bytes f = {0x90, 0, 0x05, address};
    f.insert(f.end(), body.begin(), body.end());
    f.push_back(0xFF);
    f[1] = u8(f.size());
    return f;
  }

  // Three bytes of flags. A stopped deck with a writable disc, input 3, stereo and a signal gives
  // 0x00, 0xA0, 0x03.
  Bytes status() const {
    uint8_t b6 = static_cast<uint8_t>(state & 0x0F);
    if (!loaded) b6 |= 0x20;
    if (!power) b6 |= 0x10;
    uint8_t b7 = 0;
    if (loaded && power) b7 |= 0x80;
    if (writable()) b7 |= 0x20;
    uint8_t b8 = static_cast<uint8_t>(input & 0x07);
    if (mono) b8 |= 0x80;
    if (!signal) b8 |= 0x20;
    return {0x20, 0x20, b6, b7, b8, 0x00, u8(track)};
  }

  Bytes toc() const {
    const int n = count();
    const int total = total_seconds();
    // A disc without tracks reports 0 as its first track, otherwise 1.
    return {0x20, 0x60, 0x01, u8(n ? 1 : 0), u8(n), u8(total / 60), u8(total % 60), 0x00};
  }

  // A title as answer packets: a first one of 14 bytes, then 16-byte ones while the one
  // before was full; an empty title is "no title".
  std::vector<Bytes> title_packets(int target, int set) {
    const std::string& t = title_of(target, set);
    const uint8_t wire_set = u8(set == 0 ? 0 : 2);
    if (t.empty()) return {{0x20, u8(target == 0 ? 0x85 : 0x86)}};
    std::vector<Bytes> out;
    Bytes first = {0x20, u8(target == 0 ? 0x58 : 0x5A), u8(target == 0 ? 1 : target), wire_set, 0};
    for (int i = 0; i < kFirstText; ++i)
      first.push_back(
          static_cast<size_t>(i) < t.size() ? static_cast<uint8_t>(t[static_cast<size_t>(i)]) : 0);
    out.push_back(first);
    size_t pos = kFirstText;
    // A full packet does not say whether more follows, so another is sent after it. A title of 14
    // or 30 characters therefore ends with a packet of zeros, while one of 13 needs a single
    // packet.
    bool full = t.size() >= static_cast<size_t>(kFirstText);
    for (uint8_t i = 2; full; ++i) {
      Bytes next = {0x20, u8(target == 0 ? 0x59 : 0x5B), i};
      for (int k = 0; k < kNextText; ++k, ++pos)
        next.push_back(pos < t.size() ? static_cast<uint8_t>(t[pos]) : 0);
      full = pos <= t.size();
      out.push_back(next);
    }
    return out;
  }

  // Adds a track of the preset length, whatever time has really passed. Record pause that never
  // went on to recording adds nothing.
  void close_recording() {
    if (!recording_track) return;
    recording_track = false;
    MdSimTrack t;
    t.minutes = record_minutes;
    t.seconds = record_seconds;
    disc.tracks.push_back(t);
  }

  std::vector<Bytes> refuse_it() { return {{0x40, 0x03}}; }

  // The deck's reaction to one command body; answer bodies.
  std::vector<Bytes> react(const Bytes& b) {
    // Missing bytes read as 0, so a short command cannot read past its end.
    auto p = [&](size_t i) -> int { return i < b.size() ? b[i] : 0; };
    const int cat = p(0), code = p(1);
    // With the power off only power-on and the status request are answered normally.
    if (!power && !(cat == 0x01 && code == 0x02) && !(cat == 0x20 && code == 0x20))
      return refuse_it();
    switch (cat) {
      case 0x00: return {};  // end of a search
      case 0x01:
        if (code == 0x02) power = true;
        if (code == 0x03) {
          close_recording();
          power = false;
          state = 0;
          edit = kNoEdit;
        }
        // Every code of this category is echoed, but only 0x02 and 0x03 change the deck.
        return {{0x01, u8(code)}};
      case 0x02: return transport(code, b);
      case 0x03:
        if (code == 0x42 && track_at(p(3))) {
          track = p(3);
          state = 1;
          return {{0x02, 0x01}, {0x20, 0x50, 0x00, u8(track)}};
        }
        return refuse_it();
      case 0x07:
        if (code == 0x10) return {{0x20, 0x10, u8(track), 0x00}};
        return refuse_it();
      case 0x0A: return edit_command(code, b);
      case 0x10:
        if (code == 0x01 || code == 0x02) {
          remote = code == 0x01;
          return {{0x10, u8(remote ? 0x04 : 0x03)}};
        }
        return refuse_it();
      case 0x20: return data_request(code, b);
      default: return refuse_it();
    }
  }

  std::vector<Bytes> transport(int code, const Bytes& b) {
    (void)b;
    switch (code) {
      case 0x01:
        if (!loaded || count() == 0) return refuse_it();
        if (track < 1) track = 1;
        state = 1;
        return {{0x02, 0x01}, {0x20, 0x50, 0x00, u8(track)}};
      case 0x02:
        close_recording();
        state = 0;
        edit = kNoEdit;
        return {{0x02, 0x02}};
      case 0x03:
        // One command toggles: playing and paused swap here, recording and record-paused below.
        // Pausing a recording leaves its track open, so going on continues the same track.
        if (state == 1) {
          state = 2;
          return {{0x02, 0x03}};
        }
        if (state == 2) {
          state = 1;
          return {{0x02, 0x01}};
        }
        if (state == 5) {  // record-paused: recording goes on
          state = 4;
          recording_track = true;
          return {{0x02, 0x21}};
        }
        if (state == 4) {
          state = 5;
          return {{0x02, 0x25}};
        }
        return refuse_it();
      case 0x06:
        if (state != 4 && state != 5) return refuse_it();
        // Ends the current track before the contents are read, so the answer already counts it.
        close_recording();
        state = 5;
        return {toc(), {0x02, 0x25}};
      case 0x13:
      case 0x14: return {};
      case 0x15:
        // Stepping stays within the disc's tracks and gives no answer; the new number shows in the
        // next status.
        if (track > 1) --track;
        return {};
      case 0x16:
        if (track < count()) ++track;
        return {};
      case 0x21:
        // Recording starts in two steps: this one, from stop only, enters record pause, and the
        // pause command then begins the track.
        if (!writable() || state != 0) return refuse_it();
        state = 5;
        return {{0x02, 0x25}};
      case 0x40:
        if (!loaded) return refuse_it();
        loaded = false;
        state = 0;
        track = 0;
        // The second body is the one eject() sends by itself when the disc is taken out by hand.
        return {{0x02, 0x40}, {0x20, 0x80}};
      case 0x82:
      // The two codes of each switch differ by one: the lower turns it off, the higher on.
      case 0x83: sync1 = code == 0x83; return {{0x02, u8(code)}};
      case 0x84:
      case 0x85: sync2 = code == 0x85; return {{0x02, u8(code)}};
      default: return refuse_it();
    }
  }

  int length_of(int n) {
    MdSimTrack* t = track_at(n);
    return t ? t->minutes * 60 + t->seconds : 0;
  }
  void set_length(int n, int seconds) {
    if (MdSimTrack* t = track_at(n)) {
      t->minutes = seconds / 60;
      t->seconds = seconds % 60;
    }
  }
  // Reads a byte as a signed step: 0xFE is -2.
  static int signed_step(int byte) { return byte >= 128 ? byte - 256 : byte; }

  std::vector<Bytes> edit_command(int code, const Bytes& b) {
    auto p = [&](size_t i) -> int { return i < b.size() ? b[i] : 0; };
    const Bytes done = {0x20, 0x8D};
    // No edit starts or goes on without a writable disc.
    if (!writable()) return refuse_it();
    switch (code) {
      case 0x01:  // divide: rehearsal at the middle of the current track
        if (!track_at(track)) return refuse_it();
        edit = kDivide;
        edit_a = std::max(1, length_of(track) / 2);
        return {{0x20, 0x8B}};
      case 0x08:
        if (edit != kDivide) return refuse_it();
        // In a track of two seconds or more, both parts keep at least one second.
        edit_a = std::clamp(edit_a + signed_step(p(2)), 1, std::max(1, length_of(track) - 1));
        return {};
      case 0x02: {
        if (edit != kDivide) return refuse_it();
        edit = kNoEdit;
        const int whole = length_of(track);
        MdSimTrack second;
        second.minutes = (whole - edit_a) / 60;
        second.seconds = (whole - edit_a) % 60;
        // A 200-second track starts at point 100; a step of -2 makes it 98, and the parts get 98
        // and 102 seconds. The first part keeps the titles.
        set_length(track, edit_a);
        // `track` counts from 1, so as an index it is the place right after the current track.
        disc.tracks.insert(disc.tracks.begin() + track, second);
        return {done};
      }
      case 0x03: edit = kNoEdit; return {};
      case 0x04:
        // Track 0 stands for the whole disc: the tracks go, and with them both disc titles.
        if (p(2) == 0) {
          disc.tracks.clear();
          disc.title0.clear();
          disc.title2.clear();
          track = 0;
          return {done};
        }
        if (!track_at(p(2))) return refuse_it();
        disc.tracks.erase(disc.tracks.begin() + (p(2) - 1));
        return {done};
      case 0x05: {  // move: the track goes to its final position
        const int from = p(2), to = p(3);
        if (!track_at(from) || !track_at(to) || from == to) return refuse_it();
        MdSimTrack t = disc.tracks[static_cast<size_t>(from - 1)];
        disc.tracks.erase(disc.tracks.begin() + (from - 1));
        // After the removal, the final position is also the right index. Moving 2 to 4 in A B C D
        // leaves A C D, and inserting at index 3 gives A C D B.
        disc.tracks.insert(disc.tracks.begin() + (to - 1), t);
        return {done};
      }
      case 0x09:
        if (!track_at(p(2)) || !track_at(p(3)) || p(2) == p(3)) return refuse_it();
        edit = kCombine;
        edit_a = p(2);
        edit_b = p(3);
        return {{0x20, 0x8C}};
      case 0x0A: {
        // The confirmation must name the same two tracks in the same order as the rehearsal.
        if (edit != kCombine || p(2) != edit_a || p(3) != edit_b) return refuse_it();
        edit = kNoEdit;
        // Done before the removal, which would renumber `edit_a` if it came after `edit_b`. Tracks
        // of 1:40 and 0:50 become one of 2:30.
        set_length(edit_a, length_of(edit_a) + length_of(edit_b));
        disc.tracks.erase(disc.tracks.begin() + (edit_b - 1));
        return {done};
      }
      // Erasing a part takes five more commands in turn: 0x0C moves point A, 0x0D fixes it, 0x0E
      // proposes B, 0x0F moves B and 0x10 cuts.
      case 0x0B:
        if (!track_at(track)) return refuse_it();
        edit = kABStep1;
        edit_a = 0;
        return {{0x20, 0x91}};
      case 0x0C:
        if (edit != kABStep1) return refuse_it();
        edit_a = std::clamp(edit_a + signed_step(p(2)), 0, std::max(0, length_of(track) - 1));
        return {{0x20, 0x91}};
      case 0x0D:
        if (edit != kABStep1) return refuse_it();
        edit = kABStep2;
        return {done};
      case 0x0E:
        if (edit != kABStep2) return refuse_it();
        edit = kABStep3;
        // B starts ten seconds after A, or at the end of the track if that is nearer.
        edit_b = std::min(edit_a + 10, length_of(track));
        return {{0x20, 0x92}};
      case 0x0F:
        if (edit != kABStep3) return refuse_it();
        edit_b = std::clamp(edit_b + signed_step(p(2)), edit_a + 1, length_of(track));
        return {{0x20, 0x92}};
      case 0x10:
        if (edit != kABStep3) return refuse_it();
        edit = kNoEdit;
        // With A at 30 and B at 40, a track of 3:00 shrinks to 2:50.
        set_length(track, length_of(track) - (edit_b - edit_a));
        return {done};
      default: return refuse_it();
    }
  }

  std::vector<Bytes> data_request(int code, const Bytes& b) {
    auto p = [&](size_t i) -> int { return i < b.size() ? b[i] : 0; };
    // Status and name are answered without a disc; the requests further down need one.
    if (code == 0x20) return {status()};
    if (code == 0x22) {
      Bytes a = {0x20, 0x22};
      for (size_t i = 0; i < 16; ++i)
        a.push_back(i < name.size() ? static_cast<uint8_t>(name[i]) : 0);
      return {a};
    }
    if (!loaded) return refuse_it();
    switch (code) {
      case 0x44: return {toc()};
      case 0x45: {
        const MdSimTrack* t = track_at(p(3));
        // An unknown track has its own answer here, not the general refusal.
        if (!t) return {{0x20, 0x8A}};
        std::vector<Bytes> out = {{0x20, 0x62, u8(p(2)), u8(p(3)), u8(t->minutes), u8(t->seconds)}};
        // A track's recording date follows its length (its index counted from 0).
        if (t->year >= 0)
          out.push_back({0x20, 0x24, u8(p(3) - 1), u8(t->year), u8(t->month), u8(t->day),
                         u8(t->hour), u8(t->minute), u8(t->second)});
        return out;
      }
      case 0x4D:
        if (p(3) > 1) return refuse_it();
        // Read requests number the sets 0 and 1, while storage and the write commands use 0 and 2.
        return title_packets(0, p(3) == 0 ? 0 : 2);
      case 0x4E:
        if (!track_at(p(2)) || p(3) > 1) return refuse_it();
        return title_packets(p(2), p(3) == 0 ? 0 : 2);
      case 0x54: {
        if (p(2) < 1) return refuse_it();
        // A 74-minute disc holding 30:20 has 2620 seconds left, sent as 43 and 40.
        const int left = std::max(0, disc.capacity_minutes * 60 - total_seconds());
        return {{0x20, 0x54, u8(p(2)), u8(left / 60), u8(left % 60)}};
      }
      case 0x55: {
        if (p(2) > 1) return refuse_it();
        const int free = free_for(p(3), p(2) == 0 ? 0 : 2);
        // The count goes high byte first: 1700 is sent as 0x06, 0xA4.
        return {{0x20, 0x55, u8(p(2)), 0x00, u8(free >> 8), u8(free & 0xFF)}};
      }
      case 0x74:
      case 0x76: {  // the first packet of a disc or track title
        const int target = code == 0x74 ? 0 : p(2);
        const int set = p(3);
        if (!writable() || (set != 0 && set != 2) || (target != 0 && !track_at(target)))
          return refuse_it();
        // Later packets do not repeat the target, so it is remembered from the first one.
        write_target = target;
        write_set = set;
        write_text = cut_at_zero(b, 5, kFirstText);
        return store_title();
      }
      case 0x75:
      case 0x77: {
        // Refused before any first packet, and when a disc packet follows a track title or the
        // reverse.
        if (!writable() || write_target < 0 || (code == 0x75) != (write_target == 0))
          return refuse_it();
        write_text += cut_at_zero(b, 3, kNextText);
        return store_title();
      }
      default: return refuse_it();
    }
  }

  // Stores the text gathered so far after every packet, since nothing marks the last one. If a
  // later packet no longer fits, the title keeps the part stored before.
  std::vector<Bytes> store_title() {
    std::string& title = title_of(write_target, write_set);
    if (static_cast<int>(write_text.size()) > free_for(write_target, write_set)) return refuse_it();
    title = write_text;
    return {{0x20, 0x87}};
  }
};

// Copies of a deck share this state, so they all act as the same deck.
MdDeckSim::MdDeckSim(uint8_t address) : s_(std::make_shared<State>()) { s_->address = address; }

uint8_t MdDeckSim::address() const {
  std::lock_guard lk(s_->mu);
  return s_->address;
}

DeviceModel MdDeckSim::model() const {
  DeviceModel m;
  m.address = address();
  m.unknown_answer = {};
  m.whole_frames = true;
  // The handler holds its own copy, which keeps the state alive after the original object is gone.
  auto self = *this;
  m.handler = [self](const Bytes& body) mutable { return self.handle(body); };
  return m;
}

void MdDeckSim::set_sender(std::function<void(const Bytes& frame)> send) {
  std::lock_guard lk(s_->mu);
  s_->sender = std::move(send);
}

void MdDeckSim::attach(BusSimulator& bus) {
  // Keeps a reference, so the bus must outlive every frame sent through this deck.
  set_sender([&bus](const Bytes& f) { bus.send_raw(f); });
  bus.set_model(model());
}

std::vector<Bytes> MdDeckSim::handle(const Bytes& body) {
  std::lock_guard lk(s_->mu);
  State& s = *s_;
  // Logged first, so commands that are ignored or refused appear in commands() too.
  s.received.push_back(body);
  // Leaves before the refusal counter is touched: a silent deck uses up no refusals.
  if (s.silent) return {};
  std::vector<Bytes> answers;
  if (s.refuse > 0) {
    --s.refuse;
    answers = s.refuse_it();
  } else {
    answers = s.react(body);
  }
  std::vector<Bytes> frames;
  for (const Bytes& a : answers) {
    const Bytes f = s.frame(a);
    // Framed now, so held answers keep the form that was set when their command came.
    for (int n = s.twice ? 2 : 1; n > 0; --n) (s.hold ? s.held : frames).push_back(f);
  }
  return frames;
}

void MdDeckSim::insert(const MdSimDisc& disc) {
  std::function<void(const Bytes&)> send;
  Bytes f;
  {
    std::lock_guard lk(s_->mu);
    s_->disc = disc;
    s_->loaded = true;
    s_->state = 0;
    s_->track = 0;
    // The sender is copied and called after the lock is released. It may call back into the deck,
    // which would deadlock on this mutex if it were still held.
    send = s_->sender;
    f = s_->frame({0x20, 0x82});
  }
  if (send) send(f);
}

void MdDeckSim::eject() {
  std::function<void(const Bytes&)> send;
  Bytes f;
  {
    std::lock_guard lk(s_->mu);
    s_->loaded = false;
    s_->state = 0;
    s_->track = 0;
    send = s_->sender;
    f = s_->frame({0x20, 0x80});
  }
  if (send) send(f);
}

bool MdDeckSim::has_disc() const {
  std::lock_guard lk(s_->mu);
  return s_->loaded;
}

MdSimDisc MdDeckSim::disc() const {
  std::lock_guard lk(s_->mu);
  // An ejected disc is still in the state but reads as an empty one here.
  return s_->loaded ? s_->disc : MdSimDisc{};
}

// Sends nothing, so the change shows only in the answers to later commands.
void MdDeckSim::set_power(bool on) {
  std::lock_guard lk(s_->mu);
  s_->power = on;
  if (!on) s_->state = 0;
}

void MdDeckSim::set_mono(bool mono) {
  std::lock_guard lk(s_->mu);
  s_->mono = mono;
}

void MdDeckSim::set_input(int input, bool signal) {
  std::lock_guard lk(s_->mu);
  s_->input = input;
  s_->signal = signal;
}

void MdDeckSim::set_name(const std::string& name) {
  std::lock_guard lk(s_->mu);
  s_->name = name;
}

void MdDeckSim::set_record_length(int minutes, int seconds) {
  std::lock_guard lk(s_->mu);
  s_->record_minutes = minutes;
  s_->record_seconds = seconds;
}

int MdDeckSim::play_state() const {
  std::lock_guard lk(s_->mu);
  return s_->state;
}

int MdDeckSim::track() const {
  std::lock_guard lk(s_->mu);
  return s_->track;
}

bool MdDeckSim::remote() const {
  std::lock_guard lk(s_->mu);
  return s_->remote;
}

bool MdDeckSim::sync_switch(int which) const {
  std::lock_guard lk(s_->mu);
  return which == 1 ? s_->sync1 : s_->sync2;
}

void MdDeckSim::send(const Bytes& body) {
  std::function<void(const Bytes&)> send;
  Bytes f;
  {
    std::lock_guard lk(s_->mu);
    send = s_->sender;
    f = s_->frame(body);
  }
  if (send) send(f);
}

void MdDeckSim::refuse_next(int count) {
  std::lock_guard lk(s_->mu);
  s_->refuse = count;
}

void MdDeckSim::set_silent(bool silent) {
  std::lock_guard lk(s_->mu);
  s_->silent = silent;
}

void MdDeckSim::hold_answers(bool hold) {
  std::lock_guard lk(s_->mu);
  s_->hold = hold;
}

void MdDeckSim::release_answers() {
  std::function<void(const Bytes&)> send;
  std::vector<Bytes> held;
  {
    std::lock_guard lk(s_->mu);
    send = s_->sender;
    // Takes the frames out under the lock, so each is sent once and in order. Without a sender
    // they are dropped. Holding stays on until it is switched off.
    held.swap(s_->held);
  }
  if (send)
    for (const Bytes& f : held) send(f);
}

void MdDeckSim::set_duplicate(bool twice) {
  std::lock_guard lk(s_->mu);
  s_->twice = twice;
}

void MdDeckSim::set_extended(bool extended) {
  std::lock_guard lk(s_->mu);
  s_->extended = extended;
}

std::vector<Bytes> MdDeckSim::commands() const {
  std::lock_guard lk(s_->mu);
  return s_->received;
}

}  // namespace testkit

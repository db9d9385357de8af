/*
 * Simulates a disc changer that answers at two bus addresses: model() takes discs by their own
 * number, upper_model() takes those above 200 by their number less 200. Both handlers share one
 * State, so a disc change ordered through one shows in the answers of the other, and the State
 * lives on while a model still holds it. handle() and handle_upper() lock its mutex and return
 * complete frames; standard() and the helpers they call expect the lock to be held.
 */
#include "testkit/changer_sim.h"

#include <map>

namespace testkit {

struct ChangerSim::State {
  std::mutex mu;
  uint8_t address = 'A';
  int capacity = 200;
  std::map<int, SimDisc> slots;
  // Memos written over the bus, by slot. An entry here goes before the disc's own memo, and it
  // stays when the disc is removed or replaced.
  std::map<int, std::string> memos;
  // 0 while no disc is in the player.
  int disc = 0;
  int track = 0;
  Mode mode = Mode::Stop;
  // Below zero the status answer reports the mode; otherwise it reports this byte instead.
  int status_byte = -1;

  // 'A' (0x41) is 1, which puts its upper unit at address 0x93 and makes that unit's answers carry
  // 0x9B.
  uint8_t number() const { return static_cast<uint8_t>(address - 0x40); }
  // Two decimal digits in one byte, for 0 to 99: 45 becomes 0x45, and from_bcd() turns it back
  // into 45.
  static uint8_t bcd(int n) { return static_cast<uint8_t>((n / 10) << 4 | (n % 10)); }
  static int from_bcd(int b) { return (b >> 4) * 10 + (b & 15); }
  // 90 LEN 05 DEV body FF.
  Bytes framed(const Bytes& body) const {
    Bytes f = {0x90, static_cast<uint8_t>(body.size() + 5), 0x05, address};
    f.insert(f.end(), body.begin(), body.end());
    f.push_back(0xFF);
    return f;
  }
  // 90 LEN 07 (0x9A + n) key data FF: an answer of the upper unit.
  Bytes upper(uint8_t key, const Bytes& data) const {
    // Six bytes surround the data. A single key byte stands where a standard body has its two-byte
    // code.
    Bytes f = {0x90, static_cast<uint8_t>(data.size() + 6), 0x07,
               static_cast<uint8_t>(0x9A + number()), key};
    f.insert(f.end(), data.begin(), data.end());
    f.push_back(0xFF);
    return f;
  }

  const SimDisc* find(int slot) {
    // The pointer leads into the map, so it holds only while the lock is held and the slot is not
    // erased.
    auto it = slots.find(slot);
    return it == slots.end() ? nullptr : &it->second;
  }

  // A text as CD-Text frames of at most 18 payload bytes: the first carries the index
  // and two codes, the next ones their sequence number 2, 3 ...; a zero byte ends it.
  std::vector<Bytes> text_frames(uint8_t hi, uint8_t lo, uint8_t index, const std::string& text) {
    std::vector<Bytes> out;
    Bytes bytes(text.begin(), text.end());
    bytes.push_back(0);
    size_t pos = 0;
    // Bodies stop at 20 bytes, so the first has room for 15 text bytes and a later one for 17. A
    // title of 20 letters is 21 bytes with its zero and splits into 15 and 6; one of 15 letters
    // needs a second frame for the zero alone.
    Bytes first = {hi, lo, index, 0x01, 0x00};  // character set 1: Latin letters folded
    while (pos < bytes.size() && first.size() < 2 + 18) first.push_back(bytes[pos++]);
    out.push_back(first);
    uint8_t seq = 2;
    while (pos < bytes.size()) {
      Bytes next = {hi, static_cast<uint8_t>(lo + 1), seq++};
      while (pos < bytes.size() && next.size() < 2 + 18) next.push_back(bytes[pos++]);
      out.push_back(next);
    }
    return out;
  }

  // Play begins: the play report, the position (disc and track) and the elapsed time.
  std::vector<Bytes> playing() {
    // The caller must have set disc and track already, as the reports are built from them.
    mode = Mode::Play;
    return {{0x02, 0x01},
            position_answer(),
            {0x20, 0x51, static_cast<uint8_t>(track), 0x00, 0x00, 0x01}};
  }

  // Answers in the standard form (bodies after the address), except those that name a
  // disc above 200, which come whole from the upper unit.
  std::vector<Bytes> handle(const Bytes& b) {
    std::lock_guard lk(mu);
    std::vector<Bytes> out;
    for (Bytes& a : standard(b)) {
      // A leading 0x90 marks a frame already completed by upper(). The bodies that standard()
      // returns begin with 01, 02, 10 or 20, so the two cannot be confused.
      if (!a.empty() && a[0] == 0x90)
        out.push_back(std::move(a));
      else
        out.push_back(framed(a));
    }
    return out;
  }

  // Answers in the upper unit's form for a disc above 200.
  Bytes status_answer() {
    // Disc 205 at track 12 goes out as 05 and 0x12 in the upper form, where the track is BCD and
    // the disc plain binary; the standard form has both in binary.
    const uint8_t first =
        status_byte >= 0 ? static_cast<uint8_t>(status_byte) : static_cast<uint8_t>(mode);
    if (disc > 200)
      return upper(0x70, {first, 0x00, 0x00, static_cast<uint8_t>(disc - 200), bcd(track)});
    return {0x20, 0x20, first, 0x00, 0x00, static_cast<uint8_t>(disc), static_cast<uint8_t>(track)};
  }
  Bytes position_answer() {
    if (disc > 200) return upper(0x50, {static_cast<uint8_t>(disc - 200), bcd(track), 0, 0});
    return {0x20, 0x50, static_cast<uint8_t>(disc), static_cast<uint8_t>(track), 0, 0};
  }
  // Moves to disc `d` at track `t` (play or pause at): the disc-change report when it is
  // another disc, else the play or pause report.
  std::vector<Bytes> go_to(int d, int t, bool pause) {
    // An empty slot is reported and leaves disc, track and mode as they were.
    if (!find(d)) return {{0x20, 0x80}};
    // A change of disc only loads it: the mode becomes Stop and neither play nor pause is
    // reported. From disc 1, asking for disc 5 gives 20 82, and the same command sent again starts
    // it.
    if (d != disc) {
      disc = d;
      track = t ? t : 1;
      mode = Mode::Stop;
      return {{0x20, 0x82}};
    }
    track = t ? t : 1;
    if (pause) {
      mode = Mode::Pause;
      return {{0x02, 0x03}};
    }
    return playing();
  }

  // A command to the upper unit: op, disc less 200, then its BCD numbers.
  std::vector<Bytes> handle_upper(const Bytes& b) {
    std::lock_guard lk(mu);
    std::vector<Bytes> out;
    if (b.empty()) return out;
    // Bytes past the end read as 0, so a short command needs no length checks; go_to() takes track
    // 0 as track 1.
    auto p = [&](size_t i) -> int { return i < b.size() ? b[i] : 0; };
    const int d = p(1) + 200;
    // Answers take one of two ways: finished upper frames go straight into out, while bodies
    // collects what still may need the standard framing at the end.
    std::vector<Bytes> bodies;
    switch (b[0]) {
      case 0x50:
      case 0x51: bodies = go_to(d, from_bcd(p(2)), b[0] == 0x51); break;
      case 0x44: {
        const SimDisc* sd = find(d);
        if (!sd) {
          bodies = {{0x20, 0x85}};
          break;
        }
        Bytes data = {static_cast<uint8_t>(d - 200)};
        for (uint8_t x : sd->toc) data.push_back(bcd(x));
        out.push_back(upper(0x60, data));
        break;
      }
      case 0x45: {
        const SimDisc* sd = find(d);
        const int t = from_bcd(p(2));
        // Track numbers start at 1, so the range is checked before t - 1 is used as an index.
        if (!sd || t < 1 || static_cast<size_t>(t) > sd->tracks.size()) {
          bodies = {{0x20, 0x85}};
          break;
        }
        const SimTrackTime& tt = sd->tracks[static_cast<size_t>(t - 1)];
        out.push_back(
            upper(0x62, {static_cast<uint8_t>(d - 200), bcd(t), bcd(tt.minutes), bcd(tt.seconds)}));
        break;
      }
      case 0x40: {
        const SimDisc* sd = find(d);
        if (!sd) {
          bodies = {{0x20, 0x85}};
          break;
        }
        const std::string m = memos.count(d) ? memos[d] : sd->memo;
        Bytes data = {static_cast<uint8_t>(d - 200)};
        // The memo field has a fixed 13 bytes: a longer text is cut, a shorter one filled with
        // zeros.
        for (size_t i = 0; i < 13; ++i)
          data.push_back(i < m.size() ? static_cast<uint8_t>(m[i]) : 0);
        out.push_back(upper(0x40, data));
        break;
      }
      case 0x48: {
        const SimDisc* sd = find(d);
        if (!sd) {
          bodies = {{0x20, 0x85}};
          break;
        }
        // The standard frames with the disc less 200 in place of the index.
        for (Bytes& f : text_frames(0x20, 0x48, static_cast<uint8_t>(d - 200), sd->title)) {
          // The leading 0x20 is dropped and the second code byte becomes the key: 0x48 for the
          // first frame, 0x49 for those after it.
          const uint8_t key = f[1];
          out.push_back(upper(key, Bytes(f.begin() + 2, f.end())));
        }
        break;
      }
      default: break;
    }
    for (Bytes& a : bodies) out.push_back(!a.empty() && a[0] == 0x90 ? a : framed(a));
    return out;
  }

  std::vector<Bytes> standard(const Bytes& b) {
    // An empty list means that the changer stays silent, as it does for a body too short to hold a
    // command.
    if (b.size() < 2) return {};
    const uint8_t hi = b[0], lo = b[1];
    auto p = [&](size_t i) -> int { return i < b.size() ? b[i] : 0; };
    if (hi == 0x01) return {{0x01, lo}};
    if (hi == 0x10) return {{0x10, static_cast<uint8_t>(lo == 0x01 ? 0x05 : 0x06)}};
    if (hi == 0x02) {
      switch (lo) {
        case 0x01:
          if (!disc) return {{0x20, 0x80}};
          if (!track) track = 1;
          return playing();
        case 0x02: mode = Mode::Stop; return {{0x02, 0x02}};
        case 0x03:
        case 0x06: mode = Mode::Pause; return {{0x02, 0x03}};
        case 0x15:
        case 0x16: {
          if (!disc) return {};
          const SimDisc* d = find(disc);
          // toc[1] serves as the last track. Steps stop at both ends: at track 12 of 12 a step
          // forward stays at 12, and the position is still reported.
          const int last = d ? d->toc[1] : 1;
          track = lo == 0x16 ? (track < last ? track + 1 : track) : (track > 1 ? track - 1 : 1);
          return {position_answer()};
        }
        default: return {};
      }
    }
    // Disc and track are plain binary here, while handle_upper() reads its track as BCD.
    if (hi == 0x03 && (lo == 0x42 || lo == 0x43)) return go_to(p(2), p(3), lo == 0x43);
    if (hi != 0x20) return {};
    switch (lo) {
      case 0x10:
        // A changer of more than 200 discs gives its model from its upper unit: the
        // capacity less 200.
        if (capacity > 200) return {upper(0x61, {static_cast<uint8_t>(capacity - 200), 0x21})};
        // The capacity is split into high and low byte: 200 gives 00 C8.
        return {{0x20, 0x10, 0x00, static_cast<uint8_t>(capacity >> 8),
                 static_cast<uint8_t>(capacity), 0x21}};
      case 0x20: return {status_answer()};
      case 0x21: {
        // Which texts the disc in the player has: bit 0 a memo, bit 4 the disc text, bit
        // 5 track texts.
        const SimDisc* d = find(disc);
        uint8_t flags = 0;
        if (d) {
          if (!d->memo.empty() || (memos.count(disc) && !memos[disc].empty())) flags |= 0x01;
          if (!d->title.empty()) flags |= 0x10;
          if (!d->track_titles.empty()) flags |= 0x20;
        }
        return {{0x20, 0x21, 0x00, 0x00, 0x00, flags}};
      }
      case 0x22: {
        Bytes a = {0x20, 0x22};
        for (char c : std::string("CX-300")) a.push_back(static_cast<uint8_t>(c));
        a.push_back(0);
        return {a};
      }
      case 0x23: return {{0x20, 0x23, 0x00, 0x09}};
      case 0x24: return {{0x20, 0x23, static_cast<uint8_t>(p(2))}};
      case 0x44: {
        const SimDisc* d = find(p(2));
        if (!d) return {{0x20, 0x85}};
        Bytes a = {0x20, 0x60, static_cast<uint8_t>(p(2))};
        for (uint8_t x : d->toc) a.push_back(x);
        return {a};
      }
      case 0x45: {
        const SimDisc* d = find(p(2));
        const int t = p(3);
        if (!d || t < 1 || static_cast<size_t>(t) > d->tracks.size()) return {{0x20, 0x85}};
        const SimTrackTime& tt = d->tracks[static_cast<size_t>(t - 1)];
        return {{0x20, 0x62, static_cast<uint8_t>(p(2)), static_cast<uint8_t>(t), tt.minutes,
                 tt.seconds}};
      }
      case 0x50: {
        if (!find(p(2))) return {{0x20, 0x85}};
        return {{0x20, 0x63, static_cast<uint8_t>(p(2)), 'J', 'P', 'X', 'X', '0', '1', '2', '3'}};
      }
      case 0x40:
      case 0x42:
      case 0x46: {
        const SimDisc* d = find(p(2));
        if (!d) return {{0x20, 0x85}};
        std::string m = memos.count(p(2)) ? memos[p(2)] : d->memo;
        Bytes a = {0x20, lo, static_cast<uint8_t>(p(2))};
        // At most 17 letters, which with the three bytes before them fill the same 20-byte body as
        // a text frame. No zero is added.
        for (size_t i = 0; i < m.size() && i < 17; ++i) a.push_back(static_cast<uint8_t>(m[i]));
        return {a};
      }
      case 0x48: {
        const SimDisc* d = find(p(2));
        if (!d) return {{0x20, 0x85}};
        return text_frames(0x20, 0x48, static_cast<uint8_t>(p(2)), d->title);
      }
      case 0x4A: {
        const SimDisc* d = find(disc);
        const int t = p(2);
        if (!d || t < 1 || static_cast<size_t>(t) > d->track_titles.size()) return {{0x20, 0x85}};
        return text_frames(0x20, 0x4A, static_cast<uint8_t>(t),
                           d->track_titles[static_cast<size_t>(t - 1)]);
      }
      case 0x70: {
        std::string m;
        // The text starts after the slot byte and ends at a zero or before the body's last byte:
        // 20 70 05 41 42 00 stores "AB" for slot 5. The command gets no answer.
        for (size_t i = 3; i + 1 < b.size() && b[i]; ++i) m.push_back(static_cast<char>(b[i]));
        memos[p(2)] = m;
        return {};
      }
      default: return {};
    }
  }
};

ChangerSim::ChangerSim(uint8_t address, int capacity) : s_(std::make_shared<State>()) {
  s_->address = address;
  s_->capacity = capacity;
}

void ChangerSim::insert(int slot, SimDisc disc) {
  std::lock_guard lk(s_->mu);
  s_->slots[slot] = std::move(disc);
}

void ChangerSim::remove(int slot) {
  std::lock_guard lk(s_->mu);
  s_->slots.erase(slot);
}

DeviceModel ChangerSim::model() const {
  DeviceModel m;
  m.address = s_->address;
  m.unknown_answer = {};
  // Tells the bus simulator to send the answers as they are; it would otherwise put a second frame
  // around them.
  m.whole_frames = true;
  auto s = s_;
  // The handler holds its own reference to the State, so it keeps working after this ChangerSim is
  // gone.
  m.handler = [s](const Bytes& body) { return s->handle(body); };
  return m;
}

DeviceModel ChangerSim::upper_model() const {
  DeviceModel m;
  m.address = static_cast<uint8_t>(0x92 + s_->number());
  m.unknown_answer = {};
  m.whole_frames = true;
  auto s = s_;
  m.handler = [s](const Bytes& body) { return s->handle_upper(body); };
  return m;
}

void ChangerSim::set_status_byte(int byte) {
  std::lock_guard lk(s_->mu);
  s_->status_byte = byte;
}

int ChangerSim::disc() const {
  std::lock_guard lk(s_->mu);
  return s_->disc;
}
int ChangerSim::track() const {
  std::lock_guard lk(s_->mu);
  return s_->track;
}
ChangerSim::Mode ChangerSim::mode() const {
  std::lock_guard lk(s_->mu);
  return s_->mode;
}
std::string ChangerSim::memo(int slot) const {
  std::lock_guard lk(s_->mu);
  // Gives only a memo written over the bus, not the one the disc came with.
  return s_->memos.count(slot) ? s_->memos.at(slot) : std::string();
}

}  // namespace testkit

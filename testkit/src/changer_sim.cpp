#include "testkit/changer_sim.h"

#include <map>

namespace testkit {

struct ChangerSim::State {
  std::mutex mu;
  uint8_t address = 'A';
  int capacity = 200;
  std::map<int, SimDisc> slots;
  std::map<int, std::string> memos;
  int disc = 0;
  int track = 0;
  Mode mode = Mode::Stop;

  const SimDisc* find(int slot) {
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

  std::vector<Bytes> playing() {
    mode = Mode::Play;
    return {{0x02, 0x01}, {0x20, 0x51, static_cast<uint8_t>(track), 0x00, 0x00, 0x01}};
  }

  std::vector<Bytes> handle(const Bytes& b) {
    std::lock_guard lk(mu);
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
          const int last = d ? d->toc[1] : 1;
          track = lo == 0x16 ? (track < last ? track + 1 : track) : (track > 1 ? track - 1 : 1);
          return {{0x20, 0x50, static_cast<uint8_t>(disc), static_cast<uint8_t>(track), 0, 0}};
        }
        default: return {};
      }
    }
    if (hi == 0x03 && (lo == 0x42 || lo == 0x43)) {
      const int d = p(2), t = p(3);
      if (!find(d)) return {{0x20, 0x80}};
      if (d != disc) {
        disc = d;
        track = t ? t : 1;
        mode = Mode::Stop;
        return {{0x20, 0x82}};
      }
      track = t ? t : 1;
      if (lo == 0x43) {
        mode = Mode::Pause;
        return {{0x02, 0x03}};
      }
      return playing();
    }
    if (hi != 0x20) return {};
    switch (lo) {
      case 0x10:
        return {{0x20, 0x10, 0x00, static_cast<uint8_t>(capacity >> 8),
                 static_cast<uint8_t>(capacity), 0x21}};
      case 0x20:
        return {{0x20, 0x20, static_cast<uint8_t>(mode), 0x00, 0x00, static_cast<uint8_t>(disc),
                 static_cast<uint8_t>(track)}};
      case 0x21: return {{0x20, 0x21, 0x00, 0x00, 0x00, 0x31}};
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
  auto s = s_;
  m.handler = [s](const Bytes& body) { return s->handle(body); };
  return m;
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
  return s_->memos.count(slot) ? s_->memos.at(slot) : std::string();
}

}  // namespace testkit

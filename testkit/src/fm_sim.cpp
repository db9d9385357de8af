/*
 * Plays the hardware side of a radio tuner for tests, through files in one directory. Tests write
 * the tuner state and feed scripts there and read back the state and a log of calls;
 * install_drivers enters the driver libraries in the registry. The byte helpers build broadcast
 * data from the inside out: units and headers form the data, group_payload frames it with a length
 * and checksum, and packets() or data_group_block() cuts or pads the result for a FeedScript or a
 * test to use.
 */
#include "testkit/fm_sim.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/home.h"
#include "platform/registry.h"
#include "testkit/home.h"

namespace testkit::fm {

// Creates the directory on each call, so callers can open files in it without preparing anything.
std::filesystem::path unit_dir() {
  const auto dir = platform::home_dir() / "outside" / "fmtuner";
  std::filesystem::create_directories(dir);
  return dir;
}

// Writes one keyword and its values a line, in the form that read_tuner parses. Preset names must
// not contain a line break, because the rest would be read as another line.
void write_tuner(const TunerState& s) {
  std::ostringstream out;
  // Nine significant digits are enough for a float to come back unchanged from its text.
  out.precision(9);
  out << "band " << s.band << "\nfrequency " << s.frequency << "\ntunings " << s.tunings
      << "\nstereo " << s.stereo << "\nstatus " << s.status << "\nchannel " << s.channel << "\n";
  for (int c = 1; c <= 8; ++c)
    out << "preset " << c << " " << s.presets[c - 1].mhz << " " << s.presets[c - 1].name << "\n";
  out << "error " << s.error << "\n";
  for (const Failure& f : s.failures)
    out << "fail " << f.call << " " << f.code << " " << f.count << "\n";
  out << "md_reason " << s.md_reason << "\nmd_time " << s.md_minutes << " " << s.md_seconds
      << "\nmd_recording " << s.md_recording << "\n";
  for (const auto& n : s.md_notices) out << "md_notice " << n.first << " " << n.second << "\n";
  if (!s.stations.empty()) {
    out << "stations";
    for (float f : s.stations) out << " " << f;
    out << "\n";
  }
  // Written under another name and then renamed, so a reader does not meet a half-written state.
  // The stream is a temporary that closes at the end of its statement, before the rename.
  const auto temp = unit_dir() / "tuner.sim";
  std::ofstream(temp, std::ios::trunc) << out.str();
  std::filesystem::rename(temp, unit_dir() / "tuner");
}

// Keys may come in any order and unknown ones are skipped. A missing file gives a default
// TunerState.
TunerState read_tuner() {
  TunerState s;
  std::ifstream in(unit_dir() / "tuner");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream w(line);
    std::string key;
    w >> key;
    if (key == "band")
      w >> s.band;
    else if (key == "frequency")
      w >> s.frequency;
    else if (key == "tunings")
      w >> s.tunings;
    else if (key == "stereo")
      w >> s.stereo;
    else if (key == "status")
      w >> s.status;
    else if (key == "channel")
      w >> s.channel;
    else if (key == "error")
      w >> s.error;
    else if (key == "md_reason")
      w >> s.md_reason;
    else if (key == "md_time")
      w >> s.md_minutes >> s.md_seconds;
    else if (key == "md_recording")
      w >> s.md_recording;
    else if (key == "md_notice") {
      std::pair<int, int> n;
      // An incomplete line is dropped instead of adding a half-filled entry.
      if (w >> n.first >> n.second) s.md_notices.push_back(n);
    } else if (key == "stations") {
      float f;
      while (w >> f) s.stations.push_back(f);
    } else if (key == "fail") {
      Failure f;
      if (w >> f.call >> f.code >> f.count) s.failures.push_back(f);
    } else if (key == "preset") {
      int c;
      Preset p;
      // The range check comes before the array is indexed; a channel outside 1 to 8 is ignored.
      if (!(w >> c >> p.mhz) || c < 1 || c > 8) continue;
      // The name is the rest of the line, so it may hold spaces. The separator comes along and is
      // removed once: "preset 2 89.5 My FM" gives " My FM", then "My FM".
      std::getline(w, p.name);
      if (!p.name.empty() && p.name[0] == ' ') p.name.erase(0, 1);
      s.presets[c - 1] = p;
    }
  }
  return s;
}

// Returns the log in file order, or an empty list when there is no log yet.
std::vector<std::string> calls() {
  std::vector<std::string> lines;
  std::ifstream in(unit_dir() / "calls");
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// Removing a file that does not exist is no error, so this can run before the first call is
// logged.
void clear_calls() { std::filesystem::remove(unit_dir() / "calls"); }

std::vector<std::string> calls_starting(const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& line : calls())
    if (line.rfind(prefix, 0) == 0) out.push_back(line);
  return out;
}

std::filesystem::path lib_dir() { return bin_dir().parent_path() / "lib"; }

// Flags only add entries: a false one does not remove a value set by an earlier call.
void install_drivers(const Drivers& d) {
  auto key = platform::registry::Key::create(HKEY_CURRENT_USER,
                                             "Software\\Kova Corporation\\NerithZQ\\Shared DLLs");
  key.set_string("BandDriver.dll", (lib_dir() / d.band_driver).string());
  if (d.station_memory)
    key.set_string("StationMemory.dll", (lib_dir() / "libStationMemory.so").string());
  if (d.broadcast_feed)
    key.set_string("BroadcastFeed.dll", (lib_dir() / "libBroadcastFeed.so").string());
  if (d.device_gate)
    platform::registry::Key::create(HKEY_CURRENT_USER,
                                    "Software\\Kova Corporation\\NerithZQ\\Shared Dlls")
        .set_string("DeviceGate.dll", (lib_dir() / "libDeviceGate.so").string());
}

// ---- data groups ----

uint16_t crc16(const Bytes& bytes) {
  uint16_t crc = 0;
  for (uint8_t b : bytes) {
    crc ^= b;
    for (int k = 0; k < 8; ++k)
      crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0x8408) : crc >> 1;
  }
  return crc;
}

// The length is stored high byte first in 15 bits: 300 bytes become 0x01 0x2C. Data above 32767
// bytes would lose the top of its length.
Bytes unit(uint8_t type, const Bytes& data) {
  Bytes u = {0x1F, type, static_cast<uint8_t>((data.size() >> 8) & 0x7F),
             static_cast<uint8_t>(data.size() & 0xFF)};
  u.insert(u.end(), data.begin(), data.end());
  return u;
}

// The version shares a byte with the page total, and only its low two bits survive the cast:
// version 2 with 10 pages gives 0x8A, and version 5 is stored as 1.
Bytes program_header(int program, int version, int page_total, bool live, bool update, int mode) {
  return {0x1E,
          0x30,
          static_cast<uint8_t>(program),
          static_cast<uint8_t>((version << 6) | (page_total & 0x3F)),
          static_cast<uint8_t>((live ? 0x80 : 0) | (update ? 0x40 : 0)),
          static_cast<uint8_t>(mode)};
}

Bytes page_header(int program, int page, int version, int mode) {
  return {0x1E,
          0x32,
          static_cast<uint8_t>(program),
          static_cast<uint8_t>((version << 6) | (page & 0x3F)),
          0x00,
          static_cast<uint8_t>(mode),
          0x00};
}

Bytes version_header(int version) { return {0x1E, 0x37, static_cast<uint8_t>(version & 3)}; }

Bytes body_unit(const Bytes& text) { return unit(0x20, text); }

Bytes header_unit(const Bytes& text) { return unit(0x24, text); }

Bytes link_unit(const std::vector<Link>& links) {
  Bytes data;
  for (const Link& l : links) {
    data.push_back(static_cast<uint8_t>(l.number));
    // The form fixes the entry's size at 2, 3 or 4 bytes. Number 1, page 3, program 5 and no type
    // give 0x01 0x43 0x05. A link with a type needs a program as well, as form 2 writes both.
    const int form = l.type >= 0 ? 2 : l.program >= 0 ? 1 : 0;
    data.push_back(static_cast<uint8_t>((form << 6) | (l.page & 0x3F)));
    if (form >= 1) data.push_back(static_cast<uint8_t>(l.program));
    if (form == 2) data.push_back(static_cast<uint8_t>(l.type & 0x0F));
  }
  data.push_back(0x00);  // two bytes that never start an entry
  data.push_back(0x00);
  return unit(0x36, data);
}

Bytes group_payload(const Bytes& data, bool header_flag, int payload_size) {
  // Counts the three leading bytes and the data, but not the padding or the checksum.
  const size_t length = 3 + data.size();
  Bytes p = {0x00, static_cast<uint8_t>((header_flag ? 0x80 : 0) | ((length >> 8) & 0x7F)),
             static_cast<uint8_t>(length & 0xFF)};
  p.insert(p.end(), data.begin(), data.end());
  // Padding leaves exactly two bytes for the checksum in the last packet: 10 data bytes and a size
  // of 18 make 13, three zeros bring it to 16, and the checksum fills it to 18. The size must not
  // be zero.
  const size_t size = static_cast<size_t>(payload_size);
  while ((p.size() + 2) % size != 0) p.push_back(0x00);
  const uint16_t crc = crc16(p);
  // With the low byte first, crc16 over the whole payload, checksum included, comes to 0.
  p.push_back(static_cast<uint8_t>(crc & 0xFF));
  p.push_back(static_cast<uint8_t>(crc >> 8));
  return p;
}

// Type 13 has a 4-byte header and 20 bytes of payload, other types 6 and 18, so both fill 24
// bytes. An empty payload gives no packets.
std::vector<Packet> packets(const Group& g) {
  const bool short_header = g.type == 13;
  const size_t size = short_header ? 20 : 18;
  // Rounds up: 37 bytes at 18 each need 3 packets.
  const size_t count = (g.payload.size() + size - 1) / size;
  std::vector<Packet> out;
  for (size_t i = 0; i < count; ++i) {
    Packet p{};
    p[0] = 0x02;
    // the version's two bits go swapped: its high bit in bit 6, its low bit in bit 7
    p[2] = static_cast<uint8_t>((g.type & 0x0F) | (i + 1 == count ? 0x20 : 0) |
                                ((g.version & 2) ? 0x40 : 0) | ((g.version & 1) ? 0x80 : 0));
    if (short_header) {
      // Only four bits are left for the index here, so it repeats after 16 packets; the other
      // layout has a full byte.
      p[3] = static_cast<uint8_t>(i << 4);
    } else {
      p[3] = static_cast<uint8_t>(g.program);
      p[4] = static_cast<uint8_t>((g.sub << 6) | (g.page & 0x3F));
      p[5] = static_cast<uint8_t>(i);
    }
    const size_t offset = short_header ? 4 : 6;
    for (size_t k = 0; k < size && i * size + k < g.payload.size(); ++k)
      p[offset + k] = g.payload[i * size + k];
    out.push_back(p);
  }
  return out;
}

// The same payload in one block: five header bytes, then whole packets padded with zeros, so 37
// bytes of payload give 5 + 54 = 59. The first byte keeps only the low eight bits of that total.
// The payload must not be empty, since the last header byte stores the count minus one.
Bytes data_group_block(const Group& g) {
  const size_t size = g.type == 13 ? 20 : 18;
  const size_t count = (g.payload.size() + size - 1) / size;
  Bytes b = {static_cast<uint8_t>((5 + count * size) & 0xFF), static_cast<uint8_t>(g.type),
             static_cast<uint8_t>(g.type == 13 ? 0 : g.program),
             static_cast<uint8_t>(g.type == 13 ? 0 : g.page), static_cast<uint8_t>(count - 1)};
  b.insert(b.end(), g.payload.begin(), g.payload.end());
  b.resize(5 + count * size, 0);
  return b;
}

// ---- scripts ----

namespace {

std::string hex(const uint8_t* bytes, size_t n) {
  std::string s;
  char two[3];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(two, sizeof two, "%02x", bytes[i]);
    s += two;
  }
  return s;
}

}  // namespace

// All packets go on one line without separators, so they can be told apart only by their fixed
// size.
FeedScript& FeedScript::packets(const std::vector<Packet>& ps) {
  std::string h;
  for (const Packet& p : ps) h += hex(p.data(), p.size());
  lines_.push_back("packets " + h);
  return *this;
}

FeedScript& FeedScript::empty(int times) {
  for (int i = 0; i < times; ++i) lines_.push_back("empty");
  return *this;
}

FeedScript& FeedScript::fail(int times) {
  for (int i = 0; i < times; ++i) lines_.push_back("fail");
  return *this;
}

// The number is written as given and not compared with the size of bytes, so the two may differ.
FeedScript& FeedScript::length(int n, const Bytes& bytes) {
  lines_.push_back("length " + std::to_string(n) + " " + hex(bytes.data(), bytes.size()));
  return *this;
}

void FeedScript::write(float mhz) const {
  const auto dir = unit_dir() / "feed";
  std::filesystem::create_directories(dir);
  // Adding a half before the cut makes this round to the nearest tenth, so a float just below 87.6
  // still gives 876 and the file 876.script.
  const int tenths = static_cast<int>(mhz * 10.0f + 0.5f);
  const auto temp = dir / (std::to_string(tenths) + ".new");
  {
    std::ofstream out(temp, std::ios::trunc);
    for (const std::string& l : lines_) out << l << "\n";
  }
  // The block above has closed the stream, so the complete script appears in one step and replaces
  // an earlier one for this frequency.
  std::filesystem::rename(temp, dir / (std::to_string(tenths) + ".script"));
}

}  // namespace testkit::fm

// The simulated FM tuner unit behind the stand-ins of BandDriver, StationMemory and
// BroadcastFeed: its state and the call log under $ZENTARO_HOME/outside/fmtuner, the
// packet scripts of the data broadcast per frequency, and data groups and packets built
// from the broadcast's layouts (CRC, 18-byte payloads, last flag, swapped version bits).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace testkit::fm {

// $ZENTARO_HOME/outside/fmtuner.
std::filesystem::path unit_dir();

// ---- the unit ----

struct Preset {
  float mhz = 0.0f;
  std::string name;
};

// A call that fails with `code` the next `count` times (-1: always).
struct Failure {
  std::string call;  // "QelFMSetPresetChannel"
  int code = 0;
  int count = -1;
};

struct TunerState {
  int band = 1;
  float frequency = 80.0f;
  int tunings = 0;  // how often the unit was tuned: a feed script plays anew at each
  int stereo = 1;
  uint32_t status = 7;
  int channel = 0;  // the preset tuned, 0 none
  std::array<Preset, 8> presets;
  int error = 0;
  std::vector<Failure> failures;
  int md_reason = 0;  // why a failing start of recording fails
  int md_minutes = 74, md_seconds = 0;
  int md_recording = 0;
  std::vector<std::pair<int, int>> md_notices;  // (notice, after seconds of recording)
  std::vector<float> stations;                  // what a scan finds
};

void write_tuner(const TunerState& state);
TunerState read_tuner();
// The driver calls logged so far, one line each ("BandDriver QelFMSetCurrentFrequency
// 80.0"); clear_calls forgets them.
std::vector<std::string> calls();
void clear_calls();
// The lines of calls() that start with `prefix`.
std::vector<std::string> calls_starting(const std::string& prefix);

// Names the built stand-ins under "NerithZQ\Shared DLLs" of the current user: BandDriver
// always (`band_driver` names another build of it), StationMemory and BroadcastFeed when
// asked; DeviceGate under "Shared Dlls" when asked.
struct Drivers {
  std::string band_driver = "libBandDriver.so";
  bool station_memory = true;
  bool broadcast_feed = true;
  bool device_gate = false;
};
void install_drivers(const Drivers& drivers = {});
// The folder of the built libraries.
std::filesystem::path lib_dir();

// ---- data groups and packets ----

using Bytes = std::vector<uint8_t>;
using Packet = std::array<uint8_t, 36>;

// The broadcast's CRC-16 (reflected 0x8408, from 0, no final XOR).
uint16_t crc16(const Bytes& bytes);

// A data unit: 0x1F, its type, its 15-bit length (high byte first), its data.
Bytes unit(uint8_t type, const Bytes& data);
// A program header (0x1E 0x30): program, version, page total, live and update flags, mode.
Bytes program_header(int program, int version, int page_total, bool live, bool update,
                     int mode = 3);
// A page header (0x1E 0x32): program, page, version, mode; units follow a reserved byte.
Bytes page_header(int program, int page, int version, int mode = 3);
// A version header (0x1E 0x37).
Bytes version_header(int version);
// Text units of the broadcast's coding.
Bytes body_unit(const Bytes& text);
Bytes header_unit(const Bytes& text);
// A link-table unit. A link to a page of the same program takes two bytes; one naming its
// program three; one naming a data type as well four.
struct Link {
  int number = 0;
  int page = 0;
  int program = -1;  // -1: the page's own program
  int type = -1;     // -1: the block's own data type
};
Bytes link_unit(const std::vector<Link>& links);

// The payload of a data group: a first byte, the header flag and the 15-bit group length
// (its bytes up to the end of `data`), the data, zeros up to a whole number of packets
// and the CRC (low byte first) as its last two bytes. `payload_size` is 18, or 20 for data
// type 13.
Bytes group_payload(const Bytes& data, bool header_flag = false, int payload_size = 18);

struct Group {
  int type = 1;
  int program = 0;
  int page = 0;
  int sub = 0;
  int version = 0;
  Bytes payload;  // a whole number of packets' payloads (group_payload)
};
// The group's packets in index order: good reception (status 0x02), the last one flagged.
std::vector<Packet> packets(const Group& group);
// The block the reassembly hands on for the group: length mod 256, type, program, page,
// last index, the payload.
Bytes data_group_block(const Group& group);

// ---- packet scripts of BroadcastFeed ----

class FeedScript {
 public:
  FeedScript& packets(const std::vector<Packet>& ps);
  FeedScript& empty(int times = 1);
  FeedScript& fail(int times = 1);
  // Reports `n` bytes, having written `bytes` (what fits).
  FeedScript& length(int n, const Bytes& bytes = {});
  // The script of a frequency, replacing any earlier one.
  void write(float mhz) const;

 private:
  std::vector<std::string> lines_;
};

}  // namespace testkit::fm

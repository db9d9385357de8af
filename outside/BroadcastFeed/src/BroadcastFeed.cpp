// BroadcastFeed stand-in. Each frequency of the simulated unit may have a packet script,
// the file "feed/<tenths of MHz>.script" under $ZENTARO_HOME/outside/fmtuner (feed/800.script
// for 80.0 MHz), one fetch a line:
//
//   packets <hex>        the fetch hands over these bytes (whole 36-byte packets)
//   empty                the fetch hands over nothing
//   fail                 the fetch fails
//   length <n> <hex>     the fetch reports n bytes, having written these (at most what fits)
//
// The script of the tuned frequency plays from its start whenever the unit is tuned (or
// the script file is written anew); after its last line every fetch is empty. The bytes handed over
// never exceed the capacity the caller gives, except as a "length" line reports.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "fmdrivers/fm_drivers.h"
#include "fmunit/unit_state.h"

namespace {

constexpr const char* kLibrary = "BroadcastFeed";

struct Fetch {
  enum Kind { kPackets, kEmpty, kFail, kLength } kind = kEmpty;
  std::vector<BYTE> bytes;
  int reported = 0;
};

std::vector<BYTE> FromHex(const std::string& hex) {
  std::vector<BYTE> bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<BYTE>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

std::vector<Fetch> ReadScript(const std::filesystem::path& path) {
  std::vector<Fetch> script;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string kind, hex;
    words >> kind;
    Fetch f;
    if (kind == "packets") {
      f.kind = Fetch::kPackets;
      words >> hex;
      f.bytes = FromHex(hex);
    } else if (kind == "empty") {
      f.kind = Fetch::kEmpty;
    } else if (kind == "fail") {
      f.kind = Fetch::kFail;
    } else if (kind == "length") {
      f.kind = Fetch::kLength;
      words >> f.reported >> hex;
      f.bytes = FromHex(hex);
    } else {
      continue;
    }
    script.push_back(std::move(f));
  }
  return script;
}

// The script of the frequency tuned now, and how far it has played.
struct Player {
  std::mutex mu;
  int tenths = -1;
  int tunings = -1;
  std::filesystem::file_time_type written{};
  std::vector<Fetch> script;
  size_t next = 0;

  Fetch Next(const fmunit::State& unit) {
    std::lock_guard lk(mu);
    const int now = static_cast<int>(unit.frequency * 10.0f + 0.5f);
    const auto path = fmunit::Dir() / "feed" / (std::to_string(now) + ".script");
    std::error_code ec;
    const auto time = std::filesystem::last_write_time(path, ec);
    if (now != tenths || unit.tunings != tunings || (!ec && time != written)) {
      tenths = now;
      tunings = unit.tunings;
      written = ec ? std::filesystem::file_time_type{} : time;
      script = ec ? std::vector<Fetch>{} : ReadScript(path);
      next = 0;
    }
    return next < script.size() ? script[next++] : Fetch{};
  }
};

Player g_player;

bool Mine(DWORD handle) {
  if (handle == fmunit::kAirDataHandle) return true;
  fmunit::SetError(fmunit::kBadHandle);
  return false;
}

int Simple(const char* call) {
  int result = 0;
  fmunit::Update([&](fmunit::State& s) { result = fmunit::Fails(s, call) ? 0 : 1; });
  fmunit::Log(std::string(kLibrary) + " " + call);
  return result;
}

}  // namespace

extern "C" {

DWORD QelFMMPBOpenDriver(HWND, DWORD) {
  return Simple("QelFMMPBOpenDriver") ? fmunit::kAirDataHandle : 0;
}

int QelFMMPBCloseDriver(DWORD handle) { return Mine(handle) ? Simple("QelFMMPBCloseDriver") : 0; }

int QelFMMPBStartUploadingAirData(DWORD handle, DWORD) {
  return Mine(handle) ? Simple("QelFMMPBStartUploadingAirData") : 0;
}

int QelFMMPBStopUploadingAirData(DWORD handle, DWORD) {
  return Mine(handle) ? Simple("QelFMMPBStopUploadingAirData") : 0;
}

int QelFMMPBGetAirData(DWORD handle, int* flag, BYTE* buffer, int* length, DWORD) {
  if (!Mine(handle) || !length || !buffer) return 0;
  const fmunit::State unit = fmunit::Read();
  const float mhz = unit.frequency;
  const Fetch f = g_player.Next(unit);
  const int capacity = *length;
  char tag[32];
  std::snprintf(tag, sizeof tag, "%.1f", static_cast<double>(mhz));
  std::string what;
  int result = 1;
  switch (f.kind) {
    case Fetch::kFail:
      result = 0;
      what = "fail";
      break;
    case Fetch::kEmpty:
      *length = 0;
      what = "0";
      break;
    case Fetch::kPackets:
    case Fetch::kLength: {
      const int n = std::min<int>(static_cast<int>(f.bytes.size()), capacity);
      if (n > 0) std::memcpy(buffer, f.bytes.data(), static_cast<size_t>(n));
      *length = f.kind == Fetch::kLength ? f.reported : n;
      what = std::to_string(*length);
      break;
    }
  }
  if (flag) *flag = result;
  fmunit::Log(std::string(kLibrary) + " QelFMMPBGetAirData " + tag + " " + what);
  return result;
}

DWORD QelFMMPBGetLastErrorCode(DWORD handle) {
  fmunit::Log(std::string(kLibrary) + " QelFMMPBGetLastErrorCode");
  return handle == fmunit::kAirDataHandle ? static_cast<DWORD>(fmunit::Read().error)
                                          : fmunit::kBadHandle;
}
}

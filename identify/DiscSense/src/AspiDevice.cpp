// The SCSI pass-through of disc identification. A drive is a host adapter of its own,
// target 0, unit 0. Simulated drives (adapters 0 .. n-1, their place in the list of
// optical drives) answer INQUIRY from the identity and READ TOC/PMA/ATIP format 5 from
// the CD-Text bytes of the disc descriptor. A drive letter whose folder is where a real
// optical drive (/dev/sr*) is mounted is adapter 32 + its letter's place in the
// alphabet, and its commands go to the device through SG_IO; the identity the system
// keeps for it is the one under /sys/block/<device>/device.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "identify/CDTextReader.h"
#include "identify/scsi_device.h"
#include "platform/media/drives.h"
#include "platform/paths.h"

namespace media = platform::media;

namespace {

constexpr BYTE kStatusCompleted = 1;
constexpr BYTE kStatusError = 4;
constexpr int kTries = 3;

void pad_copy(BYTE* dst, const std::string& s, size_t n) {
  std::memset(dst, ' ', n);
  std::memcpy(dst, s.data(), std::min(n, s.size()));
}

constexpr BYTE kRealAdapterBase = 32;

// The drive behind a host adapter number.
char letter_of_adapter(BYTE adapter) {
  if (adapter >= kRealAdapterBase && adapter < kRealAdapterBase + 26) {
    return static_cast<char>('A' + (adapter - kRealAdapterBase));
  }
  std::vector<char> drives = media::optical_drives();
  return adapter < drives.size() ? drives[adapter] : 0;
}

// The real device mounted where the drive letter points, if any.
std::string real_device_of(char letter) {
  std::optional<std::filesystem::path> root = platform::path::drive_root(letter);
  if (!root) return {};
  std::ifstream f("/proc/self/mountinfo");
  std::stringstream text;
  text << f.rdbuf();
  return identify::scsi::optical_device_mounted_at(text.str(), *root);
}

std::string sysfs_value(const std::string& device, const char* name) {
  std::string base = std::filesystem::path(device).filename().string();
  std::ifstream f("/sys/block/" + base + "/device/" + name);
  std::string v;
  std::getline(f, v);
  while (!v.empty() && (v.back() == ' ' || v.back() == '\n')) v.pop_back();
  return v;
}

// Runs one command block against a simulated drive; false when the drive refuses it.
bool simulate(char letter, const BYTE* cdb, BYTE* data, DWORD length) {
  std::unique_ptr<media::DiscSource> disc = media::disc_in(letter);
  std::vector<BYTE> answer;
  switch (cdb[0]) {
    case 0x12: {  // INQUIRY
      answer.assign(36, 0);
      answer[0] = 0x05;  // CD-ROM device
      answer[1] = 0x80;  // removable medium
      answer[2] = 0x02;
      answer[3] = 0x02;
      answer[4] = 31;
      const media::DiscDescriptor* d = disc ? &disc->descriptor() : nullptr;
      pad_copy(&answer[8], d ? d->vendor : "", 8);
      pad_copy(&answer[16], d ? d->product : "", 16);
      pad_copy(&answer[32], d ? d->revision : "", 4);
      break;
    }
    case 0x43: {  // READ TOC/PMA/ATIP
      if (!disc || (cdb[2] & 0x0F) != 5) return false;
      const std::vector<uint8_t>& packs = disc->descriptor().cdtext;
      size_t body = std::min<size_t>(packs.size() - packs.size() % 18, 0xFFFF - 2);
      answer.resize(4 + body);
      answer[0] = static_cast<BYTE>((body + 2) >> 8);
      answer[1] = static_cast<BYTE>(body + 2);
      if (body) std::memcpy(&answer[4], packs.data(), body);
      break;
    }
    default: return false;
  }
  std::memset(data, 0, length);
  std::memcpy(data, answer.data(), std::min<size_t>(length, answer.size()));
  return true;
}

}  // namespace

CAspiDevice::~CAspiDevice() { Close(); }

void CAspiDevice::Close() { m_bOpen = false; }

BOOL CAspiDevice::Execute(Request& request) {
  request.status = kStatusError;
  if (request.command != 2 || !request.buffer || request.cdbLength == 0 || request.cdbLength > 16)
    return FALSE;
  char letter = letter_of_adapter(request.hostAdapter);
  if (!letter || request.target != 0 || request.lun != 0) return FALSE;
  if (request.hostAdapter >= kRealAdapterBase) {
    std::string device = real_device_of(letter);
    if (device.empty() || !identify::scsi::execute(device, request.cdb, request.cdbLength,
                                                   request.buffer, request.dataLength, 10000)) {
      return FALSE;
    }
  } else if (!simulate(letter, request.cdb, request.buffer, request.dataLength)) {
    return FALSE;
  }
  request.status = kStatusCompleted;
  return TRUE;
}

BOOL CAspiDevice::Open(char driveLetter) {
  Close();
  if (driveLetter >= 'a' && driveLetter <= 'z')
    driveLetter = static_cast<char>(driveLetter - 'a' + 'A');
  if (driveLetter < 'A' || driveLetter > 'Z') return FALSE;
  // The identity the system keeps for the drive, and its adapter.
  std::string vendor, product, revision;
  BYTE adapter = 0;
  if (media::is_optical_drive(driveLetter)) {
    std::unique_ptr<media::DiscSource> disc = media::disc_in(driveLetter);
    if (!disc) return FALSE;
    const media::DiscDescriptor& d = disc->descriptor();
    vendor = d.vendor;
    product = d.product;
    revision = d.revision;
    std::vector<char> drives = media::optical_drives();
    auto it = std::find(drives.begin(), drives.end(), driveLetter);
    if (it == drives.end()) return FALSE;
    adapter = static_cast<BYTE>(it - drives.begin());
  } else {
    std::string device = real_device_of(driveLetter);
    if (device.empty()) return FALSE;
    vendor = sysfs_value(device, "vendor");
    product = sysfs_value(device, "model");
    revision = sysfs_value(device, "rev");
    adapter = static_cast<BYTE>(kRealAdapterBase + (driveLetter - 'A'));
  }
  std::memset(m_szManufacturer, 0, sizeof m_szManufacturer);
  std::memset(m_szProductID, 0, sizeof m_szProductID);
  std::memset(m_szRevision, 0, sizeof m_szRevision);
  pad_copy(reinterpret_cast<BYTE*>(m_szManufacturer), vendor, 8);
  pad_copy(reinterpret_cast<BYTE*>(m_szProductID), product, 16);
  pad_copy(reinterpret_cast<BYTE*>(m_szRevision), revision, 4);

  // The drive must answer an INQUIRY with the identity the system keeps.
  for (int t = 0; t < kTries; ++t) {
    BYTE answer[64] = {};
    Request r;
    r.hostAdapter = adapter;
    r.dataLength = sizeof answer;
    r.buffer = answer;
    r.cdbLength = 6;
    r.cdb[0] = 0x12;
    r.cdb[4] = 64;
    if (!Execute(r)) continue;
    if (std::memcmp(answer + 8, m_szManufacturer, 8) == 0 &&
        std::memcmp(answer + 16, m_szProductID, 16) == 0 &&
        std::memcmp(answer + 32, m_szRevision, 4) == 0) {
      m_nHostAdapter = adapter;
      m_nTarget = 0;
      m_nLun = 0;
      m_cLetter = driveLetter;
      m_bOpen = true;
      return TRUE;
    }
    break;
  }
  return FALSE;
}

int CAspiDevice::GetCDTextLength() {
  if (!m_bOpen) return 0;
  for (int t = 0; t < kTries; ++t) {
    BYTE header[16] = {};
    Request r;
    r.hostAdapter = m_nHostAdapter;
    r.target = m_nTarget;
    r.lun = m_nLun;
    r.dataLength = sizeof header;
    r.buffer = header;
    r.cdbLength = 12;
    const BYTE cdb[10] = {0x43, 0, 5, 0, 0, 0, 0, 0, 4, 0xC0};
    std::memcpy(r.cdb, cdb, sizeof cdb);
    if (!Execute(r)) continue;
    if (header[0] == 0 && header[1] == 2 && header[2] == 0 && header[3] == 0) continue;  // no packs
    return ((header[0] << 8) | header[1]) + 2;
  }
  return 0;
}

BOOL CAspiDevice::ReadCDText(BYTE* buffer, int length) {
  if (!m_bOpen || !buffer || length <= 0 || length > 0xFFFF) return FALSE;
  for (int t = 0; t < kTries; ++t) {
    Request r;
    r.hostAdapter = m_nHostAdapter;
    r.target = m_nTarget;
    r.lun = m_nLun;
    r.dataLength = static_cast<DWORD>(length);
    r.buffer = buffer;
    r.cdbLength = 12;
    const BYTE cdb[10] = {
        0x43, 0, 5, 0, 0, 0, 0, static_cast<BYTE>(length >> 8), static_cast<BYTE>(length), 0xC0};
    std::memcpy(r.cdb, cdb, sizeof cdb);
    if (!Execute(r)) continue;
    if (buffer[0] == 0 && buffer[1] == 2 && buffer[2] == 0 && buffer[3] == 0) continue;
    return TRUE;
  }
  return FALSE;
}

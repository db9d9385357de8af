// The SCSI pass-through of disc identification. A drive is a host adapter of its own
// (its place in the list of optical drives), target 0, unit 0. Simulated drives answer
// INQUIRY from the identity and READ TOC/PMA/ATIP format 5 from the CD-Text bytes of
// the disc descriptor.
#include <algorithm>
#include <cstring>

#include "identify/CDTextReader.h"
#include "platform/media/drives.h"

namespace media = platform::media;

namespace {

constexpr BYTE kStatusCompleted = 1;
constexpr BYTE kStatusError = 4;
constexpr int kTries = 3;

void pad_copy(BYTE* dst, const std::string& s, size_t n) {
  std::memset(dst, ' ', n);
  std::memcpy(dst, s.data(), std::min(n, s.size()));
}

// The drive behind a host adapter number.
char letter_of_adapter(BYTE adapter) {
  std::vector<char> drives = media::optical_drives();
  return adapter < drives.size() ? drives[adapter] : 0;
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
    default:
      return false;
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
  if (request.command != 2 || !request.buffer || request.cdbLength == 0 || request.cdbLength > 16) return FALSE;
  char letter = letter_of_adapter(request.hostAdapter);
  if (!letter || request.target != 0 || request.lun != 0) return FALSE;
  if (!simulate(letter, request.cdb, request.buffer, request.dataLength)) return FALSE;
  request.status = kStatusCompleted;
  return TRUE;
}

BOOL CAspiDevice::Open(char driveLetter) {
  Close();
  if (driveLetter >= 'a' && driveLetter <= 'z') driveLetter = static_cast<char>(driveLetter - 'a' + 'A');
  if (!media::is_optical_drive(driveLetter)) return FALSE;
  std::unique_ptr<media::DiscSource> disc = media::disc_in(driveLetter);
  if (!disc) return FALSE;
  // The identity the system keeps for the drive.
  const media::DiscDescriptor& d = disc->descriptor();
  std::memset(m_szManufacturer, 0, sizeof m_szManufacturer);
  std::memset(m_szProductID, 0, sizeof m_szProductID);
  std::memset(m_szRevision, 0, sizeof m_szRevision);
  pad_copy(reinterpret_cast<BYTE*>(m_szManufacturer), d.vendor, 8);
  pad_copy(reinterpret_cast<BYTE*>(m_szProductID), d.product, 16);
  pad_copy(reinterpret_cast<BYTE*>(m_szRevision), d.revision, 4);

  std::vector<char> drives = media::optical_drives();
  auto it = std::find(drives.begin(), drives.end(), driveLetter);
  if (it == drives.end()) return FALSE;
  BYTE adapter = static_cast<BYTE>(it - drives.begin());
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
    if (std::memcmp(answer + 8, m_szManufacturer, 8) == 0 && std::memcmp(answer + 16, m_szProductID, 16) == 0 &&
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
    const BYTE cdb[10] = {0x43, 0, 5, 0, 0, 0, 0, static_cast<BYTE>(length >> 8), static_cast<BYTE>(length), 0xC0};
    std::memcpy(r.cdb, cdb, sizeof cdb);
    if (!Execute(r)) continue;
    if (buffer[0] == 0 && buffer[1] == 2 && buffer[2] == 0 && buffer[3] == 0) continue;
    return TRUE;
  }
  return FALSE;
}

/*
 * Sends one SCSI command to a device node through the Linux SG_IO ioctl and receives its data, and
 * finds the optical device mounted at a folder by parsing text in the mountinfo format. The lookup
 * returns a device path of the kind that execute opens. Neither keeps state: the descriptor lives
 * for a single command, and the mount table is passed in by the caller.
 */
#include "identify/scsi_device.h"

#include <fcntl.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>
#include <sstream>
#include <system_error>
#include <vector>

#include "platform/fd.h"

namespace identify::scsi {

bool execute(const std::string& device, const uint8_t* cdb, size_t cdb_length, uint8_t* data,
             size_t length, unsigned timeout_ms) {
  // The limit of 16 is the size of the command array below.
  if (!cdb || cdb_length == 0 || cdb_length > 16 || !data || length > 0xFFFF) return false;
  // O_NONBLOCK lets a CD-ROM node open even when the drive holds no disc.
  const platform::UniqueFd fd(::open(device.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return false;
  unsigned char command[16];
  std::memcpy(command, cdb, cdb_length);
  unsigned char sense[32] = {};
  sg_io_hdr_t io{};
  io.interface_id = 'S';
  io.dxfer_direction = SG_DXFER_FROM_DEV;
  io.cmd_len = static_cast<unsigned char>(cdb_length);
  io.cmdp = command;
  io.dxferp = data;
  io.dxfer_len = static_cast<unsigned>(length);
  io.sbp = sense;
  io.mx_sb_len = sizeof sense;
  io.timeout = timeout_ms;
  const int r = ::ioctl(fd.get(), SG_IO, &io);
  // A zero from ioctl only means the request was carried out; the info bits tell whether the
  // device, host or driver reported a problem.
  return r == 0 && (io.info & SG_INFO_OK_MASK) == SG_INFO_OK;
}

namespace {

// Mount points in mountinfo escape blanks and a few other bytes as \ooo.
std::string unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size()) {
      int v = 0;
      bool ok = true;
      for (size_t k = 1; k <= 3; ++k) {
        char c = s[i + k];
        if (c < '0' || c > '7') ok = false;
        // For \040 this gives 0, 4, then 4 * 8 + 0 = 32, a blank. A value built from a non-octal
        // character is dropped because ok is false.
        v = v * 8 + (c - '0');
      }
      if (ok) {
        out.push_back(static_cast<char>(v));
        i += 3;
        continue;
      }
    }
    out.push_back(s[i]);
  }
  return out;
}

bool is_optical_device(const std::string& source) {
  return source.rfind("/dev/sr", 0) == 0 || source.rfind("/dev/cdrom", 0) == 0 ||
         source.rfind("/dev/scd", 0) == 0;
}

}  // namespace

std::string optical_device_mounted_at(std::string_view mountinfo,
                                      const std::filesystem::path& folder) {
  std::error_code ec;
  // Mountinfo lists resolved paths, so links in the folder are resolved before comparing; a folder
  // that does not exist is still accepted.
  std::filesystem::path want = std::filesystem::weakly_canonical(folder, ec);
  if (ec) want = folder;
  std::istringstream lines{std::string(mountinfo)};
  std::string line;
  std::string found;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::vector<std::string> f;
    std::string w;
    while (fields >> w) f.push_back(w);
    // id parent major:minor root mount-point options [optional fields] - type source ...
    size_t dash = 0;
    while (dash < f.size() && f[dash] != "-") ++dash;
    // The number of optional fields varies, so the source is found relative to the dash; lines too
    // short to hold it are skipped.
    if (f.size() < 5 || dash + 2 >= f.size()) continue;
    if (std::filesystem::path(unescape(f[4])) != want) continue;
    const std::string& source = f[dash + 2];
    // The last mount at a place is the one seen there.
    found = is_optical_device(source) ? source : std::string();
  }
  return found;
}

}  // namespace identify::scsi

// SCSI commands to a real optical drive through the Linux generic SCSI interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace identify::scsi {

// Sends one command that reads `length` bytes into data; false when the device cannot
// be opened, the command fails or does not complete within timeout_ms.
bool execute(const std::string& device, const uint8_t* cdb, size_t cdb_length, uint8_t* data,
             size_t length, unsigned timeout_ms);

// The optical device ("/dev/sr0", "/dev/cdrom" ...) mounted at `folder`, read from the
// text of /proc/self/mountinfo; empty when none is.
std::string optical_device_mounted_at(std::string_view mountinfo,
                                      const std::filesystem::path& folder);

}  // namespace identify::scsi

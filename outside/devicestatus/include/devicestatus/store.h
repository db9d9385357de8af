// The stand-in device-status object's shared store and call log, kept under
// $ZENTARO_HOME/outside/devicestatus so that every process of the suite sees the same
// devices:
//   devices/<key>.state   the device's 40-byte state record
//   devices/<key>.watch   names of the events to set when the state changes, one a line
//   calls.log             one line per call: "<pid> <Method> <arguments> = <result>"
// <key> is the hexadecimal form of the device name with ASCII letters folded, so
// "ZQSelector" and "ZqSelector" are one device and no name reaches outside the folder.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "devicestatus/device_status.h"

namespace outside::devicestatus {

std::filesystem::path store_dir();

// The device's record; false (and a zeroed record) when the device has none.
bool read_state(std::string_view device, DeviceStateRecord* out);
// Stores the record and, when it differs from the stored one, sets the watchers'
// events. True when stored.
bool write_state(std::string_view device, const DeviceStateRecord& record);
// Makes the device's record when it has none (all zero).
bool ensure_device(std::string_view device);

// Adds / removes the name of a named event to set on every change of the device.
bool add_watcher(std::string_view device, const std::string& event_name);
void remove_watcher(std::string_view device, const std::string& event_name);

// Appends one line to the call log (with this process's id in front).
void log_call(const std::string& line);
// The call log's lines without the process ids (for tests), and with them.
std::vector<std::string> read_log(bool with_pid = false);

}  // namespace outside::devicestatus

// The call log and state of a stand-in for an outside component, kept under
// $ZENTARO_HOME/outside/<component>/ so that every process of the home sees them:
//   calls.log   one line per call: "<pid> <Function>(<arguments>) = <result>"
//   state       the component's own state as text, replaced whole on each write
// A lock file serialises writers of one component across processes.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace outside {

std::filesystem::path component_dir(std::string_view component);

// Appends one line to the component's call log (with this process's id in front).
void log_call(std::string_view component, const std::string& line);
// The log's lines without the process ids (or with them).
std::vector<std::string> read_calls(std::string_view component, bool with_pid = false);
void clear_calls(std::string_view component);

// The component's state text ("" when none was written).
std::string read_state(std::string_view component);
void write_state(std::string_view component, const std::string& text);

}  // namespace outside

// A package's web link opened in the browser: the browser's command (as the file-type
// registry stores it) with the link's address as one argument of its program.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orvex {

// Whether `url` is a web address the bar opens: http or https, no control characters.
bool IsWebAddress(const std::string& url);

// The argument vector that opens `url` with `command`: the command's own arguments, the
// one holding "%1" with the address in its place (it stays one argument), else the address
// added as the last argument. Nothing for an address that is not a web address or an empty
// command. The address is never part of a text that is split or read by a shell.
std::optional<std::vector<std::string>> BrowserArguments(const std::string& command,
                                                         const std::string& url);

}  // namespace orvex

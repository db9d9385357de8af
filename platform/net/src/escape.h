// Addresses made safe to send or to resolve.
#pragma once

#include <string>
#include <string_view>

namespace platform::net {

// Percent-encodes the bytes no address may hold as they are (controls, blanks, non-ASCII,
// quotes, angle brackets, backslash, ^ ` { | }); escapes already there stay.
std::string escape_unsafe(std::string_view text);

}  // namespace platform::net

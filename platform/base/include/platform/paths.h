// Windows-style paths and the drive table.
//
// Paths stay in their Windows form ("D:\Track01.cda") wherever the suite stores,
// compares or splits them; they become native paths only when a file is opened.
// A drive letter is a link $ZENTARO_HOME/drives/<L>: to a directory (Z: is / when not
// set). Names are looked up exactly first, then without regard to case (disc media
// carry upper-case ISO 9660 names). ".." never climbs above a drive's root, as on the
// original system.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::path {

namespace fs = std::filesystem;

// The drive table. Letters are case-insensitive; stored upper case.
bool set_drive(char letter, const fs::path& target);
bool remove_drive(char letter);
std::optional<fs::path> drive_root(char letter);
std::vector<char> drives();

// Native path for a Windows path ("D:\A\b.TXT", "D:/a", "\\" forms are refused) or a
// relative one (taken from the current directory). An absolute native path ("/tmp/x")
// passes through. Existing components are matched exactly, else without regard to
// case; missing trailing components keep their spelling (so a file can be created).
// nullopt when the drive is not in the table or the path is malformed.
std::optional<fs::path> to_native(std::string_view win_path);

// Windows form of a native path: the drive whose root is the longest prefix; else Z:.
std::string to_windows(const fs::path& native);

// The pieces of a Windows path, as the C runtime's splitter gives them: "D:",
// "\dir\sub\", "name", ".ext".
struct Parts {
  std::string drive, dir, fname, ext;
};
Parts split(std::string_view win_path);

// Joins a folder and a name with one backslash between them.
std::string join(std::string_view dir, std::string_view name);

}  // namespace platform::path

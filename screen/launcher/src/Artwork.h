// The launcher's own files: its eight screen definition files and the pictures they name
// (gray masks whose red channel is the opacity, and the screen's background), drawn here and
// laid into the install folder by the installation step.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace springboard {

struct ArtFile {
  std::string name;
  std::string bytes;
};

// The definition file for a row of installed players: bit 0 the Video CD player, bit 1
// the DVD player, bit 2 the MD player.
std::string DefinitionText(int row);
// The pictures the definition files name.
std::vector<ArtFile> Pictures();
// A 24-bit BMP file; `rgb(x, y)` gives 0xRRGGBB, the top row first.
std::string Bmp24(int width, int height, const std::function<uint32_t(int x, int y)>& rgb);
// Writes the definition files into "SpringboardINI" and the pictures beside the program, each
// only when missing; false when one cannot be written (`detail` says which).
bool WriteArtwork(const std::filesystem::path& installFolder, std::string* detail);

}  // namespace springboard

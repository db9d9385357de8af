// zentaro-disc: puts a disc into a simulated optical drive of this home, or takes it out.
//
//   zentaro-disc insert <letter> <cue sheet | disc folder>
//   zentaro-disc eject <letter>
//
// The letter becomes an optical drive when it is not one yet. A cue sheet is a CD image
// (its table of contents and sound are read from the files it names); a disc folder is a
// fixture as platform/media/drives.h describes it. The programs of the home see the disc
// arrive or go as the system's device-change notice.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/media/drives.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: zentaro-disc insert <letter> <cue sheet | disc folder>\n"
               "       zentaro-disc eject <letter>\n");
  return 2;
}

// "D", "d", "D:" or "D:\" give 'D'; 0 for anything else.
char Letter(const char* text) {
  const size_t n = std::strlen(text);
  if (n < 1 || n > 3 || !std::isalpha(static_cast<unsigned char>(text[0]))) return 0;
  if (n >= 2 && text[1] != ':') return 0;
  if (n == 3 && text[2] != '\\') return 0;
  return static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string verb = argv[1];
  const char letter = Letter(argv[2]);
  if (!letter) {
    std::fprintf(stderr, "zentaro-disc: \"%s\" is no drive letter\n", argv[2]);
    return 2;
  }
  namespace media = platform::media;
  if (verb == "eject" && argc == 3) {
    if (!media::is_optical_drive(letter) || !media::eject_disc(letter)) {
      std::fprintf(stderr, "zentaro-disc: %c: is no optical drive\n", letter);
      return 1;
    }
    std::printf("%c: is empty\n", letter);
    return 0;
  }
  if (verb != "insert" || argc != 4) return Usage();
  if (!media::add_optical_drive(letter)) {
    std::fprintf(stderr, "zentaro-disc: %c: cannot be an optical drive\n", letter);
    return 1;
  }
  const std::filesystem::path source = argv[3];
  std::error_code ec;
  std::string why;
  const bool inserted = std::filesystem::is_directory(source, ec)
                            ? media::insert_disc(letter, source)
                            : media::insert_cd_image(letter, source, &why);
  if (!inserted) {
    std::fprintf(stderr, "zentaro-disc: %s: %s\n", argv[3],
                 why.empty() ? "not a disc folder" : why.c_str());
    return 1;
  }
  const auto disc = media::disc_in(letter);
  std::printf("%c: holds %s (%d tracks)\n", letter,
              disc ? media::kind_name(disc->descriptor().kind) : "a disc",
              disc ? static_cast<int>(disc->descriptor().tracks.size()) : 0);
  return 0;
}

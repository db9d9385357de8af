// A disc folder laid out as a Video CD shows on a computer (RIFF/CDXA track files of raw
// sectors) played by the engine with its graph player, on the virtual clock.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/clock.h"
#include "platform/com/com.h"
#include "testkit/generated_media.h"
#include "testkit/home.h"
#include "testkit/media_files.h"
#include "vcd_disc.h"
#include "video/DgvFGraph.h"
#include "video/PictureMciDevice.h"
#include "video/VcdCtrl.h"
#include "walker.h"

namespace fs = std::filesystem;
using namespace vcdtest;

namespace {

class VcdWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path work = testkit::make_temp_dir();
    ASSERT_TRUE(testkit::make_media_file(work, {"clip.mpg", 2.0, true}))
        << "ffmpeg could not make the file";
    std::ifstream in(work / "clip.mpg", std::ios::binary);
    const Bytes stream((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove_all(work);
    // Tracks 2 and 3 and one segment item, all the same two-second clip.
    for (const char* f : {"MPEGAV/AVSEQ01.DAT", "MPEGAV/AVSEQ02.DAT", "SEGMENT/ITEM0001.DAT"})
      write(disc / f, testkit::media::vcd_dat(stream, 30));
    // List 1 plays track 2 and the segment with a 2 s wait after each, then NEXT:
    // list 2 plays track 3 twice, waits 3 s, and its time-out reaches the end list.
    Psd psd;
    psd.play_list({.id = 1, .items = {2, 1000}, .next = 3, .wait = 2});
    psd.selection_list({.id = 2, .timeout = 6, .wait = 3, .loops = 2, .item = 3});
    psd.end_list();
    EXPECT_EQ(psd.bytes.size(), 49u);  // lists at 0, 24 (offset 3) and 48 (offset 6)
    Info info;
    info.album = "WALK";
    write_disc(disc, info, {entry_at(2, 0), entry_at(3, 1000)}, psd.bytes);
  }
  void TearDown() override { fs::remove_all(disc); }

  fs::path disc = testkit::make_temp_dir();
};

TEST_F(VcdWalk, TheDefaultListPlaysToTheEnd) {
  platform::ScopedVirtualClock clock;
  // The picture goes through the suite's picture filters, installed as an installation
  // registers them.
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  for (const char* name : {"effects", "ClarityFilter"})
    ASSERT_EQ(platform::com::register_server_library(
                  (testkit::bin_dir().parent_path() / "lib" / (std::string("lib") + name + ".so"))
                      .string()),
              S_OK)
        << name;
  const std::string root = disc.string() + "/";
  CVcdCtrl vcd(root.c_str(), DwordToHandle(1), 1);
  vcd.Load(0xFFFFFFFF);
  std::ostringstream out;
  const auto result = clipengine::walk(vcd, *clock, out);
  auto* player = dynamic_cast<CDgvFGraph*>(vcd.GetDgvCtrl());
  ASSERT_TRUE(player && player->GetPictureDevice());
  EXPECT_TRUE(player->GetPictureDevice()->GetEffects() && player->GetPictureDevice()->GetEnhance())
      << "the last item played through both filters";
  EXPECT_TRUE(result.ended);
  EXPECT_EQ(result.items, 4u);
  const std::string text = out.str();
  auto count = [&](const std::string& s) {
    size_t n = 0;
    for (size_t at = text.find(s); at != std::string::npos; at = text.find(s, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(text.rfind("Album \"WALK\", play-back control\n", 0), 0u) << text;
  EXPECT_EQ(count("-- ended after "), 4u) << text;
  EXPECT_EQ(count("-- waited 2000 ms"), 2u) << text;
  EXPECT_EQ(count("-- waited 3000 ms"), 1u) << text;
  EXPECT_EQ(count("AVSEQ02.DAT\n"), 2u) << text;
  EXPECT_EQ(count("ITEM0001.DAT\n"), 1u) << text;
  EXPECT_NE(text.find("[S]     2 offset = 00018  \r\n"), std::string::npos) << text;
  EXPECT_EQ(text.substr(text.size() - 7), "-- end\n") << text;
}

TEST_F(VcdWalk, TheWalkerProgramWalksAFolder) {
  char self[4096] = {};
  ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
  const fs::path program = fs::path(self).parent_path() / "clipengine-walk";
  // Started from an argument vector, its output read through a pipe.
  std::string args[] = {program.string(), disc.string(), "--sequential"};
  char* argv[] = {args[0].data(), args[1].data(), args[2].data(), nullptr};
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  pid_t pid = 0;
  ASSERT_EQ(::posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  std::string text;
  char buf[512];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
  ::close(fds[0]);
  int status = -1;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
  EXPECT_EQ(text.rfind("Album \"WALK\", sequential\n", 0), 0u) << text;
  EXPECT_NE(text.find("-- play " + disc.string() + "/MPEGAV\\AVSEQ01.DAT\n-- ended after "),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("AVSEQ02.DAT\n-- ended after "), std::string::npos) << text;
  EXPECT_EQ(text.substr(text.size() - 28), "-- refused: nothing follows\n") << text;
}

}  // namespace

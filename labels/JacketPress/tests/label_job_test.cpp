// The label job: finding the label tool, the fitting check and its questions, the label
// file built from the companion file and the package's texts, and the tool started on it
// with each value one argument.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "labels/label_job.h"
#include "platform/controls/message_box.h"
#include "platform/image.h"
#include "platform/kernel/process.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/shell/files.h"
#include "testkit/home.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kHeader = "# Text Arrangement Information version 1.0\n";

// Returns void because ASSERT_EQ needs it; a failed assertion leaves this helper, not the test
// that called it.
void set_string(HKEY root, const std::string& key, const char* name, const std::string& value) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  // The size counts the closing zero, as REG_SZ data should include it.
  RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>(value.size() + 1));
  RegCloseKey(k);
}

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // Binary mode keeps zero bytes and line ends as they are, which the exact comparisons below rely
  // on. The extra parentheses stop the line from being parsed as a function declaration.
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class LabelJob : public testing::Test {
 protected:
  void SetUp() override { platform::ui::clear_message_box_calls(); }
  // The hook set in a test captures that test's locals by reference, so it must not outlive the
  // test.
  void TearDown() override { platform::ui::set_message_box_hook(nullptr); }

  // A folder under the home as a Windows path.
  std::string folder(const char* name) {
    const fs::path dir = home_.path() / name;
    fs::create_directories(dir);
    return platform::path::to_windows(dir);
  }
  static void write(const std::string& win_path, const std::string& text) {
    // The stream is a temporary, so the file is flushed and closed by the end of the statement and
    // can be read at once.
    std::ofstream(*platform::path::to_native(win_path), std::ios::binary) << text;
  }
  static fs::path native(const std::string& win_path) {
    return *platform::path::to_native(win_path);
  }
  // Registers the PhotoTag program from the tests' bin directory under the ExePath value that
  // find_label_tool reads.
  static void use_stand_in() {
    set_string(HKEY_CURRENT_USER, "Software\\Kova Corporation\\PhotoTag", "ExePath",
               platform::path::to_windows(testkit::bin_dir() / "PhotoTag"));
  }

  testkit::TempHome home_;
};

TEST_F(LabelJob, TheLabelToolIsFoundByItsPathOrThePhotoApplicationsVersion) {
  const std::string root = folder("Imagloom 3.0");
  struct Case {
    const char* what;
    const char* exe_path;     // nullptr: missing
    std::string root_path;    // empty: missing
    const char* version_txt;  // nullptr: no file
    bool found;
    std::string path;
  };
  // ExePath is accepted without a look at the disk. The root is given once with a closing
  // backslash and once without, and both must give a path with a single one before Goodies.
  const Case cases[] = {
      {"the tool's own path, whatever it holds", "not even a path", "", nullptr, true,
       "not even a path"},
      {"no photo application", nullptr, "", nullptr, false, ""},
      {"a version file without the old version", nullptr, root, "Version=3.0.01\n", true,
       root + "\\Goodies\\PhotoTag.exe"},
      {"an empty version file", nullptr, root + "\\", "", true, root + "\\Goodies\\PhotoTag.exe"},
      {"the old version anywhere in the file", nullptr, root, "Name=x\nVersion=3.0.00\n", false,
       ""},
      {"no version file", nullptr, root, nullptr, false, ""},
      {"an install folder of version 2.5", nullptr, "C:\\Photo2.5", "Version=3.0.01\n", false, ""},
      {"an install folder of version 2.0", nullptr, "C:\\Photo2.0", "Version=3.0.01\n", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The registry and the version file outlive a pass of the loop, so what the case before left
    // is removed first. fs::remove accepts a file that is not there.
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Kova Corporation");
    fs::remove(native(root + "\\version.txt"));
    if (c.exe_path)
      set_string(HKEY_CURRENT_USER, "Software\\Kova Corporation\\PhotoTag", "ExePath", c.exe_path);
    if (!c.root_path.empty())
      set_string(HKEY_LOCAL_MACHINE, "Software\\Kova Corporation\\Imagloom", "RootPath",
                 c.root_path);
    else
      RegDeleteTreeA(HKEY_LOCAL_MACHINE, "Software\\Kova Corporation\\Imagloom");
    if (c.version_txt) write(root + "\\version.txt", c.version_txt);
    CString path;
    EXPECT_EQ(label_job::find_label_tool(path), c.found);
    // What path holds after a failed search is left open.
    if (c.found) {
      EXPECT_EQ(path, c.path);
    }
  }
}

TEST_F(LabelJob, ContentsThatDoNotFitMayShrinkTheirFont) {
  // Ten rectangles 8 mm high: 2 lines each at sizes 10, 9 and 8, 3 at size 7.
  std::string body = std::string(kHeader) + "\n\nBEGIN CONTENTS\n";
  // With pitch 0 a line takes size * 25.4 / 72 mm: 3.53 at size 10, so two fit in 8 mm, and 2.47
  // at size 7, so three fit in 7.41. The ten rectangles therefore hold 20 lines at size 10 and 30
  // at size 7.
  for (int i = 0; i < 10; ++i) body += "0," + std::to_string(i * 8) + ",50,8\n";
  body += "END CONTENTS\n";
  // Thirty lines are too many at size 10 and exactly fill the rectangles at size 7.
  std::string thirty, thousand;
  for (int i = 0; i < 30; ++i) thirty += "Song " + std::to_string(i) + "\n";
  for (int i = 0; i < 1000; ++i) thousand += "x\n";

  struct Case {
    const char* what;
    std::string names;
    int answer;  // 0: no question expected
    bool goes_on;
    int size_after;
    const char* caption;
  };
  // Cutting before "Song 20" leaves Song 0 to Song 19, exactly the 20 lines that fit at size 10.
  // The case with empty lines has more than 20 line breaks but one line of text, so it would raise
  // a question if blanks counted.
  const Case cases[] = {
      {"Yes takes the size that fits", thirty, IDYES, true, 7, "Change font size"},
      {"No keeps the size", thirty, IDNO, true, 10, "Change font size"},
      {"Cancel stops", thirty, IDCANCEL, false, 10, "Change font size"},
      {"no size fits: OK prints anyway", thousand, IDOK, true, 10, "Contents over"},
      {"no size fits: Cancel stops", thousand, IDCANCEL, false, 10, "Contents over"},
      {"twenty lines fit", thirty.substr(0, thirty.find("Song 20")), 0, true, 10, nullptr},
      {"empty lines are not counted", "\n\n\nA\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n", 0,
       true, 10, nullptr},
      {"no contents", "", 0, true, 10, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Made anew for each case, because the answer Yes changes the font inside the template.
    label_template t;
    ASSERT_TRUE(t.load_bytes(body));
    t.set_font(label_block::contents, "Arial", "Bold", 10, 0.0f);
    // The checks below count the calls of this case alone.
    platform::ui::clear_message_box_calls();
    platform::ui::set_message_box_hook(
        [&](const platform::ui::MessageBoxCall&) { return c.answer; });
    label_job job({"", "Title", "", c.names, "", ""});
    EXPECT_EQ(job.check_contents_fit(&t), c.goes_on);
    const auto calls = platform::ui::message_box_calls();
    if (c.caption) {
      // Asserted, not just expected, because calls[0] is read next.
      ASSERT_EQ(calls.size(), 1u);
      EXPECT_EQ(calls[0].caption, c.caption);
    } else {
      EXPECT_TRUE(calls.empty());
    }
    CString face, style;
    int size = 0;
    // Starts at a value the template does not hold, so the 0 expected below must come from
    // get_font.
    float pitch = -1;
    ASSERT_TRUE(t.get_font(label_block::contents, face, style, size, pitch));
    EXPECT_EQ(size, c.size_after);
    // Shrinking may change the size only; style and pitch have to survive it.
    EXPECT_EQ(style, "Bold");
    EXPECT_EQ(pitch, 0.0f);
  }
}

class LabelJobFiles : public LabelJob {
 protected:
  void SetUp() override {
    LabelJob::SetUp();
    dir_ = folder("Label templates");
    set_string(HKEY_LOCAL_MACHINE, "Software\\Kova Corporation\\Zentaro\\JacketPress\\TaiFilePath",
               "1", dir_);
    // The blocks differ on purpose: PACKAGE has its own font, ARTIST its own colours, CONTENTS a
    // pitch, and ORDER just a rectangle. The expected objects show which settings carry over and
    // which fall back to defaults.
    write(dir_ + "\\cd.tai", std::string(kHeader) +
                                 "MEDIA_NAME=\"CD\"\nSHEET_NAME=\"Case\"\n"
                                 "BEGIN PACKAGE\n10,5,80,10\nFONT=Arial,Bold,14\nEND PACKAGE\n"
                                 "BEGIN ARTIST\n10,15,80,10\nCOLOR=ff,ffffff\nEND ARTIST\n"
                                 "BEGIN CONTENTS\n20,30,60,50\nPITCH=3\nEND CONTENTS\n"
                                 "BEGIN ORDER\n10,30,8,50\nEND ORDER\n");
    write(dir_ + "\\cd.plm", companion_);
    // Has to follow the writing of the files, since the scan is what makes the template known to
    // the catalog.
    catalog_.scan_folders();
  }

  std::string dir_;
  const std::string companion_ =
      std::string("pwidth = 120.0\npheight = 120.0\nbdatasize = 4\n\x01\x02\x00\n", 40);
  template_catalog catalog_;
};

TEST_F(LabelJobFiles, TheLabelFileIsTheCompanionFollowedByTheTextObjects) {
  use_stand_in();
  // Records the launch requests, so this test can inspect the arguments without a process.
  platform::kernel::ScopedRecordingLauncher launcher;
  // The creator is empty, so no object is expected for ARTIST. The blank second contents line
  // gives no object either but keeps its place, so "C" stands on the third line.
  label_job job({"", "Blue \"Hour\"", "", "A\n\nC\n", "1\n2\n3\n", ""});
  ASSERT_EQ(job.run(catalog_, "CD", "Case"), label_job::outcome::started);

  char temp[260] = {};
  GetTempPathA(sizeof temp, temp);
  const std::string label_file = std::string(temp) + "PRT.plm";
  auto line_y = [](int line) {
    char y[32];
    std::snprintf(y, sizeof y, "%f",
                  static_cast<double>(30.0f + static_cast<float>(line) * 13.0f * 25.4f / 72.0f));
    return std::string(y);
  };
  const std::string step = line_y(2);
  auto object = [](const std::string& xy, const char* style, int size, const char* colors,
                   const char* text) {
    return "Text\n" + xy + "tfont=\"Arial\"\ntstyle=\"" + style +
           "\"\ntrotate=0\ntsize=" + std::to_string(size) + "\n" + colors +
           "tdirection=\"horizontal\"\ntdata=\"" + text + "\"\n";
  };
  // Title, contents and order follow one another. ORDER names no pitch, yet its lines are expected
  // at the same 13-point step, so each number stands level with its contents line. Quotes inside
  // tdata are written unescaped.
  const std::string expected =
      companion_ +
      object("toffsetX=10.000000\ntoffsetY=5.000000\n", "Bold", 14, "tcolor=0\n", "Blue \"Hour\"") +
      object("toffsetX=20.000000\ntoffsetY=30.000000\n", "Regular", 10, "tcolor=0\n", "A") +
      object("toffsetX=20.000000\ntoffsetY=" + step + "\n", "Regular", 10, "tcolor=0\n", "C") +
      object("toffsetX=10.000000\ntoffsetY=30.000000\n", "Regular", 10, "tcolor=0\n", "1") +
      object("toffsetX=10.000000\ntoffsetY=" + line_y(1) + "\n", "Regular", 10, "tcolor=0\n", "2") +
      object("toffsetX=10.000000\ntoffsetY=" + step + "\n", "Regular", 10, "tcolor=0\n", "3");
  EXPECT_EQ(read_all(native(label_file)), expected);

  const auto requests = launcher->requests();
  ASSERT_EQ(requests.size(), 1u);
  // The program is given as a native path, while the first argument repeats it as a Windows path.
  EXPECT_EQ(requests[0].program, (testkit::bin_dir() / "PhotoTag").string());
  EXPECT_EQ(requests[0].args,
            (std::vector<std::string>{platform::path::to_windows(testkit::bin_dir() / "PhotoTag"),
                                      "-t", "Untitled", "/d", label_file}));

  // A second job replaces the file; a cover picture is one more argument, blanks,
  // quotes and all.
  label_job with_cover({"C:\\My \"Pictures\"\\cover 1.jpg", "", "Someone", "", "", ""});
  ASSERT_EQ(with_cover.run(catalog_, "CD", "Case"), label_job::outcome::started);
  // Exact equality shows that nothing of the first job remains. COLOR=ff,ffffff arrives as the
  // text colour followed by the background colour.
  EXPECT_EQ(read_all(native(label_file)),
            companion_ + object("toffsetX=10.000000\ntoffsetY=15.000000\n", "Regular", 10,
                                "tcolor=ff\ntbcolor=ffffff\n", "Someone"));
  ASSERT_EQ(launcher->requests().size(), 2u);
  EXPECT_EQ(launcher->requests()[1].args.size(), 6u);
  EXPECT_EQ(launcher->requests()[1].args[5], "C:\\My \"Pictures\"\\cover 1.jpg");
}

TEST_F(LabelJobFiles, AJobThatCannotGoOnStartsNothing) {
  use_stand_in();
  platform::kernel::ScopedRecordingLauncher launcher;
  label_job job({"", "Title", "", "", "", ""});
  // The catalog has the sheet "Case" but no "Other", so the job stops; the next run stops because
  // the companion file is gone.
  EXPECT_EQ(job.run(catalog_, "CD", "Other"), label_job::outcome::stopped);
  fs::remove(native(dir_ + "\\cd.plm"));
  EXPECT_EQ(job.run(catalog_, "CD", "Case"), label_job::outcome::stopped);
  EXPECT_TRUE(launcher->requests().empty());

  // The tool vanished since the dialog opened: the job says so.
  write(dir_ + "\\cd.plm", companion_);
  // find_label_tool takes ExePath unchecked, so the missing program shows up during the run. The
  // request list stays empty: the launcher is not even asked.
  set_string(HKEY_CURRENT_USER, "Software\\Kova Corporation\\PhotoTag", "ExePath",
             "C:\\Gone\\PhotoTag.exe");
  EXPECT_EQ(job.run(catalog_, "CD", "Case"), label_job::outcome::tool_failed);
  EXPECT_TRUE(launcher->requests().empty());
}

// Keeps the processes the real launcher starts, so the test can wait for them.
class KeepingLauncher final : public platform::kernel::Launcher {
 public:
  std::shared_ptr<platform::kernel::Process> launch(
      const platform::kernel::LaunchRequest& request) override {
    last = real_.launch(request);
    return last;
  }
  std::shared_ptr<platform::kernel::Process> last;

 private:
  // Bound when the object is made, so a KeepingLauncher must be created before it is installed;
  // otherwise it would forward to itself.
  platform::kernel::Launcher& real_ = platform::kernel::launcher();
};

TEST_F(LabelJobFiles, TheLabelToolStandInReceivesEachValueAsOneArgumentAndDrawsTheLabel) {
  use_stand_in();
  KeepingLauncher keeping;
  platform::kernel::set_launcher(&keeping);
  // A blank, a backslash right before a quote and a lone quote are the hard cases for a Windows
  // command line, where backslashes before a quote have a special meaning.
  label_job job(
      {"C:\\a b\\\"c\".jpg", "Blue Hour", "The \"Quartet\"", "Intro\nTheme\n", "1\n2\n", ""});
  const auto outcome = job.run(catalog_, "CD", "Case");
  // Put back before the first assertion, since a failing one would return and leave the launcher
  // pointing at a dead local.
  platform::kernel::set_launcher(nullptr);
  ASSERT_EQ(outcome, label_job::outcome::started);
  ASSERT_TRUE(keeping.last);
  // The files checked below are complete only once the tool has ended.
  ASSERT_TRUE(keeping.last->wait(30000));
  EXPECT_EQ(keeping.last->exit_code(), 0u);

  char temp[260] = {};
  GetTempPathA(sizeof temp, temp);
  const std::string label_file = std::string(temp) + "PRT.plm";
  // The arguments are stored with a zero byte after each. The explicit lengths of 16 are needed
  // because a string built from a plain literal would end at its first zero.
  EXPECT_EQ(read_all(home_.path() / "PhotoTag" / "arguments.txt"),
            platform::path::to_windows(testkit::bin_dir() / "PhotoTag") +
                std::string("\0-t\0Untitled\0/d\0", 16) + label_file +
                std::string("\0C:\\a b\\\"c\".jpg\0", 16));
  platform::gdi::Surface picture;
  fs::path png = native(label_file);
  png.replace_extension(".png");
  ASSERT_EQ(platform::gdi::decode_image(png.string(), picture), 0);
  // 120 mm at 4 pixels a millimetre, with ink of the title's black and the creator's red.
  EXPECT_EQ(picture.width, 480);
  bool black = false, red = false;
  for (uint32_t p : picture.pixels) {
    black |= (p & 0xFFFFFF) == 0x000000;
    // The template's ff has red in the low byte, as in a COLORREF, while a decoded pixel has red
    // in bits 16 to 23. The mask drops the top byte.
    red |= (p & 0xFFFFFF) == 0xFF0000;
  }
  EXPECT_TRUE(black);
  EXPECT_TRUE(red);
}

}  // namespace

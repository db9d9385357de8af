// Shell links through the shell link object: ".lnk" files, symbolic links, start-up
// shortcuts as autostart entries, and links that lie about their contents.
#include <sys/stat.h>

#include <cstring>

#include "fixture.h"
#include "platform/com/com.h"
#include "platform/com/object.h"
#include "platform/shell/shellapi.h"
#include "testkit/home.h"
#include "testkit/lnk.h"

using namespace shelltest;
using platform::com::ComPtr;
using Strings = std::vector<std::string>;

class Links : public ShellTest {
 protected:
  // The base set-up comes first because it makes drive D: and the test's home. COM must then be
  // running and the link library registered before a test can create a link object.
  void SetUp() override {
    ShellTest::SetUp();
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    const std::string server =
        (testkit::bin_dir().parent_path() / "lib" / "libplatform_shell_link.so").string();
    ASSERT_EQ(platform::com::register_server_library(server), S_OK);
  }
  // Pairs with the CoInitialize in SetUp. The link objects are locals of the tests, so they are
  // released before this runs.
  void TearDown() override { CoUninitialize(); }

  ComPtr<IShellLinkA> link() {
    ComPtr<IShellLinkA> l;
    // A failed creation is only recorded, since the fatal checks cannot be used in a function that
    // returns a value.
    EXPECT_EQ(
        CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, l.out()),
        S_OK);
    return l;
  }

  // Loads `path` into a new link object: the load's result and the target it answers.
  std::pair<HRESULT, std::string> resolve(const std::string& path) {
    ComPtr<IShellLinkA> l = link();
    ComPtr<IPersistFile> file;
    EXPECT_EQ(l->QueryInterface(IID_IPersistFile, file.out()), S_OK);
    const std::u16string wide = platform::text::utf8_to_utf16(path);
    const HRESULT hr = file->Load(reinterpret_cast<LPCOLESTR>(wide.c_str()), STGM_READ);
    // The starting text shows whether GetPath wrote anything. After a failed load the tests expect
    // an empty target, so GetPath has to clear the buffer and not leave it alone.
    char target[MAX_PATH] = "unchanged";
    l->GetPath(target, MAX_PATH, nullptr, 0);
    return {hr, target};
  }

  void write(const fs::path& p, const std::string& bytes) {
    // The stream is a temporary, so the bytes are written out and the file closed when this
    // statement ends.
    std::ofstream(p, std::ios::binary) << bytes;
  }
};

TEST_F(Links, LnkFilesAndSymbolicLinksResolveToTheirTargetsWindowsPath) {
  make("Movies/Clip One.mpg");
  make("映像/日本語.mpg");
  testkit::LnkFields plain;
  plain.target = "D:\\Movies\\Clip One.mpg";
  plain.working_dir = "D:\\Movies";
  // The length is given because the second byte is zero, where a plain C string would end.
  plain.id_list =
      std::string("\x14\x00\x1F\x50", 4) + std::string(16, '\x01') + std::string(2, '\0');
  write(root / "clip.lnk", testkit::make_lnk(plain));

  testkit::LnkFields japanese;  // the target in CP932 only, the strings in CP932
  japanese.target = "D:\\映像\\日本語.mpg";
  japanese.unicode = false;
  japanese.description = "説明";
  // The name is stored in upper case and asked for in lower case below, so the load must find the
  // file without regard to case.
  write(root / "JAPANESE.LNK", testkit::make_lnk(japanese));

  testkit::LnkFields wide = japanese;  // and with the UTF-16 target too
  wide.unicode_target = true;
  wide.unicode = true;
  write(root / "wide.lnk", testkit::make_lnk(wide));

  // These two hold no link data. The layer follows the symbolic link itself and turns the native
  // target back into a path on D:, for a file and for a folder.
  fs::create_symlink(root / "Movies" / "Clip One.mpg", root / "symbolic.lnk");
  fs::create_directory_symlink(root / "Movies", root / "folder.lnk");

  struct Case {
    std::string link, target;
  } cases[] = {
      {"D:\\clip.lnk", "D:\\Movies\\Clip One.mpg"},
      {"D:\\japanese.lnk", "D:\\映像\\日本語.mpg"},
      {"D:\\wide.lnk", "D:\\映像\\日本語.mpg"},
      {"D:\\symbolic.lnk", "D:\\Movies\\Clip One.mpg"},
      {"D:\\folder.lnk", "D:\\Movies"},
  };
  for (const Case& c : cases) EXPECT_EQ(resolve(c.link), std::make_pair(S_OK, c.target)) << c.link;

  // The other strings and the find data of the target.
  ComPtr<IShellLinkA> l = link();
  ComPtr<IPersistFile> file;
  ASSERT_EQ(l->QueryInterface(IID_IPersistFile, file.out()), S_OK);
  // A fresh object is loaded by hand because resolve gives back only the path, not the object.
  ASSERT_EQ(file->Load(u"D:\\japanese.lnk", STGM_READ), S_OK);
  char text[MAX_PATH];
  ASSERT_EQ(l->GetDescription(text, MAX_PATH), S_OK);
  EXPECT_STREQ(text, "説明");
  // The find data must describe the target file and not the ".lnk" that leads to it.
  WIN32_FIND_DATAA data;
  ASSERT_EQ(l->GetPath(text, MAX_PATH, &data, 0), S_OK);
  EXPECT_STREQ(data.cFileName, "日本語.mpg");
  // A target that does not fit is refused, never cut.
  EXPECT_EQ(l->GetPath(text, 10, nullptr, 0), HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER));
  // The buffer still held the full path from the call before, so an empty string shows that the
  // refusal cleared it.
  EXPECT_STREQ(text, "");
}

TEST_F(Links, StartupShortcutWrittenAndDeletedLeavesTheAutostartFolderAsItWas) {
  make("Zentaro/Springboard.exe", "#!/bin/sh\n");
  char startup[MAX_PATH];
  // The last argument asks for the folder to be created, which has to happen before the entry
  // below can be written into it.
  ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, startup, CSIDL_COMMON_STARTUP, TRUE));
  const fs::path autostart = user / ".config" / "autostart";
  std::ofstream(autostart / "other.desktop")
      << "[Desktop Entry]\nType=Application\nExec=/bin/true\n";
  // Taken with a foreign entry in place, so the comparison at the end shows both that the shortcut
  // is gone and that nothing else went with it.
  const Strings before = listing(autostart);
  const std::string shortcut = std::string(startup) + "\\Springboard.lnk";
  EXPECT_EQ(GetFileAttributesA(shortcut.c_str()), INVALID_FILE_ATTRIBUTES);

  {
    ComPtr<IShellLinkA> l = link();
    ASSERT_EQ(l->SetPath("D:\\Zentaro\\Springboard.exe"), S_OK);
    ASSERT_EQ(l->SetWorkingDirectory("D:\\Zentaro"), S_OK);
    ComPtr<IPersistFile> file;
    ASSERT_EQ(l->QueryInterface(IID_IPersistFile, file.out()), S_OK);
    const std::u16string wide = platform::text::utf8_to_utf16(shortcut);
    ASSERT_EQ(file->Save(reinterpret_cast<LPCOLESTR>(wide.c_str()), TRUE), S_OK);
  }
  // The desktop starts it at log-in: an autostart entry that names the program.
  const std::string entry = read_text(autostart / "Springboard.desktop");
  // The name is the shortcut's file name without ".lnk"; no call sets it.
  EXPECT_NE(entry.find("[Desktop Entry]\nType=Application\nName=Springboard\n"), std::string::npos)
      << entry;
  // The command goes through env, which sets ZENTARO_HOME for the program, and both paths are
  // native ones because the desktop knows no drive letters.
  EXPECT_NE(entry.find("Exec=env ZENTARO_HOME=" + platform::home_dir().string() + " " +
                       (root / "Zentaro" / "Springboard.exe").string() + "\n"),
            std::string::npos)
      << entry;
  EXPECT_NE(entry.find("Path=" + (root / "Zentaro").string() + "\n"), std::string::npos) << entry;
  // The programs see the shortcut under its own name.
  EXPECT_NE(GetFileAttributesA(shortcut.c_str()), INVALID_FILE_ATTRIBUTES);
  // The foreign "other.desktop" also appears as a ".lnk". It comes first because the order ignores
  // case; by bytes the capital "S" would lead.
  EXPECT_EQ(find_all(std::string(startup) + "\\*.lnk"), (Strings{"other.lnk", "Springboard.lnk"}));
  EXPECT_EQ(resolve(shortcut), std::make_pair(S_OK, std::string("D:\\Zentaro\\Springboard.exe")));

  EXPECT_TRUE(DeleteFileA(shortcut.c_str()));
  EXPECT_EQ(listing(autostart), before);
}

TEST_F(Links, LyingLinksGiveClearErrors) {
  testkit::LnkFields fields;
  fields.target = "D:\\Movies\\a.mpg";
  fields.working_dir = "D:\\Movies";
  fields.unicode_target = true;
  // Each broken link is made from these bytes, so the only thing wrong with it is the part that
  // was changed.
  const std::string good = testkit::make_lnk(fields);
  // Offsets of the fixture's parts: header 0x4C, then the link information block.
  const size_t info = 0x4C;
  // Writes the number with its low byte first, so 0x10000 becomes 00 00 01 00. The string is taken
  // by value, which leaves the good link unchanged for the next case.
  auto patch32 = [](std::string s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = char((v >> (8 * i)) & 0xFF);
    return s;
  };
  auto with_flags = [&](uint32_t flags) { return patch32(good, 20, flags); };
  // Puts the low 16 bits of the flags together again, so one more bit can be set without losing
  // the others.
  const uint32_t flags = uint32_t(uint8_t(good[20])) | uint32_t(uint8_t(good[21])) << 8;
  // Without the UTF-16 target, a block that ends inside the local path.
  testkit::LnkFields narrow = fields;
  narrow.unicode_target = false;
  const std::string narrow_good = testkit::make_lnk(narrow);
  const uint32_t local_off = uint32_t(uint8_t(narrow_good[info + 16]));
  // The block's size is set to end three bytes into the local path. Only "D:\" is left inside it,
  // with no terminating null, and a reader must stop at the block's end instead of running on into
  // the bytes behind it.
  const std::string unterminated = patch32(narrow_good, info, local_off + 3);
  // Most cases change one size or offset so that it points outside its block or the file; the rest
  // are cut short or are no link at all. The string case drops the last six bytes, so the final
  // string's count promises more than is there.
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"short header", good.substr(0, 40)},
      {"wrong header size", patch32(good, 0, 0x50)},
      {"wrong class", patch32(good, 4, 0)},
      {"item id list past the end", with_flags(flags | 0x1)},
      {"link information size past the end", patch32(good, info, 0x10000)},
      {"link information header past its block", patch32(good, info + 4, 0x400)},
      {"local path offset past its block", patch32(good, info + 16, 0x4000)},
      {"wide path offset past its block", patch32(good, info + 28, 0x4000)},
      {"local path not terminated inside its block", unterminated},
      {"string count past the end", good.substr(0, good.size() - 6)},
      {"text instead of a link", "[Not a desktop entry]\nExec=/bin/sh\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write(root / "bad.lnk", c.bytes);
    // The link object must give the Win32 error as an HRESULT, and the empty target shows that
    // nothing of the broken link is handed out.
    EXPECT_EQ(resolve("D:\\bad.lnk"),
              std::make_pair(HRESULT_FROM_WIN32(ERROR_BAD_FORMAT), std::string()));
    // The reader under the link object is called directly too, since only it gives the detail
    // text.
    platform::shell::LinkInfo info_out;
    std::string detail;
    EXPECT_EQ(platform::shell::read_link(root / "bad.lnk", &info_out, &detail), ERROR_BAD_FORMAT);
    EXPECT_FALSE(detail.empty());
  }
  // The unchanged bytes load under the same name, so the failures above came from the changes and
  // not from the base link.
  write(root / "bad.lnk", good);
  EXPECT_EQ(resolve("D:\\bad.lnk"), std::make_pair(S_OK, std::string("D:\\Movies\\a.mpg")));

  // Neither a folder, a huge file, a missing one nor a path the layer refuses is read.
  fs::create_directory(root / "folder.lnk");
  // The file starts with a valid link, followed by 2 MiB of zeros, so it is refused for its size
  // and not for its first bytes.
  write(root / "huge.lnk", good + std::string(2 << 20, '\0'));
  EXPECT_EQ(resolve("D:\\folder.lnk").first, HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
  // A named pipe is refused at once, never waited for.
  ASSERT_EQ(::mkfifo((root / "pipe.lnk").c_str(), 0600), 0);
  platform::shell::LinkInfo pipe_info;
  std::string pipe_detail;
  EXPECT_EQ(platform::shell::read_link(root / "pipe.lnk", &pipe_info, &pipe_detail),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(pipe_detail, "not a regular file");
  EXPECT_EQ(resolve("D:\\pipe.lnk").first, HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
  EXPECT_EQ(resolve("D:\\huge.lnk").first, HRESULT_FROM_WIN32(ERROR_BAD_FORMAT));
  EXPECT_EQ(resolve("D:\\none.lnk").first, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(resolve("D:\\..\\x.lnk").first, HRESULT_FROM_WIN32(ERROR_INVALID_NAME));
  // 3 + 300 + 4 makes 307 characters, above the limit of 259, so the path is refused for its
  // length before a missing file can matter.
  EXPECT_EQ(resolve("D:\\" + std::string(300, 'l') + ".lnk").first,
            HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE));
  EXPECT_EQ(resolve("").first, HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
}

// A target or folder with a line end would add lines of its own to the desktop entry
// (another program to run): it is refused.
TEST_F(Links, SavingRefusesTextThatWouldAddToTheEntry) {
  char startup[MAX_PATH];
  ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, startup, CSIDL_STARTUP, TRUE));
  const std::string shortcut = std::string(startup) + "\\Evil.lnk";
  const std::u16string wide = platform::text::utf8_to_utf16(shortcut);
  // The plus sign turns each lambda into a plain function pointer, giving both the same type so
  // they can share one list. The first puts a line feed into the target, the second a carriage
  // return into the folder.
  for (auto set : {+[](IShellLinkA* l) { l->SetPath("D:\\a.exe\nExec=/bin/sh"); },
                   +[](IShellLinkA* l) {
                     l->SetPath("D:\\a.exe");
                     l->SetWorkingDirectory("D:\\\rExec=x");
                   }}) {
    ComPtr<IShellLinkA> l = link();
    set(l.get());
    ComPtr<IPersistFile> file;
    ASSERT_EQ(l->QueryInterface(IID_IPersistFile, file.out()), S_OK);
    // The setters' results are not looked at; saving is where the refusal is expected.
    EXPECT_EQ(file->Save(reinterpret_cast<LPCOLESTR>(wide.c_str()), TRUE), E_INVALIDARG);
  }
  // A refused save must leave no entry at all, not even an empty or half-written one.
  EXPECT_TRUE(listing(user / ".config" / "autostart").empty());
  // An argument with the desktop's own special characters stays one argument.
  make("app.exe");
  platform::shell::LinkInfo info;
  info.target = "D:\\app.exe";
  info.arguments = "/Mode:1 \"50% $HOME `x`\"";
  DWORD error = 0;
  const std::string entry = platform::shell::desktop_entry(info, "App", &error);
  // Each special character has its own rule. A percent sign is doubled, as a single one starts a
  // field code. A dollar sign or backtick inside quotes takes a backslash, and the entry's string
  // rules double that backslash, so $HOME is written as \\$HOME.
  EXPECT_NE(entry.find(" /Mode:1 \"50%% \\\\$HOME \\\\`x\\\\`\"\n"), std::string::npos) << entry;
}

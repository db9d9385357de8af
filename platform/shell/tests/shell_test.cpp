// The shell's operations on lists of paths and its special folders.
#include <string>

#include "fixture.h"
#include "platform/shell/shellapi.h"

using namespace shelltest;
using Strings = std::vector<std::string>;

class Shell : public ShellTest {
 protected:
  int run(UINT func, const std::string& from, const std::string& to, FILEOP_FLAGS flags) {
    SHFILEOPSTRUCTA op{};
    op.wFunc = func;
    op.pFrom = from.c_str();  // the std::string's own terminator ends the list
    op.pTo = to.empty() ? nullptr : to.c_str();
    op.fFlags = flags;
    op.fAnyOperationsAborted = TRUE;
    const int rc = SHFileOperationA(&op);
    EXPECT_FALSE(op.fAnyOperationsAborted);
    return rc;
  }
};

TEST_F(Shell, DeleteByWildcardTakesEveryMatchAndNothingElse) {
  make("cache/0A1B2C3D-rock.xmcd");
  make("cache/0a1b2c3d-jazz.XMCD");
  make("cache/keep.xmcd.bak");
  make("cache/keep.txt");
  make("cache/old.xmcd/inside.txt");  // a folder that matches goes whole
  make("cache/keep/inner.xmcd");      // only the folder named is searched
  make("elsewhere/target.txt", "kept");
  fs::create_symlink(root / "elsewhere" / "target.txt", root / "cache" / "link.xmcd");
  make("other/x.xmcd");

  const std::string from = std::string("D:\\cache\\*.xmcd") + '\0' + "D:\\other\\x.xmcd" + '\0';
  EXPECT_EQ(run(FO_DELETE, from, "", FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI), 0);
  EXPECT_EQ(listing(root / "cache"), (Strings{"keep", "keep.txt", "keep.xmcd.bak"}));
  EXPECT_EQ(listing(root / "cache" / "keep"), (Strings{"inner.xmcd"}));
  EXPECT_EQ(read_text(root / "elsewhere" / "target.txt"), "kept");  // the link went, not its target
  EXPECT_TRUE(listing(root / "other").empty());

  // Nothing left to match is no error; a named file that is missing is.
  EXPECT_EQ(run(FO_DELETE, std::string("D:\\cache\\*.xmcd") + '\0', "", FOF_SILENT), 0);
  EXPECT_EQ(run(FO_DELETE, std::string("D:\\cache\\none.xmcd") + '\0', "", FOF_SILENT),
            int(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(run(FO_DELETE, std::string("D:\\missing\\*.xmcd") + '\0', "", FOF_SILENT),
            int(ERROR_PATH_NOT_FOUND));
  // FOF_FILESONLY leaves matching folders; a drive's root is never deleted whole.
  make("cache/dir.xmcd/f");
  EXPECT_EQ(run(FO_DELETE, std::string("D:\\cache\\*.xmcd") + '\0', "", FOF_FILESONLY), 0);
  EXPECT_TRUE(fs::exists(root / "cache" / "dir.xmcd" / "f"));
  EXPECT_EQ(run(FO_DELETE, std::string("D:\\") + '\0', "", FOF_SILENT), int(ERROR_ACCESS_DENIED));
  EXPECT_EQ(run(FO_DELETE, std::string("D:\\cache\\..\\..\\x") + '\0', "", FOF_SILENT),
            int(ERROR_INVALID_NAME));
  EXPECT_TRUE(fs::exists(root / "cache" / "keep.txt"));
}

TEST_F(Shell, CopyOneFileReplacing) {
  make("templates/label.plm", "design");
  make("temp/PRT.plm", "previous job");
  const FILEOP_FLAGS flags = FOF_NOCONFIRMATION | FOF_FILESONLY | FOF_SIMPLEPROGRESS;
  EXPECT_EQ(run(FO_COPY, std::string("D:\\templates\\label.plm") + '\0',
                std::string("D:\\temp\\PRT.plm") + '\0', flags),
            0);
  EXPECT_EQ(read_text(root / "temp" / "PRT.plm"), "design");
  EXPECT_EQ(listing(root / "temp"), (Strings{"PRT.plm"}));
  // Into a folder, keeping the name; several files at once.
  make("templates/b.tai", "b");
  EXPECT_EQ(
      run(FO_COPY, std::string("D:\\templates\\*.*") + '\0', std::string("D:\\temp") + '\0', flags),
      0);
  EXPECT_EQ(listing(root / "temp"), (Strings{"PRT.plm", "b.tai", "label.plm"}));
  EXPECT_EQ(run(FO_COPY, std::string("D:\\templates\\none.plm") + '\0',
                std::string("D:\\temp") + '\0', flags),
            int(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(run(FO_MOVE, std::string("D:\\templates\\b.tai") + '\0', std::string("D:\\temp") + '\0',
                flags),
            int(ERROR_INVALID_FUNCTION));
}

TEST_F(Shell, SpecialFoldersAreTheUsersXdgFolders) {
  char path[MAX_PATH];
  // The autostart folder is made when asked for; the desktop only with `create`.
  ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_COMMON_STARTUP, FALSE));
  EXPECT_EQ(platform::path::to_native(path), user / ".config" / "autostart");
  ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_STARTUP, FALSE));
  EXPECT_EQ(platform::path::to_native(path), user / ".config" / "autostart");

  // The desktop named by user-dirs.dirs, else ~/Desktop.
  EXPECT_FALSE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_DESKTOPDIRECTORY, FALSE));
  ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_DESKTOPDIRECTORY, TRUE));
  EXPECT_EQ(platform::path::to_native(path), user / "Desktop");
  std::ofstream(user / ".config" / "user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                     << "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n";
  ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_COMMON_DESKTOPDIRECTORY, TRUE));
  EXPECT_EQ(platform::path::to_native(path), user / "Schreibtisch");
  EXPECT_FALSE(SHGetSpecialFolderPathA(nullptr, path, 0x1A, TRUE));  // a folder not mapped
}

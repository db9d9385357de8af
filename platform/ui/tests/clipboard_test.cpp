// The clipboard between processes: written by one, read by another, a viewer in a third
// told of the change; limits and opening rules. The tray and help stand-ins.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "peer.h"
#include "platform/clipboard.h"
#include "platform/shell_notify.h"
#include "platform/ui/test_hooks.h"

using namespace uitest;

namespace {

TEST(Clipboard, BlockWrittenByOneProcessIsReadByAnotherAndAViewerIsTold) {
  Peer viewer({"serve", "V", "view"});
  HWND vh = lookup("V");
  ASSERT_NE(vh, nullptr);
  // the chain form tells a new viewer of the contents at once
  ASSERT_TRUE(
      eventually([] { return read_log("V") == std::vector<std::string>{"drawclipboard"}; }));
  // The wait above matters: the viewer has already been told of the old contents, so any later
  // entry in its log comes from the write below.
  DWORD seq = GetClipboardSequenceNumber();
  Peer writer({"clip-write", "hello クリップ"});
  // Waiting for the writer to exit also shows that the contents outlive the process that put them
  // there.
  ASSERT_EQ(writer.wait(), 0);
  EXPECT_GT(GetClipboardSequenceNumber(), seq);
  // Registering a name gives the same number in each process that asks, which is how this reader
  // finds the writer's block. Registered formats start at 0xC000.
  UINT orvex = RegisterClipboardFormat("CF_Orvex");
  EXPECT_GE(orvex, 0xC000u);
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_TRUE(IsClipboardFormatAvailable(orvex));
  EXPECT_EQ(CountClipboardFormats(), 2);
  // Enumeration is a chain: 0 asks for the first format, each answer is passed back to get the
  // next, and 0 marks the end.
  EXPECT_EQ(EnumClipboardFormats(0), CF_TEXT);
  EXPECT_EQ(EnumClipboardFormats(CF_TEXT), orvex);
  EXPECT_EQ(EnumClipboardFormats(orvex), 0u);
  ASSERT_TRUE(OpenClipboard(nullptr));
  auto text = GetClipboardBytes(CF_TEXT);
  auto block = GetClipboardBytes(orvex);
  EXPECT_FALSE(GetClipboardBytes(CF_DIB));
  EXPECT_TRUE(CloseClipboard());
  ASSERT_TRUE(text);
  // The string comparison relies on the terminating zero being stored as part of the block.
  EXPECT_STREQ(reinterpret_cast<const char*>(text->data()), "hello クリップ");
  ASSERT_TRUE(block);
  ASSERT_EQ(block->size(), 56848u);
  bool same = true;
  // Byte i holds (i * 7 + 3) mod 256, so byte 0 is 3, byte 36 is 255 and byte 37 wraps to 6. One
  // flag gathers the result, so a bad block gives a single failure instead of thousands.
  for (size_t i = 0; i < block->size(); ++i)
    same = same && (*block)[i] == static_cast<uint8_t>(i * 7 + 3);
  EXPECT_TRUE(same);
  // Two drawclipboard entries are the one on joining plus one for the write. clipboardupdate comes
  // only with a change, hence one, although the writer put two formats. Counting leaves the order
  // of the two messages open.
  EXPECT_TRUE(eventually([] {
    auto log = read_log("V");
    return std::count(log.begin(), log.end(), "drawclipboard") == 2 &&
           std::count(log.begin(), log.end(), "clipboardupdate") == 1;
  }));
  PostMessage(vh, WM_CLOSE, 0, 0);
  EXPECT_EQ(viewer.wait(), 0);
  // a listener that is gone is dropped quietly
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  EXPECT_TRUE(CloseClipboard());
  EXPECT_EQ(CountClipboardFormats(), 0);
}

TEST(Clipboard, OversizedBlocksAndUseWithoutOpeningAreRefused) {
  char c = 'x';
  // Cleared first, so the code read after the refused put cannot be left over from an earlier
  // call.
  SetLastError(0);
  EXPECT_FALSE(SetClipboardBytes(CF_TEXT, &c, 1));
  EXPECT_EQ(GetLastError(), ERROR_CLIPBOARD_NOT_OPEN);
  EXPECT_FALSE(EmptyClipboard());
  EXPECT_FALSE(CloseClipboard());
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_TRUE(EmptyClipboard());
  std::vector<uint8_t> big(kMaxClipboardBlock + 1);
  EXPECT_FALSE(SetClipboardBytes(CF_DIB, big.data(), big.size()));
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  big.resize(1 << 20);
  EXPECT_TRUE(SetClipboardBytes(CF_DIB, big.data(), big.size()));
  // open on another thread: refused while this one has it
  bool other = true;
  // The flag starts true, so only a refused open on the other thread can turn it false; join ends
  // that thread before the flag is read.
  std::thread([&] { other = OpenClipboard(nullptr); }).join();
  EXPECT_FALSE(other);
  EXPECT_TRUE(CloseClipboard());
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
  // The thread that opens the clipboard has to close it too, or the opens further down would be
  // refused.
  std::thread([&] {
    other = OpenClipboard(nullptr);
    CloseClipboard();
  }).join();
  EXPECT_TRUE(other);

  // A named pipe or a device in place of a block is refused at once, never waited for.
  const std::string block =
      platform::ui::runtime_dir() + "/clipboard/data-" + std::to_string(CF_DIB);
  for (bool pipe : {true, false}) {
    // The first pass removes the block's regular file, the second the pipe left by the first.
    // Opening a pipe to read normally blocks until a writer appears, and /dev/zero never reaches
    // an end.
    ASSERT_EQ(::unlink(block.c_str()), 0);
    if (pipe)
      ASSERT_EQ(::mkfifo(block.c_str(), 0600), 0);
    else
      ASSERT_EQ(::symlink("/dev/zero", block.c_str()), 0);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_FALSE(GetClipboardBytes(CF_DIB)) << (pipe ? "pipe" : "device");
    EXPECT_TRUE(CloseClipboard());
  }
}

TEST(Clipboard, TextPutInOneFormIsReadInTheOther) {
  const std::string text = "Grüße 朝の音楽";
  const std::u16string wide = u"Grüße 朝の音楽";
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  ASSERT_TRUE(SetClipboardBytes(CF_TEXT, text.c_str(), text.size() + 1));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  auto as_wide = GetClipboardBytes(CF_UNICODETEXT);
  ASSERT_TRUE(as_wide);
  // The text has 10 UTF-16 units, so with the terminator the block is (10 + 1) * 2 = 22 bytes,
  // against 21 in UTF-8.
  ASSERT_EQ(as_wide->size(), (wide.size() + 1) * 2);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(as_wide->data()), wide.size()), wide);
  EXPECT_EQ((*as_wide)[as_wide->size() - 1], 0);

  // Emptying drops the narrow form, so the CF_TEXT read below has to be converted from the wide
  // one.
  EmptyClipboard();
  ASSERT_TRUE(SetClipboardBytes(CF_UNICODETEXT, wide.c_str(), (wide.size() + 1) * 2));
  auto as_text = GetClipboardBytes(CF_TEXT);
  ASSERT_TRUE(as_text);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(as_text->data())), text);
  // the form put is read as it stands
  EXPECT_EQ(GetClipboardBytes(CF_UNICODETEXT)->size(), (wide.size() + 1) * 2);
  EXPECT_TRUE(CloseClipboard());
}

TEST(Clipboard, HandleFormTakesTheBlockAndLendsItsOwn) {
  UINT orvex = RegisterClipboardFormat("CF_Orvex");
  HGLOBAL put = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 56848);
  auto* p = static_cast<uint8_t*>(GlobalLock(put));
  for (size_t i = 0; i < 56848; ++i) p[i] = static_cast<uint8_t>(i * 13 + 1);
  GlobalUnlock(put);
  // not open: refused, and the caller keeps its block
  EXPECT_EQ(SetClipboardData(orvex, put), nullptr);
  EXPECT_EQ(GlobalSize(put), 56848u);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  // Success returns the same handle and passes ownership to the clipboard, so the test must not
  // free it afterwards.
  EXPECT_EQ(SetClipboardData(orvex, put), put);
  int local = 0;
  EXPECT_EQ(SetClipboardData(orvex, &local), nullptr);  // not a block
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_TRUE(CloseClipboard());
  EXPECT_EQ(GlobalFlags(put), GMEM_INVALID_HANDLE);  // the clipboard freed it

  ASSERT_TRUE(OpenClipboard(nullptr));
  // This handle stays the clipboard's: it is not freed here, and its bytes must be used before
  // CloseClipboard.
  HGLOBAL got = GetClipboardData(orvex);
  ASSERT_NE(got, nullptr);
  ASSERT_EQ(GlobalSize(got), 56848u);
  const auto* q = static_cast<const uint8_t*>(GlobalLock(got));
  bool same = true;
  for (size_t i = 0; i < 56848; ++i) same = same && q[i] == static_cast<uint8_t>(i * 13 + 1);
  EXPECT_TRUE(same);
  GlobalUnlock(got);
  EXPECT_EQ(GetClipboardData(CF_DIB), nullptr);
  EXPECT_TRUE(CloseClipboard());
  EXPECT_EQ(GlobalFlags(got), GMEM_INVALID_HANDLE);  // lent until the clipboard closed
}

// The shell's stand-ins that live in the window layer.
TEST(ShellStandIns, TrayIconAndHelpRecordWhatTheyAreGiven) {
  NOTIFYICONDATA nid;
  nid.uID = 1101;
  nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  nid.uCallbackMessage = WM_USER + 100;
  nid.hIcon = 132;
  std::strcpy(nid.szTip, "Port Server");
  EXPECT_TRUE(Shell_NotifyIcon(NIM_ADD, &nid));
  EXPECT_FALSE(Shell_NotifyIcon(NIM_ADD, &nid));  // already there
  std::strcpy(nid.szTip, "changed");
  // With only NIF_TIP set, the change touches the tip alone. The callback, 1024 + 100 = 1124, and
  // icon 132 remain from the add.
  nid.uFlags = NIF_TIP;
  EXPECT_TRUE(Shell_NotifyIcon(NIM_MODIFY, &nid));
  auto icons = platform::ui::tray_icons();
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_EQ(icons[0].callback, 1124u);
  EXPECT_EQ(icons[0].icon, 132u);
  EXPECT_EQ(icons[0].tip, "changed");
  EXPECT_TRUE(Shell_NotifyIcon(NIM_DELETE, &nid));
  EXPECT_FALSE(Shell_NotifyIcon(NIM_MODIFY, &nid));
  EXPECT_TRUE(platform::ui::tray_icons().empty());
  HtmlHelp(nullptr, "Zentaro.chm", HH_HELP_CONTEXT, 15);
  WinHelp(nullptr, "Zentaro.hlp", HELP_QUIT, 0);
  // Calls are kept in the order made, and the exact count needs no help call to have been recorded
  // earlier in this process.
  auto help = platform::ui::help_calls();
  ASSERT_EQ(help.size(), 2u);
  EXPECT_TRUE(help[0].html);
  EXPECT_EQ(help[0].data, 15u);
  EXPECT_EQ(help[1].command, HELP_QUIT);
}

}  // namespace

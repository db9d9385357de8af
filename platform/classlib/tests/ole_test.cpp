// Data sources, data objects and drop targets: a block dragged from this process onto
// another's window, a cancelled drag, transfers that do not hold what they claim, the
// clipboard read as a data object, and the shell's dropped file lists.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "peer.h"
#include "platform/classlib/ole.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/controls/common_controls.h"

using namespace uitest;

namespace {

constexpr size_t kBlock = 56848;

// The target process: a window at (400, 100), 200 x 150, that takes "CF_Orvex" by copy.
class TargetPeer {
 public:
  explicit TargetPeer(const std::string& name) : name_(name) {
    // nothing left from an earlier run of the test
    RegDeleteTreeA(HKEY_CURRENT_USER, ("Software\\ZentaroTest\\" + name).c_str());
    std::filesystem::remove(platform::home_dir() / (name + ".log"));
    std::filesystem::remove(platform::home_dir() / (name + ".bin"));
    platform::kernel::LaunchRequest req;
    req.program = (testkit::bin_dir() / "ole_test_peer").string();
    req.args = {req.program, "target", name};
    proc_ = platform::kernel::start_process(req);
  }
  ~TargetPeer() {
    if (HWND h = read_published(name_)) PostMessage(h, WM_CLOSE, 0, 0);
    if (proc_ && !proc_->wait(5000)) ::kill(proc_->pid(), SIGKILL);
  }

 private:
  std::string name_;
  std::shared_ptr<platform::kernel::Process> proc_;
};

// A window of this process at (50, 100), 200 x 150, that drags `data` (offered under
// `format`) when pressed, and keeps the drag's answer.
class SourceWindow : public CWnd {
 public:
  UINT format = 0;
  std::vector<uint8_t> data;
  bool dragged = false;
  DROPEFFECT effect = 0xFFFF;

  SourceWindow() {
    CreateEx(0, nullptr, "source", WS_POPUP | WS_VISIBLE, 50, 100, 200, 150, nullptr, nullptr);
  }
  ~SourceWindow() override { DestroyWindow(); }

  // Runs this thread's messages until the drag has ended.
  void pump() {
    MSG m;
    while (!dragged && GetMessage(&m, nullptr, 0, 0) > 0) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  }

 protected:
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == WM_LBUTTONDOWN) {
      COleDataSource source;
      HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, data.size());
      std::memcpy(GlobalLock(h), data.data(), data.size());
      GlobalUnlock(h);
      source.CacheGlobalData(static_cast<CLIPFORMAT>(format), h);
      effect = source.DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK);
      source.Empty();
      EXPECT_EQ(GlobalFlags(h), GMEM_INVALID_HANDLE);  // emptying freed the offered block
      dragged = true;
      return 0;
    }
    return CWnd::WindowProc(msg, w, l);
  }
};

std::vector<uint8_t> read_bin(const std::string& name) {
  std::ifstream f(platform::home_dir() / (name + ".bin"), std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

TEST(DragAndDrop, BlockDraggedOntoAnotherProcessIsCopiedWhole) {
  TargetPeer peer("B");
  ASSERT_NE(lookup("B"), nullptr);
  SourceWindow a;
  a.format = RegisterClipboardFormat("CF_Orvex");
  a.data.resize(kBlock);
  for (size_t i = 0; i < kBlock; ++i) a.data[i] = static_cast<uint8_t>(i * 7 + 3);
  platform::ui::user_drag(POINT{100, 150}, POINT{450, 160}, 8);  // the last two moves are over B
  a.pump();
  EXPECT_EQ(a.effect, DROPEFFECT_COPY);
  EXPECT_EQ(read_bin("B"), a.data);
  auto log = read_log("B");
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log.front().rfind("enter ", 0), 0u);
  EXPECT_TRUE(std::count(log.begin(), log.end(), "over") >= 1);
  EXPECT_EQ(log.back(), "drop 1 50,60");  // the effect of the last drag-over, client point
  EXPECT_EQ(std::count(log.begin(), log.end(), "leave"), 0);
}

TEST(DragAndDrop, EscapeOrAnUnknownFormatCancelsAndTheTargetIsLeft) {
  TargetPeer peer("C");
  ASSERT_NE(lookup("C"), nullptr);
  {
    SourceWindow a;
    a.format = RegisterClipboardFormat("CF_Orvex");
    a.data.assign(16, 9);
    platform::ui::user_mouse(POINT{100, 150}, WM_LBUTTONDOWN);
    platform::ui::user_mouse(POINT{300, 150}, WM_MOUSEMOVE);
    platform::ui::user_mouse(POINT{450, 150}, WM_MOUSEMOVE);
    platform::ui::user_key(a.m_hWnd, VK_ESCAPE);
    platform::ui::user_mouse(POINT{450, 150}, WM_LBUTTONUP);
    a.pump();
    EXPECT_EQ(a.effect, DROPEFFECT_NONE);
    auto log = read_log("C");
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "leave");
  }
  {
    // a format the target does not take: it answers no effect, and the release drops nothing
    SourceWindow a;
    a.format = RegisterClipboardFormat("Something Else");
    a.data.assign(4, 1);
    platform::ui::user_drag(POINT{100, 150}, POINT{450, 160}, 2);
    a.pump();
    EXPECT_EQ(a.effect, DROPEFFECT_NONE);
    EXPECT_EQ(read_log("C").back(), "leave");
    EXPECT_TRUE(read_bin("C").empty());
  }
}

// A window of this process with a vertical scroll bar that counts how it is scrolled.
class ScrollingList : public CWnd {
 public:
  std::atomic<int> lines_down{0}, other_scrolls{0};
  ScrollingList() {
    CreateEx(0, nullptr, "list", WS_POPUP | WS_VISIBLE | WS_VSCROLL, 400, 100, 200, 150, nullptr,
             nullptr);
  }
  ~ScrollingList() override { DestroyWindow(); }

 protected:
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == WM_VSCROLL) {
      ++((w & 0xFFFF) == SB_LINEDOWN ? lines_down : other_scrolls);
      return 0;
    }
    return CWnd::WindowProc(msg, w, l);
  }
};

// Takes every drag by copy, with the standard scrolling near the edges.
class CopyTarget : public COleDropTarget {
 public:
  std::atomic<int> scroll_asks{0};
  std::atomic<DROPEFFECT> dropped_with{0xFFFF};
  DROPEFFECT OnDragEnter(CWnd*, COleDataObject*, DWORD, CPoint) override { return DROPEFFECT_COPY; }
  DROPEFFECT OnDragOver(CWnd*, COleDataObject*, DWORD, CPoint) override { return DROPEFFECT_COPY; }
  DROPEFFECT OnDragScroll(CWnd* wnd, DWORD keys, CPoint point) override {
    DROPEFFECT e = COleDropTarget::OnDragScroll(wnd, keys, point);
    ++scroll_asks;
    return e;
  }
  BOOL OnDrop(CWnd*, COleDataObject*, DROPEFFECT effect, CPoint) override {
    dropped_with = effect;
    return TRUE;
  }
};

TEST(DragAndDrop, TargetOfTheSameProcessScrollsNearItsEdgeOnceTheDelayHasPassed) {
  platform::ScopedVirtualClock clock;
  ScrollingList list;
  CopyTarget target;
  ASSERT_TRUE(target.Register(&list));
  EXPECT_FALSE(target.Register(&list));
  SourceWindow a;
  a.format = RegisterClipboardFormat("CF_Orvex");
  a.data.assign(8, 1);
  platform::ui::user_mouse(POINT{100, 150}, WM_LBUTTONDOWN);
  platform::ui::user_mouse(POINT{450, 150}, WM_MOUSEMOVE);  // the list's middle: entered
  platform::ui::user_mouse(POINT{450, 245}, WM_MOUSEMOVE);  // 5 pixels above its bottom edge
  bool early_scroll = true;
  std::thread driver([&] {
    // the drag runs on this test's thread; time and the release come from here
    eventually([&] { return target.scroll_asks.load() >= 1; });
    clock->advance(40);
    eventually([&] { return target.scroll_asks.load() >= 1; });
    early_scroll = list.lines_down.load() != 0;
    clock->advance(10);  // the delay has passed: one line
    eventually([&] { return list.lines_down.load() >= 1; });
    clock->advance(50);  // and one more each interval
    eventually([&] { return list.lines_down.load() >= 2; });
    platform::ui::user_mouse(POINT{450, 245}, WM_LBUTTONUP);
  });
  a.pump();
  driver.join();
  EXPECT_FALSE(early_scroll);
  EXPECT_EQ(list.lines_down.load(), 2);
  EXPECT_EQ(list.other_scrolls.load(), 0);
  // while scrolling the answer is the scroll with a move; the drop gets the move
  EXPECT_EQ(target.dropped_with.load(), DROPEFFECT_MOVE);
  EXPECT_EQ(a.effect, DROPEFFECT_MOVE);
}

// Copies while Ctrl is down, moves otherwise, and keeps the key state it was last given.
class KeyedTarget : public COleDropTarget {
 public:
  std::vector<DWORD> keys_seen;
  DROPEFFECT dropped_with = 0xFFFF;
  DROPEFFECT answer(DWORD keys) {
    keys_seen.push_back(keys);
    return (keys & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
  }
  DROPEFFECT OnDragEnter(CWnd*, COleDataObject*, DWORD keys, CPoint) override {
    return answer(keys);
  }
  DROPEFFECT OnDragOver(CWnd*, COleDataObject*, DWORD keys, CPoint) override {
    return answer(keys);
  }
  BOOL OnDrop(CWnd*, COleDataObject*, DROPEFFECT effect, CPoint) override {
    dropped_with = effect;
    return TRUE;
  }
};

TEST(DragAndDrop, ControlPressedDuringTheDragTurnsTheMoveIntoACopy) {
  CWnd list;
  ASSERT_TRUE(list.CreateEx(0, nullptr, "list", WS_POPUP | WS_VISIBLE, 400, 100, 200, 150, nullptr,
                            nullptr));
  KeyedTarget target;
  ASSERT_TRUE(target.Register(&list));
  SourceWindow a;
  a.format = RegisterClipboardFormat("CF_Orvex");
  a.data.assign(8, 1);
  platform::ui::user_mouse(POINT{100, 150}, WM_LBUTTONDOWN);
  platform::ui::user_mouse(POINT{450, 150}, WM_MOUSEMOVE);
  platform::ui::user_key_stroke(a.m_hWnd, VK_CONTROL, true);  // asked again at once, with Ctrl
  platform::ui::user_mouse(POINT{450, 150}, WM_LBUTTONUP);
  a.pump();
  // (the buttons in the key state are the mouse's as the test left it, so only Ctrl counts)
  ASSERT_GE(target.keys_seen.size(), 2u);
  EXPECT_FALSE(target.keys_seen.front() & MK_CONTROL);
  EXPECT_TRUE(target.keys_seen.back() & MK_CONTROL);
  EXPECT_EQ(target.dropped_with, DROPEFFECT_COPY);
  EXPECT_EQ(a.effect, DROPEFFECT_COPY);
  platform::ui::user_key_stroke(a.m_hWnd, VK_CONTROL, false);
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  target.Revoke();
  list.DestroyWindow();
}

TEST(DragAndDrop, TransferThatDoesNotHoldWhatItClaimsIsRefused) {
  platform::ui::DragData d;
  d.blocks.emplace_back(49300u, std::vector<uint8_t>(kBlock, 5));
  d.blocks.emplace_back(CF_HDROP, std::vector<uint8_t>{1, 2, 3});
  std::vector<uint8_t> flat = platform::ui::flatten(d);
  auto back = platform::ui::unflatten(flat.data(), flat.size());
  ASSERT_TRUE(back);
  ASSERT_EQ(back->blocks.size(), 2u);
  EXPECT_EQ(back->blocks[0], d.blocks[0]);
  EXPECT_EQ(*back->find(CF_HDROP), d.blocks[1].second);

  auto with_size = [&](uint32_t claimed) {
    std::vector<uint8_t> f = flat;
    std::memcpy(f.data() + 8, &claimed, 4);  // the first block's size
    return f;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"first block claims one byte more than it carries",
       with_size(static_cast<uint32_t>(flat.size()))},
      {"first block claims 4 GB", with_size(0xFFFFFFFFu)},
      {"cut short", std::vector<uint8_t>(flat.begin(), flat.end() - 1)},
      {"bytes left over",
       [&] {
         auto f = flat;
         f.push_back(0);
         return f;
       }()},
      {"more blocks than sent",
       [&] {
         auto f = flat;
         f[0] = 3;
         return f;
       }()},
      {"empty", {}},
  };
  for (const auto& c : cases)
    EXPECT_FALSE(platform::ui::unflatten(c.bytes.data(), c.bytes.size())) << c.what;
}

TEST(DataObject, ClipboardIsReadInItsOrderAndCopiedOut) {
  UINT orvex = RegisterClipboardFormat("CF_Orvex");
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  ASSERT_TRUE(SetClipboardBytes(CF_TEXT, "abc", 4));
  std::vector<uint8_t> block(kBlock, 0x5A);
  ASSERT_NE(SetClipboardData(orvex, platform::kernel::global_copy(block.data(), block.size())),
            nullptr);
  ASSERT_TRUE(CloseClipboard());

  COleDataObject data;
  ASSERT_TRUE(data.AttachClipboard());
  EXPECT_TRUE(data.IsDataAvailable(static_cast<CLIPFORMAT>(orvex)));
  EXPECT_FALSE(data.IsDataAvailable(CF_HDROP));
  std::vector<UINT> order;
  FORMATETC etc;
  data.BeginEnumFormats();
  while (data.GetNextFormat(&etc)) order.push_back(etc.cfFormat);
  EXPECT_EQ(order, (std::vector<UINT>{CF_TEXT, orvex}));
  HGLOBAL h = data.GetGlobalData(static_cast<CLIPFORMAT>(orvex));
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(GlobalSize(h), kBlock);
  EXPECT_EQ(std::memcmp(GlobalLock(h), block.data(), kBlock), 0);
  GlobalUnlock(h);
  EXPECT_EQ(GlobalFree(h), nullptr);  // the caller's own copy
  EXPECT_EQ(data.GetGlobalData(CF_HDROP), nullptr);
  // the clipboard held by someone else: no data object
  ASSERT_TRUE(OpenClipboard(nullptr));
  bool attached = true;
  std::thread([&] { attached = COleDataObject().AttachClipboard(); }).join();
  EXPECT_FALSE(attached);
  CloseClipboard();
}

TEST(FileDrop, TwoDroppedFilesReachTheWindowThatAcceptsFiles) {
  HWND top = CreateWindowEx(0, "STATIC", "files", WS_POPUP | WS_VISIBLE, 100, 100, 300, 200,
                            nullptr, nullptr, nullptr);
  HWND child = CreateWindowEx(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 10, 10, 100, 50, top, nullptr,
                              nullptr);
  ASSERT_NE(child, nullptr);
  std::vector<std::string> paths = {"/music/朝の音楽.mp3", "/music/two.wav"};
  EXPECT_FALSE(
      platform::ui::drop_files(child, paths, POINT{150, 150}));  // nobody accepts files yet
  DragAcceptFiles(top, TRUE);
  EXPECT_TRUE(GetWindowLong(top, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
  EXPECT_FALSE(platform::ui::drop_files(child, {}, POINT{150, 150}));
  ASSERT_TRUE(platform::ui::drop_files(child, paths, POINT{150, 150}));
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, nullptr, WM_DROPFILES, WM_DROPFILES, PM_REMOVE));
  EXPECT_EQ(m.hwnd, top);  // the nearest window that accepts files
  auto drop = reinterpret_cast<HDROP>(m.wParam);
  EXPECT_EQ(DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0), 2u);
  char buf[64];
  EXPECT_EQ(DragQueryFile(drop, 0, nullptr, 0), paths[0].size());
  EXPECT_EQ(DragQueryFile(drop, 0, buf, sizeof buf), paths[0].size());
  EXPECT_EQ(std::string(buf), paths[0]);
  EXPECT_EQ(DragQueryFile(drop, 1, buf, 6), 5u);  // cut to fit, with its NUL
  EXPECT_STREQ(buf, "/musi");
  EXPECT_EQ(DragQueryFile(drop, 2, buf, sizeof buf), 0u);
  POINT at;
  EXPECT_TRUE(DragQueryPoint(drop, &at));
  EXPECT_EQ(at.x, 50);
  EXPECT_EQ(at.y, 50);
  DragFinish(drop);
  EXPECT_EQ(GlobalFlags(drop), GMEM_INVALID_HANDLE);

  // a block whose last path runs off its end is not a file list
  HGLOBAL bad = GlobalAlloc(GHND, sizeof(DROPFILES) + 3);
  auto* p = static_cast<uint8_t*>(GlobalLock(bad));
  DROPFILES head;
  std::memcpy(p, &head, sizeof head);
  std::memcpy(p + sizeof head, "abc", 3);
  GlobalUnlock(bad);
  EXPECT_EQ(DragQueryFile(bad, 0xFFFFFFFF, nullptr, 0), 0u);
  EXPECT_EQ(DragQueryFile(bad, 0, buf, sizeof buf), 0u);
  GlobalFree(bad);
  DestroyWindow(top);
}

}  // namespace

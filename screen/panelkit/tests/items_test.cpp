/*
 * Drives the item tree through a real CScreenWnd with synthetic window messages and checks which
 * events the items receive, in what order and at which local points. Each button under test writes
 * its events to one shared log, and a test compares that log, or its last entry, with what it
 * expects. The fixture builds the host window, the screen window and the root item before each
 * test, and tests then hang buttons under the root. Timers are stepped by calling Tick directly,
 * so nothing here depends on real time. The last test needs no messages: it feeds definition text
 * straight to an item.
 */
#include "Items.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ScreenDefReader.h"
#include "ScreenWnd.h"

namespace {

// Shared by all probes so that the order of events between different items shows. SetUp clears it,
// and tests clear it again to leave out the events of their own preparation.
std::vector<std::string> g_log;

// Enter, leave, move and press are logged first and then passed to CItemButton, which needs them
// for its own button and drag state. The remaining handlers only log.
class Probe : public CItemButton {
 public:
  explicit Probe(std::string name) : name_(std::move(name)) {}
  void OnMouseEnter(UINT f, int x, int y, CItem* c) override {
    g_log.push_back("enter " + name_);
    CItemButton::OnMouseEnter(f, x, y, c);
  }
  void OnMouseLeave(CItem* c) override {
    g_log.push_back("leave " + name_);
    CItemButton::OnMouseLeave(c);
  }
  void OnMouseMove(UINT f, int x, int y, CItem* c) override {
    g_log.push_back("move " + name_ + " " + std::to_string(x) + "," + std::to_string(y));
    CItemButton::OnMouseMove(f, x, y, c);
  }
  void OnClick(UINT, int, int) override { g_log.push_back("click " + name_); }
  void OnBeginDrag(DragRegion) override { g_log.push_back("begin " + name_); }
  void OnEndDrag(int, int) override { g_log.push_back("end " + name_); }
  void OnDrop(UINT, int x, int y, CItem*) override { g_log.push_back("drop " + name_); }
  void OnTimer() override { g_log.push_back("timer " + name_); }
  void OnLButtonDown(UINT f, int x, int y) override {
    g_log.push_back("down " + name_ + " " + std::to_string(x) + "," + std::to_string(y));
    CItemButton::OnLButtonDown(f, x, y);
  }

 private:
  std::string name_;
};

class Items : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    parent_.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, 0, 0, 320, 240, nullptr, nullptr);
    // The window gets a plain pointer to root_, which is a fixture member declared before window_
    // and so outlives it.
    window_ = std::make_unique<CScreenWnd>(nullptr, &parent_, CRect(0, 0, 300, 200), &root_);
  }
  void TearDown() override {
    // The items go first, while the window and the root they are attached to still exist; the
    // parent window goes last.
    items_.clear();
    window_.reset();
    parent_.DestroyWindow();
  }
  // The fixture keeps ownership. The returned pointer stays valid when items_ grows, because the
  // vector holds pointers, but not after items_.clear().
  Probe* Add(const char* name, RECT r, CItem* parent = nullptr) {
    items_.push_back(std::make_unique<Probe>(name));
    items_.back()->Create(parent ? parent : &root_, r.left, r.top, r.right, r.bottom);
    return items_.back().get();
  }
  // SendMessage runs the handler before it returns, so the log is complete on the next line.
  void Send(UINT msg, UINT flags, int x, int y) {
    ::SendMessage(window_->m_hWnd, msg, flags, MAKELPARAM(WORD(x), WORD(y)));
  }

  CWnd parent_;
  CItemBase root_;
  std::unique_ptr<CScreenWnd> window_;
  std::vector<std::unique_ptr<Probe>> items_;
};

TEST_F(Items, PointerMovesGiveLeaveEnterThenMoves) {
  Add("a", {0, 0, 50, 50});
  Add("b", {50, 0, 100, 50});
  Send(WM_MOUSEMOVE, 0, 10, 10);
  Send(WM_MOUSEMOVE, 0, 20, 10);
  Send(WM_MOUSEMOVE, 0, 60, 5);
  // The first move over an item gives both an enter and a move. Points are local to the item:
  // window x 60 over b, which starts at 50, is logged as 10.
  EXPECT_EQ(g_log, (std::vector<std::string>{"enter a", "move a 10,10", "move a 20,10", "leave a",
                                             "enter b", "move b 10,5"}));
  g_log.clear();
  ::SendMessage(window_->m_hWnd, GoOutMouseMessage(), 0, 0);
  EXPECT_EQ(g_log, (std::vector<std::string>{"leave b"}));
  // INT_MIN marks that there is no last mouse position once the pointer has left.
  EXPECT_EQ(window_->LastMouse().x, INT_MIN);
  EXPECT_FALSE(items_[1]->IsPointerInside());
}

TEST_F(Items, LaterChildrenAreOnTopUntilRestacked) {
  Probe* low = Add("low", {0, 0, 50, 50});
  Add("high", {25, 0, 75, 50});
  Send(WM_LBUTTONDOWN, MK_LBUTTON, 30, 10);
  // The point 30,10 lies in both buttons. The one starting at x 25 sees it as 5,10 and the one
  // starting at 0 as 30,10, so the logged point also tells which one was hit.
  EXPECT_EQ(g_log.back(), "down high 5,10");
  Send(WM_LBUTTONUP, 0, 30, 10);
  low->BringToTop();
  Send(WM_LBUTTONDOWN, MK_LBUTTON, 30, 10);
  EXPECT_EQ(g_log.back(), "down low 30,10");
}

TEST_F(Items, AClickIsAPressAndAReleaseOnTheButton) {
  Add("b", {0, 0, 50, 50});
  const struct {
    const char* name;
    std::vector<POINT> path;  // press at the first point, release at the last
    bool clicks;
  } cases[] = {
      {"in place", {{10, 10}, {10, 10}}, true},
      {"out and back", {{10, 10}, {80, 80}, {12, 12}}, true},
      {"released outside", {{10, 10}, {80, 80}}, false},
  };
  for (const auto& c : cases) {
    g_log.clear();
    Send(WM_MOUSEMOVE, 0, c.path[0].x, c.path[0].y);
    Send(WM_LBUTTONDOWN, MK_LBUTTON, c.path[0].x, c.path[0].y);
    // The path's last point is also sent as a move, so the pointer has already arrived there when
    // the release comes.
    for (size_t i = 1; i < c.path.size(); ++i)
      Send(WM_MOUSEMOVE, MK_LBUTTON, c.path[i].x, c.path[i].y);
    Send(WM_LBUTTONUP, 0, c.path.back().x, c.path.back().y);
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "click b"), c.clicks ? 1 : 0) << c.name;
  }
}

TEST_F(Items, DragStartsOutsideTheNoDragZone) {
  const struct {
    int x, y;
    // Offsets from the press at 50,50 are tested against -10..10 with the right and bottom edges
    // excluded: 40 (offset -10) is still inside the zone, while 60 (offset 10) is outside and
    // starts the drag.
    bool drags;
  } cases[] = {{59, 40, false}, {60, 50, true}, {40, 50, false}, {39, 50, true}};
  for (const auto& c : cases) {
    items_.clear();
    Probe* item = Add("d", {0, 0, 200, 150});
    // The empty first rectangle does not limit where a press may start the drag; the second is the
    // no-drag zone, relative to the press point.
    item->AddDragRegion(RECT{}, RECT{-10, -10, 10, 10});
    g_log.clear();
    Send(WM_MOUSEMOVE, 0, 50, 50);
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 50, 50);
    Send(WM_MOUSEMOVE, MK_LBUTTON, c.x, c.y);
    EXPECT_EQ(item->IsDragging(), c.drags) << c.x << "," << c.y;
    Send(WM_LBUTTONUP, 0, c.x, c.y);
  }
}

TEST_F(Items, TheDropComesBeforeTheEndOfTheDrag) {
  Probe* source = Add("source", {0, 0, 50, 50});
  Add("target", {100, 0, 150, 50});
  source->AddDragRegion(RECT{}, RECT{-10, -10, 10, 10});
  Send(WM_MOUSEMOVE, 0, 10, 10);
  Send(WM_LBUTTONDOWN, MK_LBUTTON, 10, 10);
  Send(WM_MOUSEMOVE, MK_LBUTTON, 120, 10);
  g_log.clear();
  // While dragging, buttons go to the capture with points relative to it.
  Send(WM_LBUTTONUP, 0, 120, 10);
  // The whole log is compared, so this also shows that the dragged button gets no click from the
  // release.
  EXPECT_EQ(g_log, (std::vector<std::string>{"drop target", "end source"}));
  EXPECT_EQ(window_->CaptureItem(), nullptr);
}

TEST_F(Items, ItemTimersCarryTheirRemainder) {
  Probe* slow = Add("slow", {0, 0, 10, 10});
  Probe* fast = Add("fast", {0, 0, 10, 10});
  slow->SetTimer(250);
  fast->SetTimer(50);
  std::vector<int> slow_ticks;
  int fast_count = 0;
  for (int tick = 1; tick <= 10; ++tick) {
    g_log.clear();
    window_->Tick();
    if (std::count(g_log.begin(), g_log.end(), "timer slow")) slow_ticks.push_back(tick);
    fast_count += static_cast<int>(std::count(g_log.begin(), g_log.end(), "timer fast"));
  }
  // At 100 ms a tick, 250 ms is first passed at 300 on tick 3. The 50 left over make exactly 250
  // on tick 5, and the pattern then repeats at 8 and 10.
  EXPECT_EQ(slow_ticks, (std::vector<int>{3, 5, 8, 10}));
  // A period shorter than a tick fires several times in it: 100 / 50 gives two calls a tick, 20 in
  // ten ticks.
  EXPECT_EQ(fast_count, 20);
  EXPECT_EQ(slow->GetTimer(), 250);
  EXPECT_TRUE(slow->SetTimer(0));
  // Switching off a timer that is not running reports false, and GetTimer then gives -1.
  EXPECT_FALSE(slow->SetTimer(0));
  EXPECT_EQ(slow->GetTimer(), -1);
}

TEST_F(Items, IdsAreTheSmallestFree) {
  Probe* item = Add("x", {0, 0, 10, 10});
  for (int i = 0; i < 3; ++i) item->AddDragRegion(RECT{}, RECT{});
  item->RemoveDragRegion(1);
  // Drag region ids start at 0, so the three regions hold 0, 1 and 2, and the freed 1 is handed
  // out again. Tool ids start at 1.
  EXPECT_EQ(item->AddDragRegion(RECT{}, RECT{}), 1);
  CScreenToolTip& tips = window_->ToolTips();
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(tips.AddTool("t", RECT{0, 0, 5, 5}), i);
  EXPECT_EQ(tips.AddTool("fourth", RECT{1, 2, 3, 4}), 4);
  EXPECT_TRUE(tips.EnableTool(4, false));
  tips.SetToolText(4, "changed");
  // A disabled tool keeps its record, so text set meanwhile and the old rectangle are there when
  // it is enabled again.
  EXPECT_EQ(tips.Record(4)->registered, 0);
  EXPECT_TRUE(tips.EnableTool(4, true));
  EXPECT_EQ(tips.Record(4)->registered, 1);
  EXPECT_EQ(tips.Record(4)->text, "changed");
  EXPECT_EQ(tips.Record(4)->rect.left, 1);
  EXPECT_FALSE(tips.EnableTool(9, true));
}

TEST_F(Items, PlacesPerViewFromTheCommonKeys) {
  const struct {
    const char* name;
    const char* text;
    RECT view0;
    RECT view1;
  } cases[] = {
      {"position then size", "POSITION\t5,6\nSIZE\t10,20\nEND\n", {5, 6, 15, 26}, {}},
      {"size then position", "SIZE\t10,20\nPOSITION\t5,6\nEND\n", {5, 6, 15, 26}, {}},
      {"unknown view ignored",
       "VIEW\tHALL\nPOSITION\t5,6\nVIEW\tLUNCHER\nSIZE\t3,4\nEND\n",
       {},
       {0, 0, 3, 4}},
      {"unreadable numbers leave the place",
       "SIZE\t10,20\nPOSITION\tx,6\nEND\n",
       {0, 0, 10, 20},
       {}},
  };
  for (const auto& c : cases) {
    CScreenDefReader reader;
    reader.OpenText(c.text);
    CGItem item(nullptr);
    CStringArray words;
    int view = 0;
    // ReadLine returns false at END. The view variable lives outside the loop because a VIEW line
    // applies to the lines after it; it starts at 0, so places before any VIEW line go to the
    // first view.
    while (item.ReadLine(&reader, &words, &view)) {
    }
    const RECT& r0 = item.GetViewEntry(0)->rect;
    const RECT& r1 = item.GetViewEntry(1)->rect;
    EXPECT_TRUE(EqualRect(&r0, &c.view0)) << c.name;
    EXPECT_TRUE(EqualRect(&r1, &c.view1)) << c.name;
  }
}

}  // namespace

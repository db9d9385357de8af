// The presenter is started by the window layer, in any program, when it first shows
// something: a program that never starts one itself (display_start_peer) is seen on the
// desktop with its window, its message box or its tray icon; asked for no display, it
// shows nothing and its message box answers by itself.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>

#include "testkit/desktop.h"
#include "testkit/xvfb.h"

namespace {

TEST(PresenterStart, WhatAProgramShowsFirstAppearsOnTheDesktop) {
  struct Case {
    const char* mode;
    const char* title;
    int width, height;  // 0: any size
  };
  const Case cases[] = {
      {"window", "Started window", 300, 200},
      {"box", "Started box", 0, 0},
  };
  const std::string display = testkit::shared_desktop().display();
  testkit::XClient x(display);
  for (const Case& c : cases) {
    testkit::Program peer(display, "display_start_peer", {c.mode, c.title});
    unsigned long id = 0;
    ASSERT_TRUE(testkit::wait_until([&] { return (id = testkit::find_window(x, c.title)) != 0; }))
        << c.mode << ": no window on the desktop";
    int left, top, width, height;
    ASSERT_TRUE(x.geometry(id, &left, &top, &width, &height)) << c.mode;
    if (c.width) {
      EXPECT_EQ(width, c.width) << c.mode;
      EXPECT_EQ(height, c.height) << c.mode;
    }
    EXPECT_FALSE(peer.ended()) << c.mode << ": it waits for its user";
  }
}

// A program that starts the presenter itself before anything asks for the screen (the
// presenter, starting, asks the window layer about the monitors) shows its window as well.
TEST(PresenterStart, AProgramThatStartsItsPresenterByHandShowsItsWindow) {
  const std::string display = testkit::shared_desktop().display();
  testkit::XClient x(display);
  testkit::Program peer(display, "display_start_peer_by_hand", {"window", "By hand window"});
  unsigned long id = 0;
  ASSERT_TRUE(testkit::wait_until([&] {
    return (id = testkit::find_window(x, "By hand window")) != 0;
  })) << "no window on the desktop";
  int left, top, width, height;
  ASSERT_TRUE(x.geometry(id, &left, &top, &width, &height));
  EXPECT_EQ(width, 300);
  EXPECT_EQ(height, 200);
}

TEST(PresenterStart, ATrayIconAloneDocksInTheTray) {
  const std::string display = testkit::shared_desktop().display();
  testkit::XClient x(display);
  x.become_tray(900, 0);
  testkit::Program peer(display, "display_start_peer", {"tray", "Started tray"});
  EXPECT_TRUE(testkit::wait_until([&] {
    for (unsigned long w : x.docked())
      if (x.name_of(w) == "Started tray") return true;
    return false;
  })) << "the icon never docked";
}

TEST(PresenterStart, AskedForNoDisplayNothingIsShownAndNobodyIsWaitedFor) {
  const std::string display = testkit::shared_desktop().display();
  testkit::XClient x(display);
  testkit::Program peer(display, "display_start_peer", {"box", "Headless box"},
                        {"ZENTARO_DISPLAY=headless"});
  // with nobody to answer it, the box takes its default button at once
  int status = -1;
  ASSERT_TRUE(peer.ended(10000, &status));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(testkit::find_window(x, "Headless box"), 0u);
}

}  // namespace

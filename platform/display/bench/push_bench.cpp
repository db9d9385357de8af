// Pushing a 720x480 picture into an X window, as the presenter does each frame: the
// surface's pixels copied into the image, the image put, and a round trip so the server
// has done the work. MIT-SHM held in turn, in the same run, against plain XPutImage on the
// same server ("ratio"; testkit::Paired).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <benchmark/benchmark.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "testkit/bench.h"
#include "testkit/xvfb.h"

namespace {

constexpr int kWidth = 720, kHeight = 480;

struct Screen {
  Display* dpy = nullptr;
  Window win = 0;
  GC gc = nullptr;
  Visual* visual = nullptr;
  int depth = 0;
  std::vector<uint32_t> surface = std::vector<uint32_t>(size_t{kWidth} * kHeight);
  explicit Screen(const std::string& display) {
    dpy = XOpenDisplay(display.c_str());
    if (!dpy) return;
    int s = DefaultScreen(dpy);
    visual = DefaultVisual(dpy, s);
    depth = DefaultDepth(dpy, s);
    win = XCreateSimpleWindow(dpy, RootWindow(dpy, s), 0, 0, kWidth, kHeight, 0, 0, 0);
    XMapWindow(dpy, win);
    gc = XCreateGC(dpy, win, 0, nullptr);
    XSync(dpy, False);
  }
  ~Screen() {
    if (dpy) XCloseDisplay(dpy);
  }
  // a new picture each frame, as a playing video gives
  void draw(uint32_t frame) {
    for (size_t i = 0; i < surface.size(); ++i)
      surface[i] = static_cast<uint32_t>(i * 2654435761u) ^ frame;
  }
  void fill(XImage* img) {
    for (int y = 0; y < kHeight; ++y)
      std::memcpy(img->data + y * img->bytes_per_line, surface.data() + size_t(y) * kWidth,
                  kWidth * 4);
  }
};

Screen& screen() {
  static Screen s(testkit::shared_xvfb().display());
  return s;
}

void BM_PushShm(benchmark::State& state) {
  Screen& s = screen();
  if (!s.dpy || !XShmQueryExtension(s.dpy)) {
    state.SkipWithError("no X server with MIT-SHM");
    return;
  }
  XShmSegmentInfo shm{};
  XImage* img = XShmCreateImage(s.dpy, s.visual, static_cast<unsigned>(s.depth), ZPixmap, nullptr,
                                &shm, kWidth, kHeight);
  shm.shmid =
      shmget(IPC_PRIVATE, static_cast<size_t>(img->bytes_per_line) * kHeight, IPC_CREAT | 0600);
  shm.shmaddr = img->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
  shm.readOnly = False;
  XShmAttach(s.dpy, &shm);
  XSync(s.dpy, False);
  shmctl(shm.shmid, IPC_RMID, nullptr);
  // the reference: the same picture put through the connection
  auto* data = static_cast<char*>(std::calloc(size_t{kWidth} * kHeight, 4));
  XImage* plain = XCreateImage(s.dpy, s.visual, static_cast<unsigned>(s.depth), ZPixmap, 0, data,
                               kWidth, kHeight, 32, kWidth * 4);
  testkit::Paired paired;
  uint32_t frame = 0;
  for (auto _ : state) {
    s.draw(++frame);
    paired.reference([&] {
      s.fill(plain);
      XPutImage(s.dpy, s.win, s.gc, plain, 0, 0, 0, 0, kWidth, kHeight);
      XSync(s.dpy, False);
    });
    s.draw(++frame);
    state.SetIterationTime(paired.measure([&] {
      s.fill(img);
      XShmPutImage(s.dpy, s.win, s.gc, img, 0, 0, 0, 0, kWidth, kHeight, False);
      XSync(s.dpy, False);
    }));
  }
  paired.report(state);
  XDestroyImage(plain);
  XShmDetach(s.dpy, &shm);
  shmdt(shm.shmaddr);
  img->data = nullptr;
  XDestroyImage(img);
}
BENCHMARK(BM_PushShm)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

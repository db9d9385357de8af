// Any bytes as a media file through the graph: the file source, the decoders and the
// renderers it builds, run without a clock. Whatever the bytes, rendering is refused or
// the run ends with an event (EC_COMPLETE or EC_ERRORABORT); a run that never ends is a
// fault as much as a crash.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/com/object.h"
#include "platform/media/baseclasses.h"
#include "platform/media/graph.h"
#include "platform/text.h"

namespace {

constexpr LONG kRunLimitMs = 60'000;

template <class I>
platform::com::ComPtr<I> ask(IUnknown* o, REFIID iid) {
  I* p = nullptr;
  if (o) o->QueryInterface(iid, reinterpret_cast<void**>(&p));
  return platform::com::ComPtr<I>(p);
}

// The input as a file of its own (the file source reads files); removed when done.
struct TempFile {
  std::string path;
  explicit TempFile(const uint8_t* data, size_t size) {
    char name[] = "/tmp/zentaro-decode-fuzz-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) std::abort();
    path = name;
    size_t done = 0;
    while (done < size) {
      const ssize_t n = write(fd, data + done, size - done);
      if (n <= 0) std::abort();
      done += static_cast<size_t>(n);
    }
    close(fd);
  }
  ~TempFile() { unlink(path.c_str()); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using platform::com::ComPtr;
  const TempFile file(data, size);
  IGraphBuilder* made = nullptr;
  if (FAILED(platform::media::create_instance(CLSID_FilterGraph, IID_IGraphBuilder,
                                              reinterpret_cast<void**>(&made))))
    std::abort();
  ComPtr<IGraphBuilder> graph(made);
  const std::u16string name = platform::text::utf8_to_utf16(file.path);
  if (FAILED(graph->RenderFile(name.c_str(), nullptr))) return 0;
  ask<IMediaFilter>(graph.get(), IID_IMediaFilter)->SetSyncSource(nullptr);
  ComPtr<IMediaControl> control = ask<IMediaControl>(graph.get(), IID_IMediaControl);
  ComPtr<IMediaEvent> events = ask<IMediaEvent>(graph.get(), IID_IMediaEvent);
  if (FAILED(control->Run())) return 0;
  for (;;) {
    LONG code = 0;
    LONG_PTR p1 = 0, p2 = 0;
    if (events->GetEvent(&code, &p1, &p2, kRunLimitMs) != S_OK) {
      std::fprintf(stderr, "the run never ended\n");
      std::abort();
    }
    events->FreeEventParams(code, p1, p2);
    if (code == EC_COMPLETE || code == EC_ERRORABORT) break;
  }
  control->Stop();
  return 0;
}

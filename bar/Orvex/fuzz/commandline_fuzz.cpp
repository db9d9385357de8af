// The command line over any text: whatever a start is given, the values, the second
// start's message and the first start's message come out without reading outside the
// text, and the messages keep their encodings.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "CommandLine.h"
#include "orvex/OrvexNames.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  text = text.substr(0, text.find('\0'));
  orvex::CommandValues v;
  orvex::SplitCommandLine(text.c_str(), v);
  orvex::CommandMessages numbers;
  numbers.playTrackPost = 0xC001;
  numbers.recAllTrackPost = 0xC002;
  numbers.recOneTrackPost = 0xC003;
  numbers.playPost = 0xC004;
  numbers.openSearchWindow = 0xC005;
  numbers.driveCheckDevChange = 0xC006;

  // A path that is not a switch is the rest of the text, blanks included.
  if (!v.path.empty() && v.path[0] != '/')
    Check(text.size() >= v.path.size() &&
          text.compare(text.size() - v.path.size(), v.path.size(), v.path) == 0);
  for (const char* drive : {"", "D:", "q:"}) {
    const orvex::CommandMessage second = orvex::SecondStartMessage(v, drive, "C:\\Work", numbers);
    if (second.how == orvex::CommandMessage::How::None) {
      Check(second.message == 0);
    } else {
      // Every parameter is a 32-bit value.
      Check(second.wParam <= 0xFFFFFFFFu);
      Check(second.lParam >= 0 && second.lParam <= 0xFFFFFFFF);
      Check(second.how == orvex::CommandMessage::How::Post);
    }
    if (second.message == orvex::kMsgPlayFile) Check(!second.path.empty());
  }
  for (BOOL disable : {FALSE, TRUE}) {
    const orvex::CommandMessage first = orvex::FirstStartMessage(v, disable, numbers);
    Check(first.path.empty());
    if (first.how == orvex::CommandMessage::How::Send) Check(first.message == orvex::kMsgRecMode);
  }
  return 0;
}

// Carrying a message's parameters to another process: which messages carry what, copying
// out on the sending side, rebuilding on the receiving side.
#include "remote/marshal.h"

#include <algorithm>
#include <cstring>

#include "core/state.h"
#include "remote/wire.h"

namespace platform::ui::detail {

namespace {

// Messages of the window layer and of the predefined controls whose lParam (or, where
// said, wParam) points to data the receiver reads or writes.
constexpr UINT kDrawItem = 0x002B, kMeasureItem = 0x002C, kDeleteItem = 0x002D,
               kCompareItem = 0x0039, kStyleChanging = 0x007C, kStyleChanged = 0x007D,
               kNcCalcSize = 0x0083;
constexpr UINT kEmGetSel = 0x00B0, kEmGetRect = 0x00B2, kEmSetRect = 0x00B3, kEmSetRectNp = 0x00B4,
               kEmReplaceSel = 0x00C2, kEmGetLine = 0x00C4;
constexpr UINT kCbGetEditSel = 0x0140, kCbAddString = 0x0143, kCbGetLbText = 0x0148,
               kCbInsertString = 0x014A, kCbFindString = 0x014C, kCbSelectString = 0x014D,
               kCbFindStringExact = 0x0158;
constexpr UINT kLbAddString = 0x0180, kLbInsertString = 0x0181, kLbGetText = 0x0189,
               kLbSelectString = 0x018C, kLbFindString = 0x018F, kLbGetSelItems = 0x0191,
               kLbFindStringExact = 0x01A2;
constexpr WPARAM kPbtPowerSettingChange = 0x8013;

}  // namespace

// Both sides call this, the sender with the caller's lParam and the receiver with the one from the
// frame, and both must get the same answer. That is why marshal_out sends 1, not 0, in place of a
// pointer. WM_COPYDATA is not tested for zero because its lParam in the frame is dwData, which may
// be 0.
Carry carry_of(UINT msg, WPARAM w, LPARAM l) {
  // For messages whose pointer is not carried: a parameter in use refuses the message, a zero one
  // leaves it plain numbers.
  auto pointer = [](bool used) { return used ? Carry::kRefused : Carry::kNumbers; };
  switch (msg) {
    case WM_SETTEXT: return l ? Carry::kTextIn : Carry::kNumbers;
    case WM_GETTEXT: return l ? Carry::kTextOut : Carry::kNumbers;
    case WM_COPYDATA: return Carry::kCopyData;
    case WM_DEVICECHANGE: return l ? Carry::kBlockIn : Carry::kNumbers;
    case WM_POWERBROADCAST: return pointer(w == kPbtPowerSettingChange && l);
    case WM_CREATE:
    case WM_NCCREATE:
    case WM_GETMINMAXINFO:
    case WM_WINDOWPOSCHANGING:
    case WM_WINDOWPOSCHANGED:
    case WM_NOTIFY:
    case WM_HELP:
    case WM_SIZING:
    case kDrawItem:
    case kMeasureItem:
    case kDeleteItem:
    case kCompareItem:
    case kStyleChanging:
    case kStyleChanged:
    case kNcCalcSize:
    case kEmGetRect:
    case kEmSetRect:
    case kEmSetRectNp:
    case kEmReplaceSel:
    case kEmGetLine:
    case kCbAddString:
    case kCbGetLbText:
    case kCbInsertString:
    case kCbFindString:
    case kCbSelectString:
    case kCbFindStringExact:
    case kLbAddString:
    case kLbInsertString:
    case kLbGetText:
    case kLbSelectString:
    case kLbFindString:
    case kLbGetSelItems:
    case kLbFindStringExact: return pointer(l != 0);
    case kEmGetSel:
    // Either parameter may be a pointer here, so one that is not zero is enough to refuse.
    case kCbGetEditSel: return pointer(w != 0 || l != 0);
    case WM_DROPFILES: return pointer(w != 0);
    // A message not listed crosses with both parameters unchanged, so one that takes a pointer
    // needs a case above.
    default: return Carry::kNumbers;
  }
}

bool marshal_out(UINT msg, WPARAM w, LPARAM l, std::vector<uint8_t>* blob, LPARAM* carried,
                 DWORD* error) {
  blob->clear();
  *carried = l;
  // Too large a block is refused, not cut. A null pointer is accepted only with size 0, which
  // gives an empty block.
  auto copy = [&](const void* p, size_t n) {
    if (n > wire::kMaxText || (n && !p)) {
      *error = ERROR_INVALID_PARAMETER;
      return false;
    }
    const auto* b = static_cast<const uint8_t*>(p);
    blob->assign(b, b + n);
    return true;
  };
  switch (carry_of(msg, w, l)) {
    case Carry::kNumbers: return true;
    case Carry::kTextIn: {
      const char* text = reinterpret_cast<const char*>(l);
      *carried = 1;
      // The scan stops one byte past the limit: a longer text measures kMaxText + 1 and copy
      // refuses it. The ending NUL is not carried; the receiver adds its own.
      return copy(text, ::strnlen(text, wire::kMaxText + 1));
    }
    // The buffer's address stays here; wParam tells the receiver its size, and unmarshal_reply
    // fills it later.
    case Carry::kTextOut: *carried = 1; return true;
    case Carry::kCopyData: {
      // A null structure travels as dwData 0 with an empty block, so the receiving window still
      // gets a structure, with zero fields.
      if (!l) {
        *carried = 0;
        return true;
      }
      const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(l);
      *carried = static_cast<LPARAM>(cds->dwData);
      return copy(cds->lpData, cds->cbData);
    }
    case Carry::kBlockIn: {
      const auto* hdr = reinterpret_cast<const DEV_BROADCAST_HDR*>(l);
      *carried = 1;
      // The size field counts the header too, so a smaller value cannot describe a whole block.
      if (hdr->dbch_size < sizeof(DEV_BROADCAST_HDR)) {
        *error = ERROR_INVALID_PARAMETER;
        return false;
      }
      return copy(hdr, hdr->dbch_size);
    }
    case Carry::kRefused: break;
  }
  *error = ERROR_INVALID_PARAMETER;
  return false;
}

// Takes the caller's own lParam, not the carried one, since it writes through it. Size 0 has no
// room even for the NUL, and w - 1 would wrap round.
void unmarshal_reply(UINT msg, WPARAM w, LPARAM l, const std::string& text) {
  if (carry_of(msg, w, l) != Carry::kTextOut || w == 0) return;
  // One byte is kept for the NUL: with w = 10 and a text of 20 bytes, 9 are copied and out[9] is
  // set to 0.
  size_t n = std::min(text.size(), static_cast<size_t>(w - 1));
  char* out = reinterpret_cast<char*>(l);
  std::memcpy(out, text.data(), n);
  out[n] = 0;
}

// Must pass before deliver_marshalled runs, which writes into the start of a kBlockIn block
// without checking its size again.
bool carried_well(UINT msg, WPARAM w, LPARAM l, const std::vector<uint8_t>& blob) {
  switch (carry_of(msg, w, l)) {
    case Carry::kNumbers:
    case Carry::kTextOut: return blob.empty();
    case Carry::kTextIn:
    case Carry::kCopyData: return blob.size() <= wire::kMaxText;
    case Carry::kBlockIn:
      return blob.size() >= sizeof(DEV_BROADCAST_HDR) && blob.size() <= wire::kMaxText;
    case Carry::kRefused: break;
  }
  return false;
}

// The rebuilt pointers lead to locals or to the blob, so they are good only until call_window
// returns.
LRESULT deliver_marshalled(uint32_t h, UINT msg, WPARAM w, LPARAM l, std::vector<uint8_t>& blob,
                           std::string* text) {
  switch (carry_of(msg, w, l)) {
    case Carry::kTextIn: {
      // The blob has no ending NUL; the string's c_str() supplies it.
      std::string s(blob.begin(), blob.end());
      return call_window(h, msg, w, reinterpret_cast<LPARAM>(s.c_str()));
    }
    case Carry::kTextOut: {
      // the receiver never gets more room than a frame can bring back
      size_t room = static_cast<size_t>(std::min<WPARAM>(w, wire::kMaxText + 1));
      // The extra zeroed byte gives a valid pointer even when w is 0, and lies beyond the size the
      // window is told.
      std::vector<char> buffer(room + 1, 0);
      LRESULT r = call_window(h, msg, room, reinterpret_cast<LPARAM>(buffer.data()));
      // The length is measured in the buffer, not taken from the result, and stays bounded if the
      // window wrote no NUL.
      text->assign(buffer.data(), ::strnlen(buffer.data(), std::min<size_t>(room, wire::kMaxText)));
      return r;
    }
    case Carry::kCopyData: {
      COPYDATASTRUCT cds;
      cds.dwData = static_cast<ULONG_PTR>(l);
      cds.cbData = static_cast<DWORD>(blob.size());
      cds.lpData = blob.empty() ? nullptr : blob.data();
      return call_window(h, msg, w, reinterpret_cast<LPARAM>(&cds));
    }
    case Carry::kBlockIn: {
      // the block's own size field says what was carried, whatever the sender wrote there
      DWORD size = static_cast<DWORD>(blob.size());
      std::memcpy(blob.data(), &size, sizeof size);
      return call_window(h, msg, w, reinterpret_cast<LPARAM>(blob.data()));
    }
    case Carry::kNumbers: return call_window(h, msg, w, l);
    case Carry::kRefused: break;
  }
  return 0;
}

}  // namespace platform::ui::detail

// Our clipboard's text as the X CLIPBOARD selection, and the other way round. Our text is
// single-byte (Latin-1); X clients are offered it as UTF8_STRING, STRING and TEXT, and what
// they own is asked for as UTF8_STRING (STRING when refused). A text too large for one
// property is neither offered nor taken.
#include "x11_clipboard.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xfixes.h>

#include <string>

#include "platform/clipboard.h"
#include "platform/home.h"

namespace platform::display::detail {

namespace {

// Latin-1 bytes are their own code points, so two UTF-8 bytes cover everything above ASCII: 0xE9
// gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
std::string utf8_of_latin1(const std::string& in) {
  std::string out;
  out.reserve(in.size());
  for (unsigned char c : in) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Characters beyond Latin-1 (and broken sequences) become '?'.
std::string latin1_of_utf8(const std::string& in) {
  std::string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size();) {
    auto c = static_cast<unsigned char>(in[i]);
    // The number of continuation bytes the lead byte promises; -1 for a byte that cannot lead,
    // such as a stray continuation byte.
    int more = c < 0x80             ? 0
               : (c & 0xE0) == 0xC0 ? 1
               : (c & 0xF0) == 0xE0 ? 2
               : (c & 0xF8) == 0xF0 ? 3
                                    : -1;
    // A sequence cut off by the end of the text lands here too, so the loop below never reads past
    // the end.
    if (more < 0 || i + static_cast<size_t>(more) >= in.size()) {
      out += '?';
      ++i;
      continue;
    }
    // The shift leaves just the lead byte's payload bits: 0x1F for one continuation byte, 0x0F for
    // two, 0x07 for three. C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
    uint32_t cp = more == 0 ? c : c & (0x3F >> more);
    bool ok = true;
    for (int k = 1; k <= more; ++k) {
      auto cc = static_cast<unsigned char>(in[i + static_cast<size_t>(k)]);
      if ((cc & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Just the lead byte is given up, so the bytes after it are looked at again: C3 41 becomes
    // "?A", not a lone "?".
    if (!ok) {
      out += '?';
      ++i;
      continue;
    }
    // One '?' stands for the whole character, however many bytes it had: E2 82 AC (0x20AC) gives a
    // single '?'.
    out += cp <= 0xFF ? static_cast<char>(cp) : '?';
    i += static_cast<size_t>(more) + 1;
  }
  return out;
}

// Our clipboard's text (up to its NUL); nothing while another thread has it open.
bool our_text(std::string* out) {
  if (!OpenClipboard(nullptr)) return false;
  auto block = GetClipboardBytes(CF_TEXT);
  CloseClipboard();
  if (!block) return false;
  out->assign(block->begin(), block->end());
  // The block holds the terminator as well, and X clients take a length instead of a NUL, so the
  // text is cut there. A block without a NUL is used whole.
  out->resize(out->find('\0') == std::string::npos ? out->size() : out->find('\0'));
  return true;
}

}  // namespace

X11Clipboard::X11Clipboard(Display* dpy, Window root) : dpy_(dpy) {
  window_ = XCreateWindow(dpy_, root, -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent, 0, nullptr);
  clipboard_ = XInternAtom(dpy_, "CLIPBOARD", False);
  targets_ = XInternAtom(dpy_, "TARGETS", False);
  utf8_ = XInternAtom(dpy_, "UTF8_STRING", False);
  string_ = XA_STRING;
  text_ = XInternAtom(dpy_, "TEXT", False);
  incoming_ = XInternAtom(dpy_, "ZENTARO_SELECTION", False);
  // the home whose clipboard this process shares, so our other processes know the owner
  home_atom_ = XInternAtom(dpy_, "ZENTARO_CLIPBOARD_HOME", False);
  home_ = platform::home_dir().string();
  // ours() reads this property from whichever window owns the selection, so it has to be in place
  // before this window can become the owner.
  XChangeProperty(dpy_, window_, home_atom_, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(home_.data()),
                  static_cast<int>(home_.size()));
  int event_base = 0, error_base = 0;
  // Without XFixes fixes_event_ stays -1 and handle() never learns of new owners: our text is
  // still offered, but none is fetched from X.
  if (XFixesQueryExtension(dpy_, &event_base, &error_base)) {
    fixes_event_ = event_base + XFixesSelectionNotify;
    XFixesSelectSelectionInput(dpy_, window_, clipboard_, XFixesSetSelectionOwnerNotifyMask);
  }
  seen_seq_ = GetClipboardSequenceNumber();  // what is on it now is not new
}

X11Clipboard::~X11Clipboard() = default;  // the window goes with the connection

void X11Clipboard::tick() {
  // The waiting text goes first because store() moves seen_seq_ on; the check below then doesn't
  // take that change for a new text of ours. If the clipboard is still busy, the text stays for
  // the next tick.
  if (pending_ && store(pending_text_)) {
    pending_ = false;
    pending_text_.clear();
  }
  uint32_t seq = GetClipboardSequenceNumber();
  if (seq == seen_seq_) return;
  seen_seq_ = seq;
  if (IsClipboardFormatAvailable(CF_TEXT)) {
    // No text is read here. answer() fetches it when a client asks, so a large text costs nothing
    // until it is pasted.
    take_ownership(CurrentTime);
  } else if (owner_) {
    // What replaced our text has no text form, so the selection is given up rather than left
    // promising something answer() would refuse.
    XSetSelectionOwner(dpy_, clipboard_, None, CurrentTime);
    owner_ = false;
  }
}

bool X11Clipboard::handle(const XEvent& e) {
  if (e.type == SelectionRequest && e.xselectionrequest.owner == window_) {
    answer(e.xselectionrequest);
  } else if (e.type == SelectionClear && e.xselectionclear.window == window_) {
    owner_ = false;
  } else if (e.type == SelectionNotify && e.xselection.requestor == window_) {
    received(e.xselection);
  } else if (fixes_event_ >= 0 && e.type == fixes_event_) {
    const auto& n = reinterpret_cast<const XFixesSelectionNotifyEvent&>(e);
    // The notice of our own take_ownership() comes back here as well; going on would clear owner_
    // and make us ask ourselves for the text.
    if (n.selection != clipboard_ || n.owner == window_) return true;
    owner_ = false;
    // This just sends the request. The owner's reply comes later as a SelectionNotify, which ends
    // up in received().
    if (n.owner != None && !ours(n.owner))
      XConvertSelection(dpy_, clipboard_, utf8_, incoming_, window_, n.selection_timestamp);
  } else {
    return false;
  }
  return true;
}

void X11Clipboard::take_ownership(Time when) {
  XSetSelectionOwner(dpy_, clipboard_, window_, when);
  // Setting the owner reports no result, and the server ignores a request with an outdated time,
  // so the server is asked who the owner is now.
  owner_ = XGetSelectionOwner(dpy_, clipboard_) == window_;
}

// Each path ends in a SelectionNotify to the requestor, since a client waits for one even when
// refused; property stays None unless the data was really written.
void X11Clipboard::answer(const XSelectionRequestEvent& r) {
  XEvent reply{};
  reply.xselection.type = SelectionNotify;
  reply.xselection.requestor = r.requestor;
  reply.xselection.selection = r.selection;
  reply.xselection.target = r.target;
  reply.xselection.property = None;  // refused, unless answered below
  reply.xselection.time = r.time;
  Atom prop = r.property != None ? r.property : r.target;  // an old client names none
  std::string text;
  if (r.selection == clipboard_ && owner_ && r.target == targets_) {
    Atom list[] = {targets_, utf8_, string_, text_};
    XChangeProperty(dpy_, r.requestor, prop, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(list), 4);
    reply.xselection.property = prop;
  } else if (r.selection == clipboard_ && owner_ &&
             (r.target == utf8_ || r.target == string_ || r.target == text_) && our_text(&text)) {
    // Only UTF8_STRING needs converting. STRING is Latin-1 by definition, and a TEXT request gets
    // the same bytes, labelled STRING.
    if (r.target == utf8_) text = utf8_of_latin1(text);
    // Request sizes count 4-byte units, and the extended size is 0 when the server lacks big
    // requests. The 64 units held back leave room for the request's own header: with a maximum of
    // 65535, a text must stay below 65471 * 4 = 261884 bytes. The size is taken after the
    // conversion, which can lengthen the text.
    long max =
        XExtendedMaxRequestSize(dpy_) ? XExtendedMaxRequestSize(dpy_) : XMaxRequestSize(dpy_);
    if (static_cast<long>(text.size()) < (max - 64) * 4) {
      XChangeProperty(dpy_, r.requestor, prop, r.target == utf8_ ? utf8_ : string_, 8,
                      PropModeReplace, reinterpret_cast<const unsigned char*>(text.data()),
                      static_cast<int>(text.size()));
      reply.xselection.property = prop;
    }
  }
  XSendEvent(dpy_, r.requestor, False, NoEventMask, &reply);
}

void X11Clipboard::received(const XSelectionEvent& s) {
  if (s.selection != clipboard_) return;
  if (s.property == None) {
    // The target in the reply tells which attempt failed, so a refused STRING request ends here
    // instead of asking again forever.
    if (s.target == utf8_) XConvertSelection(dpy_, clipboard_, string_, incoming_, window_, s.time);
    return;
  }
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // The length is in 4-byte units, hence the division. True deletes the property once it is read
  // to its end, leaving it free for the next transfer.
  if (XGetWindowProperty(dpy_, window_, incoming_, 0, 0x7FFFFFFF / 4, True, AnyPropertyType, &type,
                         &format, &count, &after, &data) != Success)
    return;
  std::string text;
  bool usable = format == 8 && data && (type == utf8_ || type == string_);
  if (usable) text.assign(reinterpret_cast<const char*>(data), count);
  if (data) XFree(data);
  if (!usable) return;  // another type, or a transfer in pieces (INCR)
  if (type == utf8_) text = latin1_of_utf8(text);
  if (!store(text)) {
    pending_ = true;
    pending_text_ = std::move(text);
  }
}

// Returns false with nothing changed when the clipboard can't be opened; received() then keeps the
// text for tick() to try again.
bool X11Clipboard::store(const std::string& latin1) {
  if (!OpenClipboard(nullptr)) return false;
  EmptyClipboard();
  // The extra byte is the terminating NUL, where our_text() and other readers of CF_TEXT stop.
  SetClipboardBytes(CF_TEXT, latin1.c_str(), latin1.size() + 1);
  CloseClipboard();
  // Without this, tick() would see a new sequence number and take the selection away from the
  // client the text came from.
  seen_seq_ = GetClipboardSequenceNumber();  // our own change: the X owner keeps it
  return true;
}

// Whether the window belongs to one of our processes sharing this clipboard.
bool X11Clipboard::ours(Window owner) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // The property is read without deleting it, as it must still be there the next time that window
  // owns the selection. A window that lacks it yields no data and counts as foreign.
  if (XGetWindowProperty(dpy_, owner, home_atom_, 0, 1024, False, XA_STRING, &type, &format, &count,
                         &after, &data) != Success)
    return false;
  bool same =
      data && format == 8 && std::string(reinterpret_cast<const char*>(data), count) == home_;
  if (data) XFree(data);
  return same;
}

}  // namespace platform::display::detail

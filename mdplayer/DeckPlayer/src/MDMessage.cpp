/*
 * Turns a message number into a box with the matching string, icon and buttons. The title is
 * looked up before each box; if its string is not found, the title is left unchanged.
 */
#include "MDMessage.h"

#include "platform/classlib/message_box.h"
#include "platform/controls/message_box.h"
#include "platform/resources.h"

namespace deckplayer {

namespace {

int Show(UINT id, UINT style) {
  // Every box carries the program's title.
  if (const auto title =
          platform::res::find_string(platform::res::current_module(), kMsgProgramTitle))
    platform::ui::set_app_title(*title);
  return AfxMessageBox(id, style, id);
}

}  // namespace

int CMDMessage::Warn(UINT id) { return Show(id, MB_OK | MB_ICONEXCLAMATION); }
// No is the default button, so pressing Enter declines.
int CMDMessage::Ask(UINT id) { return Show(id, MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2); }
int CMDMessage::NoUiLibrary() const { return Show(kMsgNoUiLibrary, MB_OK | MB_ICONSTOP); }

}  // namespace deckplayer

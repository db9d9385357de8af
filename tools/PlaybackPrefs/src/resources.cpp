// The setup's strings and its two pages' templates (English), made into PlaybackPrefs.zres
// beside the programs at build time.
#include <utility>
#include <vector>

#include "PlaybackPrefs.h"
#include "platform/controls/button.h"
#include "platform/controls/dialog.h"
#include "platform/controls/static.h"
#include "platform/resources.h"

namespace playbackprefs {

namespace {

// One text for each string ID. IDS_VERBS packs two verb texts into one string, parted by a single
// backslash (written twice in the source): "&Open" and "&Play", where the ampersand marks the
// access key. The two entries ending in ".lnk" are shortcut file names, not texts for the screen.
const platform::res::StringTable kEnglish(kModule, LANGID_ENGLISH_US,
                                          {
                                              {IDS_DESKTOP_LINK, "AV Player Setup.lnk"},
                                              {IDS_NOT_DONE, "AV Player settings were not done."},
                                              {IDS_STARTUP_LINK, "Springboard.lnk"},
                                              {IDS_VERBS, "&Open\\&Play"},
                                              {IDS_NO_UI_LIBRARY,
                                               "Can not launch AV Player Setup because UI Library "
                                               "is not installed. Install UI Library using the "
                                               "product recovery CD-ROM."},
                                              {IDS_NOT_ADMIN,
                                               "You do not have sufficient security privileges to "
                                               "change AV Player settings.\nPlease log on again as "
                                               "an administrator to change the settings."},
                                              {IDS_TITLE, "AV Player Setup"},
                                          });

// Fixed text with the ID -1, as no code looks it up. The default height of 8 holds one line; a
// text that needs two lines passes a larger one, such as 18.
DialogItem label(const char* s, int x, int y, int cx, int cy = 8) {
  return {-1, "Static", s, SS_LEFT, 0, x, y, cx, cy};
}
// A check box that flips its own tick on a click and can be reached with Tab. `hidden` still
// creates the control, so code can address it by its ID.
DialogItem box(int id, const char* s, int x, int y, bool hidden = false) {
  return {id, "Button", s, BS_AUTOCHECKBOX | WS_TABSTOP, 0, x, y, 220, 10, hidden};
}

// Both pages have the same size, in dialog units, and are child windows because they sit inside
// the property sheet. A label at x 7 with width 236 ends at 243, which leaves the same margin of 7
// before the right edge at 250.
DialogTemplate page(const char* caption, std::vector<DialogItem> items) {
  DialogTemplate t;
  t.caption = caption;
  t.style = WS_CHILD | WS_CAPTION | DS_MODALFRAME;
  t.cx = 250;
  t.cy = 174;
  t.items = std::move(items);
  return t;
}

// Registers both page templates from its constructor, so they are in place as soon as this
// module's static objects are built.
struct Register {
  Register() {
    // The check boxes stand 12 units apart and are 10 high, leaving a gap of 2. IDC_DVD is created
    // hidden, between the CD box and the next heading.
    platform::res::add_dialog(
        kModule, LANGID_ENGLISH_US, IDD_ASSOCIATE,
        page("Associate File Types",
             {label("<Play the disc in the drive>", 7, 7, 236),
              label("Please select the disc you want to play with Orvex application.", 14, 19, 229),
              box(IDC_CD, "Music &CD, Video CD", 21, 31), box(IDC_DVD, "&DVD VIDEO", 21, 43, true),
              label("<Play AV files>", 7, 62, 236),
              label("Select the file extension you want to associate with Orvex.", 14, 74, 229),
              box(IDC_AVI, "A&VI file [avi]", 21, 86),
              box(IDC_QUICKTIME, "&QuickTime file [mov qt]", 21, 98),
              box(IDC_MPEG, "MP&EG file [enc m1v mp2 mp3 mpa mpe mpeg mpg]", 21, 110),
              box(IDC_MIDI, "&MIDI file [mid rmi smf]", 21, 122),
              box(IDC_AUDIO, "&Audio file [aif aifc aiff au snd wav]", 21, 134),
              label("You will be able to play the files with Orvex application by double clicking.",
                    7, 152, 236, 18)}));
    platform::res::add_dialog(
        kModule, LANGID_ENGLISH_US, IDD_STARTUP,
        page("Add to StartUp",
             {label("Add Orvex Launcher to Start Up, and Orvex Launcher", 7, 7, 236),
              label("launches automatically when Windows starts.", 7, 19, 236),
              box(IDC_STARTUP, "Add Orvex Launcher to &StartUp folder", 14, 38)}));
  }
};
const Register kRegister;

}  // namespace

}  // namespace playbackprefs

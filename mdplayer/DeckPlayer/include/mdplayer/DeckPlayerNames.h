// The names the MD player DeckPlayer shares with the other programs of the suite: its
// named kernel objects, the registered messages others send it, the settings others read,
// and the events the launcher bar sends it over the serial control bus during a
// synchronised recording. Both ends include this header (link `deckplayer_names`).
#pragma once

#include <cstdint>

namespace mdplayer {

// Named mutexes. DeckPlayer holds the first while it runs (single instance) and the
// second from its start until its main dialog has read the disc and applied its start
// request; the bar waits on the second before it hands anything over.
constexpr const char* kSingleInstanceMutex = "RIDEZARE_MUTEX";
constexpr const char* kSyncRecMutex = "RIDEZARE_MUTEX_SYNCREC";

// Registered window messages DeckPlayer's main window receives from other processes:
// a second start's request (wParam the order or -1, lParam the package id), and the
// notice that a "CF_Orvex" block waits on the clipboard.
constexpr const char* kRegisterContentsMessage = "WM_REGISTER_CONTENTS";
constexpr const char* kClipboardMessage = "WM_QVCLIPBOARD";

// The automation class DeckPlayer serves: a client that creates it starts a copy of the
// program of its own and holds it (closing the window then only hides it) until it lets
// the object go. The object has no methods and no properties.
constexpr const char* kAutomationProgId = "RIDezare.Application";
constexpr const char* kAutomationClassId = "{86123645-C2DD-11D2-8038-00104B334F22}";
constexpr const char* kAutomationInterfaceId = "{86123647-C2DD-11D2-8038-00104B334F22}";

// Settings: the section "MD" under Software\Kova Corporation\Zentaro, with the program's
// path and the main window DeckPlayer publishes.
constexpr const char* kSettingsSection = "MD";
constexpr const char* kValueInstalledPath = "InstalledPath";
constexpr const char* kValueMainWindow = "main_window_handle";

// Events the bar sends the MD player through the port server (as frames of kind 0xB0)
// while it plays for a recording; the value of the first three is kBarEventValue.
constexpr uint32_t kBarEventLockGranted = 0x5000;    // B0 04 50 FF: record mode entered
constexpr uint32_t kBarEventCued = 0x2050;           // the source is cued and paused
constexpr uint32_t kBarEventSourceStopped = 0x2083;  // the source stopped playing
constexpr uint32_t kBarEventPlaySource = 0x8202;     // value: changer 1..3, 0 for none
constexpr long kBarEventValue = 0x1000000;

}  // namespace mdplayer

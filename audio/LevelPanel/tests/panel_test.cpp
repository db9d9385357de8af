/*
 * Drives the volume panel through its automation object, as a client program would, and checks the
 * outcome in the window's controls and in a simulated mixer. SetUp registers the libraries and
 * selects that mixer; a case then writes the settings it needs, calls create() and sends dispatch
 * calls. The settings must be written before the first call that makes the panel, which reads them
 * once. Mixer changes are made and read directly, past the panel, so both directions are tested,
 * and pump() delivers waiting messages before the controls are examined.
 */
#include <gtest/gtest.h>

#include "platform/com/dispatch.h"
#include "platform/com/server.h"
#include "platform/controls/button.h"
#include "platform/controls/common_controls.h"
#include "platform/controls/dialog.h"
#include "platform/media/mixer.h"
#include "platform/media/sound_settings.h"
#include "platform/registry.h"
#include "platform/resources.h"
#include "platform/ui.h"
#include "platform/ui/paint.h"
#include "platform/ui/pictures.h"
#include "testkit/golden.h"
#include "testkit/home.h"

namespace sound = platform::media::sound;

namespace {

// These must equal the dispatch ids in server.cpp, which start at 1 and follow the same order.
enum { kShow = 1, kHide, kIsShown, kSetUsing, kGetUsing, kMuteAll, kRestore };

class PanelTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    const auto lib = testkit::bin_dir().parent_path() / "lib";
    for (const char* name : {"libMixerDevice.so", "libFaderHub.so", "libLevelPanel.so"})
      ASSERT_EQ(platform::com::register_server_library((lib / name).string()), S_OK) << name;
    sound::Settings s;
    s.backend = sound::Backend::Simulated;
    sound::write_settings(s);
  }
  void TearDown() override {
    panel_.ReleaseDispatch();
    CoUninitialize();
  }
  void create() { ASSERT_TRUE(panel_.CreateDispatch("LevelPanel.MixerWindow2")); }
  BOOL call(int id) {
    // Starting from -1 makes a missing answer differ from both TRUE and FALSE.
    BOOL r = -1;
    panel_.InvokeHelper(id, DISPATCH_METHOD, VT_BOOL, &r, VTS_NONE);
    return r;
  }
  BOOL set_using(short type) {
    BOOL r = -1;
    panel_.InvokeHelper(kSetUsing, DISPATCH_METHOD, VT_BOOL, &r, VTS_I2, type);
    return r;
  }
  static void pump() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  }
  // Finds the window by its English caption, so it gives null once the panel is closed, and also
  // while the panel is in Japanese.
  static HWND window() { return FindWindow(nullptr, "Volume Control"); }
  // The panel's constructor takes only REG_DWORD values from this key and ignores other types.
  static void general(const char* name, DWORD value) {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Kova Corporation\\Zentaro\\general", 0,
                              nullptr, 0, KEY_WRITE, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(k);
  }
  static LRESULT slider(int id) { return SendMessage(GetDlgItem(window(), id), TBM_GETPOS, 0, 0); }
  static LRESULT checked(int id) {
    return SendMessage(GetDlgItem(window(), id), BM_GETCHECK, 0, 0);
  }
  static void set_mixer(DWORD control, std::vector<LONG> v) {
    // The channel count comes from the vector: two values for a stereo volume, one for a mute
    // switch.
    MIXERCONTROLDETAILS d{sizeof d, control,      static_cast<DWORD>(v.size()),
                          0,        sizeof(LONG), v.data()};
    ASSERT_EQ(mixerSetControlDetails(nullptr, &d, MIXER_SETCONTROLDETAILSF_VALUE),
              MMSYSERR_NOERROR);
  }
  static LONG mixer(DWORD control) {
    LONG v = -1;
    // Asks for a single channel, so one LONG is enough room even for a stereo volume.
    MIXERCONTROLDETAILS d{sizeof d, control, 1, 0, sizeof(LONG), &v};
    EXPECT_EQ(mixerGetControlDetails(nullptr, &d, MIXER_GETCONTROLDETAILSF_VALUE),
              MMSYSERR_NOERROR);
    return v;
  }

  testkit::TempHome home_;
  COleDispatchDriver panel_;
};

TEST_F(PanelTest, ThePanelFollowsTheMixerAndReopensWhereItWasLeft) {
  general("HardwareMIDI", 1);
  create();
  EXPECT_EQ(call(kHide), FALSE);  // no panel yet
  // This call makes the panel object but no window; the type is kept and its marker is drawn when
  // the panel opens.
  EXPECT_EQ(set_using(1), TRUE);  // the CD plays
  ASSERT_EQ(call(kShow), TRUE);
  pump();
  const HWND w = window();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(call(kIsShown), TRUE);
  EXPECT_EQ(call(kShow), TRUE);  // only brought to the front
  EXPECT_EQ(window(), w);

  // The default levels are 49,152: the sliders stand 65,535 minus that from the top.
  EXPECT_EQ(slider(1006), 65535 - 49152);
  // Forces any pending painting through, so that the picture includes the marker drawn in OnPaint.
  UpdateWindow(w);
  platform::gdi::Surface shot;
  ASSERT_TRUE(platform::ui::capture_window(w, shot));
  testkit::expect_golden(shot, std::filesystem::path(ZENTARO_LEVELPANEL_GOLDENS) / "panel.png");

  // Changes made elsewhere move the sliders and boxes.
  set_mixer(14, {10000, 10000});  // CD volume
  set_mixer(22, {1});             // WAVE mute
  pump();
  EXPECT_EQ(slider(1004), 65535 - 10000);
  EXPECT_EQ(checked(1009), BST_CHECKED);
  // A box clicked mutes its line; a slider moved sets both channels.
  SendMessage(GetDlgItem(w, 1010), BM_CLICK, 0, 0);
  pump();
  EXPECT_EQ(mixer(21), 1);
  // TBM_SETPOS sends the parent no notification, so the scroll message that a user's drag would
  // cause is sent by hand. Position 45535 has to reach the mixer as 65535 - 45535 = 20000.
  SendMessage(GetDlgItem(w, 1005), TBM_SETPOS, TRUE, 65535 - 20000);
  SendMessage(w, WM_VSCROLL, MAKEWPARAM(TB_ENDTRACK, 0),
              reinterpret_cast<LPARAM>(GetDlgItem(w, 1005)));
  EXPECT_EQ(mixer(12), 20000);

  // Hiding stores this position in the user's profile, and the next show must read back 40 and 30.
  SetWindowPos(w, nullptr, 40, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  EXPECT_EQ(call(kHide), TRUE);
  pump();
  EXPECT_EQ(call(kIsShown), FALSE);
  EXPECT_EQ(window(), nullptr);
  EXPECT_EQ(call(kHide), TRUE);  // the panel object stays
  // The window is created anew here, so the position can come only from the stored profile.
  ASSERT_EQ(call(kShow), TRUE);
  RECT r{};
  GetWindowRect(window(), &r);
  EXPECT_EQ(r.left, 40);
  EXPECT_EQ(r.top, 30);
  call(kHide);
}

// One panel per process: each case builds its own.
TEST_F(PanelTest, WithoutAMidiValueMidiIsNeverChosen) {
  // With no settings written, midi_ stays false, which is enough for type 2 to be refused.
  create();
  EXPECT_EQ(set_using(3), TRUE);
  EXPECT_EQ(set_using(2), FALSE);
  short type = -1;
  BOOL r = -1;
  panel_.InvokeHelper(kGetUsing, DISPATCH_METHOD, VT_BOOL, &r, VTS_PI2, &type);
  EXPECT_EQ(type, 3);  // kept
  EXPECT_EQ(r, TRUE);
}

TEST_F(PanelTest, ACardWithoutMidiGetsThePanelWithoutItsColumn) {
  general("HardwareMIDI", 0);
  create();
  EXPECT_EQ(set_using(2), FALSE);
  ASSERT_EQ(call(kShow), TRUE);
  pump();
  // The label, slider and box do exist in template 139, because the data exchange needs them; Show
  // hides them.
  for (int id : {1017, 1003, 1007}) EXPECT_FALSE(IsWindowVisible(GetDlgItem(window(), id))) << id;
  call(kHide);
}

TEST_F(PanelTest, ACardWithMidiLetsMidiBeChosen) {
  general("HardwareMIDI", 1);
  create();
  EXPECT_EQ(set_using(2), TRUE);
}

// Mute controls 22 and 24 belong to WAVE and CD, and both start at 0. Muting for WAVE gives 0 and
// 1, switching to the CD swaps them to 1 and 0, and restoring returns both to 0.
TEST_F(PanelTest, MutingThroughThePanelIsSavedOnceAndRestored) {
  create();
  EXPECT_EQ(call(kRestore), FALSE);
  ASSERT_EQ(set_using(3), TRUE);  // WAVE
  ASSERT_EQ(call(kMuteAll), TRUE);
  EXPECT_EQ(mixer(22), 0);  // WAVE audible
  EXPECT_EQ(mixer(24), 1);  // CD muted
  // Refused because states are already saved; accepting it would save the muted state as the one
  // to restore.
  EXPECT_EQ(call(kMuteAll), FALSE);
  ASSERT_EQ(set_using(1), TRUE);  // muted again for the CD
  EXPECT_EQ(mixer(22), 1);
  EXPECT_EQ(mixer(24), 0);
  ASSERT_EQ(call(kRestore), TRUE);
  EXPECT_EQ(mixer(22), 0);
  EXPECT_EQ(mixer(24), 0);
  EXPECT_EQ(call(kRestore), FALSE);
}

TEST_F(PanelTest, WithoutAMixerThePanelOpensDisabled) {
  // Replaces the simulated mixer chosen in SetUp, and must do so before the panel opens its device
  // in OnInitDialog.
  sound::Settings none;
  none.backend = sound::Backend::None;
  sound::write_settings(none);
  create();
  ASSERT_EQ(call(kShow), TRUE);
  pump();
  ASSERT_NE(window(), nullptr);
  for (int id : {1006, 1004, 1005, 1003, 1010, 1008, 1009, 1007})
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window(), id))) << id;
  // Saving and restoring still pair up without a mixer, so a client can make both calls without
  // checking for one.
  EXPECT_EQ(call(kMuteAll), TRUE);
  EXPECT_EQ(call(kRestore), TRUE);
  EXPECT_EQ(call(kHide), TRUE);
}

}  // namespace

namespace {

TEST_F(PanelTest, WithTheExternalPlayersControlOnItsColumnStays) {
  general("HardwareMIDI", 1);
  // With this value set, Show neither cuts 100 pixels from the width nor hides separator 1026.
  general("EnableControlTesslink", 1);
  create();
  // Type 4 is what makes Show display note 1016; for other types it is hidden.
  EXPECT_EQ(set_using(4), TRUE);
  ASSERT_EQ(call(kShow), TRUE);
  pump();
  const HWND w = window();
  ASSERT_NE(w, nullptr);
  // The separator before the column and the column's note stay, inside the window.
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(w, 1026)));
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(w, 1016)));
  RECT note{}, client{};
  GetWindowRect(GetDlgItem(w, 1016), &note);
  // The note's rectangle is in screen coordinates and must be mapped to the window's before it is
  // compared with the client area.
  MapWindowPoints(nullptr, w, reinterpret_cast<POINT*>(&note), 2);
  GetClientRect(w, &client);
  EXPECT_LE(note.right, client.right);
  EXPECT_GT(note.left, 0);
  call(kHide);
}

TEST_F(PanelTest, InJapaneseThePanelHasItsJapaneseTexts) {
  general("HardwareMIDI", 1);
  // The template is picked by language when the window is created, so the language is set before
  // the show call.
  platform::res::set_language(LANGID_JAPANESE);
  create();
  ASSERT_EQ(call(kShow), TRUE);
  pump();
  const HWND w = FindWindow(nullptr, "ボリューム コントロール");
  // English is put back before the assertion, so a failure there can't leave Japanese selected.
  platform::res::set_language(LANGID_ENGLISH_US);
  ASSERT_NE(w, nullptr);
  char text[64] = {};
  GetWindowText(GetDlgItem(w, 1010), text, sizeof text);
  EXPECT_STREQ(text, "ミュート");
  call(kHide);
}

TEST_F(PanelTest, TheLibraryCarriesItsLoudspeakerIconAtBothSizes) {
  create();  // loads the library
  for (int size : {32, 16}) {
    SCOPED_TRACE(size);
    HICON icon = static_cast<HICON>(
        LoadImage("LevelPanel", MAKEINTRESOURCE(137), IMAGE_ICON, size, size, 0));
    ASSERT_NE(icon, nullptr);
    platform::gdi::Surface picture;
    ASSERT_TRUE(platform::ui::icon_picture(icon, picture));
    EXPECT_EQ(picture.width, size);
    // This pixel's centre falls in the cone at both sizes: (15.5, 16.5) on the drawing's 32 unit
    // grid for the large picture and (15, 17) for the small one.
    EXPECT_EQ(picture.at(size / 2 - 1, size / 2) & 0xFFFFFF, 0x202020u);  // the cone
    // The top byte is the alpha, which is 0 wherever the drawing has neither loudspeaker nor wave.
    EXPECT_EQ(picture.at(0, 0) >> 24, 0u);                                // the corner sees through
    DestroyIcon(icon);
  }
}

}  // namespace

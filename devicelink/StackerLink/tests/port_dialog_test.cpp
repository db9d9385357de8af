// The port dialog's pictures in both languages, COM2 chosen.
#include <gtest/gtest.h>

#include <filesystem>

#include "devicelink/SerialPortDialog.h"
#include "platform/gdi/surface.h"
#include "platform/resources.h"
#include "platform/ui.h"
#include "testkit/golden.h"

// Creates the dialog once per language, captures its window and compares the picture with that
// language's golden file. The language is set before the dialog exists, and English is set again
// at the end.
TEST(SerialPortDialog, LooksAsDesignedInEnglishAndJapanese) {
  for (const auto& [lang, golden] : {std::pair{LANGID_ENGLISH_US, "port_dialog_en.png"},
                                     std::pair{LANGID_JAPANESE, "port_dialog_ja.png"}}) {
    SCOPED_TRACE(golden);
    platform::res::set_language(lang);
    SerialPortDialog dialog;
    dialog.m_nPort = 1;
    ASSERT_TRUE(dialog.Create());
    dialog.ShowWindow(SW_SHOW);
    // UpdateWindow paints directly instead of through the message queue, which this test does not
    // run before the capture.
    UpdateWindow(dialog.m_hWnd);
    platform::gdi::Surface shot;
    ASSERT_TRUE(platform::ui::capture_window(dialog.m_hWnd, shot));
    testkit::expect_golden(shot, std::filesystem::path(STACKERLINK_GOLDENS) / golden);
    dialog.DestroyWindow();
  }
  platform::res::set_language(LANGID_ENGLISH_US);
}

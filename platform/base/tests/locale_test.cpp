/*
 * Maps locale names to Windows language identifiers, first directly and then through the
 * environment variables that select the user's locale.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/locale.h"

TEST(Locale, LanguageOfLocaleNames) {
  EXPECT_EQ(PRIMARYLANGID(platform::lcid_of_locale_name("ja_JP.UTF-8")), LANG_JAPANESE);
  EXPECT_EQ(PRIMARYLANGID(platform::lcid_of_locale_name("ko_KR.UTF-8")), LANG_KOREAN);
  // Compared as a whole, because the primary language alone would not tell zh_TW from zh_CN.
  EXPECT_EQ(platform::lcid_of_locale_name("zh_TW.UTF-8"), 0x0404u);
  EXPECT_EQ(PRIMARYLANGID(platform::lcid_of_locale_name("zh_CN")), LANG_CHINESE);
  EXPECT_EQ(platform::lcid_of_locale_name("C"), 0x0409u);
  EXPECT_EQ(platform::lcid_of_locale_name(""), 0x0409u);
}

TEST(Locale, UserDefaultFollowsTheEnvironment) {
  setenv("LC_ALL", "", 1);
  setenv("LC_MESSAGES", "", 1);
  setenv("LANG", "ja_JP.UTF-8", 1);
  EXPECT_EQ(PRIMARYLANGID(GetUserDefaultLCID()), LANG_JAPANESE);
  // LANG still says Japanese, so an English result shows that LC_ALL takes precedence.
  setenv("LC_ALL", "C.UTF-8", 1);
  EXPECT_EQ(PRIMARYLANGID(GetUserDefaultLCID()), LANG_ENGLISH);
}

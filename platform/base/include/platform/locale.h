// The user's default locale, as the suite asks for it: a locale id whose low 10 bits
// are the primary language (Japanese 0x11, Korean 0x12, Chinese 0x04, English 0x09).
// Taken from LC_ALL, LC_MESSAGES or LANG (the first that is set): "ja_JP.UTF-8" is
// Japanese; "C", "POSIX" and anything unknown are English (United States).
#pragma once

#include <string_view>

#include "platform/types.h"

using LCID = DWORD;
using LANGID = WORD;

constexpr WORD LANG_CHINESE = 0x04;
constexpr WORD LANG_ENGLISH = 0x09;
constexpr WORD LANG_JAPANESE = 0x11;
constexpr WORD LANG_KOREAN = 0x12;

constexpr WORD PRIMARYLANGID(DWORD lcid) { return static_cast<WORD>(lcid & 0x3FF); }

LCID GetUserDefaultLCID();

namespace platform {
// The locale id of a POSIX locale name ("ja_JP.UTF-8", "zh_TW", "C").
LCID lcid_of_locale_name(std::string_view name);
}  // namespace platform

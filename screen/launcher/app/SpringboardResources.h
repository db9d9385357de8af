// The launcher's resources: templates, menus, strings, pictures and commands, named once.
#pragma once

namespace springboard {

inline constexpr const char* kModule = "Springboard";

inline constexpr unsigned kAboutTemplate = 100;
inline constexpr unsigned kBarTemplate = 102;
inline constexpr unsigned kStringNoUILibrary = 104;
inline constexpr unsigned kStringTitle = 105;
inline constexpr unsigned kStringClose = 106;
inline constexpr unsigned kMenuBar = 106;
inline constexpr unsigned kIconMain = 128;
inline constexpr unsigned kBitmapBar = 130;

inline constexpr unsigned kCommandPlaybackSetup = 32772;
inline constexpr unsigned kCommandHelp = 32773;
inline constexpr unsigned kCommandAbout = 32774;
inline constexpr unsigned kCommandExit = 2;  // the cancel command: the "X" button and Exit

inline constexpr unsigned kAboutText = 1001;

void RegisterResources();

}  // namespace springboard

// The outside UI library's automation objects, as the suite creates them: their class
// ids, program ids and the dispatch ids of their calls.
#pragma once

#include "platform/com/guid.h"

namespace outside::uilibrary {

using platform::com::guid;
// Start-up registration: dispid 1 (I4 instance, I4 application value, text product).
inline constexpr CLSID CLSID_UILibrary = guid("{14A55B35-246A-11D3-B1D5-00105A1F4184}");
// Start-up object of library modules: dispid 1 (I4, I4) or (I4, I4, text).
inline constexpr CLSID CLSID_UIStartup = guid("{FB99C639-B3F9-11D2-B14C-00105A1F4184}");
// Window-class object: dispid 1 (text class name).
inline constexpr CLSID CLSID_UIWindowClass = guid("{D18913A6-C6D1-11D2-B163-00105A1F4184}");
// Button skins: dispid 1 (five I4, PI4 cookie) registers a control; dispid 2 (I4 cookie,
// I4 state) sets its state.
inline constexpr CLSID CLSID_UIButtonSkin = guid("{6CDC22A2-B1E1-11D2-B14B-00105A1F4184}");
inline constexpr const char* kProgIdButtonSkin = "KovaPlexora.TovanWindowsCustomControl.1";
inline constexpr CLSID CLSID_UITextButton = guid("{73E8BB08-C099-11D2-B15B-00105A1F4184}");
inline constexpr const char* kProgIdTextButton = "KovaPlexora.TovanDelegateText.1";
inline constexpr CLSID CLSID_UIBitmapButton = guid("{2CA0FE74-C27C-11D2-B15D-00105A1F4184}");
// Colour scheme: dispid 1 (I4 index, PI4 colour), dispid 2 (I4 code, I4 kind, I4 extra,
// PI4 colour); 0 means the colour was written.
inline constexpr CLSID CLSID_UIColourScheme = guid("{0F006B1C-C00B-11D2-B15A-00105A1F4184}");

}  // namespace outside::uilibrary

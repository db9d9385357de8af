// The file-type and AutoPlay associations, their saved previous values, the desktop
// entries and the start-up shortcut.
#include <strings.h>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <system_error>
#include <vector>

#include "PlaybackPrefs.h"
#include "platform/com/com.h"
#include "platform/com/object.h"
#include "platform/registry.h"
#include "platform/resources.h"
#include "platform/shell/files.h"
#include "platform/shell/shellapi.h"
#include "platform/text.h"

namespace playbackprefs {

namespace fs = std::filesystem;

namespace {

constexpr const char* kZentaro = "Software\\Kova Corporation\\Zentaro\\";
// Holds one value for each replaced HKEY_CLASSES_ROOT key, named by that key's path. InitInstance
// takes the existence of this same key as the sign that the first run is over, so the path must
// stay equal to the constant in PlaybackPrefs.cpp.
constexpr const char* kSavedKey = "Software\\Kova Corporation\\Zentaro\\FileTypes";
constexpr const char* kDefaultsKey = "Software\\Kova Corporation\\Zentaro\\PlaybackPrefs";
constexpr size_t kMaxValue = 260;

// A file class with the extensions that should point to it and the box that governs it. Several
// classes may share a box: kAudio covers SoundRec, AIFFFile and AUFile.
struct FileClass {
  const char* key;
  std::vector<const char*> extensions;
  Box box;
};
const FileClass kClasses[] = {
    {"avifile", {".avi"}, kAvi},
    {"movfile", {".mov", ".qt"}, kQuickTime},
    {"mpegfile", {".mpeg", ".mpg", ".mpe", ".mpa", ".m1v", ".mp2", ".mp3", ".enc"}, kMpeg},
    {"midfile", {".rmi", ".mid", ".smf"}, kMidi},
    {"cdafile", {".cda"}, kCd},
    {"SoundRec", {".wav"}, kAudio},
    {"AIFFFile", {".aiff", ".aif", ".aifc"}, kAudio},
    {"AUFile", {".au", ".snd"}, kAudio},
};

// One default value as stored: its type and bytes.
struct Stored {
  // The type is kept beside the bytes so that a value such as REG_EXPAND_SZ goes back as what it
  // was.
  DWORD type = REG_SZ;
  std::string data;
};

std::optional<Stored> read_default(HKEY root, const std::string& key) {
  platform::registry::Value v;
  if (platform::registry::read_value(root, key, "", v) != ERROR_SUCCESS ||
      v.data.size() > kMaxValue)
    return std::nullopt;
  return Stored{v.type, v.data};
}

// A stored value as text (without its terminating zero); empty when missing.
std::string as_text(const std::optional<Stored>& s) {
  if (!s) return {};
  const size_t end = s->data.find('\0');
  return end == std::string::npos ? s->data : s->data.substr(0, end);
}

std::string read_text(HKEY root, const std::string& key) {
  return as_text(read_default(root, key));
}

// Tells a missing key from one whose default value is empty; read_text gives an empty string for
// both.
bool key_exists(HKEY root, const std::string& key) {
  HKEY h = nullptr;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
  RegCloseKey(h);
  return true;
}

// Creates the key, parents included, when it is missing. The bytes are stored exactly as given, so
// text must come with its terminating zero, which with_zero adds.
void write_value(HKEY root, const std::string& key, const char* name, DWORD type,
                 const std::string& data) {
  HKEY h = nullptr;
  if (RegCreateKeyExA(root, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                      &h, nullptr) != ERROR_SUCCESS)
    return;
  RegSetValueExA(h, name, 0, type, reinterpret_cast<const BYTE*>(data.data()),
                 static_cast<DWORD>(data.size()));
  RegCloseKey(h);
}

std::string with_zero(const std::string& text) { return text + '\0'; }

// Ignores ASCII case, as extensions and class names are compared in the registry's manner. The
// sizes are compared first so that a mere prefix does not match.
bool same_text(const std::string& a, const std::string& b) {
  return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

// Makes the default value of HKCR `key` this program's `value` (associate), or gives the
// saved value back when the key still holds ours (restore).
void set_value(bool associate, const std::string& key, const std::string& value) {
  if (associate) {
    const auto current = read_default(HKEY_CLASSES_ROOT, key);
    // Stopping here when the value is already ours protects the saved one: a second Apply would
    // otherwise save our own value as the previous one, and unticking would then give that back.
    if (same_text(as_text(current), value)) return;
    // A missing value is saved as an empty string, one zero byte, so that a later restore finds an
    // entry for this key.
    const Stored previous = current.value_or(Stored{REG_SZ, std::string(1, '\0')});
    // Saved before the overwrite below. If ".avi" held "OldClass", the saved key now gets a value
    // named ".avi" with "OldClass", and ".avi" then becomes "avifile".
    write_value(HKEY_LOCAL_MACHINE, kSavedKey, key.c_str(), previous.type, previous.data);
    write_value(HKEY_CLASSES_ROOT, key, "", REG_SZ, with_zero(value));
    return;
  }
  // Without a saved value this program has nothing to give back, so applying a box that was never
  // ticked leaves the key alone.
  platform::registry::Value saved;
  if (platform::registry::read_value(HKEY_LOCAL_MACHINE, kSavedKey, key, saved) != ERROR_SUCCESS)
    return;
  // If another program has taken the key since, its value stays. The saved value is dropped below
  // in either case, so the next tick saves whatever is there then.
  if (read_text(HKEY_CLASSES_ROOT, key) == value)
    write_value(HKEY_CLASSES_ROOT, key, "", saved.type, saved.data);
  HKEY h = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSavedKey, 0, KEY_WRITE, &h) == ERROR_SUCCESS) {
    RegDeleteValueA(h, key.c_str());
    RegCloseKey(h);
  }
}

// The verb table: the subkeys of a class's "shell" key and the values they take.
std::vector<std::pair<std::string, std::string>> verbs(const Commands& c) {
  // The key of a verb holds its menu text and its "command" subkey the command line. The names are
  // relative to the class's "shell" key.
  return {{"open", c.open_text},
          {"play", c.play_text},
          {"open\\command", c.open},
          {"play\\command", c.play}};
}

bool class_in_place(const FileClass& cls, const Commands& c) {
  // Every extension must point to the class, but a verb is checked only where its key exists,
  // because apply_associations fills only existing verb keys. A class without a "play" key can
  // thus still count as in place.
  for (const char* ext : cls.extensions)
    if (!same_text(read_text(HKEY_CLASSES_ROOT, ext), cls.key)) return false;
  const std::string shell = std::string(cls.key) + "\\shell\\";
  for (const auto& [verb, value] : verbs(c))
    if (key_exists(HKEY_CLASSES_ROOT, shell + verb) &&
        read_text(HKEY_CLASSES_ROOT, shell + verb) != value)
      return false;
  return true;
}

// current_state passes only keys that stand in kClasses, so the last line merely gives the
// function a result on every path. A key renamed in the table must be renamed there as well.
const FileClass& file_class(const char* key) {
  for (const FileClass& cls : kClasses)
    if (std::string(cls.key) == key) return cls;
  return kClasses[0];
}

std::string installed_path(const char* section) {
  platform::registry::Value v;
  if (platform::registry::read_value(HKEY_LOCAL_MACHINE, std::string(kZentaro) + section,
                                     "InstalledPath", v) != ERROR_SUCCESS)
    return {};
  return as_text(Stored{v.type, v.data});
}

// An installed program's path as the command lines quote it (cut to 260 characters).
std::string quoted_path(const char* section) {
  std::string path = installed_path(section);
  if (path.size() > kMaxValue) path.resize(kMaxValue);
  return '"' + path + '"';
}

// ---- desktop entries ----------------------------------------------------------------

// Each ticked type's entry: which program it starts and for which MIME types.
struct Entry {
  Box box;
  const char* name;
  bool bar;  // else the drive check tool
  const char* mime_types;
};
// kCd has two entries, one for track files opened by the bar and one for an inserted disc handled
// by the drive check tool. The names become file names that remove_entry rebuilds, so renaming one
// would leave the old file behind.
const Entry kEntries[] = {
    {kAvi, "zentaro-orvex-avi", true, "video/x-msvideo;video/avi;"},
    {kQuickTime, "zentaro-orvex-quicktime", true, "video/quicktime;"},
    {kMpeg, "zentaro-orvex-mpeg", true, "video/mpeg;audio/mpeg;audio/x-mp2;"},
    {kMidi, "zentaro-orvex-midi", true, "audio/midi;audio/x-midi;"},
    {kCd, "zentaro-orvex-cd", true, "application/x-cda;"},
    {kCd, "zentaro-driveaudit-cd", false, "x-content/audio-cdda;"},
    {kAudio, "zentaro-orvex-audio", true,
     "audio/x-wav;audio/wav;audio/x-aiff;audio/aiff;audio/basic;"},
    {kDvd, "zentaro-driveaudit-dvd", false, "x-content/video-dvd;"},
};

// The entry's text: the program started with the chosen file; empty when the program's
// path does not name a file here.
std::string entry_text(const Entry& e) {
  platform::shell::LinkInfo link;
  link.target = installed_path(e.bar ? "Orvex" : "DriveAudit");
  if (link.target.empty()) return {};
  DWORD error = 0;
  std::string text = platform::shell::desktop_entry(link, e.bar ? "Orvex" : "DriveAudit", &error);
  // The match begins at the line break before "Exec=", so the search for the end of that line
  // starts one character later. "Exec=prog" becomes "Exec=prog %f", where %f stands for the chosen
  // file.
  const size_t exec = text.find("\nExec=");
  if (text.empty() || exec == std::string::npos) return {};
  text.insert(text.find('\n', exec + 1), " %f");
  // NoDisplay keeps the entry out of the menus while it is still offered for its MIME types.
  return text + "MimeType=" + e.mime_types + "\nNoDisplay=true\n";
}

void write_entry(const Entry& e) {
  const std::string text = entry_text(e);
  if (text.empty()) return;
  std::error_code ec;
  const fs::path folder = entry_folder();
  fs::create_directories(folder, ec);
  const fs::path file = folder / (std::string(e.name) + ".desktop");
  // Written under a temporary name in the same folder and then renamed, so a desktop reading the
  // folder meets the old entry or the complete new one, not half a file.
  const fs::path part = folder / (std::string(e.name) + ".desktop.part");
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out << text;
    // This one test also catches a folder that could not be made and a file that could not be
    // opened, since the stream stays failed from then on. The inner block closes the file before
    // the rename.
    if (!out.flush()) {
      fs::remove(part, ec);
      return;
    }
  }
  fs::rename(part, file, ec);
  if (ec) fs::remove(part, ec);
}

void remove_entry(const Entry& e) {
  std::error_code ec;
  // With the error code given, a file that is not there is no error and nothing is thrown, so
  // unticked types can be cleared on every apply.
  fs::remove(entry_folder() / (std::string(e.name) + ".desktop"), ec);
}

std::string startup_link_path() {
  char folder[MAX_PATH] = {};
  // TRUE asks for the folder to be created when it does not exist yet.
  if (!SHGetSpecialFolderPathA(nullptr, folder, CSIDL_COMMON_STARTUP, TRUE)) return {};
  std::string path = folder;
  if (!path.empty() && path.back() != '\\') path += '\\';
  return path + platform::res::find_string(kModule, IDS_STARTUP_LINK).value_or("Springboard.lnk");
}

}  // namespace

Commands read_commands() {
  Commands c;
  const std::string verbs_text =
      platform::res::find_string(kModule, IDS_VERBS).value_or("&Open\\&Play");
  // "&Open\&Play" splits at 5 into "&Open" and "&Play". Without a backslash the whole string
  // becomes the open text and the play text is empty.
  const size_t at = verbs_text.find('\\');
  c.open_text = verbs_text.substr(0, at);
  c.play_text = at == std::string::npos ? std::string() : verbs_text.substr(at + 1);
  const std::string bar = quoted_path("Orvex");
  c.open = bar + " %1";
  c.play = bar + " /Mode:0 %1";
  c.disc_play = quoted_path("DriveAudit") + " %1";
  return c;
}

// The command lines compared here contain the installed path, so an association written for
// another folder reads as not in place and its box comes up unticked.
Boxes current_state(const Commands& c) {
  Boxes b{};
  b[kAvi] = class_in_place(file_class("avifile"), c);
  b[kQuickTime] = class_in_place(file_class("movfile"), c);
  b[kMpeg] = class_in_place(file_class("mpegfile"), c);
  b[kMidi] = class_in_place(file_class("midfile"), c);
  b[kCd] = class_in_place(file_class("cdafile"), c) &&
           read_text(HKEY_CLASSES_ROOT, "AudioCD\\shell\\play\\command") == c.disc_play;
  // One box stands for three classes, and it is ticked only when all three are in place.
  b[kAudio] = class_in_place(file_class("SoundRec"), c) &&
              class_in_place(file_class("AUFile"), c) && class_in_place(file_class("AIFFFile"), c);
  b[kDvd] = read_text(HKEY_CLASSES_ROOT, "DVD\\shell\\play\\command") == c.disc_play;
  return b;
}

namespace {
bool default_ticked(const char* name) {
  platform::registry::Value v;
  if (platform::registry::read_value(HKEY_LOCAL_MACHINE, kDefaultsKey, name, v) != ERROR_SUCCESS)
    return false;
  // Any byte other than zero counts as a tick, whatever the value's type: a DWORD 1 ticks the box,
  // while a DWORD 0 or an empty value does not.
  return v.data.find_first_not_of('\0') != std::string::npos;
}
}  // namespace

Boxes first_run_defaults() {
  Boxes b{};
  // In the order of Box, since the loop uses the same index for the name and the tick.
  const char* names[kBoxCount] = {"DefaultSelectAVI",  "DefaultSelectQT", "DefaultSelectMPEG",
                                  "DefaultSelectMIDI", "DefaultSelectCD", "DefaultSelectAudio",
                                  "DefaultSelectDVD"};
  for (int i = 0; i < kBoxCount; ++i) b[static_cast<size_t>(i)] = default_ticked(names[i]);
  return b;
}

bool first_run_startup_default() { return default_ticked("DefaultSelectStartup"); }

void apply_associations(const Boxes& ticked, const Commands& c) {
  for (const FileClass& cls : kClasses) {
    const bool on = ticked[cls.box];
    for (const char* ext : cls.extensions) set_value(on, ext, cls.key);
    const std::string shell = std::string(cls.key) + "\\shell";
    // The default value of "shell" names the verb a double click runs.
    set_value(on, shell, "play");
    // A ddeexec key makes the shell pass the file on by DDE instead of relying on the command line
    // alone, so it has to go for our commands to take effect as written.
    if (on) {
      RegDeleteTreeA(HKEY_CLASSES_ROOT, (shell + "\\open\\ddeexec").c_str());
      RegDeleteTreeA(HKEY_CLASSES_ROOT, (shell + "\\play\\ddeexec").c_str());
    }
    // Only verbs the class already has are changed. Without the test, set_value would create the
    // missing keys and add verbs to the class.
    for (const auto& [verb, value] : verbs(c))
      if (key_exists(HKEY_CLASSES_ROOT, shell + "\\" + verb))
        set_value(on, shell + "\\" + verb, value);
  }
  set_value(ticked[kQuickTime], "MOVFile\\DefaultIcon", "quartz.dll,-101");
  set_value(ticked[kCd], "AudioCD\\shell\\play\\command", c.disc_play);
  set_value(ticked[kCd], "AudioCD\\shell\\play", c.play_text);
  set_value(ticked[kDvd], "DVD\\shell\\play\\command", c.disc_play);
  set_value(ticked[kDvd], "DVD\\shell\\play", c.play_text);
  set_value(ticked[kDvd], "DVD\\shell", "play");
  // Must follow the restores above. Where no DVD handler existed before the tick, they leave the
  // command empty, and the whole class is removed; a former handler's command is not empty and
  // keeps it.
  if (read_text(HKEY_CLASSES_ROOT, "DVD\\shell\\play\\command").empty())
    RegDeleteTreeA(HKEY_CLASSES_ROOT, "DVD");
  for (const Entry& e : kEntries) {
    if (ticked[e.box])
      write_entry(e);
    else
      remove_entry(e);
  }
}

fs::path entry_folder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  // The XDG rules accept only an absolute path here; anything else falls through to the default
  // under the home folder.
  if (data && *data == '/') return fs::path(data) / "applications";
  const char* home = std::getenv("HOME");
  return fs::path(home ? home : "") / ".local/share/applications";
}

bool startup_link_exists() {
  const std::string path = startup_link_path();
  // Looks only for the link file by name; where it points is not examined.
  return !path.empty() && GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void set_startup_link(bool on) {
  const std::string path = startup_link_path();
  if (path.empty()) return;
  if (!on) {
    DeleteFileA(path.c_str());
    return;
  }
  const std::string target = installed_path("Launcher");
  if (target.empty()) return;
  platform::com::ComPtr<IShellLinkA> link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                              link.out())))
    return;
  link->SetPath(target.c_str());
  // The launcher starts in its own folder, which is everything before the last backslash:
  // "C:\Apps\run.exe" gives "C:\Apps".
  const size_t slash = target.rfind('\\');
  if (slash != std::string::npos) link->SetWorkingDirectory(target.substr(0, slash).c_str());
  platform::com::ComPtr<IPersistFile> file;
  if (link->QueryInterface(IID_IPersistFile, file.out()) != S_OK) return;
  const std::u16string wide = platform::text::utf8_to_utf16(path);
  // COM file names are UTF-16 while the paths here are UTF-8, hence the conversion. An existing
  // link of that name is written anew.
  file->Save(reinterpret_cast<LPCOLESTR>(wide.c_str()), TRUE);
}

}  // namespace playbackprefs

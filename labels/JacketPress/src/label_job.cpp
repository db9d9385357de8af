/*
 * Turns the chosen template and the package's texts into a label file and starts the label tool on
 * it. The run method goes through the steps in order: load the saved styles, locate the template
 * and its companion file, check that the contents fit, copy the companion to the temporary folder,
 * append the texts, launch. The fit check may change the template's font, so it has to come before
 * the texts are written. A step that fails or is cancelled ends the run before the tool starts.
 */
#include "labels/label_job.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/controls/message_box.h"
#include "platform/kernel/process.h"
#include "platform/paths.h"
#include "platform/shell/files.h"
#include "resources.h"

namespace {

constexpr const char* kMaker = "Kova Corporation";

// The whole file, or false when it cannot be read.
bool read_file(const CString& path, std::string& bytes) {
  const auto native = platform::path::to_native(path);
  if (!native) return false;
  std::FILE* file = std::fopen(native->c_str(), "rb");
  if (!file) return false;
  char buffer[4096];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
  // fread returns 0 both at the end and on an error, so the error flag decides, and it must be
  // read before the file is closed.
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  return !failed;
}

}  // namespace

// A registered ExePath wins and is taken as it stands. Otherwise the path is built from the root
// folder of the main program, provided its version is new enough. `path` is set only on success.
bool label_job::find_label_tool(CString& path) {
  label_registry tool;
  tool.set_key(kMaker, "PhotoTag", "");
  if (tool.read_string("ExePath", path)) return true;
  label_registry photo;
  photo.set_key(kMaker, "Imagloom", "");
  CString root;
  if (!photo.read_string("RootPath", root)) return false;
  // The versions before 3.0 have no label tool that reads label files.
  const CString last = root.Right(3);
  if (last == "2.0" || last == "2.5") return false;
  // With or without a trailing backslash in the registry, "D:\App" and "D:\App\" both lead to
  // "D:\App\version.txt".
  if (root.empty() || root.back() != '\\') root += "\\";
  std::string version;
  if (!read_file(root + "version.txt", version)) return false;
  if (version.find("Version=3.0.00") != std::string::npos) return false;
  path = root + "Goodies\\PhotoTag.exe";
  return true;
}

bool label_job::start_label_tool(const CString& label_file) const {
  CString tool;
  if (!find_label_tool(tool)) return false;
  const auto program = platform::kernel::resolve_program(tool);
  if (!program) return false;
  platform::kernel::LaunchRequest request;
  request.program = *program;
  // The list begins with the tool's own path, by convention the first argument of a process. The
  // jacket comes last and is left out when empty, so no blank argument is passed.
  request.args = {tool, "-t", labels::res::string(labels::res::kUntitled), "/d", label_file};
  if (!texts_.jacket.IsEmpty()) request.args.push_back(texts_.jacket);
  return platform::kernel::start_process(request) != nullptr;
}

bool label_job::prepare_label_file(CString companion, const label_template* t,
                                   CString& label_file) const {
  char folder[260] = {};
  const DWORD length = GetTempPathA(259, folder);
  // GetTempPathA returns 0 on failure and the size it needs when the buffer is too small. On
  // success the folder ends in a backslash, so the file name can follow directly.
  if (length == 0 || length >= 259) return false;
  const CString path = CString(folder) + "PRT.plm";
  // FALSE lets the copy replace the file of an earlier run, which has the same fixed name.
  if (!CopyFileA(companion, path, FALSE)) return false;
  if (!write_label_texts(t, path)) return false;
  label_file = path;
  return true;
}

bool label_job::write_label_texts(const label_template* t, const CString& label_file) const {
  const auto native = platform::path::to_native(label_file);
  if (!t || !native) return false;
  // Append mode keeps the companion's content and puts the texts after it.
  std::FILE* file = std::fopen(native->c_str(), "ab");
  if (!file) return false;
  if (!texts_.package.IsEmpty()) t->write_package_text(file, texts_.package);
  if (!texts_.creator.IsEmpty()) t->write_creator_text(file, texts_.creator);
  // Three passes write names, then orders, then durations, each record with its line index.
  for_each_line(texts_.names,
                [&](int i, const CString& line) { t->write_contents_line(file, i, line); });
  for_each_line(texts_.orders,
                [&](int i, const CString& line) { t->write_order_line(file, i, line); });
  for_each_line(texts_.durations,
                [&](int i, const CString& line) { t->write_duration_line(file, i, line); });
  // Buffered text may reach the disk only here, so a full disk can first show up in this result.
  return std::fclose(file) == 0;
}

void label_job::count_content_lines(int& count) const {
  count = 0;
  // Blank lines take no part in the count: "A", "", "B" gives 2.
  for_each_line(texts_.names, [&](int, const CString& line) { count += line.IsEmpty() ? 0 : 1; });
}

bool label_job::check_contents_fit(label_template* t) const {
  using labels::res::string;
  if (!t->has_contents_rects()) return true;
  int count = 0;
  count_content_lines(count);
  int capacity = 0;
  // Without a capacity there is nothing to measure the contents against.
  if (!t->line_capacity(label_block::contents, capacity, -1, -1.0f) || count <= capacity)
    return true;
  CString face, style;
  int size = 0;
  float pitch = 0;
  if (!t->get_font(label_block::contents, face, style, size, pitch)) return true;
  // Only a trial size shrinks here; the template keeps its font until the user agrees. With 12
  // lines, size 10 and capacities of 10, 11 and 12 at sizes 10, 9 and 8, the loop stops at 8.
  int tried = size;
  while (count > capacity && tried > 1) {
    --tried;
    t->line_capacity(label_block::contents, capacity, tried, pitch);
  }
  // Even size 1 is too large, so the user can only go on with too many lines or cancel.
  if (count > capacity) {
    return MessageBox(owner_, string(labels::res::kTooManyMessage),
                      string(labels::res::kTooManyCaption),
                      MB_OKCANCEL | MB_ICONEXCLAMATION) == IDOK;
  }
  // Yes stores the reduced size in the template, No goes on with the old one, and Cancel stops the
  // run.
  switch (MessageBox(owner_, string(labels::res::kReduceFontMessage),
                     string(labels::res::kFontSizeCaption), MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
    case IDYES: t->set_font(label_block::contents, face, style, tried, pitch); return true;
    case IDNO: return true;
    default: return false;
  }
}

label_job::outcome label_job::run(template_catalog& catalog, const CString& media,
                                  const CString& sheet) {
  catalog.load_styles(media, sheet);
  CString path;
  if (!catalog.template_path(media, sheet, path)) return outcome::stopped;
  const CString companion = companion_path(path);
  label_template* t = catalog.find_template(media, sheet);
  if (!t || !check_contents_fit(t)) return outcome::stopped;
  CString label_file;
  if (!prepare_label_file(companion, t, label_file)) return outcome::stopped;
  return start_label_tool(label_file) ? outcome::started : outcome::tool_failed;
}

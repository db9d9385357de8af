// The label job: the texts of one package turned into a label file for the chosen
// template, handed to the outside label tool.
#pragma once

#include <utility>

#include "labels/label_template.h"
#include "platform/cstring.h"
#include "platform/types.h"

// The texts of one package. The three lists hold one line per content, each ended by a
// line feed.
struct label_texts {
  CString jacket;  // cover picture path; may be empty
  CString package;
  CString creator;
  CString names;
  CString orders;
  CString durations;
  bool preselect_md = false;
};

class label_job {
 public:
  explicit label_job(label_texts texts) : texts_(std::move(texts)) {}

  const label_texts& texts() const { return texts_; }
  // The window that owns the job's message boxes.
  void set_owner(HWND owner) { owner_ = owner; }

  // The label tool's path, when a usable version is installed.
  static bool find_label_tool(CString& path);
  // Starts the label tool on the label file, each value one argument; false when the tool
  // cannot be found or started.
  bool start_label_tool(const CString& label_file) const;
  // Copies the companion file to "PRT.plm" in the temporary folder and appends the texts.
  bool prepare_label_file(CString companion, const label_template* t, CString& label_file) const;
  bool write_label_texts(const label_template* t, const CString& label_file) const;
  // Whether printing may go on when the contents do not fit: the user may let the font
  // size of the contents shrink until they do.
  bool check_contents_fit(label_template* t) const;
  void count_content_lines(int& count) const;

  // The whole job for the chosen template, its styles loaded from the registry first.
  enum class outcome { started, stopped, tool_failed };
  outcome run(template_catalog& catalog, const CString& media, const CString& sheet);

 private:
  label_texts texts_;
  HWND owner_ = nullptr;
};

// Splits a list at its line feeds and hands each line with its index (from 0) to `each`;
// empty lines keep their index, a final line feed adds no line.
template <typename Each>
void for_each_line(const CString& list, Each each) {
  size_t pos = 0;
  int index = 0;
  while (pos < list.size()) {
    const size_t end = list.find('\n', pos);
    each(index++,
         CString(list.substr(pos, end == std::string::npos ? std::string::npos : end - pos)));
    if (end == std::string::npos) break;
    pos = end + 1;
  }
}

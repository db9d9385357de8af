// What the label maker remembers in the registry: the chosen medium and template, the
// template folders, and per template the fonts, colours and line pitch of its text blocks.
// Every read looks under the current user first, then under the local machine; writes go
// to the current user.
#pragma once

#include "platform/cstring.h"
#include "platform/gdi/types.h"
#include "platform/types.h"

// A registry key "Software\<maker>\<family>[\<section>]\<subkey>", read value by value with
// names compared exactly (letter case included).
class label_registry {
 public:
  bool set_key(const CString& maker, const CString& family, const CString& section);
  // The key of `subkey` below the three levels; an empty subkey names the levels' own key.
  CString key_path(const CString& subkey) const;

  // The result is left unchanged when the value is missing.
  bool read_string(const char* name, CString& result, const CString& subkey = CString()) const;
  bool read_dword(const char* name, DWORD& result, const CString& subkey = CString()) const;
  bool write_string(const char* name, const CString& value,
                    const CString& subkey = CString()) const;
  bool write_dword(const char* name, DWORD value, const CString& subkey = CString()) const;
  // Makes the maker, family and section keys and the path's last level below them.
  bool create_key_path(const CString& path) const;
  // Name and data of value `index` of the machine's "TaiFilePath" key below the levels.
  bool enum_tai_file_path(DWORD index, CString& name, CString& data) const;

 private:
  // The data of value `name` under `path` of `root`, found by exact name.
  bool read_raw(const char* name, const CString& subkey, CString& data) const;
  bool write_raw(const char* name, DWORD type, const BYTE* data, DWORD size,
                 const CString& subkey) const;

  CString maker_, family_, section_;
};

// The label maker's own settings key, "Software\Kova Corporation\Zentaro\JacketPress".
class label_settings : public label_registry {
 public:
  label_settings();

  bool read_selected_media(CString& media) const;
  bool write_selected_media(const CString& media) const;
  // The template last chosen for `media`: the values "SelectedSheet0", "SelectedSheet1", ...
  // hold "<media>,<template>", numbered without gaps.
  bool read_selected_sheet(const CString& media, CString& sheet) const;
  bool write_selected_sheet(const CString& media, const CString& sheet) const;
  // The template folders, one per value of the machine's "TaiFilePath" key.
  bool first_template_folder(CString& folder);
  bool next_template_folder(CString& folder);

 private:
  int folder_index_ = 0;
};

inline constexpr COLORREF kUnsetColor = 0xFF000000u;

// The font, colours and line pitch of one text block: a template default set and a
// current set. A current value is unset while its face or style is empty, its size or
// pitch negative, or its colour kUnsetColor.
class text_block_style {
 public:
  text_block_style() { set_defaults(); }

  // The defaults the resources give: face, style, size and pitch of the strings, black
  // on white, transparent.
  void set_defaults();

  bool set_font(const CString& face, const CString& style, int size);
  bool set_default_font(const CString& face, const CString& style, int size);
  bool set_pitch(float pitch);
  bool set_default_pitch(float pitch);
  bool get_font(CString& face, CString& style, int& size) const;
  bool get_default_font(CString& face, CString& style, int& size) const;
  bool get_pitch(float& pitch) const;
  bool get_default_pitch(float& pitch) const;
  bool set_colors(COLORREF text, COLORREF back, int transparent);
  bool set_default_colors(COLORREF text, COLORREF back, int transparent);
  bool get_colors(COLORREF& text, COLORREF& back, int& transparent) const;
  bool get_default_colors(COLORREF& text, COLORREF& back, int& transparent) const;

  // The current set under the template's key, each value named by the block name
  // ("Package", "Contents", "Artist") followed by its own name.
  bool save_to_registry(const CString& title, const CString& block) const;
  // A missing value takes the default; the pitch is read for the contents block only.
  bool load_from_registry(const CString& title, const CString& block);

 private:
  int default_transparent_ = 1;
  COLORREF default_back_ = 0xFFFFFF;
  COLORREF default_text_ = 0x000000;
  int transparent_ = 1;
  COLORREF back_ = kUnsetColor;
  COLORREF text_ = kUnsetColor;
  CString face_;
  CString style_;
  int size_ = -1;
  float pitch_ = -1.0f;
  CString default_face_;
  CString default_style_;
  int default_size_ = 10;
  float default_pitch_ = 3.0f;
};

// The contents queued for recording onto the MiniDisc: a package record owning a vector
// of track records. Every field is an editable value that remembers the value it was last
// committed with, so that a whole package with all its tracks is accepted or rolled back
// in one call. Pure data: no deck, window or catalogue.
//
// Texts are the program's (UTF-8) except a track's disc title and wide title, which are
// the CP932 bytes written to the disc's two title sets.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "DiscTextConverter.h"
#include "catalog/packagemodel.h"

namespace deckplayer {

// An editable value: Set marks it changed when it differs from the committed value, and the
// mark stays (even when a later Set restores that value) until Commit or Revert.
template <typename T>
class CEditableValue {
 public:
  virtual ~CEditableValue() = default;
  virtual bool Set(const T& v) {
    m_current = v;
    if (!m_changed) m_changed = !(m_current == m_saved);
    return true;
  }
  virtual bool Get(T* out) const {
    if (!out) return false;
    *out = m_current;
    return true;
  }
  virtual bool Commit() {
    if (!m_changed) return false;
    m_saved = m_current;
    m_changed = false;
    return true;
  }
  virtual bool Revert() {
    if (!m_changed) return false;
    m_current = m_saved;
    m_changed = false;
    return true;
  }
  virtual bool IsChanged() const { return m_changed; }

 protected:
  bool m_changed = false;
  T m_current{};
  T m_saved{};
};

class CEditableText : public CEditableValue<std::string> {};

class CEditableNumber : public CEditableValue<long> {
 public:
  bool Equals(long v) const { return m_current == v; }
};

// Where a content plays from: form 0 none, 1 (text A), 2 (text B, number C) or 3 (numbers
// A, B, C: player 0 for the PC or the external player's number, disc, track).
class CContentSource {
 public:
  virtual ~CContentSource() = default;
  virtual bool CommitAll();
  virtual bool RevertAll();
  virtual bool SetForm1(const std::string& text);
  virtual bool GetForm1(std::string* text) const;
  virtual bool SetForm2(const std::string& text, long number);
  virtual bool GetForm2(std::string* text, long* number) const;
  virtual bool SetForm3(long a, long b, long c);
  virtual bool GetForm3(long* a, long* b, long* c) const;
  virtual bool GetForm(long* form) const;

 private:
  bool IsForm(long form) const { return m_form.Equals(form); }
  CEditableNumber m_form;
  CEditableText m_textA, m_textB;
  CEditableNumber m_numberA, m_numberB, m_numberC;
};

class CTrackRecordBase {
 public:
  virtual ~CTrackRecordBase() = default;
  virtual bool SetTitle(const std::string& v) { return m_title.Set(v); }
  virtual bool GetTitle(std::string* v) const { return m_title.Get(v); }
  virtual bool SetText2(const std::string& v) { return m_text2.Set(v); }
  virtual bool GetText2(std::string* v) const { return m_text2.Get(v); }
  virtual bool SetForm1(const std::string& t) { return m_source.SetForm1(t); }
  virtual bool GetForm1(std::string* t) const { return m_source.GetForm1(t); }
  virtual bool SetForm2(const std::string& t, long n) { return m_source.SetForm2(t, n); }
  virtual bool GetForm2(std::string* t, long* n) const { return m_source.GetForm2(t, n); }
  virtual bool SetForm3(long a, long b, long c) { return m_source.SetForm3(a, b, c); }
  virtual bool GetForm3(long* a, long* b, long* c) const { return m_source.GetForm3(a, b, c); }
  virtual bool GetForm(long* form) const { return m_source.GetForm(form); }
  virtual bool SetDuration(long v) { return m_duration.Set(v); }
  virtual bool GetDuration(long* v) const { return m_duration.Get(v); }
  virtual bool SetText3(const std::string& v) { return m_text3.Set(v); }
  virtual bool GetText3(std::string* v) const { return m_text3.Get(v); }
  virtual bool SetNumber2(long v) { return m_number2.Set(v); }
  virtual bool GetNumber2(long* v) const { return m_number2.Get(v); }
  virtual bool SetText4(const std::string& v) { return m_text4.Set(v); }
  virtual bool GetText4(std::string* v) const { return m_text4.Get(v); }
  virtual bool SetPackageId(long v) { return m_packageId.Set(v); }
  virtual bool GetPackageId(long* v) const { return m_packageId.Get(v); }
  virtual bool SetOrder(long v) { return m_order.Set(v); }
  virtual bool GetOrder(long* v) const { return m_order.Get(v); }
  virtual bool RevertAll();
  virtual bool CommitAll();

 private:
  CEditableText m_title, m_text2;
  CContentSource m_source;
  CEditableNumber m_duration;
  CEditableText m_text3;
  CEditableNumber m_number2;
  CEditableText m_text4;
  CEditableNumber m_packageId, m_order;
};

class CTrackRecord : public CTrackRecordBase {
 public:
  CTrackRecord() = default;
  explicit CTrackRecord(const CDiscTextConverter& converter) : m_converter(converter) {}
  bool RevertAll() override;
  bool CommitAll() override;
  virtual bool SetDiscTitle(const std::string& v) { return m_discTitle.Set(v); }
  virtual bool GetDiscTitle(std::string* v) const { return m_discTitle.Get(v); }
  virtual bool SetWideTitle(const std::string& v) { return m_wideTitle.Set(v); }
  virtual bool GetWideTitle(std::string* v) const { return m_wideTitle.Get(v); }
  // The title in the disc's single-byte / double-byte form, from the title.
  virtual bool MakeDiscTitle();
  virtual bool MakeWideTitle();

 private:
  CEditableText m_discTitle, m_wideTitle;
  CDiscTextConverter m_converter;
};

// The package with its tracks. It is the catalogue's package model, its operations
// answering from the fields in their order: the name, the picture, the kind, the code, the
// creator, the memo, the reference URL and title; per track the title, the second text
// (format), the source's three forms (file path; track of kind 2; player, disc and track of
// kind 3), the form itself (location kind), the duration, the third text (medium key), the
// second number (contents id) and the fourth text (memo).
class CPackageRecord : public CPackageModel {
 public:
  // Tracks are made with the tables of `converter` (default: the program's string table).
  CPackageRecord();
  explicit CPackageRecord(const CDiscTextConverter& converter);
  ~CPackageRecord() override;
  CPackageRecord(const CPackageRecord&) = delete;
  CPackageRecord& operator=(const CPackageRecord&) = delete;

  virtual bool RevertAll();
  virtual bool CommitAll();

  // The package's own values, in field order.
  virtual bool SetName(const std::string& v) { return m_name.Set(v); }
  bool GetName(CString* v) override { return GetText(m_name, v); }
  virtual bool SetPicture(const std::string& v) { return m_picture.Set(v); }
  bool GetPicture(CString* v) override { return GetText(m_picture, v); }
  virtual bool SetNumber1(long v) { return m_number1.Set(v); }
  virtual bool GetNumber1(long* v) const { return m_number1.Get(v); }
  virtual bool SetNumber2(long v) { return m_number2.Set(v); }
  virtual bool GetNumber2(long* v) const { return m_number2.Get(v); }
  virtual bool SetKind(const std::string& v) { return m_kind.Set(v); }
  bool GetKind(CString* v) override { return GetText(m_kind, v); }
  virtual bool SetCode(const std::string& v) { return m_code.Set(v); }
  bool GetCode(CString* v) override { return GetText(m_code, v); }
  virtual bool SetCreator(const std::string& v) { return m_creator.Set(v); }
  bool GetCreator(CString* v) override { return GetText(m_creator, v); }
  virtual bool SetMemo(const std::string& v) { return m_memo.Set(v); }
  bool GetMemo(CString* v) override { return GetText(m_memo, v); }
  virtual bool SetRefURL(const std::string& v) { return m_refUrl.Set(v); }
  bool GetRefURL(CString* v) override { return GetText(m_refUrl, v); }
  virtual bool SetRefTitle(const std::string& v) { return m_refTitle.Set(v); }
  bool GetRefTitle(CString* v) override { return GetText(m_refTitle, v); }

  // ---- The track vector ----
  virtual bool AppendTracks(int n);
  // Before index `at` (count appends); false when `at` is outside 0..count.
  virtual bool InsertTracks(int at, int n);
  // False when at < 0, n < 0 or at + n > count.
  virtual bool RemoveTracks(int at, int n);
  // `to` is a gap of the list before the move (0..count): the track lands before the track
  // that was at `to`, or at the end for count.
  virtual bool MoveTrack(int from, int to);
  virtual bool GetTrackCount(int* count) const;
  virtual bool RemoveAllTracks();

  // ---- Per track (false for an index outside 0..count-1) ----
  bool SetTrackTitle(int i, const std::string& v) { return At(i) && At(i)->SetTitle(v); }
  bool GetTrackTitle(int i, std::string* v) const { return At(i) && At(i)->GetTitle(v); }
  bool SetTrackText2(int i, const std::string& v) { return At(i) && At(i)->SetText2(v); }
  bool GetTrackText2(int i, std::string* v) const { return At(i) && At(i)->GetText2(v); }
  bool SetTrackForm1(int i, const std::string& t) { return At(i) && At(i)->SetForm1(t); }
  bool GetTrackForm1(int i, std::string* t) const { return At(i) && At(i)->GetForm1(t); }
  bool SetTrackForm2(int i, const std::string& t, long n) { return At(i) && At(i)->SetForm2(t, n); }
  bool GetTrackForm2(int i, std::string* t, long* n) const {
    return At(i) && At(i)->GetForm2(t, n);
  }
  bool SetTrackForm3(int i, long a, long b, long c) { return At(i) && At(i)->SetForm3(a, b, c); }
  bool GetTrackForm3(int i, long* a, long* b, long* c) const {
    return At(i) && At(i)->GetForm3(a, b, c);
  }
  bool GetTrackForm(int i, long* form) const { return At(i) && At(i)->GetForm(form); }
  bool SetTrackDuration(int i, long v) { return At(i) && At(i)->SetDuration(v); }
  bool GetTrackDuration(int i, long* v) const { return At(i) && At(i)->GetDuration(v); }
  bool SetTrackText3(int i, const std::string& v) { return At(i) && At(i)->SetText3(v); }
  bool GetTrackText3(int i, std::string* v) const { return At(i) && At(i)->GetText3(v); }
  bool SetTrackNumber2(int i, long v) { return At(i) && At(i)->SetNumber2(v); }
  bool GetTrackNumber2(int i, long* v) const { return At(i) && At(i)->GetNumber2(v); }
  bool SetTrackText4(int i, const std::string& v) { return At(i) && At(i)->SetText4(v); }
  bool GetTrackText4(int i, std::string* v) const { return At(i) && At(i)->GetText4(v); }
  bool SetTrackPackageId(int i, long v) { return At(i) && At(i)->SetPackageId(v); }
  bool GetTrackPackageId(int i, long* v) const { return At(i) && At(i)->GetPackageId(v); }
  bool SetTrackOrder(int i, long v) { return At(i) && At(i)->SetOrder(v); }
  bool GetTrackOrder(int i, long* v) const { return At(i) && At(i)->GetOrder(v); }

  // ---- The catalogue's reads of the items ----
  bool GetItemCount(LONG* count) override;
  bool GetItemName(LONG item, CString* name) override;
  bool GetItemFormat(LONG item, CString* format) override;
  bool GetItemPath(LONG item, CString* path) override;
  bool GetItemTrack(LONG item, CString* text, LONG* track) override;
  bool GetItemDiscTrack(LONG item, CString* disc, CString* text, LONG* track) override;
  bool GetItemLocationKind(LONG item, LONG* kind) override;
  bool GetItemSeconds(LONG item, LONG* seconds) override;
  bool GetItemMediumKey(LONG item, CString* key) override;
  bool GetItemContentsId(LONG item, LONG* contentsID) override;
  bool GetItemMemo(LONG item, CString* memo) override;

 protected:
  CTrackRecord* At(int i);
  const CTrackRecord* At(int i) const;

 private:
  static bool GetText(const CEditableText& t, CString* out);
  std::unique_ptr<CTrackRecord> NewTrack() const;
  // Makes room for `more` pointers, doubling the capacity (an empty vector to 1).
  void Grow(size_t more);

  CEditableText m_name, m_picture;
  CEditableNumber m_number1;
  std::vector<std::unique_ptr<CTrackRecord>> m_tracks;
  CEditableNumber m_number2;
  CEditableText m_kind, m_code, m_creator, m_memo, m_refUrl, m_refTitle;
  CDiscTextConverter m_converter;
};

}  // namespace deckplayer

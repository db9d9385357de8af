// The shortcut object's registrations: a disc in a drive (with or without the album data
// of a title lookup) and a package described by the MD player's package model become a
// new package with one content per track or item.
//
// Each registration is one transaction of the root: a failure rolls every row back,
// and the picture files made for the new package (its default thumbnail, a jacket) are
// deleted again, so nothing of a failed registration remains.
#include <algorithm>
#include <map>
#include <tuple>

#include <catalog/packagemodel.h>
#include <identify/DiscSense.h>
#include <lookup/AlbumData.h>
#include <platform/text.h>

#include "artists.h"
#include "shortcut.h"
#include "thumbs.h"

namespace catalogfacade {

namespace {

template <typename I>
I** Out(ComPtr<I>& holder) {
  return reinterpret_cast<I**>(holder.out());
}

// Limits the catalogue gives texts taken from discs and album data, in bytes of their
// multibyte (CP932) form; a cut never splits a character.
constexpr size_t kCreatorLimit = 32;
constexpr size_t kAlbumTitleLimit = 64;
constexpr size_t kTrackTitleLimit = 128;
constexpr size_t kLinkLimit = 200;

CString Cut(const CString& text, size_t limit) {
  return CString(platform::text::cut_cp932(text, limit));
}

// A path without its drive: everything after the first ':' and the separators that
// follow it ("D:\Track01.cda" gives "Track01.cda"); a path without a drive stays whole.
CString WithoutDrive(const CString& path) {
  const int colon = path.Find(':');
  if (colon < 0) return path;
  size_t at = static_cast<size_t>(colon) + 1;
  while (at < path.size() && (path[at] == '\\' || path[at] == '/')) ++at;
  return CString(path.substr(at));
}

// One content's new values, written by UpdateRecords; `mask` says which (the bits of
// AVDBRecordOfContents).
struct Entry {
  LONG contentsID = 0;
  LONG mask = 0;
  CString name, format, resolution, mediumKey, location, memo;
  double lengthRSec = 0.0;
  LONG lengthRFmtUnit = 0;
  SHORT locprefix = 0;
};

// The first position playing the content: its package and position.
bool FindPosition(CDaoDatabase* db, LONG contentsID, LONG& packageID, SHORT& position) {
  CDaoOrderTable rs(db);
  rs.m_strFilter.Format("%s = %ld", Str(IDS_CONTENTS_ID).c_str(), static_cast<long>(contentsID));
  rs.Open(dbOpenDynaset, nullptr, kReadOnly);
  const bool found = !rs.IsBOF();
  if (found) {
    packageID = rs.m_packageID;
    position = rs.m_order;
  }
  rs.Close();
  return found;
}

// Writes the entries to their contents in array order, each stamped with the
// modification time, and recomputes the length of the package holding the last one.
// E_FAIL for a contents ID that is not in the catalogue.
void UpdateRecords(CDaoDatabase* db, const std::vector<Entry>& entries) {
  // Format rows looked up once each: a format ID's texts, and the ID of texts.
  struct Texts {
    CString format, resolution;
    bool nullResolution = true;
  };
  std::map<LONG, Texts> texts;
  std::map<std::tuple<std::string, std::string, bool>, LONG> ids;
  for (const Entry& e : entries) {
    CDaoContentsTable rs(db);
    rs.m_strFilter.Format("%s = %ld", Str(IDS_CONTENTS_ID).c_str(),
                          static_cast<long>(e.contentsID));
    rs.Open(dbOpenDynaset, nullptr, kUpdate);
    const CloseOnExit closing{rs};
    if (rs.IsBOF()) throw_hresult(E_FAIL);
    LONG formatID = rs.IsFieldNull(&rs.m_formatID) ? -1 : rs.m_formatID;
    if (e.mask & (AVDB_CONT_FORMAT | AVDB_CONT_RESOLUTION)) {
      // The format row of the new format and resolution (a part not given is kept).
      Texts t;
      if (formatID >= 0) {
        auto known = texts.find(formatID);
        if (known == texts.end()) {
          CDaoFormatTable f(db);
          f.m_strFilter.Format("%s = %ld", Str(IDS_FORMAT_ID).c_str(), static_cast<long>(formatID));
          f.Open(dbOpenDynaset, nullptr, kReadOnly);
          if (!f.IsBOF()) {
            t.format = f.m_format;
            t.nullResolution = f.IsFieldNull(&f.m_resolution);
            t.resolution = f.m_resolution;
          }
          f.Close();
          known = texts.emplace(formatID, t).first;
        }
        t = known->second;
      }
      if (e.mask & AVDB_CONT_FORMAT) t.format = e.format;
      if (e.mask & AVDB_CONT_RESOLUTION) {
        t.resolution = e.resolution;
        t.nullResolution = false;
      }
      const auto key =
          std::make_tuple(std::string(t.format), std::string(t.resolution), t.nullResolution);
      auto found = ids.find(key);
      if (found == ids.end())
        found = ids.emplace(key, FindOrAddFormat(db, t.format,
                                                 t.nullResolution ? nullptr : t.resolution.c_str()))
                    .first;
      formatID = found->second;
    }
    rs.Edit();
    if (e.mask & AVDB_CONT_NAME) rs.m_name = e.name;
    if (formatID >= 0) rs.m_formatID = formatID;
    if (e.mask & AVDB_CONT_LENGTHRSEC) rs.m_lengthSec = e.lengthRSec;
    if (e.mask & AVDB_CONT_LENGTHRFMTUNIT) rs.m_lengthFmt = e.lengthRFmtUnit;
    if (e.mask & AVDB_CONT_MEDIUMKEY) rs.m_mediumKey = e.mediumKey;
    if (e.mask & AVDB_CONT_LOCPREFIX) rs.m_locprefix = e.locprefix;
    if (e.mask & AVDB_CONT_LOCATION) rs.m_location = e.location;
    if (e.mask & AVDB_CONT_MEMO) {
      if (e.memo.empty())
        rs.SetFieldNull(&rs.m_memo);
      else
        rs.m_memo = e.memo;
    }
    rs.m_modificationDate = Now();
    rs.Update();
    rs.Close();
  }
  // The package of the (first) position of the last content that has one.
  LONG packageID = -1;
  SHORT position = 0;
  for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
    if (FindPosition(db, e->contentsID, packageID, position)) {
      RecomputePackageLength(db, packageID);
      break;
    }
  }
}

// The package kind text of a disc kind that is registered; false for any other kind.
bool PackageKindOf(int kind, CString& text) {
  switch (kind) {
    case 16:
    case 17: return LoadModuleString(IDS_VIDEO_CD, text);
    case 32:
    case 33: return LoadModuleString(IDS_CD_AUDIO, text);
    default: return false;
  }
}

// The format text of the tracks of a disc kind (empty: none).
CString TrackFormatOf(int kind) {
  // Every format text must be there, whatever the kind.
  const CString cd = Str(IDS_CD_AUDIO), vcd = Str(IDS_VIDEO_CD), dvdv = Str(IDS_DVD_VIDEO),
                dvda = Str(IDS_DVD_AUDIO);
  switch (kind) {
    case 16:
    case 17: return vcd;
    case 32:
    case 33: return cd;
    case 256: return dvdv;
    case 512: return dvda;
    default: return CString();
  }
}

void SetPackageText(IAVDBPackage* p, LONG mask, const CString& text, bool checked) {
  AVDBRecordOfPackage r{};
  char* value = const_cast<char*>(text.c_str());
  switch (mask) {
    case AVDB_PKG_NAME: r.name = value; break;
    case AVDB_PKG_KIND: r.kind = value; break;
    case AVDB_PKG_CODE: r.code = value; break;
    case AVDB_PKG_CREATOR: r.creator = value; break;
    case AVDB_PKG_MEMO: r.memo = value; break;
    case AVDB_PKG_REFTITLE: r.reftitle = value; break;
    case AVDB_PKG_REFURL: r.refurl = value; break;
    default: throw_hresult(E_INVALIDARG);
  }
  const HRESULT hr = p->SetRecord(&r, mask);
  if (checked) check_hresult(hr);
}

// The entry of track i of the disc.
Entry TrackEntry(const CDiscSense& disc, int i, const CString& format, const CString& key) {
  Entry e;
  e.name = disc.TrackTitle(i);
  if (!e.name.empty()) e.mask |= AVDB_CONT_NAME;
  if (!format.empty()) {
    e.format = format;
    e.mask |= AVDB_CONT_FORMAT;
  }
  // Packed length: minutes in bits 8-15, seconds 16-23, frames (75 a second) 24-31.
  const unsigned long packed = disc.TrackLength(i);
  const unsigned minutes = (packed >> 8) & 0xFF, seconds = (packed >> 16) & 0xFF,
                 frames = (packed >> 24) & 0xFF;
  e.lengthRSec = minutes * 60.0 + seconds + frames * (1.0 / 75.0);
  e.lengthRFmtUnit = static_cast<LONG>(minutes * 4500 + seconds * 75 + frames);
  e.mask |= AVDB_CONT_LENGTHRSEC | AVDB_CONT_LENGTHRFMTUNIT;
  e.mediumKey = key;
  e.mask |= AVDB_CONT_MEDIUMKEY;
  e.location = WithoutDrive(disc.TrackPath(i));
  e.mask |= AVDB_CONT_LOCATION;
  e.locprefix = 1;
  e.mask |= AVDB_CONT_LOCPREFIX;
  e.resolution = disc.TrackResolution(i);
  if (!e.resolution.empty()) e.mask |= AVDB_CONT_RESOLUTION;
  return e;
}

// Appends one content per track of the disc, with its artist credit, and writes the
// tracks' fields in one batch; a title of `titles` that is not empty names its track in
// place of the disc's. The contents are appended and given their reference numbers
// together, as appending and selecting each through a contents object would.
void AddTracks(IAVDBRoot* root, IAVDBPackage* p, const CDiscSense& disc, const CString& key,
               const std::vector<CString>& titles) {
  CDaoDatabase* db = root->GetDatabase();
  const CString format = TrackFormatOf(disc.WhatIs());
  const CString artistKind = Str(IDS_PRINCIPAL_ARTIST);
  const size_t n = disc.Tracks() > 0 ? static_cast<size_t>(disc.Tracks()) : 0;
  LONG packageID = -1;
  check_hresult(p->GetPackageId(&packageID));
  SHORT first = 0;
  const std::vector<LONG> ids = AppendContents(db, packageID, n, first);
  if (n > 0) AddReferences(db, packageID, first);
  std::vector<Entry> entries;
  entries.reserve(n);
  LONG kindID = -1;
  std::map<std::string, LONG> artists;
  for (size_t i = 0; i < n; ++i) {
    Entry e = TrackEntry(disc, static_cast<int>(i), format, key);
    e.contentsID = ids[i];
    if (i < titles.size() && !titles[i].empty()) {
      e.name = titles[i];
      e.mask |= AVDB_CONT_NAME;
    }
    const CString artist = disc.TrackArtist(static_cast<int>(i));
    if (!artist.empty()) {
      if (kindID < 0) kindID = FindOrAddArtistKind(db, artistKind);
      auto known = artists.find(artist);
      if (known == artists.end())
        known = artists.emplace(artist, FindOrAddArtistName(db, artist)).first;
      InsertArtistLink(db, e.contentsID, kindID, known->second);
    }
    entries.push_back(std::move(e));
  }
  UpdateRecords(db, entries);
}

// Makes a new package (default name, kind "My Select", default picture) in a transaction
// of the root, lets `fill` describe it and commits; the new ID goes to `packageID`. A
// failure rolls back, and the pictures made for the package go with their rows.
template <typename Fill>
HRESULT RegisterNewPackage(IAVDBRoot* root, LONG* packageID, Fill&& fill) {
  return Guard([&] {
    if (!root || !root->GetDatabase()) return E_FAIL;
    Transaction t(root);
    ComPtr<IAVDBPackage> p;
    check_hresult(root->CreatePackage(Out(p)));
    check_hresult(p->SelectById(0, AVDB_SELECT_ENUM | AVDB_SELECT_CREATE));
    LONG id = -1;
    check_hresult(p->GetPackageId(&id));
    fill(p.get());
    p->Reserved8();
    p.reset();
    t.Commit();
    *packageID = id;
    return S_OK;
  });
}

// The disc's name, kind, creator, tracks and jacket on the new package.
void DescribeDisc(IAVDBRoot* root, IAVDBPackage* p, const CDiscSense& disc, const CString& kind,
                  const CString& key, size_t creatorLimit,
                  const std::vector<CString>& titles = {}) {
  // A disc without a title keeps the package's default name.
  const CString title = disc.Title();
  if (!title.empty()) SetPackageText(p, AVDB_PKG_NAME, title, false);
  SetPackageText(p, AVDB_PKG_KIND, kind, true);
  // A disc without an artist leaves the creator unset.
  const CString artist = disc.Artist();
  if (!artist.empty())
    SetPackageText(p, AVDB_PKG_CREATOR, creatorLimit ? Cut(artist, creatorLimit) : artist, false);
  AddTracks(root, p, disc, key, titles);
  // The jacket becomes the package's own master picture; a jacket that cannot be read
  // leaves the default one.
  const CString jacket = disc.Jacket();
  if (!jacket.empty()) p->MakeThumbnail(jacket, TRUE);
}

// The disc's kind text and media key, before anything is written: E_FAIL for a kind that
// is not registered and for a disc whose media key cannot be read.
HRESULT CheckDisc(const CDiscSense& disc, CString& kind, CString& key) {
  if (!PackageKindOf(disc.WhatIs(), kind)) return E_FAIL;
  if (disc.GetMediaKey(key) != 1 || key.empty()) return E_FAIL;
  return S_OK;
}

// The album's disc: the one chosen for registration, else the first.
int AlbumDisc(const CAlbumData& album) {
  const int d = album.m_selectedDisc;
  return d >= 1 && d < CAlbumData::kDiscs ? d : 1;
}

// The album's track titles for the disc's tracks: song n of the album's disc names
// position n (an empty title leaves the disc's).
std::vector<CString> AlbumTitles(const CAlbumData& album, const CDiscSense& disc) {
  const int d = AlbumDisc(album);
  const int m =
      std::min({static_cast<int>(album.m_songCount[d]), disc.Tracks(), CAlbumData::kSongs - 1});
  std::vector<CString> titles;
  for (int n = 1; n <= m; ++n) {
    const CString& title = album.m_songs[d][n];
    titles.push_back(title.empty() ? CString() : Cut(title, kTrackTitleLimit));
  }
  return titles;
}

// The album's name, creator and links on the new package (its track titles name the
// tracks as they are registered).
void OverlayAlbum(IAVDBPackage* p, const CAlbumData& album) {
  if (!album.m_albumTitle.empty())
    SetPackageText(p, AVDB_PKG_NAME, Cut(album.m_albumTitle, kAlbumTitleLimit), false);
  if (!album.m_albumArtist.empty())
    SetPackageText(p, AVDB_PKG_CREATOR, Cut(album.m_albumArtist, kCreatorLimit), false);

  // Links 1..n: an empty title shows the address; a link with neither is skipped.
  const int links = std::min(static_cast<int>(album.m_linkIndex), CAlbumData::kLinks - 1);
  for (int n = 1; n <= links; ++n) {
    const CString& address = album.m_links[n].m_address;
    const CString& label = album.m_links[n].m_label;
    const CString title = label.empty() ? address : label;
    if (title.empty()) continue;
    ComPtr<IAVDBPkgURL> u;
    check_hresult(p->CreatePkgURL(Out(u)));
    check_hresult(u->SelectByOrder(0, AVDB_SELECT_ENUM | AVDB_SELECT_CREATE));
    const CString t = Cut(title, kLinkLimit), a = Cut(address, kLinkLimit);
    AVDBRecordOfPkgURL r{};
    r.title = const_cast<char*>(t.c_str());
    r.url = const_cast<char*>(a.c_str());
    check_hresult(u->SetRecord(&r, 0x4 | 0x8));
    u->Reserved5();
  }
}

// ---------------------------------------------------------------- package models

// A model's text, or E_FAIL when the model has none.
template <typename Read>
CString Need(Read&& read) {
  CString text;
  if (!read(&text)) throw_hresult(E_FAIL);
  return text;
}

// The entry of item k of the model.
Entry ItemEntry(CPackageModel& model, LONG k) {
  Entry e;
  if (model.GetItemName(k, &e.name)) e.mask |= AVDB_CONT_NAME;
  if (model.GetItemFormat(k, &e.format)) e.mask |= AVDB_CONT_FORMAT;
  if (model.GetItemMemo(k, &e.memo)) e.mask |= AVDB_CONT_MEMO;
  LONG seconds = 0;
  if (model.GetItemSeconds(k, &seconds)) {
    e.lengthRSec = seconds;
    e.mask |= AVDB_CONT_LENGTHRSEC;
  }
  if (!model.GetItemMediumKey(k, &e.mediumKey)) throw_hresult(E_FAIL);
  e.mask |= AVDB_CONT_MEDIUMKEY;
  LONG kind = 0;
  if (!model.GetItemLocationKind(k, &kind)) throw_hresult(E_FAIL);
  e.mask |= AVDB_CONT_LOCATION;
  LONG track = 0;
  CString first, second;
  switch (kind) {
    case 1: {
      CString path;
      if (!model.GetItemPath(k, &path)) throw_hresult(E_FAIL);
      e.location = WithoutDrive(path);
      break;
    }
    case 2:
      if (!model.GetItemTrack(k, &first, &track)) throw_hresult(E_FAIL);
      e.location.Format("Track%02ld.cda", static_cast<long>(track));
      break;
    case 3:
      if (!model.GetItemDiscTrack(k, &first, &second, &track)) throw_hresult(E_FAIL);
      e.location.Format("Track%02ld.cda", static_cast<long>(track));
      break;
    default: break;
  }
  e.locprefix = 1;
  e.mask |= AVDB_CONT_LOCPREFIX;
  return e;
}

void AddItems(IAVDBRoot* root, IAVDBPackage* p, CPackageModel& model) {
  LONG count = 0;
  if (!model.GetItemCount(&count)) throw_hresult(E_FAIL);
  std::vector<Entry> entries;
  for (LONG k = 0; k < count; ++k) {
    LONG ref = 0;
    if (!model.GetItemContentsId(k, &ref)) throw_hresult(E_FAIL);
    ComPtr<IAVDBContents> c;
    if (ref != 0) {
      // A copy of the content already in the catalogue takes the next position.
      LONG self = -1, source = -1;
      SHORT position = 0;
      check_hresult(p->GetPackageId(&self));
      if (!FindPosition(root->GetDatabase(), ref, source, position)) throw_hresult(E_FAIL);
      {
        ComPtr<IAVDBPackage> from;
        ComPtr<IAVDBContents> original;
        check_hresult(root->CreatePackage(Out(from)));
        check_hresult(from->SelectById(source, AVDB_SELECT_READONLY));
        check_hresult(from->CreateContents(Out(original)));
        check_hresult(original->SelectByOrder(position, AVDB_SELECT_READONLY));
        original->CopyToPackage(self, 0);
      }
      check_hresult(p->CreateContents(Out(c)));
      check_hresult(c->SelectByOrder(static_cast<SHORT>(k + 1), AVDB_SELECT_ENUM));
    } else {
      check_hresult(p->CreateContents(Out(c)));
      check_hresult(c->SelectByOrder(0, AVDB_SELECT_ENUM | AVDB_SELECT_CREATE));
    }
    LONG id = 0;
    check_hresult(c->GetContentsId(&id));
    Entry e = ItemEntry(model, k);
    e.contentsID = id;
    c->Reserved8();
    entries.push_back(std::move(e));
  }
  UpdateRecords(root->GetDatabase(), entries);
}

}  // namespace

HRESULT Shortcut::RegisterDisc(CDiscSense* disc, LONG* packageID) {
  if (!packageID) return E_POINTER;
  *packageID = -1;
  if (!disc) return E_POINTER;
  CString kind, key;
  const HRESULT hr = Guard([&] { return CheckDisc(*disc, kind, key); });
  if (FAILED(hr)) return hr;
  return RegisterNewPackage(root_, packageID, [&](IAVDBPackage* p) {
    DescribeDisc(root_, p, *disc, kind, key, kCreatorLimit);
  });
}

HRESULT Shortcut::RegisterDiscWithAlbum(CAlbumData* album, CDiscSense* disc, LONG* packageID) {
  if (!packageID) return E_POINTER;
  *packageID = -1;
  if (!album || !disc) return E_POINTER;
  CString kind, key;
  const HRESULT hr = Guard([&] { return CheckDisc(*disc, kind, key); });
  if (FAILED(hr)) return hr;
  return RegisterNewPackage(root_, packageID, [&](IAVDBPackage* p) {
    DescribeDisc(root_, p, *disc, kind, key, 0, AlbumTitles(*album, *disc));
    OverlayAlbum(p, *album);
  });
}

// Marks left in packageID: -2 a package of exactly this name exists (E_FAIL); -3 a
// package whose name differs only in letter case exists (S_OK, nothing registered);
// -4 from the look-up until the new package's ID replaces it.
HRESULT Shortcut::RegisterPackage(CPackageModel* model, LONG* packageID) {
  if (!packageID) return E_POINTER;
  *packageID = -1;
  if (!model) return E_FAIL;
  if (!root_ || !Db()) return E_FAIL;
  CString name;
  if (!model->GetName(&name)) return E_FAIL;
  // Is there such a package already? (The name goes into the filter quoted.)
  const HRESULT found = Guard([&] {
    Transaction t(root_);
    ComPtr<IAVDBPackage> p;
    check_hresult(root_->CreatePackage(Out(p)));
    check_hresult(p->SelectByName(name, AVDB_SELECT_READONLY));
    AVDBRecordOfPackage* r = nullptr;
    if (FAILED(p->GetRecord(&r, AVDB_PKG_NAME))) {
      *packageID = -4;
      return S_OK;
    }
    const bool same = r->name && name == r->name;
    p->FreeRecord(&r);
    *packageID = same ? -2 : -3;
    return same ? E_FAIL : S_FALSE;
  });
  if (found == S_FALSE) return S_OK;
  if (FAILED(found)) return found;
  return RegisterNewPackage(root_, packageID, [&](IAVDBPackage* p) {
    SetPackageText(p, AVDB_PKG_NAME, name, false);
    SetPackageText(p, AVDB_PKG_KIND, Need([&](CString* s) { return model->GetKind(s); }), true);
    struct Optional {
      LONG mask;
      bool (CPackageModel::*read)(CString*);
    };
    for (const Optional& o : {Optional{AVDB_PKG_CODE, &CPackageModel::GetCode},
                              Optional{AVDB_PKG_CREATOR, &CPackageModel::GetCreator},
                              Optional{AVDB_PKG_MEMO, &CPackageModel::GetMemo},
                              Optional{AVDB_PKG_REFTITLE, &CPackageModel::GetRefTitle},
                              Optional{AVDB_PKG_REFURL, &CPackageModel::GetRefURL}}) {
      const CString text = Need([&](CString* s) { return (model->*o.read)(s); });
      if (!text.empty()) SetPackageText(p, o.mask, text, true);
    }
    const CString picture = Need([&](CString* s) { return model->GetPicture(s); });
    if (!picture.empty()) check_hresult(p->MakeThumbnail(picture, FALSE));
    AddItems(root_, p, *model);
  });
}

}  // namespace catalogfacade

// The catalogue utility library over the content catalogue's package detail.
#include "outside/CatalogShim.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "catalog/avdb.h"
#include "platform/com/com.h"
#include "platform/com/object.h"
#include "platform/com/taskmem.h"
#include "platform/text.h"

namespace {

using platform::com::ComPtr;

// What the opaque DBUTILHANDLE points to. The shortcut is declared last, so it is released before
// the root it came from.
struct Handle {
  ComPtr<IAVDBRoot> root;
  ComPtr<IAVDBShortcut> shortcut;
};

// The number of a "TrackNN.cda" name at the end of a location ("D:\Track05.cda"); 0 for any
// other location.
int32_t TrackOf(const char* location) {
  if (!location) return 0;
  std::string name = location;
  if (const size_t slash = name.find_last_of("\\/"); slash != std::string::npos)
    name.erase(0, slash + 1);
  // "TrackNN.cda" is exactly 11 characters, which lets the checks below use fixed positions;
  // "Track5.cda" has 10 and gives 0.
  if (name.size() != 11) return 0;
  std::string lower = name;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower.compare(0, 5, "track") != 0 || lower.compare(7, 4, ".cda") != 0 ||
      !std::isdigit(static_cast<unsigned char>(name[5])) ||
      !std::isdigit(static_cast<unsigned char>(name[6])))
    return 0;
  return (name[5] - '0') * 10 + (name[6] - '0');
}

DBUtilContentInfo RecordOf(const AVDBContDetailInfo& c) {
  // Zeroing supplies the PC's values for player and disc, the reserved field and the title's
  // terminator.
  DBUtilContentInfo r{};
  // A disc in changer n lies in its slot ("CD1".."CD3", unit type 2); everything else is on
  // the PC.
  const char* subtype = c.unitSubtype ? c.unitSubtype : "";
  // The length check comes first so that subtype[2] exists and is the last character: "CD2" gives
  // player 0x42, while "CD10" counts as the PC.
  if (c.unitType == 2 && std::strlen(subtype) == 3 && std::strncmp(subtype, "CD", 2) == 0 &&
      subtype[2] >= '1' && subtype[2] <= '3') {
    r.player = 0x40 + (subtype[2] - '0');
    r.disc = c.mediumNumber > 0 ? c.mediumNumber : 0;
  }
  r.track = TrackOf(c.location);
  // The length the position plays, else the content's own.
  r.seconds = c.lengthPSec > 0 ? c.lengthPSec : (c.lengthRSec > 0 ? c.lengthRSec : 0.0);
  // Converted before cutting because the limit counts CP932 bytes; the 200th byte stays zero.
  const std::string title = platform::text::cut_cp932_bytes(
      platform::text::utf8_to_cp932(c.name ? c.name : ""), sizeof r.title - 1);
  std::memcpy(r.title, title.data(), title.size());
  return r;
}

}  // namespace

extern "C" {

DBUTILHANDLE DBUtilCreate() {
  auto* h = new Handle;
  // The steps depend on each other in this order. Any failure deletes the handle, which releases
  // whatever was already obtained.
  if (FAILED(CoCreateInstance(CLSID_AVDBRoot, nullptr, CLSCTX_INPROC_SERVER, IAVDBRoot::kIID,
                              h->root.out())) ||
      FAILED(h->root->Open(nullptr, FALSE, TRUE)) ||
      FAILED(h->root->CreateShortcut(reinterpret_cast<IAVDBShortcut**>(h->shortcut.out())))) {
    delete h;
    return nullptr;
  }
  return h;
}

BOOL DBUtilGetInfo(DBUTILHANDLE handle, LONG packageId, SHORT order, DBUtilContentInfo** records,
                   LONG* count) {
  // Cleared before any check, so every failing return leaves null and 0 in the outputs that were
  // given.
  if (records) *records = nullptr;
  if (count) *count = 0;
  auto* h = static_cast<Handle*>(handle);
  if (!h || !h->shortcut || !records || !count) return FALSE;
  AVDBPkgDetailInfo* detail = nullptr;
  if (FAILED(h->shortcut->GetPackageDetail(packageId, &detail)) || !detail) return FALSE;
  std::vector<DBUtilContentInfo> found;
  for (LONG i = 0; i < detail->contentsCount; ++i) {
    const AVDBContDetailInfo& c = detail->contentsList[i];
    // An order of 0 or below takes all positions.
    if (order > 0 && c.order != order) continue;
    found.push_back(RecordOf(c));
  }
  // Can be freed here because RecordOf copied the strings into the records.
  h->shortcut->FreePackageDetail(&detail);
  if (found.empty()) return FALSE;
  // Allocated as task memory for the caller to free; the records hold no pointers, so a byte copy
  // is enough.
  auto* out =
      static_cast<DBUtilContentInfo*>(CoTaskMemAlloc(found.size() * sizeof(DBUtilContentInfo)));
  if (!out) return FALSE;
  std::memcpy(out, found.data(), found.size() * sizeof(DBUtilContentInfo));
  *records = out;
  *count = static_cast<LONG>(found.size());
  return TRUE;
}

// A null handle is accepted, since delete ignores it.
void DBUtilDelete(DBUTILHANDLE handle) { delete static_cast<Handle*>(handle); }

}  // extern "C"

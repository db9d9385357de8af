// The catalogue's own picture files: which file is its own, copies of thumbnail rows for
// a copied content or package, and files that follow the transaction of the rows that
// name them.
#include <common/RegistryKey.h>
#include <platform/paths.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "facade.h"

namespace catalogfacade {

namespace fs = std::filesystem;

namespace {

// The thumbnail folder setting; empty when it is not set.
CString ThumbFolder() {
  CString name, folder;
  if (!LoadModuleString(IDS_THUMB_FOLDER, name) || !CDatabaseSettings().ReadString(name, folder))
    return "";
  return folder;
}

// ---------------------------------------------------------------- files and transactions

// Picture files made or let go inside a transaction of a workspace, by the level that
// did so. A made file is undone when its level rolls back; a file let go is deleted when
// the outermost transaction commits. Either way only a file of the catalogue's own that
// no thumbnail row names any more is deleted.
struct PictureChange {
  int level;
  std::string file;
  bool made;  // else let go
};
std::mutex g_changesMu;
std::map<const void*, std::vector<PictureChange>> g_changes;

const void* WorkspaceOf(CDaoDatabase* db) { return db->m_pWorkspace->state(); }

// True when some thumbnail row names the file.
bool Named(CDaoDatabase* db, const std::string& file) {
  for (const char* table : {"contthumb", "pkgthumb"}) {
    CDaoRecordset rs(db);
    const CloseOnExit c{rs};
    rs.Open(dbOpenSnapshot,
            CString::Formatted("SELECT count(*) FROM [%s] WHERE [filename] = '%s'", table,
                               jet_quoted(file.c_str()).c_str()),
            dbReadOnly);
    if (rs.GetValue(0).as_integer() != 0) return true;
  }
  return false;
}

void DeleteIfUnnamed(CDaoDatabase* db, const std::string& file) {
  bool unnamed = false;
  // When in doubt the file stays.
  platform::quietly("looking for a picture's rows",
                    [&] { unnamed = InThumbFolder(file.c_str()) && !Named(db, file); });
  if (!unnamed) return;
  std::error_code ec;
  if (const auto native = platform::path::to_native(file)) fs::remove(*native, ec);
}

void Note(CDaoDatabase* db, const std::string& file, bool made) {
  const int level = db->m_pWorkspace->GetTransactionDepth();
  if (level == 0) {
    // Outside a transaction the rows are final already.
    if (!made) DeleteIfUnnamed(db, file);
    return;
  }
  const std::lock_guard<std::mutex> lock(g_changesMu);
  g_changes[WorkspaceOf(db)].push_back({level, file, made});
}

// Takes the changes of levels above the workspace's depth now: those `settled` (the
// rest are carried down to the depth).
std::vector<PictureChange> Settle(CDaoDatabase* db, bool outermostOnly) {
  const int depth = db->m_pWorkspace->GetTransactionDepth();
  std::vector<PictureChange> settled;
  const std::lock_guard<std::mutex> lock(g_changesMu);
  auto it = g_changes.find(WorkspaceOf(db));
  if (it == g_changes.end()) return settled;
  auto& changes = it->second;
  if (!outermostOnly || depth == 0) {
    for (const PictureChange& c : changes)
      if (c.level > depth) settled.push_back(c);
    std::erase_if(changes, [&](const PictureChange& c) { return c.level > depth; });
  } else {
    for (PictureChange& c : changes) c.level = std::min(c.level, depth);
  }
  if (changes.empty()) g_changes.erase(it);
  return settled;
}

// ---------------------------------------------------------------- thumbnail copies

struct Thumbs {
  const schema::Table& table;
  const schema::Column& owner;
  char letter;  // the owner's letter in a picture's file name
};
constexpr Thumbs kContentThumbs{schema::contthumb::kTable, schema::contthumb::contentsID, 'C'};
constexpr Thumbs kPackageThumbs{schema::pkgthumb::kTable, schema::pkgthumb::packageID, 'P'};

void CopyThumbnails(CDaoDatabase* db, const Thumbs& t, LONG from, LONG to) {
  CDaoRecordset rs(db);
  const CloseOnExit c{rs};
  rs.m_strFilter = CString::Formatted("%s = %ld", t.owner.name, static_cast<long>(from));
  rs.m_strSort = Str(IDS_FILENAME);
  rs.Open(dbOpenDynaset, t.table.name, kUpdate);
  const auto owner = static_cast<size_t>(rs.FieldIndex(t.owner.name)),
             filename = static_cast<size_t>(rs.FieldIndex("[filename]")),
             replicated = static_cast<size_t>(rs.FieldIndex("[replicated]"));
  std::vector<std::vector<platform::dao::Value>> rows;
  for (; !rs.IsEOF(); rs.MoveNext()) {
    std::vector<platform::dao::Value> row;
    for (short i = 0; i < rs.GetFieldCount(); ++i) row.push_back(rs.GetValue(i));
    rows.push_back(std::move(row));
  }
  const CString folder = rows.empty() ? CString() : ThumbFolder();
  for (auto& row : rows) {
    if (row[replicated].as_integer() != 0) {
      // The catalogue's own picture: the copy gets a file of its own.
      const CString old = row[filename].as_text();
      const CString name = MakeCopyFileName(folder, old, to, t.letter);
      row[filename] = platform::dao::Value::text(name);
      const auto source = platform::path::to_native(old.c_str()),
                 target = platform::path::to_native(name.c_str());
      std::error_code ec;
      if (!name.empty() && source && target &&
          fs::copy_file(*source, *target, fs::copy_options::overwrite_existing, ec))
        PictureMade(db, name);
    }
    row[owner] = platform::dao::Value::integer(to);
    rs.AddNew();
    for (size_t i = 0; i < row.size(); ++i) SetValue(rs, static_cast<int>(i), row[i]);
    rs.Update();
  }
}

}  // namespace

bool InThumbFolder(const CString& filename) {
  const CString folder = ThumbFolder();
  if (folder.empty() || filename.empty()) return false;
  const auto dir = platform::path::to_native(folder.c_str());
  const auto file = platform::path::to_native(filename.c_str());
  if (!dir || !file) return false;
  std::error_code ec;
  const fs::path d = fs::weakly_canonical(*dir, ec);
  if (ec) return false;
  const fs::path f = fs::weakly_canonical(*file, ec);
  if (ec) return false;
  return f.parent_path() == d && fs::is_regular_file(fs::symlink_status(f, ec));
}

void PictureMade(CDaoDatabase* db, const std::string& file) { Note(db, file, true); }
void PictureDropped(CDaoDatabase* db, const std::string& file) { Note(db, file, false); }

void PicturesCommitted(CDaoDatabase* db) {
  if (!db) return;
  for (const PictureChange& c : Settle(db, true))
    if (!c.made) DeleteIfUnnamed(db, c.file);
}

void PicturesRolledBack(CDaoDatabase* db) {
  if (!db) return;
  for (const PictureChange& c : Settle(db, false))
    if (c.made) DeleteIfUnnamed(db, c.file);
}

CString MakeCopyFileName(const CString& folder, const CString& oldName, LONG owner, char letter) {
  CString pattern;
  if (folder.empty() || !LoadModuleString(IDS_THUMB_FILE, pattern)) return "";
  const int at = oldName.ReverseFind(letter);
  if (at < 0) return "";
  char first = 0, second = 0;
  long id = 0;
  int width = 0, height = 0, bits = 0;
  if (std::sscanf(oldName.c_str() + at, pattern.c_str(), &first, &second, &id, &width, &height,
                  &bits) != 6)
    return "";
  // The name stays directly inside the folder.
  if (second == '\\' || second == '/') return "";
  CString name;
  name.Format(pattern.c_str(), first, second, static_cast<long>(owner), width, height, bits);
  return platform::path::join(folder.c_str(), name.c_str());
}

void CopyContentThumbnails(CDaoDatabase* db, LONG from, LONG to) {
  CopyThumbnails(db, kContentThumbs, from, to);
}
void CopyPackageThumbnails(CDaoDatabase* db, LONG from, LONG to) {
  CopyThumbnails(db, kPackageThumbs, from, to);
}

void DeleteThumbnailRows(CDaoDatabase* db, const char* table, const CString& where) {
  std::vector<std::string> files;
  {
    CDaoRecordset rs(db);
    const CloseOnExit c{rs};
    rs.Open(dbOpenSnapshot,
            CString::Formatted("SELECT [filename] FROM [%s] WHERE (%s) AND [replicated] <> 0",
                               table, where.c_str()),
            dbReadOnly);
    for (; !rs.IsEOF(); rs.MoveNext()) files.push_back(rs.GetValue(0).as_text());
  }
  db->Execute(CString::Formatted("DELETE FROM [%s] WHERE %s", table, where.c_str()), dbFailOnError);
  for (const std::string& file : files) PictureDropped(db, file);
}

}  // namespace catalogfacade

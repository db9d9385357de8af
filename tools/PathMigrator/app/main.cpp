// PathMigrator: run once after installation. Rewrites the paths that the delivered
// databases hold under the default folder to the real install folder, registers the
// install drive and its medium in the peripheral database, ties the sample content to
// that medium, all in one transaction over both databases, and writes the outcome as
// "ConvDBResult".
#include <string>

#include "common/RegistryKey.h"
#include "outside/DiscStamp.h"
#include "platform/dao/dao.h"
#include "platform/dao/recordset.h"
#include "platform/text.h"

namespace {

// Has no drive letter, so it is found behind any drive. The search is case-sensitive, and the
// closing backslash matches the one open() puts at the end of folder.
constexpr const char* kOldBase = "Program Files\\Kova\\Zentaro\\";

// Doubles single quotes for use inside an SQL literal: it's becomes it''s. The caller adds the
// outer quotes.
std::string sql_quoted(const std::string& s) {
  std::string out;
  for (char c : s) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out;
}

// A null field reads as an empty string, in which the old folder is not found, so its row is left
// alone.
std::string text_of(CDaoRecordset& rs, const char* field) {
  COleVariant v = rs.GetFieldValue(field);
  if (v.vt == VT_NULL || v.vt == VT_EMPTY) return {};
  return platform::com::variant_to_utf8(v);
}

// An exception without a code must not turn into 0, which would read as success.
HRESULT code_of(const CDaoException& e) { return e.m_scode ? e.m_scode : E_FAIL; }

// Holds the state of one run. open() must fill folder, drive and key before the other steps use
// them, and the databases stay open until main() closes them.
struct Run {
  std::string folder, drive, key;
  CDaoDatabase content, stock;

  HRESULT open() {
    CSectionSettings general("general"), database("database");
    CString path;
    if (!general.ReadString("path", path)) return E_FAIL;
    folder = std::string(path);
    // Trims trailing blanks and line ends, then makes sure of one closing backslash: "E:\Apps\Z "
    // becomes "E:\Apps\Z\".
    while (!folder.empty() && (folder.back() == ' ' || folder.back() == '\t' ||
                               folder.back() == '\r' || folder.back() == '\n'))
      folder.pop_back();
    if (folder.empty() || folder.back() != '\\') folder += '\\';
    CDiscStamp stamp;
    CString d, k;
    if (!stamp.SetDrive(folder.c_str()) || !stamp.GetDrive(d) || !stamp.GetMediaKeyStr(k))
      return E_FAIL;
    drive = std::string(d);
    key = std::string(k);
    CString contentPath, stockPath;
    if (!database.ReadString("DatabaseFile", contentPath) ||
        !database.ReadString("DatabaseFile2", stockPath))
      return E_FAIL;
    try {
      // Opened exclusively and for writing, so the run fails if another program holds a database.
      content.Open(contentPath, TRUE, FALSE, "");
      stock.Open(stockPath, TRUE, FALSE, "");
    } catch (const CDaoException& e) {
      return code_of(e);
    }
    return S_OK;
  }

  // Adds the drive and the medium only where no row has them, so existing rows keep their values
  // and a second run adds nothing. Without a drive there is nothing to register.
  HRESULT register_drive() {
    if (drive.empty()) return S_OK;
    std::string unit = drive;
    // Keeps the text up to the colon: "E:\" becomes "E:".
    if (auto colon = unit.find(':'); colon != std::string::npos) unit.resize(colon + 1);
    try {
      CDaoRecordset units(&stock);
      units.Open(dbOpenDynaset, "SELECT * FROM [unit]", dbSeeChanges);
      if (units.IsEOF() || !units.FindFirst(("[subtype] = '" + sql_quoted(unit) + "'").c_str())) {
        units.AddNew();
        units.SetFieldValue("type", COleVariant(SHORT(1)));
        units.SetFieldValue("subtype", COleVariant(unit.c_str()));
        units.SetFieldValue("name", COleVariant(("Drive " + unit).c_str()));
        units.SetFieldValue("max media", COleVariant(LONG(1)));
        units.Update();
      }
      units.Close();
      CDaoRecordset places(&stock);
      places.Open(dbOpenDynaset, "SELECT * FROM [physloc]", dbSeeChanges);
      // The medium is looked up by its key alone, apart from whether the unit was new.
      if (places.IsEOF() ||
          !places.FindFirst(("[medium key] = '" + sql_quoted(key) + "'").c_str())) {
        places.AddNew();
        places.SetFieldValue("type", COleVariant(SHORT(1)));
        places.SetFieldValue("subtype", COleVariant(unit.c_str()));
        places.SetFieldValue("medium #", COleVariant(LONG(1)));
        places.SetFieldValue("medium key", COleVariant(key.c_str()));
        places.Update();
      }
      places.Close();
    } catch (const CDaoException& e) {
      return code_of(e);
    }
    return S_OK;
  }

  // Changes only rows that contain the old folder. If the new folder contains that text too, a
  // repeated run writes the same path again.
  HRESULT rebase_thumbnails() {
    try {
      CDaoRecordset thumbs(&content);
      thumbs.Open(dbOpenDynaset, "SELECT * FROM [pkgthumb]", dbSeeChanges);
      for (; !thumbs.IsEOF(); thumbs.MoveNext()) {
        const std::string name = text_of(thumbs, "filename");
        const size_t at = name.find(kOldBase);
        if (at == std::string::npos) continue;
        // What stands before the match, the old drive included, is dropped: "C:\", the old folder
        // and "Thumb\a.bmp" become "E:\Apps\Z\Thumb\a.bmp".
        const std::string rebased = folder + name.substr(at + std::string(kOldBase).size());
        thumbs.Edit();
        thumbs.SetFieldValue("filename", COleVariant(rebased.c_str()));
        thumbs.Update();
      }
      thumbs.Close();
    } catch (const CDaoException& e) {
      return code_of(e);
    }
    return S_OK;
  }

  HRESULT rebase_sample() {
    std::string base = folder;
    // The sample's location is stored without its drive, as the medium key tells where it is:
    // "E:\Apps\Z\" with drive "E:" gives "\Apps\Z\".
    if (!drive.empty() && base.size() >= drive.size() &&
        platform::text::equal_nocase(base.substr(0, drive.size()), drive))
      base = base.substr(drive.size());
    try {
      CDaoRecordset contents(&content);
      contents.Open(dbOpenDynaset, "SELECT * FROM [contents]", dbSeeChanges);
      if (!contents.IsEOF() && contents.FindFirst("[name] = 'Nerith film1'")) {
        const std::string location = text_of(contents, "location");
        const size_t at = location.find(kOldBase);
        if (at != std::string::npos) {
          const std::string rebased = base + location.substr(at + std::string(kOldBase).size());
          contents.Edit();
          contents.SetFieldValue("location", COleVariant(rebased.c_str()));
          // Location and key change in the same edit, so the path never refers to the former
          // medium.
          contents.SetFieldValue("medium key", COleVariant(key.c_str()));
          contents.Update();
        }
      }
      contents.Close();
    } catch (const CDaoException& e) {
      return code_of(e);
    }
    return S_OK;
  }

  // Runs the steps in order and stops at the first failure. register_drive() writes to stock
  // before content is touched, so a later failure has to undo both.
  HRESULT run() {
    HRESULT hr = open();
    if (FAILED(hr)) return hr;
    CDaoWorkspace* workspace = content.m_pWorkspace;
    try {
      workspace->BeginTrans();
    } catch (const CDaoException& e) {
      return code_of(e);
    }
    hr = register_drive();
    if (SUCCEEDED(hr)) hr = rebase_thumbnails();
    if (SUCCEEDED(hr)) hr = rebase_sample();
    try {
      if (SUCCEEDED(hr)) {
        workspace->CommitTrans();
      } else {
        workspace->Rollback();
      }
    } catch (const CDaoException& e) {
      // A failed commit becomes the result, while a failed rollback does not hide the error that
      // led to it.
      if (SUCCEEDED(hr)) hr = code_of(e);
    }
    return hr;
  }
};

}  // namespace

int main() {
  AfxDaoInit();
  HRESULT hr;
  {
    // The inner block destroys the databases before AfxDaoTerm() shuts the engine down.
    Run run;
    hr = run.run();
    // The outcome is settled by now, so an error while closing does not change it.
    try {
      if (run.content.IsOpen()) run.content.Close();
      if (run.stock.IsOpen()) run.stock.Close();
    } catch (const CDaoException&) {
    }
  }
  AfxDaoTerm();
  CSectionSettings database("database");
  database.WriteDword("ConvDBResult", DWORD(hr));
  return SUCCEEDED(hr) ? 0 : 1;
}

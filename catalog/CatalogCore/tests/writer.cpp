// Writes packages into the registered content database, one transaction per package:
// the package row and its two positions, committed together.
//   catalogcore-writer <first package ID> <count>
#include <cstdio>
#include <cstdlib>

#include <common/RegistryKey.h>
#include <platform/dao/dao.h>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const long first = std::atol(argv[1]);
  const long count = std::atol(argv[2]);
  CString file;
  if (!CDatabaseSettings().ReadString("DatabaseFile", file)) return 3;
  try {
    CDaoDatabase db;
    db.Open(file, FALSE, FALSE, "");
    CDaoWorkspace* ws = CDaoWorkspace::GetDefault();
    for (long id = first; id < first + count; ++id) {
      CString sql;
      ws->BeginTrans();
      sql.Format("INSERT INTO package ([package ID], name) VALUES (%ld, 'written %ld')", id, id);
      db.Execute(sql);
      for (int order = 1; order <= 2; ++order) {
        sql.Format("INSERT INTO [order] ([package ID], [order], [contents ID]) VALUES (%ld, %d, 1)", id, order);
        db.Execute(sql);
      }
      ws->CommitTrans();
    }
    db.Close();
  } catch (const CDaoException& e) {
    std::fprintf(stderr, "writer: %s\n", e.what());
    return 1;
  }
  return 0;
}

// A small catalogue-like database, built in code, whose query results can be checked
// by hand.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/dao/dao.h"

namespace daotest {

// Creates `path` with the tables unit, physloc, pkgkind, format, package, contents,
// [order], user, playcount, pkgthumb, history, artname, artist, reforder; the stored
// queries [Contents query], [Package query] and [Artist query]; the relations
// contents -> order (cascade delete) and order -> playcount/reforder (cascade update
// and delete); and the index "package ID" on package.
//
//   unit:     (1,'D:','CD-ROM Drive',1) (2,'CD1','Changer',5) (2,'CD2','Changer 2',5)
//   physloc:  (1,'D:',1,'K1') (2,'CD1',1,'K2') (2,'CD1',3,'K3')
//   pkgkind:  1 'Audio CD', 2 'My Select'
//   format:   1 NULL, 2 '120x120,8,0', 3 '64x64,8,0'
//   package:  1 'Blue Album' (kind 1), 2 'Mix' (kind 2), 3 'Empty' (kind 1)
//   contents: 1 'Song A' K1, 2 'Song B' K1, 3 'Song C' K2, 4 'Orphan' K9
//   order:    (pkg 1, 1, contents 1) (1, 2, 2) (2, 1, 3) (2, 2, 1)
//   user:     1 'alice', 2 'bob'
//   playcount:(1,1,alice,5) (1,2,alice,3) (2,1,bob,7) (2,2,alice,1)
//   pkgthumb: (1, format 2, 'PB1-120.bmp') (2, format 3, 'PB2-64.bmp')
//   artname:  1 'Nerith', 2 'Orla'; artist: (contents 1, artname 1) (contents 3, artname 2)
void build_catalogue(const std::filesystem::path& path);

// A test with that catalogue in a fresh temporary folder of its own.
class CatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::filesystem::path dir_, file_;
};

// The engine error code `f` throws (0 when it throws none); the status code of the
// exception is checked to carry the same number.
template <typename F>
long dao_error_of(F&& f) {
  try {
    f();
  } catch (const CDaoException& e) {
    EXPECT_EQ(static_cast<uint32_t>(e.m_scode),
              0x800A0000u + static_cast<uint32_t>(e.GetErrorCode()));
    return e.GetErrorCode();
  }
  return 0;
}

}  // namespace daotest

/*
 * Exercises the string class on formatting, trimming, slicing, searching and replacing, and the
 * list class on order at both ends.
 */
#include "platform/cstring.h"

#include <gtest/gtest.h>

TEST(CString, FormatAndPieces) {
  CString s;
  s.Format("Software\\%s\\%s\\%s", "Kova Corporation", "Zentaro", "database");
  EXPECT_EQ(s, "Software\\Kova Corporation\\Zentaro\\database");
  EXPECT_EQ(CString::Formatted("%ld-%02d", 5L, 7), "5-07");
  // Checks that formatting copes with a long result: 1000 characters plus "!".
  std::string big(1000, 'x');
  s.Format("%s!", big.c_str());
  EXPECT_EQ(s.GetLength(), 1001);
  CString t("  Track01.cda  ");
  t.Trim();
  EXPECT_EQ(t, "Track01.cda");
  EXPECT_EQ(t.Left(7), "Track01");
  EXPECT_EQ(t.Right(3), "cda");
  EXPECT_EQ(t.Mid(5, 2), "01");
  EXPECT_EQ(t.Mid(50), "");
  EXPECT_EQ(t.Find('.'), 7);
  EXPECT_EQ(t.Find("zz"), -1);
  // The last 'c' is at 8, in "cda"; the first is at 3.
  EXPECT_EQ(t.ReverseFind('c'), 8);
  EXPECT_EQ(t.CompareNoCase("TRACK01.CDA"), 0);
  CString r("a'b'c");
  // Counts two replacements; the inserted quotes are not matched again.
  EXPECT_EQ(r.Replace("'", "''"), 2);
  EXPECT_EQ(r, "a''b''c");
}

TEST(CStringList, KeepsOrder) {
  CStringList l;
  l.AddTail("b");
  l.AddHead("a");
  l.AddTail("c");
  ASSERT_EQ(l.GetCount(), 3);
  EXPECT_EQ(l.GetHead(), "a");
  EXPECT_EQ(l.GetTail(), "c");
  EXPECT_EQ(l.RemoveHead(), "a");
  l.RemoveAll();
  EXPECT_TRUE(l.IsEmpty());
}

// The value types handed between modules: GUIDs, BSTRs, task-allocated text, variants,
// date-time values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>

#include "platform/clock.h"
#include "platform/com/bstr.h"
#include "platform/com/datetime.h"
#include "platform/com/guid.h"
#include "platform/com/taskmem.h"
#include "platform/com/variant.h"

using platform::com::guid;
using platform::com::guid_from_string;
using platform::com::guid_to_string;

TEST(Guid, ParsesAndFormatsTheBracedForm) {
  // The constexpr makes the parser run at compile time. The input is lower case while the
  // formatted text below is upper case, so parsing ignores case and formatting settles on one.
  constexpr GUID g = guid("{6b29fc40-ca47-1067-b31d-00dd010662da}");
  EXPECT_EQ(g.Data1, 0x6B29FC40u);
  EXPECT_EQ(g.Data2, 0xCA47);
  EXPECT_EQ(g.Data3, 0x1067);
  // Data4 holds the last two groups as single bytes in the order they are written, from B3 to DA.
  EXPECT_EQ(g.Data4[0], 0xB3);
  EXPECT_EQ(g.Data4[7], 0xDA);
  EXPECT_EQ(guid_to_string(g), "{6B29FC40-CA47-1067-B31D-00DD010662DA}");
  GUID back{};
  ASSERT_TRUE(guid_from_string(guid_to_string(g), &back));
  EXPECT_EQ(back, g);
  EXPECT_NE(g, GUID_NULL);
  EXPECT_TRUE(GUID_NULL < g);
  EXPECT_FALSE(g < g);
}

// Each text breaks one thing: nothing at all, no braces, a digit short, a character too many, a
// wrong separator, a letter that is not hexadecimal, and a leading space.
TEST(Guid, RejectsMalformedText) {
  for (const char* bad :
       {"", "6B29FC40-CA47-1067-B31D-00DD010662DA", "{6B29FC40-CA47-1067-B31D-00DD010662D}",
        "{6B29FC40-CA47-1067-B31D-00DD010662DAX}", "{6B29FC40xCA47-1067-B31D-00DD010662DA}",
        "{6B29FC40-CA47-1067-B31D-00DD010662DG}", " {6B29FC40-CA47-1067-B31D-00DD010662DA}"}) {
    // The last byte is set to 1 beforehand, so a parser that wrote to its output before failing
    // would be noticed.
    GUID g = guid("{00000000-0000-0000-0000-000000000001}");
    EXPECT_FALSE(guid_from_string(bad, &g)) << bad;
    EXPECT_EQ(g.Data4[7], 1) << "left untouched: " << bad;
  }
}

TEST(Bstr, HoldsLengthPrefixedUtf16WithEmbeddedZeros) {
  const char16_t text[] = {u'a', 0, u'b'};
  // The length comes from the argument and not from a search for a zero, so the zero in the middle
  // is kept as data.
  BSTR b = SysAllocStringLen(text, 3);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(SysStringLen(b), 3u);
  EXPECT_EQ(SysStringByteLen(b), 6u);
  EXPECT_EQ(b[3], 0) << "terminated";
  uint32_t prefix;
  // The four bytes before the text hold its length in bytes: 3 units of 2 bytes make 6, with the
  // terminator left out.
  std::memcpy(&prefix, reinterpret_cast<char*>(b) - 4, 4);
  EXPECT_EQ(prefix, 6u);
  SysFreeString(b);

  // A null BSTR is a valid empty string: it has length 0 and may be freed.
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  SysFreeString(nullptr);

  // Without a source text, the string still gets its full length of 4.
  BSTR z = SysAllocStringLen(nullptr, 4);
  EXPECT_EQ(SysStringLen(z), 4u);
  EXPECT_EQ(z[0], 0);
  // This replaces z and frees the old string, so no copy of the earlier pointer may be used
  // afterwards.
  ASSERT_TRUE(SysReAllocString(&z, u"xyz"));
  EXPECT_EQ(SysStringLen(z), 3u);
  SysFreeString(z);
}

TEST(Bstr, ConvertsToAndFromUtf8) {
  for (std::string s : {"", "plain", "日本語のタイトル", "𝄞 outside the BMP"}) {
    platform::com::CComBSTR b(s);
    EXPECT_EQ(b.utf8(), s);
  }
  platform::com::CComBSTR b("ab");
  EXPECT_EQ(b.Length(), 2u);
  // Detach hands the string to the caller and leaves the wrapper null, so it is freed once, by the
  // call below.
  BSTR raw = b.Detach();
  EXPECT_EQ(b.get(), nullptr);
  SysFreeString(raw);
  EXPECT_EQ(platform::com::utf8_from_bstr(nullptr), "");
}

TEST(TaskAllocator, CopiesTextForTheReceiverToFree) {
  char* p = platform::com::task_strdup("タイトル");
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p, "タイトル");
  // Growing the block may move it, so the returned pointer replaces the old one; the text is
  // carried over.
  p = static_cast<char*>(CoTaskMemRealloc(p, 64));
  EXPECT_STREQ(p, "タイトル");
  CoTaskMemFree(p);
  CoTaskMemFree(nullptr);
  // Empty text still gets a block of its own, so null is left to mean failure.
  char* empty = platform::com::task_strdup("");
  EXPECT_STREQ(empty, "");
  CoTaskMemFree(empty);
  char* out = nullptr;
  ASSERT_EQ(platform::com::task_strdup_out("名前", &out), S_OK);
  EXPECT_STREQ(out, "名前");
  CoTaskMemFree(out);
}

TEST(Variant, CopyIsDeepAndClearFreesWhatItOwns) {
  COleVariant s("text");
  // A plain VARIANT has no constructor or destructor. It must be initialised before VariantCopy,
  // which clears its target first, and cleared by hand later.
  VARIANT copy;
  VariantInit(&copy);
  ASSERT_EQ(VariantCopy(&copy, &s), S_OK);
  EXPECT_EQ(copy.vt, VT_BSTR);
  EXPECT_NE(copy.bstrVal, s.bstrVal);
  EXPECT_EQ(platform::com::utf8_from_bstr(copy.bstrVal), "text");
  ASSERT_EQ(VariantClear(&copy), S_OK);
  EXPECT_EQ(copy.vt, VT_EMPTY);

  const BYTE mark[] = {1, 2, 3, 250};
  COleVariant bookmark(mark, sizeof mark);
  EXPECT_EQ(bookmark.vt, VT_UI1 | VT_ARRAY);
  COleVariant other(bookmark);
  EXPECT_NE(other.parray, bookmark.parray);
  // Equality compares the bytes and not the array pointers, and so changing a single byte of the
  // copy below ends it.
  EXPECT_TRUE(other == bookmark);
  LONG lo = -1, hi = -1;
  SafeArrayGetLBound(other.parray, 1, &lo);
  SafeArrayGetUBound(other.parray, 1, &hi);
  // Bounds are inclusive, so four bytes run from 0 to 3.
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 3);
  static_cast<BYTE*>(other.parray->pvData)[0] = 9;
  EXPECT_FALSE(other == bookmark);

  // A by-reference variant carries a raw pointer it does not own.
  int target = 5;
  VARIANT ref;
  VariantInit(&ref);
  ref.vt = VT_UI1 | VT_BYREF;
  ref.byref = &target;
  // The type is 0x11 for VT_UI1 combined with the flag 0x4000 for VT_BYREF.
  EXPECT_EQ(ref.vt, 0x4011);
  VARIANT ref2;
  VariantInit(&ref2);
  ASSERT_EQ(VariantCopy(&ref2, &ref), S_OK);
  // Copying takes over the address itself, and clearing either variant leaves the target alone.
  EXPECT_EQ(ref2.byref, &target);
  EXPECT_EQ(VariantClear(&ref2), S_OK);
  EXPECT_EQ(VariantClear(&ref), S_OK);
  EXPECT_EQ(target, 5);
}

TEST(Variant, LockedArrayAndUnknownTypeAreRefused) {
  COleVariant bookmark(reinterpret_cast<const BYTE*>("ab"), 2);
  void* data = nullptr;
  ASSERT_EQ(SafeArrayAccessData(bookmark.parray, &data), S_OK);
  // Access to the data locks the array. The refused clear must leave the variant whole, or the
  // array would be lost to its owner.
  EXPECT_EQ(VariantClear(&bookmark), DISP_E_ARRAYISLOCKED);
  EXPECT_EQ(bookmark.vt, VT_UI1 | VT_ARRAY);
  // The lock has to be released before the wrapper goes out of scope, so that its destructor can
  // free the array.
  SafeArrayUnaccessData(bookmark.parray);

  VARIANT bad;
  VariantInit(&bad);
  bad.vt = 0x0FFF;
  EXPECT_EQ(VariantClear(&bad), DISP_E_BADVARTYPE);
  EXPECT_EQ(SafeArrayCreateVector(VT_BSTR, 0, 3), nullptr);
}

TEST(Variant, ChangeTypeConvertsAmongNumbersTextAndBooleans) {
  struct Case {
    COleVariant from;
    VARTYPE to;
    HRESULT hr;
    const char* text;  // expected value as text (through VT_BSTR)
  };
  // Halves round to the even neighbour: 2.5 gives 2 and 3.5 gives 4. True is -1 in a variant, so 7
  // becomes -1 as a boolean. Spaces around a number are accepted, but an empty text is not a
  // number, while an empty variant counts as 0.
  const Case cases[] = {
      {COleVariant(LONG(42)), VT_I2, S_OK, "42"},
      {COleVariant(LONG(70000)), VT_I2, DISP_E_OVERFLOW, nullptr},
      {COleVariant(LONG(-1)), VT_UI1, DISP_E_OVERFLOW, nullptr},
      {COleVariant(2.5), VT_I4, S_OK, "2"},
      {COleVariant(3.5), VT_I4, S_OK, "4"},
      {COleVariant(LONG(7)), VT_BOOL, S_OK, "-1"},
      {COleVariant(SHORT(1), VT_BOOL), VT_I4, S_OK, "-1"},
      {COleVariant("  123 "), VT_I4, S_OK, "123"},
      {COleVariant("1.25"), VT_R8, S_OK, "1.25"},
      {COleVariant("abc"), VT_I4, DISP_E_TYPEMISMATCH, nullptr},
      {COleVariant(""), VT_I4, DISP_E_TYPEMISMATCH, nullptr},
      {COleVariant(), VT_I4, S_OK, "0"},
      {COleVariant(), VT_BSTR, S_OK, ""},
      {COleVariant(FLOAT(0.5f)), VT_BSTR, S_OK, "0.5"},
      {COleVariant(COleDateTime(2001, 2, 3, 4, 5, 6)), VT_BSTR, S_OK, "2001/02/03 04:05:06"},
  };
  for (const Case& c : cases) {
    COleVariant out;
    EXPECT_EQ(VariantChangeType(&out, &c.from, 0, c.to), c.hr) << c.to;
    if (c.hr != S_OK) {
      // A failed conversion leaves the target as it was, which is empty here.
      EXPECT_EQ(out.vt, VT_EMPTY);
      continue;
    }
    EXPECT_EQ(out.vt, c.to);
    EXPECT_EQ(platform::com::variant_to_utf8(out, "?"), c.text);
  }
  COleVariant null;
  // VT_NULL is not the same as VT_EMPTY: the empty variant converts to 0 above, but null is
  // refused.
  null.vt = VT_NULL;
  COleVariant out;
  EXPECT_EQ(VariantChangeType(&out, &null, 0, VT_I4), DISP_E_TYPEMISMATCH);
  COleVariant t(SHORT(1), VT_BOOL);
  // The flag asks for a word; without it a boolean turns into its number.
  EXPECT_EQ(VariantChangeType(&out, &t, VARIANT_ALPHABOOL, VT_BSTR), S_OK);
  EXPECT_EQ(platform::com::utf8_from_bstr(out.bstrVal), "True");
  // In place.
  COleVariant n(LONG(5));
  EXPECT_EQ(n.ChangeType(VT_BSTR), S_OK);
  EXPECT_EQ(platform::com::utf8_from_bstr(n.bstrVal), "5");
}

TEST(Variant, OwningWrapperMovesAttachesAndDetaches) {
  COleVariant a("x");
  COleVariant b(std::move(a));
  // The text moved to the new owner, and the empty source is what prevents a second free.
  EXPECT_EQ(a.vt, VT_EMPTY);  // NOLINT(bugprone-use-after-move): a moved-from variant is empty
  EXPECT_EQ(b.vt, VT_BSTR);
  VARIANT raw = b.Detach();
  EXPECT_EQ(b.vt, VT_EMPTY);
  COleVariant c;
  // Attach takes over the content and empties the plain variant, so again there is one owner.
  c.Attach(raw);
  EXPECT_EQ(raw.vt, VT_EMPTY);
  EXPECT_EQ(platform::com::variant_to_utf8(c), "x");
  c = COleVariant(LONG(3), VT_ERROR);
  EXPECT_EQ(c.vt, VT_ERROR);
  COleVariant& same = c;
  // Assigning a variant to itself must not clear the value before it is copied.
  c = same;  // itself
  EXPECT_EQ(c.vt, VT_ERROR);
  EXPECT_TRUE(COleVariant(SHORT(4)) == COleVariant(SHORT(4)));
  // The type counts in a comparison, so 4 as I2 differs from 4 as I4.
  EXPECT_FALSE(COleVariant(SHORT(4)) == COleVariant(LONG(4)));
}

TEST(DateTime, DaysCountFromTheLastDayOf1899) {
  struct Case {
    int y, mo, d, h, mi, s;
    DATE dt;
  };
  // The whole part counts days and the fraction is the time of day, also for negative values. So
  // 06:00 on 29 December 1899 is day -1 with a quarter added to its size, -1.25, and not -0.75.
  const Case cases[] = {
      {1899, 12, 30, 0, 0, 0, 0.0},
      {1899, 12, 31, 0, 0, 0, 1.0},
      {1900, 1, 1, 0, 0, 0, 2.0},
      {2000, 1, 1, 12, 0, 0, 36526.5},
      {1899, 12, 29, 6, 0, 0, -1.25},
      {1899, 12, 30, 18, 0, 0, 0.75},
      {100, 1, 1, 0, 0, 0, -657434.0},
      {9999, 12, 31, 0, 0, 0, 2958465.0},
      {2024, 2, 29, 23, 59, 59, 45351.0 + 86399.0 / 86400.0},
  };
  for (const Case& c : cases) {
    COleDateTime t(c.y, c.mo, c.d, c.h, c.mi, c.s);
    ASSERT_EQ(t.GetStatus(), COleDateTime::valid);
    // One second is about 1.2e-5 of a day, so the tolerance is far below a second.
    EXPECT_NEAR(t.m_dt, c.dt, 1e-9) << c.y << "-" << c.mo << "-" << c.d;
    // The same table is also read backwards, from the number to the calendar fields.
    COleDateTime back(c.dt);
    EXPECT_EQ(back.GetYear(), c.y);
    EXPECT_EQ(back.GetMonth(), c.mo);
    EXPECT_EQ(back.GetDay(), c.d);
    EXPECT_EQ(back.GetHour(), c.h);
    EXPECT_EQ(back.GetMinute(), c.mi);
    EXPECT_EQ(back.GetSecond(), c.s);
  }
  EXPECT_EQ(COleDateTime(0.0).GetDayOfWeek(), 7) << "30 Dec 1899 was a Saturday";
  // 2024 is a leap year: 31 + 29 + 1 = 61.
  EXPECT_EQ(COleDateTime(2024, 3, 1, 0, 0, 0).GetDayOfYear(), 61);
  // Times round to the nearest second, carrying into the next day.
  COleDateTime almost(1.0 - 0.2 / 86400.0);
  // The value stands for 23:59:59.8 on 30 December, which rounds up to midnight of the 31st.
  EXPECT_EQ(almost.GetDay(), 31);
  EXPECT_EQ(almost.GetHour(), 0);
}

TEST(DateTime, OutOfRangeValuesAreInvalid) {
  // The cases are a year below 100, 29 February outside a leap year, month 13, hour 24, minute 60
  // and a year above 9999.
  for (auto [y, mo, d, h, mi, s] :
       {std::array{99, 12, 31, 0, 0, 0}, std::array{2023, 2, 29, 0, 0, 0},
        std::array{2023, 13, 1, 0, 0, 0}, std::array{2023, 1, 1, 24, 0, 0},
        std::array{2023, 1, 1, 0, 60, 0}, std::array{10000, 1, 1, 0, 0, 0}}) {
    COleDateTime t;
    EXPECT_EQ(t.SetDateTime(y, mo, d, h, mi, s), 1);
    EXPECT_EQ(t.GetStatus(), COleDateTime::invalid);
    EXPECT_EQ(t.GetYear(), -1);
    EXPECT_EQ(t.Format("%Y"), "Invalid DateTime");
  }
  // The last valid day is 2958465, so three million lies beyond it.
  EXPECT_EQ(COleDateTime(3e6).GetStatus(), COleDateTime::invalid);
  COleDateTime n;
  // Null is a state of its own, apart from invalid: it formats as empty text and becomes VT_NULL
  // in a variant.
  n.SetStatus(COleDateTime::null);
  EXPECT_EQ(n.Format("%Y"), "");
  COleVariant nv(n);
  EXPECT_EQ(nv.vt, VT_NULL);
}

TEST(DateTime, CurrentTimeIsTheClocksLocalTime) {
  // In this notation the sign is reversed, so JST-9 is nine hours ahead of UTC, and 22:13:20
  // becomes 07:13:20 on the next day. The call to tzset makes the change take effect.
  setenv("TZ", "JST-9", 1);
  tzset();
  platform::ScopedVirtualClock clock;  // 2023-11-14 22:13:20 UTC
  COleDateTime now = COleDateTime::GetCurrentTime();
  EXPECT_EQ(now.Format("%Y-%m-%d %H:%M:%S"), "2023-11-15 07:13:20");
  clock->advance(61'000);
  EXPECT_EQ(COleDateTime::GetCurrentTime().Format("%H:%M:%S"), "07:14:21");
  EXPECT_NEAR((COleDateTime::GetCurrentTime() - now).GetTotalSeconds(), 61.0, 1e-6);
}

TEST(DateTime, FormatAndArithmetic) {
  COleDateTime t(2005, 7, 9, 8, 7, 6);
  // July 9 is day 190 of 2005: 181 days up to the end of June, plus 9.
  EXPECT_EQ(t.Format("%y%m%d %I%p %j %%"), "050709 08AM 190 %");
  EXPECT_EQ(t.Format(), "2005/07/09 08:07:06");
  // The default format leaves out the time at midnight, and leaves out the date when the day part
  // is zero, as in the next check.
  EXPECT_EQ(COleDateTime(2005, 7, 9, 0, 0, 0).Format(), "2005/07/09");
  EXPECT_EQ(COleDateTime(0.5).Format(), "12:00:00");
  // Across the 1899 boundary the arithmetic runs on the straight day line.
  COleDateTime before(1899, 12, 29, 18, 0, 0);  // -1.75
  // The stored -1.75 means day -1 plus 0.75, which is -0.25 on a straight line. Adding half a day
  // gives 0.25, or 06:00 on 30 December; adding to the raw number would give -1.25, 06:00 on the
  // 29th.
  COleDateTime after = before + COleDateTimeSpan(0, 12, 0, 0);
  EXPECT_EQ(after.Format("%Y-%m-%d %H"), "1899-12-30 06");
  EXPECT_TRUE(before < after);
  EXPECT_TRUE(COleDateTime(-1.75) > COleDateTime(-1.25)) << "-1.75 is later in the day";
  COleDateTimeSpan span = COleDateTime(2000, 1, 2, 1, 0, 0) - COleDateTime(2000, 1, 1, 0, 0, 0);
  // The span is 25 hours, and GetHours returns what is left after the whole days.
  EXPECT_EQ(span.GetDays(), 1);
  EXPECT_EQ(span.GetHours(), 1);
}

// Template files read line by line as the label maker reads them: the header, the media and
// sheet lines, the blocks and their body lines, and where a malformed line ends the reading;
// the catalogue of the template folders named in the registry; the styles kept per template.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>

#include "labels/label_template.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "testkit/home.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kHeader = "# Text Arrangement Information version 1.0\n";

// The order must stay that of the rects column in the case table, since the arrays are compared
// whole.
std::array<size_t, 5> counts(const label_template& t) {
  return {t.rects(label_block::package).size(), t.rects(label_block::artist).size(),
          t.rects(label_block::contents).size(), t.rects(label_block::order).size(),
          t.rects(label_block::durations).size()};
}

// Whether a name was found is not reported: a template without one gives an empty string, which is
// what the case table lists.
std::string media_of(const label_template& t) {
  CString name;
  t.media_name(name);
  return name;
}

std::string sheet_of(const label_template& t) {
  CString name;
  t.sheet_name(name);
  return name;
}

// Two kinds of fault are told apart. A wrong header, or an empty or unquoted name on its line,
// makes the load fail; a faulty line further on only ends the reading, and what came before it is
// kept.
TEST(TemplateFile, EdgeCasesOfTheFileForm) {
  struct Case {
    const char* what;
    std::string text;
    // When false, the remaining columns are not looked at.
    bool loads;
    // A name runs from its opening quote to the next quote or the end of the line; text after the
    // closing quote is ignored.
    std::string media, sheet;
    std::array<size_t, 5> rects;  // PACKAGE, ARTIST, CONTENTS, ORDER, DURATIONS
  };
  // A std::string, so that the rows can join literals to it with +.
  const std::string h = kHeader;
  const Case cases[] = {
      {"header only", h, true, "", "", {0, 0, 0, 0, 0}},
      {"empty file", "", false, "", "", {}},
      {"header with a trailing blank",
       "# Text Arrangement Information version 1.0 \n",
       false,
       "",
       "",
       {}},
      {"header after a byte-order mark", "\xEF\xBB\xBF" + h, false, "", "", {}},
      {"header without its line end",
       "# Text Arrangement Information version 1.0",
       true,
       "",
       "",
       {}},
      {"CR LF line ends",
       "# Text Arrangement Information version 1.0\r\nMEDIA_NAME=\"CD\"\r\nSHEET_NAME=\"A\"\r\n"
       "BEGIN PACKAGE\r\n1,2,3,4\r\nEND PACKAGE\r\n",
       true,
       "CD",
       "A",
       {1, 0, 0, 0, 0}},
      {"quoted names",
       h + "MEDIA_NAME=\"CD-R\"\nSHEET_NAME=\"Jacket front\" ignored\n",
       true,
       "CD-R",
       "Jacket front",
       {}},
      {"names without their closing quote",
       h + "MEDIA_NAME=\"CD-R\nSHEET_NAME=\"Back\n",
       true,
       "CD-R",
       "Back",
       {}},
      {"empty media name", h + "MEDIA_NAME=\"\"\n", false, "", "", {}},
      {"media name without a quote", h + "MEDIA_NAME=CD-R\n", false, "", "", {}},
      {"empty sheet name", h + "MEDIA_NAME=\"MD\"\nSHEET_NAME=\"\n", false, "", "", {}},
      {"sheet line first, media line second",
       h + "SHEET_NAME=\"A\"\nMEDIA_NAME=\"MD\"\n",
       true,
       "",
       "",
       {}},
      {"a block from line 2 is eaten as the media line",
       h + "BEGIN PACKAGE\n1,2,3,4\nEND PACKAGE\n",
       true,
       "",
       "",
       {0, 0, 0, 0, 0}},
      {"blocks in any order, a kind twice",
       h + "MEDIA_NAME=\"MD\"\nSHEET_NAME=\"S\"\nBEGIN ORDER\n1,1,1,1\nEND ORDER\nBEGIN "
           "PACKAGE\n1,2,3,4\n"
           "END PACKAGE\nBEGIN DURATIONS\n1,1,1,1\n2,2,2,2\nEND DURATIONS\nBEGIN "
           "PACKAGE\n5,6,7,8\nEND PACKAGE\n",
       true,
       "MD",
       "S",
       {2, 0, 0, 1, 2}},
      {"a blank line between blocks ends the reading",
       h + "\n\nBEGIN ARTIST\n1,1,1,1\nEND ARTIST\n\nBEGIN CONTENTS\n1,1,1,1\nEND CONTENTS\n",
       true,
       "",
       "",
       {0, 1, 0, 0, 0}},
      {"an END line with a trailing blank ends the reading",
       h + "\n\nBEGIN PACKAGE\n1,1,1,1\nEND PACKAGE \nBEGIN ARTIST\n1,1,1,1\nEND ARTIST\n",
       true,
       "",
       "",
       {1, 0, 0, 0, 0}},
      {"another block's END line ends the reading",
       h + "\n\nBEGIN PACKAGE\n1,1,1,1\nEND ARTIST\n2,2,2,2\nEND PACKAGE\n",
       true,
       "",
       "",
       {1, 0, 0, 0, 0}},
      {"a file ending inside a block keeps the block's rectangles",
       h + "\n\nBEGIN CONTENTS\n1,1,1,1\n2,2,2,2",
       true,
       "",
       "",
       {0, 0, 2, 0, 0}},
      {"a blank after a comma, blanks before the line",
       h + "\n\nBEGIN PACKAGE\n10.5, 20,30.25,8\n  1,2,3,4 trailing words\nEND PACKAGE\n",
       true,
       "",
       "",
       {2, 0, 0, 0, 0}},
      {"a blank before a comma ends the reading",
       h + "\n\nBEGIN PACKAGE\n1,1,1,1\n10.5 ,20,30,8\n2,2,2,2\nEND PACKAGE\n",
       true,
       "",
       "",
       {1, 0, 0, 0, 0}},
      {"three numbers are no rectangle",
       h + "\n\nBEGIN PACKAGE\n1,2,3\nEND PACKAGE\n",
       true,
       "",
       "",
       {}},
      {"a negative font size ends the reading",
       h + "\n\nBEGIN CONTENTS\n1,1,1,1\nFONT=Arial,Bold,-1\n2,2,2,2\nEND CONTENTS\n",
       true,
       "",
       "",
       {0, 0, 1, 0, 0}},
      {"a font line without a style ends the reading",
       h + "\n\nBEGIN CONTENTS\nFONT=Arial,12\n2,2,2,2\nEND CONTENTS\n",
       true,
       "",
       "",
       {}},
      {"a negative pitch ends the reading",
       h + "\n\nBEGIN CONTENTS\n1,1,1,1\nPITCH=-1\n2,2,2,2\nEND CONTENTS\n",
       true,
       "",
       "",
       {0, 0, 1, 0, 0}},
      {"a pitch of 0 is valid",
       h + "\n\nBEGIN CONTENTS\nPITCH=0\n2,2,2,2\nEND CONTENTS\n",
       true,
       "",
       "",
       {0, 0, 1, 0, 0}},
      {"a colour line without a colour ends the reading",
       h + "\n\nBEGIN ARTIST\nCOLOR=zz\n2,2,2,2\nEND ARTIST\n",
       true,
       "",
       "",
       {}},
      {"a font line in an ORDER block ends the reading",
       h + "\n\nBEGIN ORDER\n1,1,1,1\nFONT=Arial,Bold,9\n2,2,2,2\nEND ORDER\n",
       true,
       "",
       "",
       {0, 0, 0, 1, 0}},
      {"a colour line in a DURATIONS block ends the reading",
       h + "\n\nBEGIN DURATIONS\nCOLOR=ff\n2,2,2,2\nEND DURATIONS\n",
       true,
       "",
       "",
       {}},
      {"a pitch line in a PACKAGE block ends the reading",
       h + "\n\nBEGIN PACKAGE\n1,1,1,1\nPITCH=2\n2,2,2,2\nEND PACKAGE\n",
       true,
       "",
       "",
       {1, 0, 0, 0, 0}},
      {"a keyword in lower case ends the reading",
       h + "\n\nbegin PACKAGE\n1,1,1,1\nEND PACKAGE\n",
       true,
       "",
       "",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    label_template t;
    // Ends the whole test on a mismatch, as the names and counts of a wrongly loaded template
    // would say nothing.
    ASSERT_EQ(t.load_bytes(c.text), c.loads);
    // After a failed load there is no template to compare.
    if (!c.loads) continue;
    EXPECT_EQ(media_of(t), c.media);
    EXPECT_EQ(sheet_of(t), c.sheet);
    EXPECT_EQ(counts(t), c.rects);
  }
}

// One file exercises the value forms of the body lines: signs, hexadecimal and exponent numbers,
// one and two colours, blanks around values. The values are then read back as the blocks'
// defaults.
TEST(TemplateFile, ValuesOfRectangleFontColourAndPitchLines) {
  label_template t;
  ASSERT_TRUE(t.load_bytes(
      std::string(kHeader) +
      "MEDIA_NAME=\"CD\"\nSHEET_NAME=\"Case\"\n"
      "BEGIN PACKAGE\n-3,5,40,-1\n0x10,1e1,2.5,inf\nFONT=Times New Roman,Bold Italic,14\n"
      "COLOR=ff\nEND PACKAGE\n"
      "BEGIN ARTIST\nCOLOR=0,ffffff\nCOLOR= 0x00ff00 , 123456\nEND ARTIST\n"
      "BEGIN CONTENTS\nPITCH= 1.5\nFONT=100%,Regular,0\nEND CONTENTS\n"));
  const auto& package = t.rects(label_block::package);
  // Both lines count as rectangles, also the one with "inf" as its height.
  ASSERT_EQ(package.size(), 2u);
  // Negative numbers are raised to 0 instead of refusing the line: -3,5,40,-1 becomes 0,5,40,0.
  EXPECT_EQ(package[0].x, 0.0f);
  EXPECT_EQ(package[0].y, 5.0f);
  EXPECT_EQ(package[0].width, 40.0f);
  EXPECT_EQ(package[0].height, 0.0f);
  // Hexadecimal and exponent forms are read as numbers: 0x10 is 16 and 1e1 is 10.
  EXPECT_EQ(package[1].x, 16.0f);
  EXPECT_EQ(package[1].y, 10.0f);

  CString face, style;
  int size = 0;
  float pitch = 0;
  ASSERT_TRUE(t.get_default_font(label_block::package, face, style, size));
  EXPECT_EQ(face, "Times New Roman");
  EXPECT_EQ(style, "Bold Italic");
  EXPECT_EQ(size, 14);
  // The start values differ from the expected ones, so the call has to write all three.
  COLORREF text = 1, back = 1;
  int transparent = 0;
  t.get_default_colors(label_block::package, text, back, transparent);
  // Colours are hexadecimal with or without 0x. A single colour sets the text only; the background
  // is then white and the style transparent.
  EXPECT_EQ(text, 0x0000FFu);
  EXPECT_EQ(back, 0xFFFFFFu);
  EXPECT_EQ(transparent, 1);
  // The later colour line replaces the earlier one; a blank before the comma ends the
  // first number, so the second colour is not read and the style is transparent.
  t.get_default_colors(label_block::artist, text, back, transparent);
  EXPECT_EQ(text, 0x00FF00u);
  EXPECT_EQ(transparent, 1);
  ASSERT_TRUE(t.get_default_font(label_block::contents, face, style, size, pitch));
  // The percent sign reaches the face name unchanged. A size of 0 is accepted, whereas -1 would
  // end the reading.
  EXPECT_EQ(face, "100%");
  EXPECT_EQ(size, 0);
  EXPECT_EQ(pitch, 1.5f);
  // ORDER and DURATIONS share the contents style.
  ASSERT_TRUE(t.get_default_font(label_block::order, face, style, size, pitch));
  EXPECT_EQ(pitch, 1.5f);
  // Nothing is current before the registry or the settings pages give it.
  EXPECT_FALSE(t.get_font(label_block::package, face, style, size));
  EXPECT_FALSE(t.get_colors(label_block::package, text, back, transparent));

  // A second template is needed because in the first one a later line replaced this colour pair.
  // Two colours read in full make the style opaque.
  label_template opaque;
  ASSERT_TRUE(
      opaque.load_bytes(std::string(kHeader) + "\n\nBEGIN ARTIST\nCOLOR=0,ffffff\nEND ARTIST\n"));
  opaque.get_default_colors(label_block::artist, text, back, transparent);
  EXPECT_EQ(text, 0u);
  EXPECT_EQ(back, 0xFFFFFFu);
  EXPECT_EQ(transparent, 0);
}

// A file with nothing but the header still gives usable fonts and a pitch, also for a block it
// does not contain.
TEST(TemplateFile, DefaultsBeforeTheFileNamesThem) {
  label_template t;
  ASSERT_TRUE(t.load_bytes(kHeader));
  CString face, style;
  int size = 0;
  float pitch = 0;
  ASSERT_TRUE(t.get_default_font(label_block::contents, face, style, size, pitch));
  EXPECT_EQ(face, "Arial");
  EXPECT_EQ(style, "Regular");
  EXPECT_EQ(size, 10);
  EXPECT_EQ(pitch, 3.0f);
}

TEST(TemplateFile, NamesInTheFilesCodePageAreReadAndLongOnesCutOnACharacterBoundary) {
  // 30 double-byte characters: 60 bytes, one more than a media name may have.
  std::string media;
  for (int i = 0; i < 30; ++i) media += "メ";
  // In the file's code page this is 13 bytes: six double-byte characters and a blank. The ten
  // added characters bring 20 more.
  std::string face = "ＭＳ ゴシック";
  for (int i = 0; i < 10; ++i) face += "体";  // 33 bytes in all
  label_template t;
  // The literals are UTF-8 and the file is not, so the text is converted first. The limits are
  // counted in the bytes of the file's code page, two for each of these characters.
  ASSERT_TRUE(t.load_bytes(platform::text::utf8_to_cp932(
      std::string(kHeader) + "MEDIA_NAME=\"" + media +
      "\"\nSHEET_NAME=\"ラベル\"\nBEGIN PACKAGE\nFONT=" + face + ",Regular,9\nEND PACKAGE\n")));
  // 29 characters take 58 bytes. The 59th byte would be half of the next character, so that
  // character is dropped whole.
  std::string expected_media;
  for (int i = 0; i < 29; ++i) expected_media += "メ";
  EXPECT_EQ(media_of(t), expected_media);
  EXPECT_EQ(sheet_of(t), "ラベル");
  CString got_face, style;
  int size = 0;
  ASSERT_TRUE(t.get_default_font(label_block::package, got_face, style, size));
  // 13 + 9 * 2 = 31 bytes, so the tenth added character no longer fits.
  EXPECT_EQ(got_face, "ＭＳ ゴシック体体体体体体体体体");
}

TEST(TemplateFile, CompanionFileIsBesideTheTemplate) {
  EXPECT_EQ(companion_path("C:\\Labels\\CD front.tai"), "C:\\Labels\\CD front.plm");
  // A folder with a dot in its name keeps its name.
  EXPECT_EQ(companion_path("C:\\Photo 3.0\\Labels\\md.tai"), "C:\\Photo 3.0\\Labels\\md.plm");
  // The name keeps its letter case, but the new extension is in lower case whatever the old one
  // was.
  EXPECT_EQ(companion_path("C:\\Labels\\LABEL.TAI"), "C:\\Labels\\LABEL.plm");
}

// Provides folders, template files and the registry values that name the folders. Making a folder
// does not register it; a test that scans calls add_folder as well.
class TemplateFolders : public testing::Test {
 protected:
  // A template folder on drive Z: (the root), as a Windows path.
  std::string folder(const char* name) {
    const fs::path dir = home_.path() / name;
    fs::create_directories(dir);
    return platform::path::to_windows(dir);
  }
  static void write(const std::string& win_path, const std::string& text) {
    std::ofstream(*platform::path::to_native(win_path), std::ios::binary) << text;
  }
  // The key is created by the first call and opened by later ones, so the values pile up in the
  // order of the calls.
  static void add_folder(const char* value_name, const std::string& folder) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE,
                              "Software\\Kova Corporation\\Zentaro\\JacketPress\\TaiFilePath", 0,
                              nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, value_name, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                   static_cast<DWORD>(folder.size() + 1));
    RegCloseKey(key);
  }
  // The smallest template that has both names and one block.
  static std::string tai(const char* media, const char* sheet) {
    return std::string(kHeader) + "MEDIA_NAME=\"" + media + "\"\nSHEET_NAME=\"" + sheet +
           "\"\nBEGIN CONTENTS\n1,1,50,20\nEND CONTENTS\n";
  }

  testkit::TempHome home_;
};

TEST_F(TemplateFolders, TheCatalogueListsMediaAndSheetsOfEveryFolderInOrder) {
  const std::string a = folder("a"), b = folder("b"), c = folder("c");
  // Values are taken in the order they were made, whatever their names.
  add_folder("Zeta", a);
  add_folder("Alpha", b);
  add_folder("Mid", c);
  write(a + "\\1.tai", tai("MD", "MD label"));
  write(a + "\\2.tai", tai("CD", "CD case"));
  // Neither this file nor the next may be listed: the first lacks the header, and the second is a
  // valid template without the .tai extension.
  write(a + "\\bad.tai", "not a template\n");
  write(a + "\\notes.txt", tai("TXT", "never"));
  write(b + "\\3.tai", tai("MD", "MD index"));
  // Has only the header, so it loads and is listed under an empty medium name.
  write(b + "\\4.tai", std::string(kHeader));
  // The extension is recognised in capitals too.
  write(c + "\\LABEL.TAI", tai("CD", "Capitals"));

  template_catalog catalog;
  catalog.scan_folders();
  std::vector<std::string> media;
  CString name;
  // next_media takes no position, so the catalogue itself keeps the place of the walk.
  for (bool more = catalog.first_media(name); more; more = catalog.next_media(name))
    media.push_back(name);
  // Each medium appears once, where it was first met: MD and CD in folder a, the empty name in b.
  // The second MD template and the CD one in c add no entry.
  EXPECT_EQ(media, (std::vector<std::string>{"MD", "CD", ""}));

  std::vector<std::string> sheets;
  for (bool more = catalog.first_sheet("CD", name); more; more = catalog.next_sheet(name))
    sheets.push_back(name);
  // Templates keep the order in which they were found, across folders; sorting them is left to the
  // dialog.
  EXPECT_EQ(sheets, (std::vector<std::string>{"CD case", "Capitals"}));
  sheets.clear();
  for (bool more = catalog.first_sheet("MD", name); more; more = catalog.next_sheet(name))
    sheets.push_back(name);
  EXPECT_EQ(sheets, (std::vector<std::string>{"MD label", "MD index"}));
  // The medium has to match with its letter case.
  EXPECT_FALSE(catalog.first_sheet("md", name));

  CString path;
  ASSERT_TRUE(catalog.template_path("MD", "MD index", path));
  EXPECT_EQ(path, b + "\\3.tai");
  EXPECT_NE(catalog.find_template("", ""), nullptr);
  // "MD label" exists, but under MD; medium and template must belong together.
  EXPECT_EQ(catalog.find_template("CD", "MD label"), nullptr);
  EXPECT_FALSE(catalog.load_styles("CD", "none"));
}

TEST_F(TemplateFolders, WithoutTheFolderKeyTheCatalogueIsEmpty) {
  template_catalog catalog;
  catalog.scan_folders();
  CString name;
  // The first call already returns false, so the first/next loops do not run at all.
  EXPECT_FALSE(catalog.first_media(name));
  EXPECT_FALSE(catalog.first_sheet("", name));
}

// Saves styles through one template object and reads them back through another, with the registry
// as the only link between them.
TEST_F(TemplateFolders, StylesAreKeptUnderTheTemplatesFileName) {
  const std::string dir = folder("t");
  write(dir + "\\LABEL.TAI", tai("CD", "Capitals"));
  label_template t;
  // Loaded by path instead of from bytes, since the file's name gives the key for the styles.
  ASSERT_TRUE(t.load(dir + "\\LABEL.TAI"));
  ASSERT_TRUE(t.set_font(label_block::contents, "Arial", "Bold", 12, 3.5f));
  ASSERT_TRUE(t.set_font(label_block::package, "Arial", "Italic", 20));
  t.set_colors(label_block::package, 0xFF, 0x00FF00, 0);
  t.set_colors(label_block::artist, 0, 0xFFFFFF, 1);
  t.set_colors(label_block::contents, 0, 0xFFFFFF, 1);
  ASSERT_TRUE(t.set_font(label_block::artist, "Arial", "Regular", 8));
  ASSERT_TRUE(t.save_styles());

  DWORD stored = 0;
  // The subkey is the file name without its extension, in its own letter case. The pitch is stored
  // in millionths, 3.5 as 3500000.
  ASSERT_TRUE(label_settings().read_dword("ContentsLinePitch", stored, "LABEL"));
  EXPECT_EQ(stored, 3500000u);

  label_template again;
  ASSERT_TRUE(again.load(dir + "\\LABEL.TAI"));
  // Loading the file gives only its defaults; this call makes the stored styles current.
  ASSERT_TRUE(again.load_styles());
  CString face, style;
  int size = 0;
  float pitch = 0;
  ASSERT_TRUE(again.get_font(label_block::contents, face, style, size, pitch));
  EXPECT_EQ(style, "Bold");
  EXPECT_EQ(size, 12);
  EXPECT_EQ(pitch, 3.5f);
  ASSERT_TRUE(again.get_font(label_block::package, face, style, size));
  EXPECT_EQ(style, "Italic");
  COLORREF text = 0, back = 0;
  int transparent = 1;
  ASSERT_TRUE(again.get_colors(label_block::package, text, back, transparent));
  EXPECT_EQ(text, 0xFFu);
  EXPECT_EQ(back, 0x00FF00u);
  EXPECT_EQ(transparent, 0);
}

// Missing values are filled in one by one, not style by style, so a block can mix stored values
// with the template's own.
TEST_F(TemplateFolders, MissingStyleValuesTakeTheTemplatesDefaults) {
  const std::string dir = folder("t");
  write(dir + "\\a.tai",
        std::string(kHeader) + "\n\nBEGIN PACKAGE\nFONT=Arial,Bold,16\nCOLOR=ff,0\nEND PACKAGE\n");
  // A pitch stored for the package block is never read.
  label_settings().write_dword("PackageLinePitch", 9000000, "a");
  // The only stored value that counts: 18 replaces the file's 16, while Bold still comes from the
  // file.
  label_settings().write_dword("PackageFontSize", 18, "a");
  label_template t;
  ASSERT_TRUE(t.load(dir + "\\a.tai"));
  ASSERT_TRUE(t.load_styles());
  CString face, style;
  int size = 0;
  ASSERT_TRUE(t.get_font(label_block::package, face, style, size));
  EXPECT_EQ(style, "Bold");
  EXPECT_EQ(size, 18);
  float pitch = 0;
  EXPECT_FALSE(t.style(label_block::package).get_pitch(pitch));
  // The file has no CONTENTS block and nothing is stored for it, so the built-in pitch of 3.0
  // applies.
  ASSERT_TRUE(t.style(label_block::contents).get_pitch(pitch));
  EXPECT_EQ(pitch, 3.0f);
  COLORREF text = 0, back = 1;
  int transparent = 1;
  ASSERT_TRUE(t.get_colors(label_block::package, text, back, transparent));
  EXPECT_EQ(text, 0xFFu);
  // The second colour of the line, 0, is a black background; as both colours are given, the block
  // is opaque.
  EXPECT_EQ(back, 0u);
  EXPECT_EQ(transparent, 0);

  // A template read from a path that names no folder keeps its styles to itself.
  label_template bare;
  ASSERT_TRUE(bare.load_bytes(kHeader));
  // Without a file name there is no key to read the styles from, so the call returns false.
  EXPECT_FALSE(bare.load_styles());
}

}  // namespace

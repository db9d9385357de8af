/*
 * Holds the label maker's texts in English and Japanese, as two tables under one module name and
 * one set of ids. Code asks for a text by id through string(), which gives an empty string when
 * none is found, so an id left out of a table shows up as blank text and not as an error.
 */
#include "resources.h"

#include "platform/resources.h"

namespace labels::res {

namespace {

// kCapacityText is a format with one %d, which a new wording must keep. kMediaMd is more than a
// caption: select_initial_media looks it up among the media names read from the templates. Default
// size and pitch are kept as text, like the other entries.
const platform::res::StringTable kEnglish(kModule, LANGID_ENGLISH_US,
                                          {
                                              {kMediaMd, "MD"},
                                              {kSheetCaption, "Text Settings"},
                                              {kStyleRegular, "Regular"},
                                              {kStyleBold, "Bold"},
                                              {kStyleItalic, "Italic"},
                                              {kStyleBoldItalic, "Bold Italic"},
                                              {kDefaultFace, "Arial"},
                                              {kDefaultSize, "10"},
                                              {kDefaultStyle, "Regular"},
                                              {kDefaultPitch, "3"},
                                              {kFontSizeCaption, "Change font size"},
                                              {kReduceFontMessage,
                                               "Too many contents to fit the label. Click on the "
                                               "\"Yes\" button to reduce the font size."},
                                              {kCapacityText, "%d contents can be displayed."},
                                              {kTooManyMessage, "Too many contents."},
                                              {kPitchMaxMessage, "Max 30.00mm"},
                                              {kPitchMaxCaption, "Line pitch over"},
                                              {kTooManyCaption, "Contents over"},
                                              {kUntitled, "Untitled"},
                                              {kShowRegular, "Regular"},
                                              {kShowBold, "Bold"},
                                              {kShowBoldItalic, "Bold Italic"},
                                              {kShowItalic, "Italic"},
                                              {kShowOther, "Regular"},
                                          });

// The kStyle names are the same as in English, while the kShow names are translated, so the two
// sets cannot stand in for each other. Media name and default face differ from English too, and
// the 30.00 mm in the pitch message has to change in both tables together.
const platform::res::StringTable kJapanese(
    kModule, LANGID_JAPANESE,
    {
        {kMediaMd, "ＭＤ"},
        {kSheetCaption, "フォント設定"},
        {kStyleRegular, "Regular"},
        {kStyleBold, "Bold"},
        {kStyleItalic, "Italic"},
        {kStyleBoldItalic, "Bold Italic"},
        {kDefaultFace, "ＭＳ ゴシック"},
        {kDefaultSize, "10"},
        {kDefaultStyle, "Regular"},
        {kDefaultPitch, "3"},
        {kFontSizeCaption, "フォントサイズの変更"},
        {kReduceFontMessage,
         "コンテンツが多いため入りきりません。フォントを入るサイズに自動変更しますか？"},
        {kCapacityText, "コンテンツ数[%d]まで表示できます。"},
        {kTooManyMessage, "コンテンツが多いため入りきりません。"},
        {kPitchMaxMessage, "最大30.00mmまでです。"},
        {kPitchMaxCaption, "行間隔オーバー"},
        {kTooManyCaption, "コンテンツ数オーバー"},
        {kUntitled, "無題"},
        {kShowRegular, "標準"},
        {kShowBold, "太字"},
        {kShowBoldItalic, "太字斜体"},
        {kShowItalic, "斜体"},
        {kShowOther, "標準"},
    });

}  // namespace

}  // namespace labels::res

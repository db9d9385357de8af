// The MD player's strings in English and Japanese: its messages, its title and the two
// tables of full-width forms that the disc's second title set is written from (the
// Japanese resources hold them; the English ones hold "empty", so titles keep their single
// bytes there).
#include <string>

#include "DeckPlayerStrings.h"
#include "DiscTextConverter.h"
#include "MDMessage.h"
#include "common/FullWidth.h"
#include "platform/resources.h"
#include "platform/text.h"

namespace deckplayer {

namespace {

// The full-width forms of `first`..`last`, two CP932 bytes each, as UTF-8.
std::string WideTable(unsigned first, unsigned last) {
  // Gathered as CP932 first, where each character takes exactly two bytes, so the form of byte c
  // starts at 2 * (c - first). With `first` 0x20, 'A' (0x41) fills bytes 66 and 67. The table has
  // no separators or keys, so a character's position is its only link to the byte it stands for.
  std::string cp932;
  // `last` is included. The counter is wider than a byte, so even a `last` of 0xFF would end the
  // loop.
  for (unsigned c = first; c <= last; ++c) {
    const uint16_t code = common::FullWidthOf(static_cast<uint8_t>(c));
    // The high byte goes first, the order in which CP932 stores a double-byte character. Swapping
    // the two pushes would make different characters of the pairs.
    cp932.push_back(static_cast<char>(code >> 8));
    cp932.push_back(static_cast<char>(code & 0xFF));
  }
  // Converted so that the tables reach the string table as UTF-8, the encoding of the program's
  // texts. The two-bytes-per-character rule does not hold in the result: an offset worked out as
  // above fits the text after it is turned back to CP932.
  return platform::text::cp932_to_utf8(cp932);
}

}  // namespace

// Registers two sets of strings under the same module, one per language. Both lists carry the same
// ids in the same order, so an id added to one needs its counterpart in the other, or the message
// exists in one language alone. The tables' contents are data that steer the title conversion, not
// messages to show, so they must not be reworded like the rest.
void RegisterResources() {
  // The line breaks inside the messages are part of the text, as is the blank that follows some of
  // them. Adjacent literals are joined by the compiler without anything between them, so a blank
  // at a join has to stand inside one of the literals.
  platform::res::add_strings(
      kResourceModule, LANGID_ENGLISH_US,
      {
          {100, "Fail to initialize OLE. Please verify the OLE Library version is correct."},
          {kMsgNotConnected,
           "External player is not connected.\n Please verify external player setting in Orvex."},
          {kMsgNoUiLibrary,
           "Can not launch MD Player because UI Library is not installed.\n Install UI Library "
           "using Application Recovery CD."},
          {kMsgNoDigitalSource,
           "Digital music source is not connected, \n Music source is power off."},
          {kMsgEditInShuffle, "Can not edit in shuffle play mode"},
          {kMsgEditInProgram, "Can not edit in program play mode"},
          {kMsgPowerOffWhileRecording, "Now recording.\n Is it OK to power off."},
          {kMsgNoSpace, "Can not dubbing because the MD disc has not enough recoding space"},
          {kMsgProtected, "Cannot dubbing because the MD disc is protected"},
          {kMsgDeckNotStopped, "Can not dubbing because MD deck is not stopped"},
          {kMsgInputCoaxial,
           "Can not dubbing because the input mode is COAXIAL.\nPlease change the input mode OPT1 "
           "or OPT2."},
          {kMsgInputAnalog,
           "Can not dubbing because the input mode is ANALOG.\n Please changer the input mode OPT "
           "1 or OPT2."},
          {kMsgNoDisc, "Can not dubbing because MD disc is not inserted"},
          {kMsgDeckPowerOff, "Can not dubbing because MD deck is power off"},
          {kMsgOver255Tracks, "Can not dubbing over 255 tracks"},
          {kMsgPluralPlayers, "Can not dubbing from plural players"},
          {kMsgMixedSources, "Can not dubbing from mixed source of PC and external player"},
          {kMsgFromPc, "Can not dubbing from PC"},
          {kMsgMultiByteInAscii, "Can not input a multi byte code in ASCII mode"},
          {kMsgInputModeInDubbing, "Can not change a input mode in dubbing mode"},
          {kMsgRecModeInDubbing, "Can not change a rec mode in dubbing mode"},
          {kMsgContentNameFailed, "Fail to write the content name to the disc"},
          {kMsgContentNameStopped,
           "Fail to write the content name to the disc.\nStop to write the content name."},
          {kMsgDiscNameFailed, "Fail to write the disc name to the disc"},
          {kMsgDeleteInDubbing, "Can not delete a recorded content in dubbing mode"},
          {kMsgCloseAfterStop, "Close window, after stop dubbing"},
          {kStringKanaTable, "empty"},
          {kStringAsciiTable, "empty"},
          {kMsgCannotCombine, "Can not combine the contents"},
          {kMsgCannotEraseAll, "Can not erase all data of the disc"},
          {kMsgCannotABErase, "Can not A-B Erase the content"},
          {kMsgCannotMove, "Can not move the content"},
          {kMsgCannotDelete, "Can not delete the contents"},
          {kMsgProgramTitle, "MD Player"},
          {kMsgReceiveFailed,
           "Fail to receive information from MD deck.\n Please verify if CONTROL Tesslink cable "
           "is connected completely,\n or if a power code of MD deck is connected completely."},
          {kMsgExitEditAndRecord,
           "Can not launch during edit and record.\n Are you sure you want to exit edit and "
           "record ?"},
      });
  // Being static, the two tables are built on the first call and live until the program ends. The
  // c_str() pointers handed over below thus stay valid after this function returns, whether or not
  // the string table makes its own copy. This one covers 0x20 to 0x7F: 96 characters, 192 bytes in
  // CP932.
  static const std::string ascii = WideTable(0x20, 0x7F);
  // The range that holds CP932's single-byte katakana: 64 characters, 128 bytes. The bytes between
  // the two ranges, 0x80 to 0x9F, belong to neither table, so a lookup has to choose the table
  // first and then subtract that table's own first byte.
  static const std::string kana = WideTable(0xA0, 0xDF);
  // Has to come after both tables are built, since their texts are passed in the list.
  // kStringKanaTable takes the 0xA0 range and kStringAsciiTable the 0x20 range; exchanging them
  // would still compile but shift the lookups to wrong characters.
  platform::res::add_strings(
      kResourceModule, LANGID_JAPANESE,
      {
          {100, "OLE の初期化に失敗しました。OLE ライブラリのバージョンを確認してください。"},
          {kMsgNotConnected,
           "外部プレーヤーが接続されていません。\n Orvex "
           "の外部プレーヤーの設定を確認してください。"},
          {kMsgNoUiLibrary,
           "UI ライブラリがインストールされていないため、MD プレーヤーを起動できません。\n "
           "アプリケーションリカバリ CD から UI ライブラリをインストールしてください。"},
          {kMsgNoDigitalSource,
           "デジタル音源が接続されていないか、\n 音源の電源が入っていません。"},
          {kMsgEditInShuffle, "シャッフル再生中は編集できません"},
          {kMsgEditInProgram, "プログラム再生中は編集できません"},
          {kMsgPowerOffWhileRecording, "録音中です。\n 電源を切ってもよろしいですか。"},
          {kMsgNoSpace, "MD の録音可能時間が足りないため、ダビングできません"},
          {kMsgProtected, "MD が書き込み禁止のため、ダビングできません"},
          {kMsgDeckNotStopped, "MD デッキが停止していないため、ダビングできません"},
          {kMsgInputCoaxial,
           "入力モードが COAXIAL のため、ダビングできません。\n入力モードを OPT1 か OPT2 "
           "に切り替えてください。"},
          {kMsgInputAnalog,
           "入力モードが ANALOG のため、ダビングできません。\n 入力モードを OPT1 か OPT2 "
           "に切り替えてください。"},
          {kMsgNoDisc, "MD が挿入されていないため、ダビングできません"},
          {kMsgDeckPowerOff, "MD デッキの電源が切れているため、ダビングできません"},
          {kMsgOver255Tracks, "255 曲を超えてダビングすることはできません"},
          {kMsgPluralPlayers, "複数のプレーヤーからダビングすることはできません"},
          {kMsgMixedSources, "PC と外部プレーヤーの混在した曲はダビングできません"},
          {kMsgFromPc, "PC からはダビングできません"},
          {kMsgMultiByteInAscii, "ASCII モードでは全角文字を入力できません"},
          {kMsgInputModeInDubbing, "ダビング中は入力モードを変更できません"},
          {kMsgRecModeInDubbing, "ダビング中は録音モードを変更できません"},
          {kMsgContentNameFailed, "曲名をディスクに書き込めませんでした"},
          {kMsgContentNameStopped,
           "曲名をディスクに書き込めませんでした。\n曲名の書き込みを中止します。"},
          {kMsgDiscNameFailed, "ディスク名をディスクに書き込めませんでした"},
          {kMsgDeleteInDubbing, "ダビング中は録音済みの曲を削除できません"},
          {kMsgCloseAfterStop, "ダビングを停止してからウィンドウを閉じてください"},
          {kStringKanaTable, kana.c_str()},
          {kStringAsciiTable, ascii.c_str()},
          {kMsgCannotCombine, "曲を結合できません"},
          {kMsgCannotEraseAll, "ディスクの全消去ができません"},
          {kMsgCannotABErase, "曲の A-B 消去ができません"},
          {kMsgCannotMove, "曲を移動できません"},
          {kMsgCannotDelete, "曲を削除できません"},
          {kMsgProgramTitle, "MD プレーヤー"},
          {kMsgReceiveFailed,
           "MD デッキから情報を受け取れませんでした。\n CONTROL Tesslink "
           "ケーブルが確実に接続されているか、\n MD "
           "デッキの電源コードが確実に接続されているか確認してください。"},
          {kMsgExitEditAndRecord,
           "編集・録音中のため起動できません。\n 編集・録音を終了してもよろしいですか?"},
      });
}

}  // namespace deckplayer

// The bar's Japanese resources: its string table and the window's template 201, with the
// same ids as the English ones (the menus are with the small menus' resources).
#include <string>
#include <utility>

#include "OrvexResources.h"
#include "OrvexText.h"
#include "platform/resources.h"

namespace orvex {

// Registers the bar's Japanese strings and a Japanese version of its dialog under the bar's
// module. The strings come from a table of ids and texts, added one by one. The dialog starts as a
// copy of the English template; the font and the texts of the listed controls are replaced, and
// the result is registered under the same template id. Ids and the rest of the layout thus come
// from the English template and follow changes made there.
DialogTemplate EnglishBarTemplate();

namespace {

// A translation must keep the markers its caller fills in: Loading.cpp passes 308 to FormatText,
// which fills %1, and 333 to CString::Formatted with an int, which needs %d. Entry 311 is a file
// dialog filter: a description and its patterns alternate between bars, several patterns are
// joined by semicolons, and two bars end the list.
const std::pair<UINT, const char*> kJapaneseStrings[] = {
    {101, "ＭＳ Ｐゴシック"},
    {102, "ＭＳ Ｐゴシック"},
    {111, "128"},
    {112, "128"},
    {304, "データベースからパッケージ情報を取得できません。"},
    {305, "ShelfView が見つかりません。"},
    {306, "ShelfView を起動できません。"},
    {308, "このファイル形式には対応していません:\n  %1。"},
    {309, "解析中にエラーが発生しました\n%1。"},
    {311,
     "動画ファイル(*.avi *.mov *.mpg?)|*.avi;*.mov;*.qt;*.mpg;*.mpeg;*.mp2;*.enc;*.mpa;*.m1v;"
     "*.mpe;*.mp3|サウンドファイル(*.wav *.aif?)|*.wav;*.aif;*.aiff;*.aifc;*.au;*.snd|MIDI "
     "ファイル(*.smf *.mid?)|*.smf;*.mid;*.rmi|すべてのファイル(*.*)|*.*||"},
    {318, "CD(%1)を CD-ROM ドライブに入れてください。"},
    {319, "ジャケットファイルを開けません。"},
    {322, "NO TITLE"},
    {324, "エラー: 再生できません。"},
    {325, "パッケージの種類が不明です。"},
    {333, "%d 個のファイル"},
    {336, "ジャケット画像なし"},
    {340, "%1 が起動しています。アプリケーションを終了してください。"},
    {341, "データベースファイルを開けません。"},
    {343, "コンテンツ情報を取得できませんでした。"},
    {344, "データベースを初期化できませんでした。"},
    {402, "録音中はファイルを選択できません。"},
    {403, "録音中はプレイリストを選択できません。"},
    {408, "DVD プレーヤーの起動中は再生できません。DVD プレーヤーを終了してください。"},
    {500, "ジャケット画像を表示"},
    {502, "再生時間"},
    {504, "停止"},
    {505, "再生"},
    {506, "一時停止"},
    {509, "次へ"},
    {511, "前へ"},
    {515, "モード切り替え: ノーマル、全曲リピート、1曲リピート、シャッフル"},
    {521, "プレイリストを開く"},
    {522, "COM ポートを開けません。"},
    {523, "COM ポートから読み込めません。"},
    {524, "COM ポートに書き込めません。"},
    {525, "COM ポートからデータを取得できません。"},
    {526, "COM ポートにデータを設定できません。"},
    {527, "サーバーを初期化できませんでした。"},
    {528, "サーバーハンドラを作成できません。"},
    {529, "サーバーに接続できません。"},
    {530, "サーバーを起動できません。"},
    {531, "CD%1 は使用中です。"},
    {532, "データ取得のスレッドを起動できません。"},
    {533, "データ取得のスレッドはすでに動作しています。"},
    {534, "COM ポートのレジストリを取得できません。"},
    {535, "COM ポートの情報をレジストリに書き込めません。"},
    {536, "外部機器が接続されていません。"},
    {537, "コマンドが定義されていません。"},
    {538, "対応していないコマンドです。"},
    {539, "外部機器は現在使用できません。"},
    {540, "パラメータが正しくありません。"},
    {541, "MUTEX を開けません。"},
    {542, "データを取得しています。"},
    {543, "バッファは使用中です。"},
    {544, "GetMediaKey がタイムアウトしました。"},
    {545, "GetMediaKey から正しくないデータ "},
    {547, "外部機器のふたが閉じていません。"},
    {551, "プレイリストを作成できませんでした。"},
    {553, "外部機器で不明なエラー(%d)が発生しました。"},
    {554, "パッケージの表示、検索"},
    {556, "OLE を初期化できませんでした。OLE ライブラリのバージョンを確認してください。"},
    {557, "早戻し"},
    {558, "早送り"},
    {559, "ミュート"},
    {560,
     "UI Library がインストールされていないため Orvex を起動できません。アプリケーション"
     "リカバリ CD から UI Library をインストールしてください。"},
    {561, "%d 個のコンテンツ"},
    {564, "Orvex"},
    {565, "次へ"},
    {566, "前へ"},
    {567, "再生/一時停止"},
    {568, "MD プレーヤーを起動"},
    {569, "DVD プレーヤーを起動"},
    {570, "スライダーを表示"},
    {571, "時間表示モードの切り替え"},
    {572, "パッケージを登録"},
    {574, "音量調節"},
    {575, "音量 -"},
    {576, "音量 +"},
    {577, "最小化"},
    {578, "閉じる"},
    {579, "フルモードに切り替え"},
    {580, "オプションダイアログを表示"},
    {581, "ヘルプを表示"},
    {583, "再生するパッケージかコンテンツを指定してください。"},
    {589, "My Select"},
    {590, "CD Audio"},
    {57346, "CD%1 は使用できません。"},
    {57347, "アナライザのモード切り替え"},
    {57348, "Auralight を起動"},
    {57349, "スライダー"},
    {57350, "アナライザ"},
    {57351, "URL"},
    {57352, "選択したページを開く"},
    {57353, "%s が起動しているため Orvex のアナライザを表示できません。"},
    {57355, "Murmex"},
};

// The labels and buttons whose texts a user reads; the transport buttons keep their
// names, as the skins draw them.
const std::pair<int, const char*> kJapaneseControlTexts[] = {
    {kTimeLabel, "時間表示"},
    {kPlayModeLabel, "再生モード"},
    {kAnalyzerLabel, "アナライザ"},
    {kVisualizer, "ビジュアライザ"},
    {kSearch, "検索"},
    {kPlaylist, "プレイリスト"},
    {kRegister, "登録"},
    {kOption, "オプション"},
    {kHelpButton, "ヘルプ"},
};

}  // namespace

void RegisterJapaneseResources() {
  // An id that occurs twice in the table would be registered twice, so ids must stay unique here.
  for (const auto& [id, text] : kJapaneseStrings)
    platform::res::add_strings(kModule, LANGID_JAPANESE, {{id, text}});
  // The template is returned by value, so the changes below touch this copy and leave the English
  // dialog as it is.
  DialogTemplate t = EnglishBarTemplate();
  t.font = "ＭＳ Ｐゴシック";
  // Controls are matched by id, not by position, so the order of either list does not matter. A
  // control without an entry in the table keeps its English text, and an entry whose id is not in
  // the template has no effect.
  for (DialogItem& item : t.items)
    for (const auto& [id, text] : kJapaneseControlTexts)
      if (item.id == id) item.text = text;
  // The dialog is registered last because the font and texts must already be in the template that
  // is handed over.
  platform::res::add_dialog(kModule, LANGID_JAPANESE, kTemplate, t);
}

}  // namespace orvex

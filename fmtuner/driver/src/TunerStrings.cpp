/*
 * Puts the tuner's Japanese messages into the platform's string resources and reads them back by
 * number. RegisterTunerStrings has to run before LoadTunerString can find one of these texts.
 */
#include "fmtuner/TunerStrings.h"

#include <initializer_list>
#include <utility>

#include "fmtuner/RadioDeskNames.h"
#include "platform/resources.h"

namespace radiodesk {

namespace {

// The numbers are the ids passed to LoadTunerString, so changing one breaks its callers. Long
// texts are split into adjacent literals, which the compiler joins without adding a space or line
// break.
const std::initializer_list<std::pair<UINT, const char*>> kStrings = {
    {2062, "%d番のプリセットの設定に失敗しました。"},
    {2071, "プリセットデータが変更されています。\n修正します。"},
    {2162, "MDが挿入されていない為、録音を開始できません。"},
    {2163, "挿入されているMDが書き込み禁止となっている為、録音を開始できません。"},
    {2164, "挿入されているMDは空き容量がない為、録音を開始できません。"},
    {2165, "MD 録音開始時にエラーが発生しました。　その為録音を開始できません。"},
    {2167, "現在DLLでのエラーは発生していません"},
    {2168, "機器とのシリアル通信でエラーが発生しました。"},
    {2169, "機器のコントローラーライブラリーでエラーが発生しました。"},
    {2170, "機器が不正な値を返しました。"},
    {2171, "機器のコントローラーがアプリケーションのウィンドウハンドルを不正と判断しました。"},
    {2172, "機器のコントローラーが共通ライブラリのロードに失敗しました。"},
    {2173, "機器からのパケットが不正です。"},
    {2174, "状態通知の初期化でエラーが発生しました。"},
    {2175, "状態通知への書き込みに失敗しました。"},
    {2176, "メモリーの取得に失敗しました。"},
    {2177, "すでに他のプロセスで使用されています。"},
    {2178, "システムエラーが発生しました。"},
    {2179, "機器のコントローラーがタイムアウトで処理を終了しました。"},
    {2256,
     "FMチューナーからのデータ転送ライブラリが機能していません。\nFM多重データを受信するには機器を"
     "再起動してください。"},
    {2261,
     "FM チューナーユニットへの接続ができていません。\n　機器を終了し再起動してください。　\n再起動"
     "後も接続できない場合は機器を終了し電源をいったん抜いてください。"},
};

}  // namespace

void RegisterTunerStrings() {
  platform::res::add_strings(kResourceModule, LANGID_JAPANESE, kStrings);
  // The US English entries hold the same Japanese texts, so these messages read alike under both
  // languages.
  platform::res::add_strings(kResourceModule, LANGID_ENGLISH_US, kStrings);
}

CString LoadTunerString(UINT id) {
  auto text = platform::res::find_string(kResourceModule, id);
  // An id that isn't found gives an empty string, which a caller can't tell from an empty text.
  return text ? CString(*text) : CString();
}

}  // namespace radiodesk

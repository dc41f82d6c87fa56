// The fixed sentences of the node advice, written out independently of the code under
// test so that a changed character shows up as a failure.
#pragma once

#include <string_view>

namespace advice {

inline constexpr std::u16string_view kHeading = u"問題点と改善策\r\n";

inline constexpr std::u16string_view kFilteredScan =
    u"フィルタ付きの Seq Scan "
    u"です。読み取り行数が増えやすく、全表走査に近い動きになる可能性があります。";
inline constexpr std::u16string_view kSort =
    u"Sort が発生しています。並び替えコストが追加され、メモリや一時領域の消費につながります。";
inline constexpr std::u16string_view kHashJoin =
    u"Hash Join です。結合前にハッシュ作成が必要で、行数次第ではメモリ負荷が上がります。";
inline constexpr std::u16string_view kNestedLoop =
    u"Nested Loop です。内側の処理が何度も繰り返されると急激に重くなります。";
inline constexpr std::u16string_view kBufferIo =
    u"Buffers 情報に read / written / temp "
    u"が含まれています。ディスク読み書きや一時領域利用が発生している可能性があります。";
inline constexpr std::u16string_view kNothingFound =
    u"このノード単体では目立つ問題は見つかっていません。";

// The whole advice of a node in which nothing stands out.
inline constexpr std::u16string_view kOnlyNothingFound =
    u"問題点と改善策\r\n"
    u"[低] 問題1: このノード単体では目立つ問題は見つかっていません。\r\n"
    u"    改善案: 推定行数と実行行数の差、親ノードへの波及を中心に確認してください。\r\n";

} // namespace advice

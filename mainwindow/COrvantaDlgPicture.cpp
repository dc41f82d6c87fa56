// File > "画像として保存": the whole card tree as the canvas paints it with no scroll, as a
// PNG picture or, with no limit on its size, an SVG picture.
#include "COrvantaDlg.h"

#include "busy_cursor.h"
#include "canvas/CPlanCanvasCtrl.h"
#include "canvas/plan_picture.h"
#include "plan/format.h"
#include "platform/message_box.h"

#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QPainter>

#include <string>

namespace vendrel {

namespace {

inline constexpr char16_t kPngFilter[] = u"PNG (*.png)";
inline constexpr char16_t kSvgFilter[] = u"SVG (*.svg)";

std::u16string_view View(const std::u16string &text) {
    return text;
}

QString FilterOf(PictureFormat format) {
    return QString::fromUtf16(format == PictureFormat::Svg ? kSvgFilter : kPngFilter);
}

PictureFormat FormatOfFilter(const QString &filter) {
    return filter == QString::fromUtf16(kSvgFilter) ? PictureFormat::Svg : PictureFormat::Png;
}

QString SuffixOf(PictureFormat format) {
    return format == PictureFormat::Svg ? QStringLiteral("svg") : QStringLiteral("png");
}

bool PngFits(const CPlanCanvasCtrl &canvas) {
    return PictureScale(canvas.ContentWidth(), canvas.ContentHeight()).has_value();
}

bool SvgFits(const CPlanCanvasCtrl &canvas) {
    return static_cast<int64_t>(canvas.Plan().nodes.size()) <= kMaxSvgCards;
}

std::u16string PngTooLargeText(const CPlanCanvasCtrl &canvas) {
    return Format(u"プランが大きすぎるため画像にできません。%d × %d ピクセルは 25%% に縮小しても"
                  u"画像の上限(一辺 %d ピクセル、全体で %lld ピクセル)を超えます。",
                  canvas.ContentWidth(), canvas.ContentHeight(), kMaxPictureSide,
                  kMaxPicturePixels);
}

// Why the plan is beyond an SVG picture.
std::u16string SvgLimitText(const CPlanCanvasCtrl &canvas) {
    return Format(u"ノード %lld 個は SVG の上限(%lld 個)を超えます。",
                  static_cast<int64_t>(canvas.Plan().nodes.size()), kMaxSvgCards);
}

void ShowError(COrvantaDlg &window, const std::u16string &text) {
    ShowMessageBox(&window, QString::fromStdU16String(text), MessageIcon::Error);
}

void ShowSaved(COrvantaDlg &window, const std::u16string &status) {
    window.ShowStatus(QString::fromStdU16String(status));
}

bool ShowWriteFailure(COrvantaDlg &window, const std::u16string &shownPath, const QString &reason) {
    ShowError(window, Format(u"画像を保存できませんでした: %s\r\n%s", View(shownPath),
                             View(reason.toStdU16String())));
    return false;
}

bool SavePng(COrvantaDlg &window, CPlanCanvasCtrl &canvas, const QString &path) {
    const std::optional<double> scale = PictureScale(canvas.ContentWidth(), canvas.ContentHeight());
    if (!scale) {
        ShowError(window,
                  PngTooLargeText(canvas) + (SvgFits(canvas) ? u"SVG なら保存できます。" : u""));
        return false;
    }
    const std::u16string shownPath = QDir::toNativeSeparators(path).toStdU16String();
    std::optional<BusyCursor> busy(std::in_place); // off again before any message box
    const QImage picture = canvas.RenderPicture(*scale);
    if (picture.isNull()) {
        busy.reset();
        ShowError(window, Format(u"画像を作るためのメモリが足りません(%d × %d ピクセル)。",
                                 static_cast<int32_t>(canvas.ContentWidth() * *scale),
                                 static_cast<int32_t>(canvas.ContentHeight() * *scale)));
        return false;
    }
    const std::optional<QString> reason = WritePng(picture, path);
    busy.reset();
    if (reason)
        return ShowWriteFailure(window, shownPath, *reason);
    ShowSaved(window,
              *scale < 1.0
                  ? Format(u"画像を %.0f%% に縮小して保存しました(画像の上限 一辺 %d ピク"
                           u"セル、全体で %lld ピクセル): %s",
                           *scale * 100, kMaxPictureSide, kMaxPicturePixels, View(shownPath))
                  : Format(u"画像を保存しました: %s", View(shownPath)));
    return true;
}

// Full size whatever the size: a vector picture has no pixel limit.
bool SaveSvg(COrvantaDlg &window, CPlanCanvasCtrl &canvas, const QString &path) {
    if (!SvgFits(canvas)) {
        ShowError(window, u"プランが大きすぎるため SVG にできません。" + SvgLimitText(canvas));
        return false;
    }
    const std::u16string shownPath = QDir::toNativeSeparators(path).toStdU16String();
    std::optional<BusyCursor> busy(std::in_place); // off again before any message box
    const std::optional<QString> reason = WriteSvg(
        canvas.PictureSize(1.0),
        [&canvas](QPainter &painter) { canvas.PaintPicture(painter, 1.0); }, path);
    busy.reset();
    if (reason)
        return ShowWriteFailure(window, shownPath, *reason);
    ShowSaved(window, Format(u"画像を保存しました: %s", View(shownPath)));
    return true;
}

// The picture is the canvas's; the window hosts the messages and the status line.
bool SavePictureAs(COrvantaDlg &window, CPlanCanvasCtrl &canvas, const QString &path,
                   PictureFormat format) {
    return format == PictureFormat::Svg ? SaveSvg(window, canvas, path)
                                        : SavePng(window, canvas, path);
}

} // namespace

void COrvantaDlg::OnSavePicture() {
    if (!m_canvas->Plan().HasRoot()) {
        ShowMessageBox(this, QStringLiteral("保存するプランがありません。"),
                       MessageIcon::Information);
        return;
    }
    // Sizes are checked before a name is asked for: a plan too large for PNG is offered as
    // SVG, and one too large for both is refused at once.
    const bool pngFits = PngFits(*m_canvas);
    if (!pngFits && !SvgFits(*m_canvas)) {
        ShowError(*this, PngTooLargeText(*m_canvas) + SvgLimitText(*m_canvas));
        return;
    }
    const PictureFormat offered = pngFits ? PictureFormat::Png : PictureFormat::Svg;
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({FilterOf(PictureFormat::Png), FilterOf(PictureFormat::Svg)});
    dialog.selectNameFilter(FilterOf(offered));
    // A name typed without a suffix gets the suffix of the chosen type.
    dialog.setDefaultSuffix(SuffixOf(offered));
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString &filter) {
        dialog.setDefaultSuffix(SuffixOf(FormatOfFilter(filter)));
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();
    SavePictureAs(*this, *m_canvas, path,
                  PictureFormatFor(path, FormatOfFilter(dialog.selectedNameFilter())));
}

bool COrvantaDlg::SavePicture(const QString &path) {
    return SavePictureAs(*this, *m_canvas, path, PictureFormatFor(path, PictureFormat::Png));
}

} // namespace vendrel

// File > "画像として保存": the whole card tree as a PNG picture, as the canvas paints it
// with no scroll.
#include "COrvantaDlg.h"

#include "canvas/CPlanCanvasCtrl.h"
#include "plan/format.h"
#include "plan_picture.h"
#include "platform/message_box.h"

#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLabel>

#include <string>

namespace vendrel {

namespace {

inline constexpr char16_t kPictureFilter[] = u"PNG (*.png)";

std::u16string_view View(const std::u16string &text) {
    return text;
}

} // namespace

void COrvantaDlg::OnSavePicture() {
    if (!m_canvas->Plan().HasRoot()) {
        ShowMessageBox(this, QStringLiteral("保存するプランがありません。"),
                       MessageIcon::Information);
        return;
    }
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QString::fromUtf16(kPictureFilter));
    dialog.setDefaultSuffix(QStringLiteral("png"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    SavePicture(dialog.selectedFiles().constFirst());
}

bool COrvantaDlg::SavePicture(const QString &path) {
    const std::u16string shownPath = QDir::toNativeSeparators(path).toStdU16String();
    const int32_t width = m_canvas->ContentWidth();
    const int32_t height = m_canvas->ContentHeight();
    const std::optional<double> scale = PictureScale(width, height);
    if (!scale) {
        ShowMessageBox(
            this,
            QString::fromStdU16String(Format(
                u"プランが大きすぎるため画像にできません。%d × %d ピクセルは 25%% に縮小しても"
                u"画像の上限(一辺 %d ピクセル、全体で %lld ピクセル)を超えます。",
                width, height, kMaxPictureSide, kMaxPicturePixels)),
            MessageIcon::Error);
        return false;
    }
    const QImage picture = m_canvas->RenderPicture(*scale);
    if (picture.isNull()) {
        ShowMessageBox(this,
                       QString::fromStdU16String(
                           Format(u"画像を作るためのメモリが足りません(%d × %d ピクセル)。",
                                  static_cast<int32_t>(width * *scale),
                                  static_cast<int32_t>(height * *scale))),
                       MessageIcon::Error);
        return false;
    }
    if (const std::optional<QString> reason = WritePng(picture, path)) {
        ShowMessageBox(
            this,
            QString::fromStdU16String(Format(u"画像を保存できませんでした: %s\r\n%s",
                                             View(shownPath), View(reason->toStdU16String()))),
            MessageIcon::Error);
        return false;
    }
    const std::u16string status =
        *scale < 1.0 ? Format(u"画像を %.0f%% に縮小して保存しました(画像の上限 一辺 %d ピク"
                              u"セル、全体で %lld ピクセル): %s",
                              *scale * 100, kMaxPictureSide, kMaxPicturePixels, View(shownPath))
                     : Format(u"画像を保存しました: %s", View(shownPath));
    if (m_statusText)
        m_statusText->setText(QString::fromStdU16String(status));
    return true;
}

} // namespace vendrel

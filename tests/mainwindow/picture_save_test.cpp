// File > "画像として保存": the whole card tree as a PNG, its size, the fallback scale for
// pictures too large for the format, refusal beyond it, and failed writes.
#include "mainwindow/COrvantaDlg.h"

#include "mainwindow/plan_picture.h"
#include "window_test_support.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace vendrel;
using namespace vendrel::test;

namespace {

std::u16string Status(const COrvantaDlg &window) {
    return window.m_statusText->text().toStdU16String();
}

// A root over `leaves` leaf children: 256 content pixels across for each.
std::u16string WidePlan(int leaves) {
    std::u16string text = u"Append  (cost=0.00..1.00 rows=1 width=4)\n";
    for (int i = 0; i < leaves; ++i)
        text += u"  ->  Seq Scan on t" + QString::number(i).toStdU16String() +
                u"  (cost=0.00..1.00 rows=1 width=4)\n";
    return text;
}

TEST(PictureScale, FullSizeUpToTheLimitsThenShrunkDownToAQuarter) {
    struct {
        int32_t width, height;
        std::optional<double> scale;
    } const cases[] = {
        {534, 1308, 1.0},
        {32767, 100, 1.0},
        {32768, 100, 32767.0 / 32768},
        {100, 65534, 0.5},
        {131068, 10, 0.25},
        {131069, 10, std::nullopt},
        {10, 200000, std::nullopt},
        {16384, 16384, 1.0}, // exactly the pixel budget
        {16385, 16384, std::sqrt(16384.0 / 16385)},
        {32767, 32767, 16384.0 / 32767},
        {65536, 65536, 0.25},
        {65540, 65540, std::nullopt},
    };
    for (const auto &c : cases) {
        const std::optional<double> scale = PictureScale(c.width, c.height);
        ASSERT_EQ(scale.has_value(), c.scale.has_value()) << c.width << " x " << c.height;
        if (scale) {
            EXPECT_NEAR(*scale, *c.scale, 1e-12) << c.width << " x " << c.height;
        }
    }
}

TEST(SavePicture, TheSampleAtFullSizeWithItsMarginsAsTheCanvasPaintsIt) {
    auto window = MakeShownWindow();
    window->OnSample();
    window->SelectNode(6, true);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plan.png"));
    ModalCatcher catcher;
    ASSERT_TRUE(window->SavePicture(path));
    EXPECT_TRUE(catcher.Seen().empty());

    QImage saved(path);
    ASSERT_FALSE(saved.isNull());
    // The sample's content is 534 x 1308, margins included.
    EXPECT_EQ(saved.size(), QSize(534, 1308));
    EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32), window->m_canvas->RenderPicture(1.0));
    EXPECT_EQ(Status(*window),
              u"画像を保存しました: " + QDir::toNativeSeparators(path).toStdU16String());
    // Only the picture was written: no temporary file is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("plan.png")});
}

TEST(SavePicture, APlanWiderThanTheFormatIsShrunkToFitAndTheStatusSaysSo) {
    auto window = MakeShownWindow();
    LoadText(*window, WidePlan(130)); // 33,302 pixels across
    ASSERT_EQ(window->m_canvas->ContentWidth(), 33302);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("wide.png"));
    ModalCatcher catcher;
    ASSERT_TRUE(window->SavePicture(path));
    EXPECT_TRUE(catcher.Seen().empty());
    const QImage saved(path);
    EXPECT_GE(saved.width(), 32766);
    EXPECT_LE(saved.width(), 32767);
    EXPECT_EQ(saved.height(),
              static_cast<int>(window->m_canvas->ContentHeight() * (32767.0 / 33302)));
    EXPECT_EQ(Status(*window),
              u"画像を 98% に縮小して保存しました(画像の上限 一辺 32767 ピクセル、全体で "
              u"268435456 ピクセル): " +
                  QDir::toNativeSeparators(path).toStdU16String());
}

TEST(SavePicture, APlanTooLargeEvenAtAQuarterIsRefusedWithAReason) {
    auto window = MakeShownWindow();
    LoadText(*window, WidePlan(600));
    const std::u16string statusBefore = Status(*window);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("huge.png"));
    ModalCatcher catcher;
    EXPECT_FALSE(window->SavePicture(path));
    ASSERT_EQ(catcher.Seen().size(), 1u);
    EXPECT_EQ(catcher.Seen()[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(catcher.Seen()[0].text.contains(QStringLiteral("大きすぎる")));
    EXPECT_TRUE(catcher.Seen()[0].text.contains(QStringLiteral("32767")));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(Status(*window), statusBefore);
}

TEST(SavePicture, AFailedWriteNamesTheFileAndLeavesNothing) {
    auto window = MakeShownWindow();
    window->OnSample();
    QTemporaryDir dir;
    // Folders that cannot be written to, even by root: one that is a regular file, one
    // that does not exist.
    const QString notAFolder = dir.filePath(QStringLiteral("file"));
    {
        QFile file(notAFolder);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    for (const QString &path : {notAFolder + QStringLiteral("/plan.png"),
                                dir.filePath(QStringLiteral("missing/plan.png"))}) {
        ModalCatcher catcher;
        EXPECT_FALSE(window->SavePicture(path));
        ASSERT_EQ(catcher.Seen().size(), 1u);
        EXPECT_EQ(catcher.Seen()[0].icon, QMessageBox::Critical);
        EXPECT_TRUE(catcher.Seen()[0].text.startsWith(
            QStringLiteral("画像を保存できませんでした: ") + QDir::toNativeSeparators(path)))
            << catcher.Seen()[0].text.toStdString();
        EXPECT_FALSE(QFile::exists(path));
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("file")});
}

TEST(SavePicture, WithoutAPlanThereIsNothingToSave) {
    auto window = MakeShownWindow();
    ModalCatcher catcher;
    window->OnSavePicture();
    ASSERT_EQ(catcher.Seen().size(), 1u);
    EXPECT_EQ(catcher.Seen()[0].text, QStringLiteral("保存するプランがありません。"));
}

TEST(SavePicture, TheMenuCommandAsksForAPngFileName) {
    auto window = MakeShownWindow();
    window->OnSample();
    ModalCatcher catcher([](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("png"));
        EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("PNG (*.png)")});
        dialog->reject();
    });
    window->OnSavePicture();
    EXPECT_EQ(catcher.Seen().size(), 1u);
}

} // namespace

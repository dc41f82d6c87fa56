// File > "画像として保存": the whole card tree as a PNG or SVG picture, the type chosen,
// the fallback scale for pictures too large for PNG and SVG beyond it, and failed writes
// with their reasons.
#include "mainwindow/COrvantaDlg.h"

#include "bench/plan_generator.h"
#include "canvas/plan_picture.h"
#include "child_run.h"
#include "window_test_support.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <cmath>

#include <sys/stat.h>

using namespace vendrel;
using namespace vendrel::test;

namespace {

std::u16string Status(const COrvantaDlg &window) {
    return MainWindowTestAccess::StatusText(window)->text().toStdU16String();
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
    EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32),
              MainWindowTestAccess::Canvas(*window)->RenderPicture(1.0));
    EXPECT_EQ(Status(*window),
              u"画像を保存しました: " + QDir::toNativeSeparators(path).toStdU16String());
    // Only the picture was written: no temporary file is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("plan.png")});
}

TEST(SavePicture, APlanWiderThanTheFormatIsShrunkToFitAndTheStatusSaysSo) {
    auto window = MakeShownWindow();
    LoadText(*window, WidePlan(130)); // 33,302 pixels across
    ASSERT_EQ(MainWindowTestAccess::Canvas(*window)->ContentWidth(), 33302);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("wide.png"));
    ModalCatcher catcher;
    ASSERT_TRUE(window->SavePicture(path));
    EXPECT_TRUE(catcher.Seen().empty());
    const QImage saved(path);
    EXPECT_GE(saved.width(), 32766);
    EXPECT_LE(saved.width(), 32767);
    EXPECT_EQ(saved.height(),
              static_cast<int>(MainWindowTestAccess::Canvas(*window)->ContentHeight() *
                               (32767.0 / 33302)));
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

// The message names the file and, in Japanese, the reason; nothing is left behind and
// whatever stood at the name is as it was.
TEST(SavePicture, AFailedWriteOfEitherTypeSaysWhyInJapanese) {
    auto window = MakeShownWindow();
    window->OnSample();
    QTemporaryDir dir;
    const QString notAFolder = dir.filePath(QStringLiteral("file"));
    {
        QFile file(notAFolder);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.svg")));
    const QString pipe = dir.filePath(QStringLiteral("pipe.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    ASSERT_TRUE(QFile::link(pipe, dir.filePath(QStringLiteral("link.png"))));
    const QString noFolder = QStringLiteral("保存先のフォルダーがありません");
    const QString notAFile = QStringLiteral("保存先が通常のファイルではありません");
    const struct {
        QString path;
        QString reason;
    } cases[] = {
        {dir.filePath(QStringLiteral("missing/picture.png")), noFolder},
        {dir.filePath(QStringLiteral("missing/picture.svg")), noFolder},
        {notAFolder + QStringLiteral("/picture.png"), noFolder},
        {notAFolder + QStringLiteral("/picture.svg"), noFolder},
        // Written through a temporary file, these would be replaced by a regular file.
        {dir.filePath(QStringLiteral("folder.svg")), notAFile},
        {pipe, notAFile},
        {dir.filePath(QStringLiteral("link.png")), notAFile}, // to the pipe
    };
    for (const auto &c : cases) {
        ModalCatcher catcher;
        EXPECT_FALSE(window->SavePicture(c.path));
        ASSERT_EQ(catcher.Seen().size(), 1u);
        EXPECT_EQ(catcher.Seen()[0].icon, QMessageBox::Critical);
        EXPECT_EQ(catcher.Seen()[0].text.toStdString(),
                  (QStringLiteral("画像を保存できませんでした: ") +
                   QDir::toNativeSeparators(c.path) + QStringLiteral("\r\n") + c.reason)
                      .toStdString());
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("file"), QStringLiteral("folder.svg"),
                           QStringLiteral("link.png"), QStringLiteral("pipe.png")}));
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("folder.svg"))).isDir());
    EXPECT_TRUE(QFileInfo(pipe).exists() && !QFileInfo(pipe).isFile() && !QFileInfo(pipe).isDir());
    EXPECT_EQ(QFileInfo(notAFolder).size(), 0);
}

// Set in the child process of the test below: the folders of its two small disks.
constexpr char kSmallDisksVariable[] = "VENDREL_TEST_SMALL_DISKS";

// The child's part: `full` is a tmpfs of 16 KiB that already holds an old picture of each
// type, `readOnly` an empty read-only tmpfs. Both pictures are larger than the room left,
// so each write runs out of space partway through.
void SaveOntoSmallDisks(const QString &full, const QString &readOnly) {
    auto window = MakeShownWindow();
    LoadText(*window, WidePlan(130));
    for (const QString &name : {QStringLiteral("picture.png"), QStringLiteral("picture.svg")}) {
        QFile old(QDir(full).filePath(name));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        ASSERT_EQ(old.write("old picture"), 11);
    }
    const struct {
        QString path;
        QString reason;
    } cases[] = {
        {QDir(full).filePath(QStringLiteral("picture.png")),
         QStringLiteral("ディスクの空き領域が足りません")},
        {QDir(full).filePath(QStringLiteral("picture.svg")),
         QStringLiteral("ディスクの空き領域が足りません")},
        {QDir(readOnly).filePath(QStringLiteral("picture.png")),
         QStringLiteral("読み取り専用のファイルシステムです")},
        {QDir(readOnly).filePath(QStringLiteral("picture.svg")),
         QStringLiteral("読み取り専用のファイルシステムです")},
    };
    for (const auto &c : cases) {
        ModalCatcher catcher;
        EXPECT_FALSE(window->SavePicture(c.path)) << c.path.toStdString();
        ASSERT_EQ(catcher.Seen().size(), 1u) << c.path.toStdString();
        EXPECT_EQ(catcher.Seen()[0].text.toStdString(),
                  (QStringLiteral("画像を保存できませんでした: ") + c.path +
                   QStringLiteral("\r\n") + c.reason)
                      .toStdString());
    }
    // The old pictures are untouched and no temporary file is left.
    EXPECT_EQ(QDir(full).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("picture.png"), QStringLiteral("picture.svg")}));
    for (const QString &name : {QStringLiteral("picture.png"), QStringLiteral("picture.svg")}) {
        QFile old(QDir(full).filePath(name));
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), QByteArray("old picture")) << name.toStdString();
    }
    EXPECT_TRUE(QDir(readOnly).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

// A disk that fills up while a picture is written, and a read-only file system: real
// tmpfs mounts in a private user and mount namespace, in which this test runs itself
// again as a child. Skipped where such namespaces are not allowed.
TEST(SavePicture, AFullDiskAndAReadOnlyFileSystemAreNamedAndTheOldPicturesKept) {
    const QByteArray disks = qgetenv(kSmallDisksVariable);
    if (!disks.isEmpty()) {
        const QStringList folders = QString::fromLocal8Bit(disks).split(u'\n');
        ASSERT_EQ(folders.size(), 2);
        SaveOntoSmallDisks(folders[0], folders[1]);
        return;
    }
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("full")));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("readonly")));
    const QString full = dir.filePath(QStringLiteral("full"));
    const QString readOnly = dir.filePath(QStringLiteral("readonly"));
    const ::testing::TestInfo *self = ::testing::UnitTest::GetInstance()->current_test_info();

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kSmallDisksVariable), full + u'\n' + readOnly);
    LeaveLeakChecksToTheParent(environment);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Exit status 77: the mounts were refused.
    child.start(
        QStringLiteral("unshare"),
        {QStringLiteral("--user"), QStringLiteral("--map-root-user"), QStringLiteral("--mount"),
         QStringLiteral("sh"), QStringLiteral("-c"),
         QStringLiteral("mount -t tmpfs -o size=16k tmpfs \"$1\" &&"
                        " mount -t tmpfs -o ro,size=16k tmpfs \"$2\" || exit 77;"
                        " shift 2; exec \"$@\""),
         QStringLiteral("sh"), full, readOnly, QCoreApplication::applicationFilePath(),
         QStringLiteral("--gtest_filter=%1.%2")
             .arg(QString::fromUtf8(self->test_suite_name()), QString::fromUtf8(self->name()))});
    if (!child.waitForStarted())
        GTEST_SKIP() << "unshare cannot be run here";
    ASSERT_TRUE(child.waitForFinished(180000));
    const std::string output = child.readAll().toStdString();
    if (child.exitCode() == 77 || output.find("[==========]") == std::string::npos)
        GTEST_SKIP() << "no private mounts here: " << output;
    EXPECT_EQ(child.exitCode(), 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << output;
}

TEST(SavePicture, WithoutAPlanThereIsNothingToSave) {
    auto window = MakeShownWindow();
    ModalCatcher catcher;
    window->OnSavePicture();
    ASSERT_EQ(catcher.Seen().size(), 1u);
    EXPECT_EQ(catcher.Seen()[0].text, QStringLiteral("保存するプランがありません。"));
}

TEST(SavePicture, TheMenuCommandOffersPngAndSvgWithPngFirst) {
    auto window = MakeShownWindow();
    window->OnSample();
    ModalCatcher catcher([](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("png"));
        EXPECT_EQ(dialog->nameFilters(),
                  (QStringList{QStringLiteral("PNG (*.png)"), QStringLiteral("SVG (*.svg)")}));
        EXPECT_EQ(dialog->selectedNameFilter(), QStringLiteral("PNG (*.png)"));
        dialog->reject();
    });
    window->OnSavePicture();
    EXPECT_EQ(catcher.Seen().size(), 1u);
}

TEST(PictureFormat, TheSuffixDecidesAndOtherwiseTheChosenType) {
    struct {
        const char *path;
        PictureFormat chosen, expected;
    } const cases[] = {
        {"plan.svg", PictureFormat::Png, PictureFormat::Svg},
        {"plan.SVG", PictureFormat::Png, PictureFormat::Svg},
        {"plan.png", PictureFormat::Svg, PictureFormat::Png},
        {"plan.Png", PictureFormat::Svg, PictureFormat::Png},
        {"plan", PictureFormat::Svg, PictureFormat::Svg},
        {"plan.v2", PictureFormat::Png, PictureFormat::Png},
        {"plan.v2", PictureFormat::Svg, PictureFormat::Svg},
        {"/tmp/pictures.svg/plan", PictureFormat::Png, PictureFormat::Png},
        {"plan.svg.png", PictureFormat::Svg, PictureFormat::Png},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PictureFormatFor(QString::fromUtf8(c.path), c.chosen), c.expected) << c.path;
}

// A name typed into the dialog's name field in the given folder, as a user types it.
void TypeFileName(QFileDialog *dialog, const QString &folder, const QString &name) {
    dialog->setDirectory(folder);
    auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(field, nullptr);
    field->clear();
    QTest::keyClicks(field, name);
}

// A file type chosen from the dialog's list with the arrow keys, as a user chooses it.
void ChooseFileType(QFileDialog *dialog, const QString &filter) {
    auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(types, nullptr);
    const int wanted = types->findText(filter);
    ASSERT_GE(wanted, 0);
    while (types->currentIndex() < wanted)
        QTest::keyClick(types, Qt::Key_Down);
    while (types->currentIndex() > wanted)
        QTest::keyClick(types, Qt::Key_Up);
}

// The dialog as a user fills it in: a type chosen from the list (or left as offered) and
// a name typed with or without a suffix.
TEST(SavePicture, TheFileTypeFollowsTheChosenTypeOrTheTypedSuffix) {
    struct {
        const char *filter; // nullptr: left as offered (PNG)
        const char *typed;
        const char *saved;
        bool svg;
    } const cases[] = {
        {nullptr, "picture", "picture.png", false},
        {"SVG (*.svg)", "picture", "picture.svg", true},
        {"SVG (*.svg)", "picture.png", "picture.png", false},
        {nullptr, "picture.svg", "picture.svg", true},
        {"SVG (*.svg)", "picture.v2", "picture.v2", true},
        {"PNG (*.png)", "picture.v2", "picture.v2", false},
    };
    auto window = MakeShownWindow();
    window->OnSample();
    for (const auto &c : cases) {
        QTemporaryDir dir;
        ModalCatcher catcher([&](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            ASSERT_NE(dialog, nullptr);
            if (c.filter)
                ChooseFileType(dialog, QString::fromUtf8(c.filter));
            TypeFileName(dialog, dir.path(), QString::fromUtf8(c.typed));
            static_cast<QDialog *>(dialog)->accept(); // as the Save button does
        });
        window->OnSavePicture();
        ASSERT_EQ(catcher.Seen().size(), 1u) << c.typed; // the dialog and no message after it
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QString::fromUtf8(c.saved)})
            << c.typed;
        QFile saved(dir.filePath(QString::fromUtf8(c.saved)));
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << c.typed;
        const QByteArray start = saved.read(8);
        if (c.svg)
            EXPECT_TRUE(start.startsWith("<?xml")) << c.typed;
        else
            EXPECT_TRUE(start.startsWith("\x89PNG")) << c.typed;
    }
}

// 1,000 partitions and a default partition under one Append: 256,278 x 578 pixels, far
// beyond a PNG even at 25%.
std::u16string PartitionedPlan() {
    std::u16string text = u"Limit  (cost=0.00..1.00 rows=1 width=4)\n"
                          u"  ->  Aggregate  (cost=0.00..1.00 rows=1 width=4)\n"
                          u"        ->  Append  (cost=0.00..1.00 rows=1 width=4)\n";
    auto scan = [&text](const std::u16string &name) {
        text += u"              ->  Seq Scan on " + name + u"  (cost=0.00..1.00 rows=1 width=4)\n";
    };
    for (int i = 0; i < 1000; ++i)
        scan(u"m_p" + QString::number(i).toStdU16String());
    scan(u"m_default");
    return text;
}

// What a saved SVG picture is: its size in pixels, its view box and its texts.
struct SvgPicture {
    bool valid = false;
    QString error;
    double widthPx = 0;
    double heightPx = 0;
    QString viewBox;
    QStringList texts;
};

// Reads the whole document, so that a cut-off file fails. The size is given in mm at 96
// dots an inch.
SvgPicture ReadSvg(const QString &path) {
    SvgPicture svg;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        svg.error = file.errorString();
        return svg;
    }
    QXmlStreamReader xml(&file);
    auto millimetres = [](QStringView value) {
        return value.endsWith(u"mm") ? value.chopped(2).toDouble() / 25.4 * 96 : -1.0;
    };
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"svg") {
            svg.widthPx = millimetres(xml.attributes().value(QStringLiteral("width")));
            svg.heightPx = millimetres(xml.attributes().value(QStringLiteral("height")));
            svg.viewBox = xml.attributes().value(QStringLiteral("viewBox")).toString().simplified();
        } else if (xml.name() == u"text") {
            svg.texts.append(xml.readElementText(QXmlStreamReader::IncludeChildElements));
        }
    }
    svg.valid = !xml.hasError();
    svg.error = xml.errorString();
    return svg;
}

TEST(SavePicture, APlanTooLargeForPngIsOfferedAsSvgAndSavedWhole) {
    auto window = MakeShownWindow();
    LoadText(*window, PartitionedPlan());
    ASSERT_EQ(MainWindowTestAccess::Canvas(*window)->ContentWidth(), 256278);
    ASSERT_EQ(MainWindowTestAccess::Canvas(*window)->ContentHeight(), 578);
    QTemporaryDir dir;

    // The size is known before the dialog opens: SVG is the type offered.
    {
        ModalCatcher catcher([&](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->selectedNameFilter(), QStringLiteral("SVG (*.svg)"));
            EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("svg"));
            TypeFileName(dialog, dir.path(), QStringLiteral("partitions"));
            static_cast<QDialog *>(dialog)->accept();
        });
        window->OnSavePicture();
        ASSERT_EQ(catcher.Seen().size(), 1u);
    }
    const QString path = dir.filePath(QStringLiteral("partitions.svg"));
    EXPECT_EQ(Status(*window),
              u"画像を保存しました: " + QDir::toNativeSeparators(path).toStdU16String());
    // Only the picture was written: no temporary file is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
              QStringList{QStringLiteral("partitions.svg")});

    const SvgPicture svg = ReadSvg(path);
    ASSERT_TRUE(svg.valid) << svg.error.toStdString();
    EXPECT_NEAR(svg.widthPx, 256278, 0.5);
    EXPECT_NEAR(svg.heightPx, 578, 0.5);
    EXPECT_EQ(svg.viewBox, QStringLiteral("0 0 256278 578"));
    for (const char *name : {"Limit", "Aggregate", "Append", "Seq Scan on m_p0",
                             "Seq Scan on m_p999", "Seq Scan on m_default"})
        EXPECT_TRUE(svg.texts.contains(QString::fromUtf8(name))) << name;
    // Every card's estimate line (written in pieces by script: "cost 1  ", "推定", "rows 1").
    EXPECT_EQ(svg.texts.count(QStringLiteral("推定")), 1004);

    // Asked for as PNG, it is refused with the reason, which names the way out.
    ModalCatcher refusal;
    EXPECT_FALSE(window->SavePicture(dir.filePath(QStringLiteral("partitions.png"))));
    ASSERT_EQ(refusal.Seen().size(), 1u);
    EXPECT_TRUE(refusal.Seen()[0].text.contains(QStringLiteral("大きすぎる")));
    EXPECT_TRUE(refusal.Seen()[0].text.contains(QStringLiteral("SVG なら保存できます")));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
              QStringList{QStringLiteral("partitions.svg")});
}

// Beyond both limits: too large for PNG at 25% and too many cards for SVG. The reason
// comes at once, without a dialog first.
TEST(SavePicture, APlanBeyondBothTypesIsRefusedBeforeTheDialog) {
    auto window = MakeShownWindow();
    LoadText(*window, GenerateWidePlan(static_cast<int>(kMaxSvgCards) + 1, 60));
    ASSERT_EQ(MainWindowTestAccess::Canvas(*window)->Plan().nodes.size(),
              static_cast<size_t>(kMaxSvgCards) + 1);
    {
        ModalCatcher catcher;
        window->OnSavePicture();
        ASSERT_EQ(catcher.Seen().size(), 1u);
        EXPECT_EQ(catcher.Seen()[0].className, QStringLiteral("QMessageBox"));
        EXPECT_EQ(catcher.Seen()[0].icon, QMessageBox::Critical);
        EXPECT_TRUE(catcher.Seen()[0].text.contains(QStringLiteral("大きすぎる")));
        EXPECT_TRUE(catcher.Seen()[0].text.endsWith(
            QStringLiteral("ノード 50001 個は SVG の上限(50000 個)を超えます。")))
            << catcher.Seen()[0].text.toStdString();
    }
    QTemporaryDir dir;
    ModalCatcher catcher;
    EXPECT_FALSE(window->SavePicture(dir.filePath(QStringLiteral("wide.svg"))));
    ASSERT_EQ(catcher.Seen().size(), 1u);
    EXPECT_EQ(catcher.Seen()[0].text,
              QStringLiteral("プランが大きすぎるため SVG にできません。ノード 50001 個は SVG の"
                             "上限(50000 個)を超えます。"));
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

} // namespace

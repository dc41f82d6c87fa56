#include "plan_picture.h"

#include "platform/file_errors.h"

#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>
#include <QSvgGenerator>

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace vendrel {

namespace {

// Passes every write on to the file whole, and keeps the errno of the first that fails.
// A file write may stop short with no error (a disk that fills up mid-write), and the
// SVG writer's text stream neither retries the rest nor reports it, so without this a
// cut-off file would be saved as if complete.
class CheckedWrites : public QIODevice {
public:
    explicit CheckedWrites(QFileDevice &file) : m_file(file) { open(QIODevice::WriteOnly); }

    bool Failed() const { return m_failed; }
    int Error() const { return m_error; }

protected:
    qint64 readData(char *, qint64) override { return -1; }

    qint64 writeData(const char *data, qint64 length) override {
        if (m_failed)
            return -1;
        for (qint64 done = 0; done < length;) {
            errno = 0;
            const qint64 written = m_file.write(data + done, length - done);
            if (written <= 0) {
                m_error = errno;
                m_failed = true;
                return -1;
            }
            done += written;
        }
        return length;
    }

private:
    QFileDevice &m_file;
    bool m_failed = false;
    int m_error = 0;
};

// The reason for a failed file call: from its errno, read right after it, or the file's
// own words when the call left none.
QString FailureOf(int error, const QFileDevice &file) {
    return error != 0 ? FileWriteErrorText(error) : file.errorString();
}

} // namespace

std::optional<double> PictureScale(int32_t width, int32_t height) {
    double scale = 1.0;
    const int32_t longest = std::max(width, height);
    if (longest > kMaxPictureSide)
        scale = static_cast<double>(kMaxPictureSide) / longest;
    const double pixels = static_cast<double>(width) * height * scale * scale;
    if (pixels > static_cast<double>(kMaxPicturePixels))
        scale *= std::sqrt(static_cast<double>(kMaxPicturePixels) / pixels);
    if (scale < kMinPictureScale)
        return std::nullopt;
    return scale;
}

PictureFormat PictureFormatFor(const QString &path, PictureFormat chosen) {
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.compare(QLatin1String("svg"), Qt::CaseInsensitive) == 0)
        return PictureFormat::Svg;
    if (suffix.compare(QLatin1String("png"), Qt::CaseInsensitive) == 0)
        return PictureFormat::Png;
    return chosen;
}

std::optional<QString>
WriteThroughTemporary(const QString &path,
                      const std::function<std::optional<QString>(QIODevice &)> &write) {
    // The temporary file would replace whatever the name stands for: a device or a pipe
    // would become a regular file.
    const QFileInfo target(path);
    if (target.exists() && !target.isFile())
        return QStringLiteral("保存先が通常のファイルではありません");

    QSaveFile file(path);
    // Unbuffered, so that a failing write reports its errno at once, not at a later flush.
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return FailureOf(errno, file);
    CheckedWrites device(file);
    const std::optional<QString> failed = write(device);
    if (device.Failed())
        return FailureOf(device.Error(), file); // the temporary file goes with `file`
    if (failed)
        return failed;
    errno = 0;
    if (!file.commit())
        return FailureOf(errno, file);
    return std::nullopt;
}

std::optional<QString> WritePng(const QImage &image, const QString &path) {
    return WriteThroughTemporary(path, [&image](QIODevice &device) -> std::optional<QString> {
        QImageWriter writer(&device, "png");
        if (writer.write(image))
            return std::nullopt;
        return writer.errorString();
    });
}

std::optional<QString> WriteSvg(const QSize &size, const std::function<void(QPainter &)> &paint,
                                const QString &path) {
    return WriteThroughTemporary(path, [&](QIODevice &device) -> std::optional<QString> {
        QSvgGenerator generator;
        generator.setOutputDevice(&device);
        generator.setSize(size);
        generator.setViewBox(QRect(QPoint(0, 0), size));
        // The generator gives the size in millimetres; at 96 dots an inch they are exactly
        // the size in CSS pixels.
        generator.setResolution(96);
        generator.setTitle(QStringLiteral("Vendrel"));
        QPainter painter;
        if (!painter.begin(&generator))
            return QStringLiteral("SVG を書き出せませんでした");
        paint(painter);
        painter.end(); // writes the whole document
        return std::nullopt;
    });
}

} // namespace vendrel

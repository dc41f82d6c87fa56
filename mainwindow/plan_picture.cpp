#include "plan_picture.h"

#include <QImage>
#include <QImageWriter>
#include <QSaveFile>

#include <algorithm>

namespace vendrel {

std::optional<double> PictureScale(int32_t width, int32_t height) {
    const int32_t longest = std::max(width, height);
    if (longest <= kMaxPictureSide)
        return 1.0;
    const double scale = static_cast<double>(kMaxPictureSide) / longest;
    if (scale < kMinPictureScale)
        return std::nullopt;
    return scale;
}

std::optional<QString> WritePng(const QImage &image, const QString &path) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    QImageWriter writer(&file, "png");
    if (!writer.write(image)) {
        const QString reason =
            file.error() != QFileDevice::NoError ? file.errorString() : writer.errorString();
        file.cancelWriting();
        return reason;
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

} // namespace vendrel

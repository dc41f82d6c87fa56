/*
 * Limits a picture's scale by side and then by area, and writes the PNG so that the target changes
 * only at the final commit.
 */
#include "plan_picture.h"

#include <QImage>
#include <QImageWriter>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace vendrel {

std::optional<double> PictureScale(int32_t width, int32_t height) {
    double scale = 1.0;
    const int32_t longest = std::max(width, height);
    if (longest > kMaxPictureSide)
        scale = static_cast<double>(kMaxPictureSide) / longest;
    // The area is taken after the side limit, in double so it cannot overflow: 65534 x 32767 gets
    // 0.5 from its side, still has about twice the pixels allowed, and ends near 0.354.
    const double pixels = static_cast<double>(width) * height * scale * scale;
    if (pixels > static_cast<double>(kMaxPicturePixels))
        scale *= std::sqrt(static_cast<double>(kMaxPicturePixels) / pixels);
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
        // The file's own error comes first, as it is nearer the cause than the writer's.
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

// Saving the card tree as a PNG picture: the scale it can be drawn at, and a write that
// never leaves a partial file.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

class QImage;

namespace vendrel {

// The longest side a PNG reader can be relied on to take.
inline constexpr int32_t kMaxPictureSide = 32767;
// The most pixels a picture may have: 1 GiB at 4 bytes a pixel. A plan both wide and deep
// could otherwise ask for gigabytes that the machine may not have.
inline constexpr int64_t kMaxPicturePixels = int64_t{1} << 28;
// Below this the cards' texts are no longer readable.
inline constexpr double kMinPictureScale = 0.25;

// 1.0 when a picture of width x height fits kMaxPictureSide on both sides and has at most
// kMaxPicturePixels, else the largest scale that makes it fit; nothing when even
// kMinPictureScale is too large.
std::optional<double> PictureScale(int32_t width, int32_t height);

// Writes the image as PNG through a temporary file that replaces `path` only once it is
// complete; on failure returns the reason and leaves no file behind.
std::optional<QString> WritePng(const QImage &image, const QString &path);

} // namespace vendrel

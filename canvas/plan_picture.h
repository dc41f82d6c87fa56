// Saving the card tree as a picture, PNG or SVG: the scale a PNG can be drawn at, the
// format a file name asks for, and writes that never leave a partial file.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class QIODevice;
class QImage;
class QPainter;
class QSize;

namespace vendrel {

enum class PictureFormat { Png, Svg };

// The longest side a PNG reader can be relied on to take.
inline constexpr int32_t kMaxPictureSide = 32767;
// The most pixels a picture may have: 1 GiB at 4 bytes a pixel. A plan both wide and deep
// could otherwise ask for gigabytes that the machine may not have.
inline constexpr int64_t kMaxPicturePixels = int64_t{1} << 28;
// Below this the cards' texts are no longer readable.
inline constexpr double kMinPictureScale = 0.25;
// The most cards an SVG picture may have. Qt's SVG writer holds the whole document in
// memory until it is complete, and more than once while writing it out: about 27 KB a
// card at the peak (5.6 KB a card in the file), so this keeps it near 1.4 GB.
inline constexpr int64_t kMaxSvgCards = 50000;

// 1.0 when a picture of width x height fits kMaxPictureSide on both sides and has at most
// kMaxPicturePixels, else the largest scale that makes it fit; nothing when even
// kMinPictureScale is too large.
std::optional<double> PictureScale(int32_t width, int32_t height);

// The format of a file name ending in .png or .svg (in any case); for any other name, the
// format chosen in the save dialog.
PictureFormat PictureFormatFor(const QString &path, PictureFormat chosen);

// Hands `write` a device over a temporary file beside `path`, which replaces `path` only
// once everything is written. `write` returns nothing on success, else its reason. On
// failure returns the reason (the file system's, in Japanese for the common causes, when
// it was the file that failed) and leaves no file behind and any old file as it was.
// Refuses a `path` that exists but is not a regular file (a folder, a device, a pipe).
std::optional<QString>
WriteThroughTemporary(const QString &path,
                      const std::function<std::optional<QString>(QIODevice &)> &write);

// Writes the image as PNG, through a temporary file as above.
std::optional<QString> WritePng(const QImage &image, const QString &path);

// Writes an SVG picture of size pixels (width and height in CSS pixels, and a view box of
// the same size) that `paint` draws, through a temporary file as above.
std::optional<QString> WriteSvg(const QSize &size, const std::function<void(QPainter &)> &paint,
                                const QString &path);

} // namespace vendrel

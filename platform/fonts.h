// Fonts by face name, as the windows ask for them, with fallbacks that exist on Linux.
#pragma once

#include <QFont>
#include <QString>

namespace vendrel {

// A font of the given face with a character height in pixels and a weight on the
// 100..900 scale (400 normal, 600 semibold). Faces the system lacks fall back to a
// family with the same role that has Japanese glyphs: "Segoe UI" and "MS UI Gothic" to a
// sans-serif, "Consolas" to a monospace.
QFont CreatePlatformFont(const QString &face, int pixelHeight, int weight);

} // namespace vendrel

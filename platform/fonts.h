// Fonts by face name, as the windows ask for them, with stand-ins that exist on Linux.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace vendrel {

// The families tried for a face, best first: the face itself, a Latin face of close
// metrics, then a face with the Japanese glyphs (Noto Sans CJK JP, or its monospace cut
// for "Consolas"), then generic names. Latin text takes the first family that has the
// glyph, so Japanese glyphs alone come from the CJK face.
QStringList FontFamiliesFor(const QString &face);

// A font of the given face with a character height in pixels and a weight on the
// 100..900 scale (400 normal, 600 semibold).
QFont CreatePlatformFont(const QString &face, int pixelHeight, int weight);

} // namespace vendrel

#include "fonts.h"

namespace vendrel {

namespace {

bool IsMonospace(const QString &face) {
    return face == QLatin1String("Consolas");
}

} // namespace

// Why these stand-ins (line height and average width against the named face):
// - "Segoe UI" (1.33 em): Noto Sans (1.36 em, similar widths). Noto Sans CJK JP first
//   would give Latin text 1.45 em lines, and card text would wrap and clip sooner.
// - "Consolas" (1.17 em, 0.55 em cells): DejaVu Sans Mono (1.16 em, 0.60 em cells), the
//   closest installed monospace; Noto Sans Mono CJK JP has 1.45 em lines.
// - "MS UI Gothic": its Latin is a plain sans; Noto Sans keeps the dialogs' Latin
//   compact, and the Japanese comes from Noto Sans CJK JP.
QStringList FontFamiliesFor(const QString &face) {
    if (IsMonospace(face))
        return {face,
                QStringLiteral("DejaVu Sans Mono"),
                QStringLiteral("Noto Sans Mono"),
                QStringLiteral("Noto Sans Mono CJK JP"),
                QStringLiteral("Noto Sans CJK JP"),
                QStringLiteral("Monospace")};
    return {face, QStringLiteral("Noto Sans"), QStringLiteral("Noto Sans CJK JP"),
            QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")};
}

QFont CreatePlatformFont(const QString &face, int pixelHeight, int weight) {
    QFont font;
    font.setFamilies(FontFamiliesFor(face));
    font.setStyleHint(IsMonospace(face) ? QFont::Monospace : QFont::SansSerif);
    font.setFixedPitch(IsMonospace(face));
    font.setPixelSize(pixelHeight);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    return font;
}

} // namespace vendrel

#include "fonts.h"

#include <QStringList>

namespace vendrel {

static QStringList FallbackFamilies(const QString &face) {
    if (face == QLatin1String("Consolas"))
        return {face, QStringLiteral("Noto Sans Mono CJK JP"), QStringLiteral("DejaVu Sans Mono"),
                QStringLiteral("Monospace")};
    return {face, QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Noto Sans"),
            QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")};
}

QFont CreatePlatformFont(const QString &face, int pixelHeight, int weight) {
    QFont font;
    font.setFamilies(FallbackFamilies(face));
    font.setStyleHint(face == QLatin1String("Consolas") ? QFont::Monospace : QFont::SansSerif);
    if (face == QLatin1String("Consolas")) font.setFixedPitch(true);
    font.setPixelSize(pixelHeight);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    return font;
}

} // namespace vendrel

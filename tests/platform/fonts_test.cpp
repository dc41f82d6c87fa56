// The stand-ins for the named faces: Latin text from a face of close metrics, Japanese
// glyphs from Noto Sans CJK JP.
#include "platform/fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include <gtest/gtest.h>

using namespace vendrel;

namespace {

// The families of the fonts that draw `text`, sorted.
QStringList FamiliesDrawing(const QFont &font, const QString &text) {
    // The layout must be given a line between beginLayout() and endLayout(): glyph runs come from
    // lines, so without one the result would be empty.
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList families;
    // A run holds glyphs of a single font, so text that switches script and back names a family
    // twice: Latin, Japanese, Latin gives three runs but two families.
    for (const QGlyphRun &run : layout.glyphRuns())
        families << run.rawFont().familyName();
    families.removeDuplicates();
    // Sorted, the result no longer depends on which script comes first in the text; "Noto Sans"
    // precedes "Noto Sans CJK JP".
    families.sort();
    return families;
}

bool Installed(const QString &family) {
    return QFontDatabase::families().contains(family);
}

} // namespace

TEST(Fonts, FamiliesForEachNamedFace) {
    // The named face itself leads the list, so it is preferred wherever it is installed.
    EXPECT_EQ(FontFamiliesFor(QStringLiteral("Segoe UI")).mid(0, 3),
              (QStringList{QStringLiteral("Segoe UI"), QStringLiteral("Noto Sans"),
                           QStringLiteral("Noto Sans CJK JP")}));
    EXPECT_EQ(FontFamiliesFor(QStringLiteral("MS UI Gothic")).mid(1, 2),
              (QStringList{QStringLiteral("Noto Sans"), QStringLiteral("Noto Sans CJK JP")}));
    EXPECT_EQ(FontFamiliesFor(QStringLiteral("Consolas")).mid(0, 2),
              (QStringList{QStringLiteral("Consolas"), QStringLiteral("DejaVu Sans Mono")}));
    // Membership only: the place of the Japanese fixed-width face in the list is left open.
    EXPECT_TRUE(FontFamiliesFor(QStringLiteral("Consolas"))
                    .contains(QStringLiteral("Noto Sans Mono CJK JP")));
}

TEST(Fonts, LatinFromTheCloseFaceJapaneseFromTheCjkFace) {
    // The checks below name the faces really chosen, so they mean something only where all three
    // are installed.
    if (!Installed(QStringLiteral("Noto Sans")) || !Installed(QStringLiteral("DejaVu Sans Mono")) ||
        !Installed(QStringLiteral("Noto Sans CJK JP")))
        GTEST_SKIP() << "fonts-noto-core, fonts-dejavu-core or fonts-noto-cjk missing";
    const QFont card = CreatePlatformFont(QStringLiteral("Segoe UI"), 15, 400);
    // QFontInfo reports the face that was matched, while QFont::family() would only repeat the
    // request.
    EXPECT_EQ(QFontInfo(card).family(), QStringLiteral("Noto Sans"));
    EXPECT_EQ(FamiliesDrawing(card, QStringLiteral("Seq Scan 推定rows")),
              (QStringList{QStringLiteral("Noto Sans"), QStringLiteral("Noto Sans CJK JP")}));
    // Line height close to Segoe UI's 1.33 em, not the CJK face's 1.45 em.
    EXPECT_LE(QFontMetrics(card).height(), 21);

    const QFont edit = CreatePlatformFont(QStringLiteral("Consolas"), 14, 400);
    EXPECT_EQ(QFontInfo(edit).family(), QStringLiteral("DejaVu Sans Mono"));
    // The partial match accepts both the proportional and the Mono CJK family. constFirst() needs
    // a non-empty list, which any drawn text gives.
    EXPECT_TRUE(FamiliesDrawing(edit, QStringLiteral("日本"))
                    .constFirst()
                    .contains(QStringLiteral("CJK JP")));
    // At the CJK face's 1.45 em, size 14 would come to about 20, so the bound fails if that face
    // set the line height.
    EXPECT_LE(QFontMetrics(edit).height(), 17);
}

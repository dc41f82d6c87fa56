// The drawing services on a bare image: GDI's pixel rules for shapes, and text that
// stays inside its rectangle.
#include "platform/drawing.h"
#include "platform/fonts.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>

namespace vendrel {
namespace {

const QRgb kPaper = qRgb(255, 255, 255);
const QRgb kPen = qRgb(200, 0, 0);
const QRgb kBrush = qRgb(0, 160, 0);

QImage Draw(int width, int height, const std::function<void(QPainter &)> &draw) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(kPaper);
    QPainter painter(&image);
    draw(painter);
    return image;
}

// The pixels of one colour as rows of '#' and '.', for readable failures.
std::string Picture(const QImage &image, QRgb colour) {
    std::string out;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            out += image.pixel(x, y) == colour ? '#' : '.';
        out += '\n';
    }
    return out;
}

TEST(DrawRoundRect, StraightEdgesFollowGdiRectangles) {
    struct Case {
        int penWidth;
        int outerLeft;  // first pen column on the left edge
        int innerLeft;  // first brush column
        int innerRight; // last brush column
        int outerRight; // last pen column
    };
    // The rectangle (10, 10, 50, 40): pixels 10..49 by 10..39.
    const Case cases[] = {{1, 10, 11, 48, 49}, {3, 9, 12, 47, 50}};
    for (const Case &c : cases) {
        const QImage image = Draw(60, 50, [&](QPainter &p) {
            DrawRoundRect(p, {10, 10, 50, 40}, 12, 12, c.penWidth, QColor(kPen), QColor(kBrush));
        });
        const int y = 25; // a row clear of the corners
        EXPECT_EQ(image.pixel(c.outerLeft - 1, y), kPaper) << c.penWidth;
        for (int x = c.outerLeft; x < c.innerLeft; ++x)
            EXPECT_EQ(image.pixel(x, y), kPen) << c.penWidth << " x " << x;
        for (int x = c.innerLeft; x <= c.innerRight; ++x)
            EXPECT_EQ(image.pixel(x, y), kBrush) << c.penWidth << " x " << x;
        for (int x = c.innerRight + 1; x <= c.outerRight; ++x)
            EXPECT_EQ(image.pixel(x, y), kPen) << c.penWidth << " x " << x;
        EXPECT_EQ(image.pixel(c.outerRight + 1, y), kPaper) << c.penWidth;
        // The same along a column: top and bottom edges mirror left and right.
        const int x = 30;
        EXPECT_EQ(image.pixel(x, c.outerLeft - 1), kPaper) << c.penWidth;
        EXPECT_EQ(image.pixel(x, c.outerLeft), kPen) << c.penWidth;
        EXPECT_EQ(image.pixel(x, c.innerLeft), kBrush) << c.penWidth;
        EXPECT_EQ(image.pixel(x, c.innerRight - 10), kBrush) << c.penWidth; // bottom is 10 less
        EXPECT_EQ(image.pixel(x, c.outerRight - 10), kPen) << c.penWidth;
        EXPECT_EQ(image.pixel(x, c.outerRight - 9), kPaper) << c.penWidth;
    }
}

TEST(DrawRoundRect, CornersAreRoundAndSymmetric) {
    for (int penWidth : {1, 3}) {
        for (const PixelRect r :
             {PixelRect{5, 5, 35, 27}, PixelRect{6, 4, 19, 13}, PixelRect{8, 8, 11, 10}}) {
            const QImage image = Draw(40, 32, [&](QPainter &p) {
                DrawRoundRect(p, r, 12, 12, penWidth, QColor(kPen), QColor(kBrush));
            });
            // Mirrored about the rectangle's own centre lines, the picture is the same.
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const int mx = r.left + r.right - 1 - x;
                    const int my = r.top + r.bottom - 1 - y;
                    if (mx < 0 || mx >= image.width() || my < 0 || my >= image.height())
                        continue;
                    ASSERT_EQ(image.pixel(x, y), image.pixel(mx, y))
                        << "pen " << penWidth << " at " << x << ", " << y << "\n"
                        << Picture(image, kPen);
                    ASSERT_EQ(image.pixel(x, y), image.pixel(x, my))
                        << "pen " << penWidth << " at " << x << ", " << y << "\n"
                        << Picture(image, kPen);
                }
            if (r.Width() >= 12 && r.Height() >= 12) {
                const int h = penWidth / 2;
                EXPECT_EQ(image.pixel(r.left - h, r.top - h), kPaper) << Picture(image, kPen);
                EXPECT_EQ(image.pixel(r.left + 1, r.top + 1), penWidth == 1 ? kPaper : kPen)
                    << Picture(image, kPen);
            }
            // The outline is closed: the brush never touches the paper.
            for (int y = 1; y + 1 < image.height(); ++y)
                for (int x = 1; x + 1 < image.width(); ++x) {
                    if (image.pixel(x, y) != kBrush)
                        continue;
                    for (QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)})
                        ASSERT_NE(image.pixel(x + d.x(), y + d.y()), kPaper)
                            << Picture(image, kBrush);
                }
        }
    }
}

TEST(DrawRoundRect, EmptyRectanglesDrawNothing) {
    for (const PixelRect r :
         {PixelRect{10, 10, 10, 20}, PixelRect{10, 10, 20, 10}, PixelRect{20, 20, 10, 10}}) {
        const QImage image = Draw(30, 30, [&](QPainter &p) {
            DrawRoundRect(p, r, 12, 12, 3, QColor(kPen), QColor(kBrush));
        });
        EXPECT_EQ(Picture(image, kPaper), Picture(Draw(30, 30, [](QPainter &) {}), kPaper));
    }
}

TEST(DrawTwoPixelLine, CoversTheBandAroundTheLineAndOnePixelPastEachEnd) {
    struct Case {
        int x0, y0, x1, y1;
        QRect covered;
    };
    const Case cases[] = {
        {5, 10, 20, 10, QRect(QPoint(4, 9), QPoint(20, 10))},
        {20, 10, 5, 10, QRect(QPoint(4, 9), QPoint(20, 10))},
        {7, 3, 7, 15, QRect(QPoint(6, 2), QPoint(7, 15))},
        {7, 15, 7, 3, QRect(QPoint(6, 2), QPoint(7, 15))},
    };
    for (const Case &c : cases) {
        const QImage image = Draw(30, 20, [&](QPainter &p) {
            DrawTwoPixelLine(p, c.x0, c.y0, c.x1, c.y1, QColor(kPen));
        });
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ASSERT_EQ(image.pixel(x, y) == kPen, c.covered.contains(x, y))
                    << x << ", " << y << "\n"
                    << Picture(image, kPen);
    }
}

class DrawText : public ::testing::Test {
protected:
    QFont m_font = CreatePlatformFont(QStringLiteral("Segoe UI"), 15, 400);

    QImage DrawIn(const PixelRect &r, const QString &text, unsigned format,
                  QSize size = {300, 120}) {
        return Draw(size.width(), size.height(), [&](QPainter &p) {
            p.setFont(m_font);
            p.setPen(QColor(0, 0, 0));
            DrawTextInRect(p, r, text, format);
        });
    }
    // The smallest rectangle that holds all ink.
    static QRect InkBounds(const QImage &image) {
        QRect ink;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != kPaper)
                    ink |= QRect(x, y, 1, 1);
        return ink;
    }
};

TEST_F(DrawText, NeverLeavesItsRectangle) {
    const QString longText = QStringLiteral("Filter: ((r.rented_at >= date_trunc('month'::text, "
                                            "(CURRENT_DATE - '1 mon'::interval))) AND 日本語)");
    // The second rectangle is shorter than a line but reaches the capitals' tops: a Latin
    // face keeps several empty pixels above its capitals.
    const PixelRect rects[] = {
        {20, 20, 120, 48}, {20, 20, 120, 28}, {20, 20, 60, 90}, {0, 0, 300, 120}};
    const unsigned formats[] = {kTextSingleLine, kTextSingleLine | kTextEndEllipsis, kTextWordBreak,
                                kTextWordBreak | kTextEndEllipsis,
                                kTextSingleLine | kTextCenter | kTextVCenter};
    for (const PixelRect &r : rects)
        for (unsigned format : formats) {
            const QRect ink = InkBounds(DrawIn(r, longText, format));
            ASSERT_FALSE(ink.isEmpty()) << format;
            EXPECT_TRUE(QRect(r.left, r.top, r.Width(), r.Height()).contains(ink))
                << "format " << format << " rect " << r.left << "," << r.top << "," << r.right
                << "," << r.bottom;
        }
}

TEST_F(DrawText, WrappedTextShowsOnlyWholeLinesButAlwaysTheFirst) {
    const QFontMetrics metrics(m_font);
    const int line = metrics.height();
    const QString text = QStringLiteral(
        "Sort Key: (count(*)) DESC, b.book_id, more words that wrap onto further lines");
    // One and a half lines of room: the second line would show only the tops of its letters.
    const QRect oneAndAHalf = InkBounds(
        DrawIn({10, 10, 160, 10 + line * 3 / 2}, text, kTextWordBreak | kTextEndEllipsis));
    EXPECT_LT(oneAndAHalf.bottom(), 10 + line);
    // Two lines of room: two lines.
    const QRect two =
        InkBounds(DrawIn({10, 10, 160, 10 + 2 * line}, text, kTextWordBreak | kTextEndEllipsis));
    EXPECT_GE(two.bottom(), 10 + line);
    // Less than one line: the first line, clipped.
    const QRect clipped =
        InkBounds(DrawIn({10, 10, 160, 10 + line / 2}, text, kTextWordBreak | kTextEndEllipsis));
    EXPECT_FALSE(clipped.isEmpty());
    EXPECT_LT(clipped.bottom(), 10 + line / 2);
}

TEST_F(DrawText, EllipsisMarksTextThatDoesNotFit) {
    // Clipped text runs to the edge; cut text is different: it ends in an ellipsis.
    const QString text = QStringLiteral("Seq Scan on public.rental_partition_with_a_long_name r");
    const PixelRect r{10, 10, 150, 40};
    const QRect cut = InkBounds(DrawIn(r, text, kTextSingleLine));
    EXPECT_GE(cut.right(), 147);
    EXPECT_NE(DrawIn(r, text, kTextSingleLine),
              DrawIn(r, text, kTextSingleLine | kTextEndEllipsis));
    // Short text is not touched by the ellipsis flag.
    EXPECT_EQ(DrawIn(r, QStringLiteral("Hash"), kTextSingleLine),
              DrawIn(r, QStringLiteral("Hash"), kTextSingleLine | kTextEndEllipsis));
}

TEST_F(DrawText, CentredBothWays) {
    const QRect ink = InkBounds(DrawIn({0, 0, 300, 120}, QStringLiteral("HHHH"),
                                       kTextSingleLine | kTextCenter | kTextVCenter));
    EXPECT_NEAR(ink.center().x(), 150, 2);
    EXPECT_NEAR(ink.center().y(), 60, 6);
    const QRect left = InkBounds(DrawIn({0, 0, 300, 120}, QStringLiteral("HHHH"), kTextSingleLine));
    EXPECT_LE(left.left(), 3);
    EXPECT_LE(left.top(), QFontMetrics(m_font).ascent());
}

} // namespace
} // namespace vendrel

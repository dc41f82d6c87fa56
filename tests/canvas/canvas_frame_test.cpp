// A bordered canvas (the main window's control): a 1-pixel frame around a client area
// that the fit, the painting and the clicks all use.
#include "canvas_test_support.h"

#include "plan/sample_plan.h"

#include <QTest>

namespace vendrel {
namespace {

TEST(CanvasFrame, TheClientAreaIsInsideTheFrame) {
    RecordingParent parent;
    auto *canvas = new CPlanCanvasCtrl(&parent);
    parent.resize(700, 1400);
    canvas->resize(552, 1326); // a client area of 550 x 1324: just room for the sample at scale 1
    parent.show();
    canvas->SetBordered(true);
    canvas->SetPlan(ParseOrFail(SamplePlanText));
    EXPECT_EQ(canvas->ClientRect(), QRect(1, 1, 550, 1324));
    EXPECT_EQ(canvas->Scale(), 1.0);

    // One pixel less either way and the sample no longer fits at scale 1.
    canvas->resize(551, 1326);
    EXPECT_LT(canvas->Scale(), 1.0);
    canvas->resize(552, 1326);
    ASSERT_EQ(canvas->Scale(), 1.0);

    // The client area shows what an unbordered canvas of its size shows, one pixel in.
    CPlanCanvasCtrl plain;
    ShowCanvas(plain, 550, 1324);
    plain.SetPlan(ParseOrFail(SamplePlanText));
    const QImage framed = Render(*canvas);
    EXPECT_EQ(framed.copy(1, 1, 550, 1324), Render(plain));
    const QRgb frame = framed.pixel(0, 0);
    EXPECT_NE(QColor(frame), QColor(244, 245, 247));
    for (const QPoint p : {QPoint(551, 0), QPoint(0, 1325), QPoint(551, 1325), QPoint(280, 0)})
        EXPECT_EQ(framed.pixel(p), frame) << p.x() << "," << p.y();

    // Clicks are in client coordinates: Hash's card (280, 1046, 510, 1138) starts one
    // pixel further in, and the frame itself selects nothing.
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(281, 1047));
    EXPECT_EQ(parent.selected, std::vector<NodeIndex>{8});
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(280, 1047));
    EXPECT_EQ(parent.selected, std::vector<NodeIndex>{8});
    CanvasTestAccess::SetScrollUnclamped(*canvas, 0, 24); // past the content, which fits
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(160, 0));
    EXPECT_EQ(parent.selected, std::vector<NodeIndex>{8});
}

} // namespace
} // namespace vendrel

// Helpers for the canvas tests: plans from a compact outline, rendering a canvas into an
// image, and a parent window that records the canvas's notifications.
#pragma once

#include "canvas/CPlanCanvasCtrl.h"
#include "canvas/canvas_select_event.h"
#include "canvas_test_access.h"
#include "plan/plan_parser.h"

#include <QEvent>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace vendrel {

inline ParsedPlan ParseOrFail(std::u16string_view text) {
    ParsedPlan plan;
    std::u16string error;
    EXPECT_TRUE(ParsePlanText(text, plan, error));
    return plan;
}

// EXPLAIN text from an outline: one node per line, two spaces of indentation per level,
// e.g. "Hash Join\n  Seq Scan\n  Hash\n    Seq Scan\n". Costs are 1 unless a line ends in
// "=N", which sets the node's total cost to N.
inline std::u16string ExplainFromOutline(std::u16string_view outline) {
    std::u16string text;
    size_t at = 0;
    while (at < outline.size()) {
        size_t end = outline.find(u'\n', at);
        if (end == std::u16string_view::npos)
            end = outline.size();
        std::u16string_view line = outline.substr(at, end - at);
        at = end + 1;
        size_t spaces = 0;
        while (spaces < line.size() && line[spaces] == u' ')
            ++spaces;
        line.remove_prefix(spaces);
        if (line.empty())
            continue;
        std::u16string_view cost = u"1.00";
        if (const size_t eq = line.rfind(u'='); eq != std::u16string_view::npos) {
            cost = line.substr(eq + 1);
            line = line.substr(0, eq);
        }
        const size_t depth = spaces / 2;
        if (depth > 0)
            text += std::u16string(depth * 6 - 4, u' ') + u"->  ";
        text +=
            std::u16string(line) + u"  (cost=0.00.." + std::u16string(cost) + u" rows=1 width=4)\n";
    }
    return text;
}

inline ParsedPlan PlanFromOutline(std::u16string_view outline) {
    return ParseOrFail(ExplainFromOutline(outline));
}

// A top-level canvas of the given client size that has handled its resize already, so
// that a scale a test sets is not refitted by the first paint.
inline void ShowCanvas(CPlanCanvasCtrl &canvas, int width, int height) {
    canvas.resize(width, height);
    canvas.show();
}

// The canvas as the window shows it: its paint, rendered at its current size.
inline QImage Render(CPlanCanvasCtrl &canvas) {
    return canvas.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

inline QColor PixelAt(const QImage &image, int x, int y) {
    return QColor(image.pixel(x, y));
}

// Readable failure output for card rectangles.
inline void PrintTo(const CardRect &r, std::ostream *os) {
    *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

// A parent window that records every WM_CANVAS_SELECT it receives.
class RecordingParent : public QWidget {
public:
    std::vector<NodeIndex> selected;
    int wheelEvents = 0;

protected:
    bool event(QEvent *e) override {
        if (e->type() == CCanvasSelectEvent::kType) {
            selected.push_back(static_cast<CCanvasSelectEvent *>(e)->Index());
            return true;
        }
        if (e->type() == QEvent::Wheel)
            ++wheelEvents;
        return QWidget::event(e);
    }
};

} // namespace vendrel

// Colours print as (r, g, b) in failure messages.
inline void PrintTo(const QColor &c, std::ostream *os) {
    *os << "(" << c.red() << ", " << c.green() << ", " << c.blue() << ")";
}

// The card canvas: the loaded plan as a top-down tree of heat-coloured cards, shrunk to
// fit its window. It does not scroll itself; the main window writes m_scrollX/m_scrollY.
#pragma once

#include "plan/plan_model.h"

#include <QFont>
#include <QWidget>

#include <vector>

namespace vendrel {

class CPlanCanvasCtrl : public QWidget {
    Q_OBJECT
public:
    static constexpr int CardWidth = 230;
    static constexpr int CardHeight = 92;
    static constexpr int SiblingGap = 26;
    static constexpr int LevelPitch = 146;
    static constexpr int CanvasMargin = 24;

    explicit CPlanCanvasCtrl(QWidget *parent = nullptr);
    ~CPlanCanvasCtrl() override;

    // Copies the plan, lays out its cards, fits the scale and schedules a repaint.
    void SetPlan(const ParsedPlan &plan);
    int MeasureSubtree(NodeIndex index);
    void PlaceSubtree(NodeIndex index, int x, int y);
    void FitToWindow();

    // Read and written by the main window, which calls update() after writing.
    ParsedPlan m_plan;
    std::vector<int32_t> m_subtreeWidths;
    int32_t m_contentWidth = 0;
    int32_t m_contentHeight = 0;
    NodeIndex m_selectedIndex = -1;
    int32_t m_scrollX = 0;
    int32_t m_scrollY = 0;
    double m_scale = 1.0;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    QFont m_titleFont;
    QFont m_bodyFont;
};

} // namespace vendrel

// The card canvas: the loaded plan as a top-down tree of heat-coloured cards, shrunk to
// fit its window. It owns its view (plan copy, layout, scale, scroll offsets, selection):
// the main window's scroll bars ask it for its ranges and set its offsets, which it keeps
// within them. The user may zoom (Ctrl+wheel, the zoom commands), drag the view, move
// the selection with the keys and steer by an overview; the canvas then moves its own view
// and says so with ViewChanged.
#pragma once

#include "canvas/canvas_navigation.h"
#include "canvas/canvas_overview.h"
#include "canvas/card_rows.h"
#include "canvas/heat_metric.h"
#include "canvas/scroll_range.h"
#include "plan/plan_model.h"
#include "platform/drawing.h"

#include <QFont>
#include <QImage>
#include <QWidget>

#include <optional>
#include <vector>

class QPainter;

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
    // Fits the scale to the client area, and pulls the scroll offsets back into the
    // ranges of the new size and scale. After a user zoom it keeps the user's scale and
    // only pulls the offsets back: ZoomToFit returns to the fit.
    void FitToWindow();
    // The scale the fit gives at the current client size.
    double FitScale() const;

    // Zoom. ZoomAt keeps the content point under client point `at` in place where the
    // view can go; the steps zoom around the client area's centre. Each clamps the scale
    // to ZoomLimitsFor(FitScale()) and makes the view user-zoomed: a resize then keeps the
    // scale and the content point at the centre, until ZoomToFit or the next plan.
    void ZoomAt(double scale, QPointF at);
    void ZoomIn();
    void ZoomOut();
    void ZoomToFit();
    // Scale 1.0 with the selected card in the middle of the view.
    void ZoomToActualSize();
    bool IsUserZoomed() const { return m_userZoomed; }
    // The content point at the client area's top-left corner, with its fraction.
    double OriginX() const { return m_scrollX + m_fracX; }
    double OriginY() const { return m_scrollY + m_fracY; }
    // The content point under a widget point.
    QPointF ContentAt(QPointF widgetPoint) const;

    // Moves the selection along the tree as a click on that card would select it, and
    // brings the card wholly into view.
    void MoveSelection(TreeMove move);

    // The overview in the bottom-right corner, shown while the tree does not fit the view.
    void SetOverviewEnabled(bool enabled);
    bool IsOverviewEnabled() const { return m_overviewEnabled; }
    // Where the overview is in widget coordinates; empty while it is hidden.
    QRect OverviewRect();

    // Outlines the cards of the given nodes (a find's matches, in any order) until the
    // next call; an empty list removes every outline. Schedules a repaint.
    void SetFindMatches(const std::vector<NodeIndex> &matches);
    bool IsFindMatch(NodeIndex index) const {
        return index >= 0 && static_cast<size_t>(index) < m_findMatch.size() &&
               m_findMatch[static_cast<size_t>(index)];
    }
    // The whole card tree as the canvas paints it with no scroll at `scale`: an image of
    // the content size (margins included) times the scale; a null image when it cannot be
    // allocated. The view itself is left as it was.
    QImage RenderPicture(double scale);
    // The same picture painted with `painter` on a device of PictureSize(scale), such as a
    // vector picture's. The view itself is left as it was.
    void PaintPicture(QPainter &painter, double scale);
    // The content size times the scale, each side truncated.
    QSize PictureSize(double scale) const;
    // A bordered canvas (as the main window's control is) draws a 1-pixel frame in the
    // style's frame colour; its client area, which every mapping, fit and page size
    // uses, is the area inside the frame.
    void SetBordered(bool bordered);
    bool IsBordered() const { return m_bordered; }
    // The client area in widget coordinates.
    QRect ClientRect() const { return contentsRect(); }

    // The view's offsets in content units, as the main window's scroll bars set them:
    // each is held within 0..maxOffset of its axis's range. Schedules a repaint.
    void SetScroll(int32_t x, int32_t y);
    // How far the view scrolls across and down at the current client size and scale.
    ScrollRange ScrollRangeX() const;
    ScrollRange ScrollRangeY() const;
    // The node whose card has the selection border; schedules a repaint.
    void SetSelectedIndex(NodeIndex index);

    // What the cards' fill colours show; anything but the default adds a legend naming it
    // and its scale. Schedules a repaint.
    void SetHeatMetric(HeatMetric metric);
    HeatMetric GetHeatMetric() const { return m_heatMetric; }

    // The view as it stands, for the main window and the tests.
    const ParsedPlan &Plan() const { return m_plan; }
    int32_t ContentWidth() const { return m_contentWidth; }
    int32_t ContentHeight() const { return m_contentHeight; }
    NodeIndex SelectedIndex() const { return m_selectedIndex; }
    int32_t ScrollX() const { return m_scrollX; }
    int32_t ScrollY() const { return m_scrollY; }
    double Scale() const { return m_scale; }

signals:
    // The canvas moved or zoomed its view itself: whoever shows its ranges should follow.
    void ViewChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool event(QEvent *event) override;

private:
    friend class CanvasTestAccess;

    // Holds the scroll offsets within their ranges (wider ones after a user zoom).
    void ClampScroll();
    // Moves the view's origin (content units) and holds it within its ranges; without a
    // user zoom the origin is whole units, as the scroll bars set it.
    void SetOrigin(double x, double y);
    // The same by the scroll bars' rules even after a user zoom: whole units within
    // 0..maxOffset, so that the bars show exactly where the view is and their first step
    // moves it by one step. For the moves that go to a place rather than keep a point
    // under the pointer: Ctrl+1 and the overview.
    void SetOriginWithinBars(double x, double y);
    // The node whose card is under a widget point, or -1.
    NodeIndex CardUnder(QPointF widgetPoint) const;
    // True when the view can move at all: a drag on empty canvas then pans.
    bool CanPan() const;
    void CentreOn(QPointF content);
    void RevealCard(NodeIndex index);
    bool OverviewShown() const;
    void UpdateCursor(QPointF widgetPoint);
    void EndDrag();

    // Content to window coordinates, truncating toward zero.
    int MapX(int64_t x) const;
    int MapY(int64_t y) const;
    PixelRect MapCard(const CardRect &rect) const;

    void PaintFrame(QPainter &painter);
    // The client area drawn into an image at the given device pixel ratio.
    QImage PaintClient(qreal ratio);
    void Paint(QPainter &painter, int width, int height);
    void PaintEmptyState(QPainter &painter, int width, int height);
    void PaintVisible(QPainter &painter, int width, int height);
    void PaintEverything(QPainter &painter);
    // The elbow from a parent's bottom centre to a child's top centre.
    void DrawConnector(QPainter &painter, const PlanNode &parent, const PlanNode &child);
    // The connectors from a parent to those of its children that can show in content
    // x0..x1-1; overlapping elbows share their crossbar, drawn once.
    void DrawConnectorsBetween(QPainter &painter, const PlanNode &parent, int64_t x0, int64_t x1);
    // One card with its fill, border and three texts; nothing for a node left unplaced.
    void DrawCard(QPainter &painter, const PlanNode &node);
    // Where a card drawn at `card` (window coordinates) puts its name; empty where the card
    // is too small to show one.
    PixelRect TitleRect(const PixelRect &card) const;
    // True when the card shows less than the whole of the node's name at the current scale.
    bool TitleCutOff(const PlanNode &node) const;
    // The card under a widget point when it cuts its name off (its tip shows the whole
    // node line), else -1.
    NodeIndex CutOffCardAt(QPointF widgetPoint);
    // The chosen metric's heat, computed again for a new plan or metric.
    void UpdateMetricHeat();
    // The legend's box in widget coordinates, empty for the default metric, and its text.
    QRect LegendRect() const;
    QRect LegendRectIn(const QRect &area) const;
    QString LegendText() const;
    void PaintLegend(QPainter &painter, const QRect &box);
    // The find colour's ring just outside a card's border.
    void DrawFindOutline(QPainter &painter, const PixelRect &card);

    ParsedPlan m_plan; // the canvas's own copy; its cards' rectangles are set by the layout
    std::vector<int32_t> m_subtreeWidths; // by NodeIndex: the width of the subtree's slot
    int32_t m_contentWidth = 0;
    int32_t m_contentHeight = 0;
    NodeIndex m_selectedIndex = -1;
    int32_t m_scrollX = 0;
    int32_t m_scrollY = 0;
    double m_scale = 1.0;
    QFont m_titleFont;
    QFont m_bodyFont;
    double m_maxHeat = 0.0; // the largest heat value of the plan, for the card fills
    HeatMetric m_heatMetric = HeatMetric::Default;
    // By NodeIndex, the chosen metric's heat and its largest; empty for the default, whose
    // heat each card reads from its node.
    std::vector<double> m_metricHeat;
    double m_metricMaxHeat = 0.0;
    // The plan's node figures, computed when a metric first needs them and kept until the
    // next plan, so that switching metrics costs only the metric's own column.
    std::optional<PlanFigures> m_figures;
    CardRows m_rows;          // where the placed cards are, for painting and clicks
    bool m_cullHidden = true; // off only to check that culling changes no pixel
    // By NodeIndex: the card is outlined as a find match.
    std::vector<bool> m_findMatch;
    bool m_bordered = false;

    // The view's origin below a content unit, 0 until the user zooms, which may leave the
    // origin between units so that the point under the pointer stays within a pixel.
    double m_fracX = 0.0;
    double m_fracY = 0.0;
    bool m_userZoomed = false;
    // A drag in progress: what moves the view (a pan or the overview's frame) and where
    // the pointer and the origin were when it started.
    enum class Drag { None, Pan, Overview, Card };
    Drag m_drag = Drag::None;
    NodeIndex m_pressedCard = -1; // a left press on this card selects it on release
    Qt::MouseButton m_dragButton = Qt::NoButton;
    QPointF m_dragStart;
    double m_dragOriginX = 0.0;
    double m_dragOriginY = 0.0;
    // The focus frame shows once the keyboard is in use, not after a click.
    bool m_showFocusFrame = false;
    bool m_overviewEnabled = false;
    CanvasOverview m_overview;
};

} // namespace vendrel

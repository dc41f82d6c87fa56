// The look of the canvas: its colours, the heat colour of a card and the card fonts.
#pragma once

#include "plan/plan_model.h"

#include <QColor>
#include <QString>

namespace vendrel {

inline const QColor kCanvasBackground(244, 245, 247);
inline const QColor kConnectorColor(156, 164, 178);
inline const QColor kEmptyStateTextColor(96, 104, 120);
inline const QColor kCardBorderColor(205, 210, 218);
inline const QColor kSelectedBorderColor(47, 96, 197);
inline const QColor kHeadingTextColor(44, 48, 56);
inline const QColor kBodyTextColor(78, 84, 98);
inline const QColor kMetricsTextColor(59, 98, 152);

inline constexpr int kConnectorPenWidth = 2;
inline constexpr int kCardPenWidth = 1;
inline constexpr int kSelectedPenWidth = 3;
inline constexpr int kCardCornerSize = 12; // the corner ellipse; it does not scale

inline const QString kCardFontFace = QStringLiteral("Segoe UI");
inline constexpr int kTitleFontWeight = 600;
inline constexpr int kBodyFontWeight = 400;

inline constexpr char16_t kEmptyStateText[] =
    u"解析ボタンで EXPLAIN テキストを貼り付けるか、ファイルを開いてください。";

// Character heights in pixels; below these sizes text would be unreadable.
int TitleFontHeight(double scale);
int BodyFontHeight(double scale);

// How hot a node is: its measured total time when it has one, else its estimated cost.
double HeatValue(const PlanNode &node);
// The card fill for a heat value against the plan's largest one: pale blue for none,
// light salmon for the hottest, each channel truncated.
QColor HeatColor(double heat, double maxHeat);

} // namespace vendrel

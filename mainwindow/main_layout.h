// Where every control of the main window goes for a client area of W x H pixels. The
// figures are fixed pixels, not scaled with the font; divisions truncate toward zero, and
// a client area smaller than the fixed parts gives zero or negative sizes as they come.
#pragma once

#include <QRect>

namespace vendrel {

struct MainLayout {
    int treeWidth = 0;   // T = max((W - 24) / 4, 250)
    int lowerHeight = 0; // P = max((H - 102) / 4, 140)
    int upperHeight = 0; // U = H - 102 - P - 8
    int detailWidth = 0; // D = 3 * (W - 32) / 5

    QRect openButton;
    QRect sampleButton;
    QRect parseButton;
    QRect status;
    QRect tree;
    QRect canvas;
    QRect vScrollBar;
    QRect hScrollBar;
    QRect detail;
    QRect assessment;
    QRect rawEdit;
};

MainLayout ComputeMainLayout(int width, int height);

} // namespace vendrel

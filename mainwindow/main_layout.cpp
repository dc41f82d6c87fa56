/*
 * Turns a client size into fixed-pixel rectangles: tree and canvas side by side above, detail and
 * assessment below them, buttons held to the right edge and the status line to the bottom.
 */
#include "main_layout.h"

#include <algorithm>

namespace vendrel {

MainLayout ComputeMainLayout(int W, int H) {
    MainLayout l;
    const int T = std::max((W - 24) / 4, 250);
    const int P = std::max((H - 102) / 4, 140);
    // For W = 1000 and H = 800: T = 250, P = 174, U = 516, D = 580.
    const int U = H - 102 - P - 8;
    const int D = 3 * (W - 32) / 5;
    l.treeWidth = T;
    l.lowerHeight = P;
    l.upperHeight = U;
    l.detailWidth = D;

    l.openButton = QRect(W - 310, 12, 94, 28);
    l.sampleButton = QRect(W - 208, 12, 94, 28);
    l.parseButton = QRect(W - 106, 12, 94, 28);
    l.status = QRect(12, H - 38, W - 24, 26);
    l.tree = QRect(12, 52, T, U);
    l.canvas = QRect(T + 20, 52, W - T - 48, U - 16);
    l.vScrollBar = QRect(W - 28, 52, 16, U - 16);
    l.hScrollBar = QRect(T + 20, U + 36, W - T - 48, 16);
    l.detail = QRect(12, U + 60, D, P);
    l.assessment = QRect(D + 20, U + 60, W - 32 - D, P);
    l.rawEdit = QRect(0, 0, 0, 0);
    return l;
}

} // namespace vendrel

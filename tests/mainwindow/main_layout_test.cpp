/*
 * Pins down the pixel geometry that ComputeMainLayout derives from a client width and height. It
 * works on plain numbers, so no window is needed. One ordinary size fixes every rectangle, and the
 * other tests move one side at a time towards the minimum sizes, the rounding and the negative
 * results. In the worked sums W is the client width, T the tree width, D the detail width, and P
 * and U the lower and upper pane heights.
 */
#include "mainwindow/main_layout.h"

#include <gtest/gtest.h>

using namespace vendrel;

// Here T = (1200 - 24) / 4 = 294, P = (800 - 102) / 4 = 174, U = 800 - 102 - 174 - 8 = 516 and D =
// 3 * 1168 / 5 = 700.
TEST(MainLayout, ClientOf1200x800) {
    const MainLayout l = ComputeMainLayout(1200, 800);
    EXPECT_EQ(l.treeWidth, 294);
    EXPECT_EQ(l.lowerHeight, 174);
    EXPECT_EQ(l.upperHeight, 516);
    EXPECT_EQ(l.detailWidth, 700);
    // The buttons are placed from the right edge: 1200 - 12 - 3 * 94 - 2 * 8 = 890.
    EXPECT_EQ(l.openButton, QRect(890, 12, 94, 28));
    EXPECT_EQ(l.sampleButton, QRect(992, 12, 94, 28));
    EXPECT_EQ(l.parseButton, QRect(1094, 12, 94, 28));
    EXPECT_EQ(l.status, QRect(12, 762, 1176, 26));
    EXPECT_EQ(l.tree, QRect(12, 52, 294, 516));
    // The scroll bars take 16 pixels from the canvas area: 1200 - 314 - 12 - 16 = 858 wide and 516
    // - 16 = 500 high.
    EXPECT_EQ(l.canvas, QRect(314, 52, 858, 500));
    EXPECT_EQ(l.vScrollBar, QRect(1172, 52, 16, 500));
    EXPECT_EQ(l.hScrollBar, QRect(314, 552, 858, 16));
    EXPECT_EQ(l.detail, QRect(12, 576, 700, 174));
    EXPECT_EQ(l.assessment, QRect(720, 576, 468, 174));
    EXPECT_EQ(l.rawEdit, QRect(0, 0, 0, 0));
}

TEST(MainLayout, NarrowAndShortClientsKeepTheMinimumPanes) {
    // Narrow: (700 - 24) / 4 = 169 < 250, so the tree keeps 250 and the canvas takes the rest.
    const MainLayout narrow = ComputeMainLayout(700, 800);
    EXPECT_EQ(narrow.treeWidth, 250);
    EXPECT_EQ(narrow.canvas, QRect(270, 52, 402, 500));
    EXPECT_EQ(narrow.hScrollBar, QRect(270, 552, 402, 16));
    EXPECT_EQ(narrow.vScrollBar, QRect(672, 52, 16, 500));
    // D = 3 * (700 - 32) / 5 = 2004 / 5 = 400 (product first, then the division).
    EXPECT_EQ(narrow.detail, QRect(12, 576, 400, 174));
    EXPECT_EQ(narrow.assessment, QRect(420, 576, 268, 174));

    // Short: (500 - 102) / 4 = 99 < 140, so the panes keep 140 and U = 500 - 102 - 140 - 8.
    const MainLayout shortClient = ComputeMainLayout(1200, 500);
    EXPECT_EQ(shortClient.lowerHeight, 140);
    EXPECT_EQ(shortClient.upperHeight, 250);
    EXPECT_EQ(shortClient.tree, QRect(12, 52, 294, 250));
    // Only the height gives way: 250 - 16 = 234, while the width stays as in the 1200x800 client.
    EXPECT_EQ(shortClient.canvas, QRect(314, 52, 858, 234));
    EXPECT_EQ(shortClient.detail, QRect(12, 310, 700, 140));
    EXPECT_EQ(shortClient.status, QRect(12, 462, 1176, 26));
}

TEST(MainLayout, DivisionsTruncate) {
    // W = 1001: T = 977 / 4 = 244 -> 250; D = 3 * 969 / 5 = 2907 / 5 = 581 (not 3 * 193 = 579).
    const MainLayout l = ComputeMainLayout(1001, 803);
    EXPECT_EQ(l.treeWidth, 250);
    EXPECT_EQ(l.detailWidth, 581);
    // P = 701 / 4 = 175; U = 803 - 102 - 175 - 8 = 518.
    EXPECT_EQ(l.lowerHeight, 175);
    EXPECT_EQ(l.upperHeight, 518);
    // W = 1027: T = 1003 / 4 = 250 exactly; W = 1031: T = 1007 / 4 = 251.
    EXPECT_EQ(ComputeMainLayout(1031, 800).treeWidth, 251);
}

// Sizes are not clamped at zero, so callers can receive negative ones: a canvas width of -98 and
// an upper height of -150.
TEST(MainLayout, TinyClientGivesNegativeSizesUnchanged) {
    const MainLayout l = ComputeMainLayout(200, 100);
    EXPECT_EQ(l.canvas.width(), 200 - 250 - 48);
    EXPECT_EQ(l.upperHeight, 100 - 102 - 140 - 8);
    EXPECT_EQ(l.openButton.x(), -110);
}

// The way in to the node table's controls, for tests that drive its table directly.
#pragma once

#include "figurewindows/CNodeTableWnd.h"
#include "figurewindows/node_table_model.h"

namespace vendrel {

class NodeTableTestAccess {
public:
    static QTableView *Table(const CNodeTableWnd &window) { return window.m_table; }
    static QLabel *Unreconciled(const CNodeTableWnd &window) { return window.m_unreconciled; }
    static NodeTableModel *Model(const CNodeTableWnd &window) { return window.m_model; }
};

} // namespace vendrel

// The wait cursor for as long as a BusyCursor lives, restored on every way out.
#pragma once

#include <QCursor>
#include <QGuiApplication>

namespace vendrel {

class BusyCursor {
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

} // namespace vendrel

#pragma once

#include <QGuiApplication>

namespace velinta {

// The wait cursor over every window of the program while a scope runs; the previous cursor
// comes back when it ends, by an exception too.
class TBusyCursor {
public:
    TBusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    TBusyCursor(const TBusyCursor &) = delete;
    TBusyCursor &operator=(const TBusyCursor &) = delete;
};

}  // namespace velinta

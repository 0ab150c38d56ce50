#pragma once
// The wait cursor for the length of a scope: a request to the host runs on the user-interface thread.
#include <QApplication>

class xfWaitCursor {
public:
    xfWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~xfWaitCursor() { QApplication::restoreOverrideCursor(); }
    xfWaitCursor(const xfWaitCursor&) = delete;
    xfWaitCursor& operator=(const xfWaitCursor&) = delete;
};

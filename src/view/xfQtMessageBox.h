#pragma once
// The desktop side of what the core asks for without windows of its own: its message boxes become
// QMessageBoxes and the transport's wait cursor the application's override cursor.
#include <memory>

#include "xfMessageBox.h"

class QMessageBox;
class QWidget;

class xfQtMessageBox final : public xfMessageBoxHandler {
public:
    // Shows the box modally over the active window; called from another thread it is shown by the
    // user-interface thread while the caller waits.
    int Show(const xfMessageBoxRequest& request) override;

    // The box of a request, not yet shown: plain text, caption, buttons, icon and default button.
    [[nodiscard]] static std::unique_ptr<QMessageBox> Build(const xfMessageBoxRequest& request,
                                                            QWidget* parent = nullptr);
    // The answer a pressed button of the box stands for.
    [[nodiscard]] static int AnswerOf(int standardButton);
};

// The wait-cursor hook: each "waiting" pushes the wait cursor, each end pops it, so nested waits end
// with the cursor the user had. Only the user-interface thread changes it.
void xfQtWaitCursor(bool waiting);

// Installs the Qt message boxes and the wait cursor; the application calls it once its QApplication
// exists.
void xfInstallQtDesktopHooks();

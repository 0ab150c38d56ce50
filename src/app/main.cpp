// The client program: the QApplication first, then the application object runs the start; the event loop
// runs while the main frame lives, and the run ends through the application's ExitInstance on every way
// out (the frame closed, the sign-on cancelled, SIGTERM or SIGINT).
#include "CKestrav400App.h"
#include "xfDrawingAndFormatting.h"
#include "xfText.h"

#include <QApplication>

#include <string>

int main(int argc, char** argv) {
    QApplication qtApp(argc, argv);
    // The run ends when the main frame goes, also after a hidden start, where no window is ever visible
    // and the last message box closing must not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    int result = 1;
    {
        CKestrav400App app;
        // The switches as one line, as the switch parser reads it. The password never comes this way: the
        // launcher hands it over in its variable.
        std::wstring commandLine;
        for (int i = 1; i < argc; ++i) {
            if (!commandLine.empty()) {
                commandLine += L' ';
            }
            commandLine += xfFromUtf8(argv[i]);
        }
        app.SetProcessCommandLine(std::move(commandLine));
        xfInstallSignalHandlers();
        result = app.Run();
    }
    xfReleaseDrawingAndFormatting();
    return result;
}

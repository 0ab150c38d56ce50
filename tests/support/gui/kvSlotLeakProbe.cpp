// A small client of the widgets for the leak checker's own test: it shows a window, lets the event loop
// run a slot of ours and ends. With "leak" the slot loses 4093 bytes; run with the tests' suppressions, the
// report must show them although every frame below the slot is Qt's. Without it nothing may be reported:
// the suppressions cover what Qt itself keeps for the whole process.
#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <cstring>

namespace {

void* volatile g_sink = nullptr;

[[gnu::noinline]] void LeakInSlot() {
    g_sink = new char[4093];
    g_sink = nullptr;
}

} // namespace

int main(int argc, char** argv) {
    const bool leak = argc > 1 && std::strcmp(argv[1], "leak") == 0;
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("Kestrav400"));
    window.show();
    QTimer::singleShot(0, &window, [leak] {
        if (leak) {
            LeakInSlot();
        }
        QCoreApplication::quit();
    });
    return QApplication::exec();
}

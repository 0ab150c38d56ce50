#pragma once
// What the subfile grid's commands lookup and its drag hooks share with the code that fills them: the copy
// of the grid a lookup works on, the work done with it, and the key-state question a drag over the grid
// asks.
#include "xfButtonInfo.h"
#include "xfCommandLookup.h"
#include "xfClock.h"
#include "xfFormatJob.h"
#include "xfMessages.h"

#include <QBasicTimer>
#include <QPoint>
#include <QRect>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct xfFieldCommand;
class xfTimerEvent;
class QDropEvent;
class QKeyEvent;
class QMimeData;

// What a commands lookup of the grid reads, copied on the user-interface thread when the lookup starts: the
// worker never touches the grid or its model, which an answer from the host may rebuild or delete while
// the lookup runs.
struct xfGridLookupCopy {
    // The current cell: its record index (-1 for the headings) and field index, and the records held.
    int record = -1;
    int fieldIndex = -1;
    int recordCount = 0;
    // The cell's field as the lookup sees it; its screen fields are the record's fields, whose values a
    // command's parameters take.
    xfFieldSnapshot field;
    // The record's hidden columns: the buttons of their commands (bar 9200) and links (bar 9201) the bar
    // may show in the slots the cell leaves free, most used first, each with its command ready to run.
    std::vector<xfButtonInfo> hiddenCommands;
    std::vector<xfFieldCommand> hiddenCommandValues;
    std::vector<xfButtonInfo> hiddenLinks;
    std::vector<xfFieldCommand> hiddenLinkValues;
};

// The lookup itself, run under the commands lock with the copy: the commands it makes ready for the cell,
// which reach the job's pending list on the user-interface thread while the grid still exists.
using xfGridLookupWork = std::function<std::vector<xfFieldCommand>(const xfGridLookupCopy&)>;
// Starts a lookup worker; throws std::system_error when the thread cannot be started (std::thread's own
// behaviour, which the default starter is).
using xfGridThreadStarter = std::function<std::thread(std::function<void()>)>;
// Whether Tab and Ctrl are held at this moment.
using xfKeyStateQuery = std::function<bool()>;

// A one-shot timer of a window: its QBasicTimer ticks, the program's clock decides when it is due.
class xfOneShotTimer {
public:
    void Start(int milliseconds, QObject* receiver) {
        m_due = xfNow() + std::chrono::milliseconds(milliseconds);
        m_timer.start(milliseconds, receiver);
    }
    void Stop() {
        m_timer.stop();
        m_due.reset();
    }
    [[nodiscard]] bool IsActive() const { return m_timer.isActive(); }
    // The window's timer id while running, else 0.
    [[nodiscard]] int GetId() const { return m_timer.isActive() ? m_timer.timerId() : 0; }
    [[nodiscard]] bool IsDue() const { return m_due.has_value() && xfNow() >= *m_due; }

private:
    QBasicTimer m_timer;
    std::optional<xfClock::time_point> m_due;
};

// A subfile message that carries a text: subkind 1 is the option value for the selected rows.
class xfSubfileTextMessage final : public xfParamMessage {
public:
    static constexpr int kOptionValue = 1;
    xfSubfileTextMessage(int subkind, std::wstring value)
        : xfParamMessage(xfMessageType::Subfile, subkind, 0, 0, 0), text(std::move(value)) {}
    std::wstring text;
};

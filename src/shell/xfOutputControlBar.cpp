/*
 * Shows two text pages in a tab widget and turns the model's error messages into numbered lines on
 * the second one. OnModelUpdate is the entry: code 1 goes through AddUserMessage to AppendLine,
 * code 2 to ClearUserMessages, and other types or codes change nothing. The message number and the
 * front page change together with the text, so lines should be added and cleared through the bar
 * and not on the page directly.
 */
#include "xfOutputControlBar.h"

#include "xfMessages.h"

#include <QPalette>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

constexpr const char* kControlIdProperty = "controlId";
constexpr int kErrorMessageAdded = 1;
constexpr int kErrorMessageCleared = 2;

} // namespace

xfSessionStatusWnd::xfSessionStatusWnd(QWidget* parent) : QPlainTextEdit(parent) {
    // The property holds the id of the class whose constructor ran last; the derived page replaces
    // this one.
    setProperty(kControlIdProperty, kControlId);
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    // Without an undo history the page keeps no second record of the lines appended to it.
    setUndoRedoEnabled(false);
}

void xfSessionStatusWnd::AppendLine(const QString& line) {
    // Host text: plain, never markup; the earlier lines stay where they are.
    appendPlainText(line);
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    ++m_lineCount;
}

xfUserMessage::xfUserMessage(QWidget* parent) : xfSessionStatusWnd(parent) {
    setProperty(kControlIdProperty, kControlId);
    // Counting starts at 1 here and not at the base's 0: after three appended lines GetLineCount
    // returns 4.
    m_lineCount = 1;
    QPalette colours = palette();
    // All three groups are set, so the colours stay the same when the window loses the focus or is
    // disabled.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        colours.setColor(group, QPalette::Text, QColor::fromRgb(kTextColor));
        colours.setColor(group, QPalette::Base, QColor::fromRgb(kBackgroundColor));
    }
    setPalette(colours);
    setBackgroundVisible(false);
}

xfOutputControlBar::xfOutputControlBar(xfBaseModel* environment, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("OutputControlBar"));
    SetWindow(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tabs = new QTabWidget(this);
    m_tabs->setProperty(kControlIdProperty, kTabWindowId);
    m_tabs->setTabPosition(QTabWidget::South);
    layout->addWidget(m_tabs);
    m_session = new xfSessionStatusWnd(m_tabs);
    m_userMessage = new xfUserMessage(m_tabs);
    // The order of the two addTab calls must match kSessionPage (0) and kUserMessagePage (1),
    // which are used as tab indexes.
    m_tabs->addTab(m_session, QStringLiteral("Sessione Internet"));
    m_tabs->addTab(m_userMessage, QStringLiteral("User Message"));
    m_tabs->setCurrentIndex(kSessionPage);
    // Comes last, so that the tabs and pages exist before an update can reach OnModelUpdate.
    SetModel(environment);
}

xfOutputControlBar::~xfOutputControlBar() = default;

void xfOutputControlBar::OnModelUpdate(xfBaseModel& /*model*/, const xfModelMessage& message) {
    // This check is what makes the static_cast below valid: only messages of type Error are read
    // as xfErrorMessage.
    if (message.GetMessageType() != xfMessageType::Error) {
        return;
    }
    const auto& error = static_cast<const xfErrorMessage&>(message);
    if (error.code == kErrorMessageAdded) {
        AddUserMessage(QString::fromStdWString(error.text));
    } else if (error.code == kErrorMessageCleared) {
        ClearUserMessages();
    }
}

void xfOutputControlBar::AddUserMessage(const QString& text) {
    // The number goes in before the text, so a "%1" inside the host's text is not taken for a
    // placeholder. The counter is raised only afterwards: the first line after a start or a
    // clearing is " 0  text".
    m_userMessage->AppendLine(QStringLiteral(" %1  %2").arg(m_messageNumber).arg(text));
    m_tabs->setCurrentIndex(kUserMessagePage);
    ++m_messageNumber;
}

void xfOutputControlBar::ClearUserMessages() {
    // The page's line count goes on; only the numbering starts again.
    m_userMessage->clear();
    m_messageNumber = 0;
    // An emptied message page has nothing to say: the session page comes to the front again, so that the
    // bar never stands there as a plain yellow field.
    m_tabs->setCurrentIndex(kSessionPage);
}

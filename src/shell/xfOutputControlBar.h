#pragma once
// The output bar: the main frame's docked "Output Window" with two pages. "Sessione Internet" is an empty
// page; "User Message" lists the host messages the environment announces, one numbered line each
// (" 0  text"), in red on yellow, and comes to the front when one arrives. The environment's clearing
// message empties it and the numbering starts again; each answer of the host clears it first, so it
// shows the messages of the last answer.
#include "xfBaseViewport.h"

#include <QColor>
#include <QPlainTextEdit>
#include <QWidget>

class QTabWidget;
class xfBaseModel;

// A page of the bar: a read-only text whose lines are appended at its end.
class xfSessionStatusWnd : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr int kControlId = 3094;

    explicit xfSessionStatusWnd(QWidget* parent = nullptr);

    // Adds the line at the end (the text before it stays as it is) and scrolls to it.
    void AppendLine(const QString& line);
    [[nodiscard]] int GetLineCount() const { return m_lineCount; }

protected:
    int m_lineCount = 0;
};

// The user-message page: red on yellow.
class xfUserMessage final : public xfSessionStatusWnd {
    Q_OBJECT
public:
    static constexpr int kControlId = 3095;
    static constexpr QRgb kTextColor = 0xFFFF0000;
    static constexpr QRgb kBackgroundColor = 0xFFFFFF00;

    explicit xfUserMessage(QWidget* parent = nullptr);
};

class xfOutputControlBar final : public QWidget, public xfBaseViewport {
    Q_OBJECT
public:
    static constexpr int kTabWindowId = 0xE900;
    static constexpr int kSessionPage = 0;
    static constexpr int kUserMessagePage = 1;

    // The bar observes the environment (nullptr: nothing to observe).
    explicit xfOutputControlBar(xfBaseModel* environment, QWidget* parent = nullptr);
    ~xfOutputControlBar() override;

    // Environment messages of type 7: code 1 appends a user message, code 2 clears the page.
    void OnModelUpdate(xfBaseModel& model, const xfModelMessage& message) override;
    // A user message: " %d  %s" with the message number, on the front page "User Message".
    void AddUserMessage(const QString& text);
    void ClearUserMessages();

    [[nodiscard]] QTabWidget* GetTabWindow() const { return m_tabs; }
    [[nodiscard]] xfSessionStatusWnd* GetSessionStatus() const { return m_session; }
    [[nodiscard]] xfUserMessage* GetUserMessage() const { return m_userMessage; }
    [[nodiscard]] int GetMessageNumber() const { return m_messageNumber; }
    [[nodiscard]] QWidget* GetWidget() const override { return const_cast<xfOutputControlBar*>(this); }

private:
    QTabWidget* m_tabs = nullptr;
    xfSessionStatusWnd* m_session = nullptr;
    xfUserMessage* m_userMessage = nullptr;
    int m_messageNumber = 0;
};

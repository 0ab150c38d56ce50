#pragma once
// The modeless box shown during a long step. Each step makes its own box on the stack; later SetMessage
// calls only change the text, and the box closes when the step ends.
#include <QPointer>
#include <string>

#include <QDialog>
#include <QLabel>

class xfWaitMessage {
public:
    explicit xfWaitMessage(QWidget* parent = nullptr);
    ~xfWaitMessage();
    xfWaitMessage(const xfWaitMessage&) = delete;
    xfWaitMessage& operator=(const xfWaitMessage&) = delete;

    // Shows the box with the text, or changes the text of the box already shown.
    void SetMessage(const std::wstring& text);
    // Removes the box and enables its parent again.
    void Close();

    [[nodiscard]] bool IsShown() const { return m_shown; }
    [[nodiscard]] QDialog* GetWindow() const { return m_box.data(); }

private:
    bool Create(QWidget* parent);

    // Guarded: the parent may go before the box does, and takes a box it owns with it.
    QPointer<QWidget> m_parent;
    std::wstring m_message = L"Attendere prego...";
    QPointer<QDialog> m_box;
    QPointer<QLabel> m_text;
    bool m_shown = false;
};

#pragma once
// The modeless box shown during a long step. Each step makes its own box on the stack; later SetMessage
// calls only change the text, and the box closes when the step ends.
#include <memory>
#include <string>

class QDialog;
class QLabel;
class QWidget;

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
    [[nodiscard]] QDialog* GetWindow() const { return m_box.get(); }

private:
    bool Create(QWidget* parent);

    QWidget* m_parent;
    std::wstring m_message = L"Attendere prego...";
    std::unique_ptr<QDialog> m_box;
    QLabel* m_text = nullptr;
    bool m_shown = false;
};

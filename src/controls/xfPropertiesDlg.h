#pragma once
// The properties of a field: its name, record format, type, length and decimals, shown in a modal box.
// Running it waits for the user: tests install a runner that answers in its place.
#include <QDialog>

#include <functional>
#include <string>

class xfFieldModel;

class xfPropertiesDlg final : public QDialog {
public:
    explicit xfPropertiesDlg(QWidget* parent = nullptr);

    void SetField(xfFieldModel* field) { m_field = field; }
    // The record format's name as shown: without a leading "KV".
    void SetFormatName(const std::wstring& name);
    [[nodiscard]] const std::wstring& GetFormatName() const { return m_formatName; }
    [[nodiscard]] xfFieldModel* GetField() const { return m_field; }

    // Fills the box and runs it modally; the dialog's answer.
    int DoModal();

    using Runner = std::function<int(xfPropertiesDlg&)>;
    static void SetRunner(Runner runner);

private:
    void Fill();

    xfFieldModel* m_field = nullptr;
    std::wstring m_formatName;
};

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
    // A grid cell's field: its value shows only when the record shows it (visible 1, displayed as given).
    void SetGridCell(int displayed) {
        m_gridCell = true;
        m_displayed = displayed;
    }
    [[nodiscard]] bool IsGridCell() const { return m_gridCell; }
    [[nodiscard]] int GetVisibleValue() const { return 1; }
    [[nodiscard]] int GetDisplayedValue() const { return m_displayed; }

    // Fills the box and runs it modally; the dialog's answer.
    int DoModal();

    using Runner = std::function<int(xfPropertiesDlg&)>;
    static void SetRunner(Runner runner);

private:
    void Fill();

    xfFieldModel* m_field = nullptr;
    std::wstring m_formatName;
    bool m_gridCell = false;
    int m_displayed = 1;
};

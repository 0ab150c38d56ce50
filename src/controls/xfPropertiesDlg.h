#pragma once
// The properties of a field ("Proprietà"): two tab pages, "Campo" with what the display file says of the
// field and its record format, "Modello" with its value, list of values and edit rules. Running it waits
// for the user: tests install a runner that answers in its place.
#include "xfBaseDialog.h"

#include <functional>
#include <optional>
#include <string>

class QFrame;
class QTabWidget;
class xfFieldModel;
class xfFieldProperties;
class xfModelProperties;

class xfPropertiesDlg final : public xfBaseDialog {
public:
    static constexpr unsigned kTemplateId = 2064;
    static constexpr int kFrameId = 7079;
    // The pages by bit.
    static constexpr int kFieldPage = 1;
    static constexpr int kValuePage = 2;
    static constexpr int kAllPages = 0xFF;

    explicit xfPropertiesDlg(QWidget* parent = nullptr);
    ~xfPropertiesDlg() override;

    void SetField(xfFieldModel* field) { m_field = field; }
    // The record format's name as shown: without a leading "KV".
    void SetFormatName(const std::wstring& name);
    // The name as the caller gives it.
    void SetFullFormatName(const std::wstring& name) { m_formatName = name; }
    [[nodiscard]] const std::wstring& GetFormatName() const { return m_formatName; }
    [[nodiscard]] xfFieldModel* GetField() const { return m_field; }
    void SetPages(int pages) { m_pages = pages; }
    // A grid cell's field: its value shows only when the record shows it (displayed 1).
    void SetGridCell(int displayed) {
        m_gridCell = true;
        m_valueShown = displayed != 0;
    }
    [[nodiscard]] bool IsGridCell() const { return m_gridCell; }
    // The value the field's control shows while the user's typing is not stored yet: the current value
    // shown in place of the model's.
    void SetTypedValue(std::wstring text) { m_typedValue = std::move(text); }
    [[nodiscard]] int GetDisplayedValue() const { return m_valueShown ? 1 : 0; }

    // Builds the pages and runs the dialog modally; the dialog's answer.
    int DoModal();

    [[nodiscard]] QTabWidget* GetTabs() const { return m_tabs; }
    [[nodiscard]] xfFieldProperties* GetFieldPage() const { return m_fieldPage; }
    [[nodiscard]] xfModelProperties* GetValuePage() const { return m_valuePage; }

    using Runner = std::function<int(xfPropertiesDlg&)>;
    static void SetRunner(Runner runner);

protected:
    bool OnInitDialog() override;

private:
    void CreatePages();

    xfFieldModel* m_field = nullptr;
    std::wstring m_formatName;
    int m_pages = kAllPages;
    bool m_gridCell = false;
    bool m_valueShown = true;
    std::optional<std::wstring> m_typedValue;
    QFrame* m_frame;
    QTabWidget* m_tabs = nullptr;
    xfFieldProperties* m_fieldPage = nullptr;
    xfModelProperties* m_valuePage = nullptr;
};

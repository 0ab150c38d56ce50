#pragma once
// The "Modello" page of the properties: a field's value as shown, its list of values and the edit code,
// edit word and edit mask it is shown with. Every value is read-only.
#include "xfBaseDialog.h"

#include <string>
#include <vector>

class QComboBox;
class xfFieldModel;

class xfModelProperties : public xfBaseDialog {
public:
    static constexpr unsigned kTemplateId = 2067;
    static constexpr int kValueListId = 7092;
    static constexpr int kCurrentValueId = 7095;
    static constexpr int kEditCodeId = 7096;
    static constexpr int kEditWordId = 7097;
    static constexpr int kEditMaskId = 7099;

    explicit xfModelProperties(QWidget* parent = nullptr);

    // Takes the field's values. A grid cell whose record does not show the field gives no current value.
    void LoadValues(xfFieldModel& field, bool gridCell, bool valueShown);
    // Shows the text as the field's current value.
    void SetCurrentValue(const std::wstring& text);
    // The value list, in the field's order, into the combo box.
    void FillValueList();
    [[nodiscard]] QString GetValue(int controlId) const;
    [[nodiscard]] QComboBox* GetValueList() const { return m_valueList; }

private:
    void SetLabels();

    QComboBox* m_valueList;
    std::vector<std::wstring> m_values;
};

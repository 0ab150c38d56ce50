#pragma once
// "Impostazioni Campi Data": the date fields of a default being saved, each of which may become a date
// relative to the day the default is applied ("*TDY+10": today and ten days, "*ENDYR": the end of the year)
// instead of the fixed date typed.
#include "xfBaseDialog.h"
#include "xfFormatServiceDialogs.h"

#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include <string>
#include <vector>

// The date fields, one row each: name and value shown, then the meaning, sign, offset and date format of
// the rule, chosen from drop-down lists (the offset typed).
class xfDefaultsDateGrid : public QTableWidget {
public:
    enum Column { kName = 0, kValue = 1, kMeaning = 2, kSign = 3, kOffset = 4, kFormat = 5 };

    explicit xfDefaultsDateGrid(QWidget* parent = nullptr);

    void SetDateFields(std::vector<xfDefaultsDateField>* fields) { m_fields = fields; }
    // Column widths in widths of "A", then one row per date field.
    void Fill();
    // An offset keeps the digits it begins with, nothing else.
    void OnModifyCell(int row, int column);
    // Each row with a meaning gives its field a rule and a date format; the others keep their fixed value.
    // An offset still being typed counts.
    void ApplyRules();
    // The editor the offset is being typed in, to take its text before the rules are made.
    void SetOffsetEditor(QWidget* editor) { m_offsetEditor = editor; }

    // The digits a text begins with.
    [[nodiscard]] static std::wstring LeadingDigits(std::wstring_view text);
    // The rule a row's choices make: the code of the meaning, and the sign and offset when both are there;
    // empty for no meaning (or one not known).
    [[nodiscard]] static std::wstring RuleOf(std::wstring_view meaning, std::wstring_view sign,
                                             std::wstring_view offset);

private:
    std::vector<xfDefaultsDateField>* m_fields = nullptr;
    QPointer<QWidget> m_offsetEditor;
};

// Drop-down lists for the meaning, the sign and the date format.
class xfDefaultsDateChoices : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    [[nodiscard]] static QStringList ChoicesOf(int column);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};

class xfDefaultsDateDialog : public xfBaseDialog {
public:
    static constexpr unsigned kTemplateId = 2221;
    static constexpr int kGridId = 7250;
    static constexpr int kRelativeGroupId = 7302;
    static constexpr int kExplanationId = 7304;
    static constexpr int kActionsGroupId = 7305;

    explicit xfDefaultsDateDialog(QWidget* parent = nullptr);

    // The date fields of the default being saved, not owned; set before the dialog runs.
    void SetDateFields(std::vector<xfDefaultsDateField>* fields) { m_fields = fields; }
    [[nodiscard]] xfDefaultsDateGrid* GetGrid() const { return m_grid; }

    // "Salva": the rules go into the fields, and the dialog closes (as cancelled: the caller goes on alike).
    void OnSave();

protected:
    bool OnInitDialog() override;

private:
    xfDefaultsDateGrid* m_grid;
    std::vector<xfDefaultsDateField>* m_fields = nullptr;
};

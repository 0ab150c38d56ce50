#pragma once
// The "Campo" page of the properties: what the display file says of a field (name, description, type,
// control, style, size and place) and the record format it belongs to. Every value is read-only.
#include "xfBaseDialog.h"

#include <string>

class QLineEdit;
class xfFieldModel;

class xfFieldProperties : public xfBaseDialog {
public:
    static constexpr unsigned kTemplateId = 2065;
    static constexpr int kNameId = 7081;
    static constexpr int kDescriptionId = 7082;
    static constexpr int kTypeId = 7083;
    static constexpr int kStyleId = 7084;
    static constexpr int kLengthId = 7085;
    static constexpr int kHeightId = 7086;
    static constexpr int kColumnId = 7087;
    static constexpr int kDecimalsId = 7088;
    static constexpr int kRowId = 7089;
    static constexpr int kControlKindId = 7091;
    static constexpr int kCharactersId = 7098;
    static constexpr int kFormatId = 7192;

    explicit xfFieldProperties(QWidget* parent = nullptr);

    // Takes the field's values; the format name is the caller's, as it is to be shown.
    void LoadField(xfFieldModel& field, const std::wstring& formatName);
    // The value shown in an item, empty for an item the page does not have.
    [[nodiscard]] QString GetValue(int controlId) const;

private:
    void SetLabels();
    void SetValue(int controlId, const std::wstring& value);
};

#pragma once
// A group field (component codes 39 and 42 to 44). Code 39 is a plain etched frame with the field's text as
// its caption. Codes 42, 43 and 44 are choice fields whose choices the host lists as keyword entries: the
// group makes one field model and one push, radio or check button per choice, lays them out in columns
// and rows on the field's rectangle and, when the screen is stored, writes back the choice (push, radio),
// or the count of checked boxes and each box's control field (check). Such a group shows only its buttons.
#include "xfButtonControl.h"
#include "xfFieldViewport.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QRadioButton>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class xfFieldModel;
class xfFormatViewport;

// ">" before a character other than a blank or ">" marks the mnemonic ("&"); ">>" is a ">".
[[nodiscard]] std::wstring xfMnemonicCaption(const std::wstring& text);

// Where the buttons of a group go: columns of `width` characters with `gutter` blank columns between
// them, filled row by row, or column by column with `rows` buttons each.
struct xfGroupLayout {
    int columns = 1;
    int rows = 1;
    int width = 1;
    int gutter = 3;
    bool byColumn = false;
    // The column and row of choice k (from 0).
    [[nodiscard]] int ColumnOf(int k) const { return byColumn ? k / rows : k % columns; }
    [[nodiscard]] int RowOf(int k) const { return byColumn ? k % rows : k / columns; }
};
// The layout of `count` choices on a field `width` × `height` characters with the options text
// ("*NUMCOL n", "*NUMROW n", "*GUTTER n"); the rows and gutter options count for push groups only.
[[nodiscard]] xfGroupLayout xfComputeGroupLayout(int count, int width, int height, const std::wstring& options,
                                                 bool push);

// What ties a radio or check button to its group: the group field, the choice number, the control field
// and the field whose shown text is the caption (each nullptr when the choice has none).
struct xfChoiceLink {
    xfFieldModel* group = nullptr;
    int choice = 0;
    xfFieldModel* control = nullptr;
    xfFieldModel* caption = nullptr;
};

// A radio button of a radio group: checked by the group value; its control field, when it has one,
// makes it available ("0", "1") or not.
class xfRadioButtonControl final : public QRadioButton, public xfFieldViewport {
public:
    explicit xfRadioButtonControl(QWidget* parent = nullptr);
    int Create(xfFieldModel* model, xfFormatViewport* view);
    [[nodiscard]] QWidget* GetWidget() const override { return const_cast<xfRadioButtonControl*>(this); }
    void Reposition() override { PlaceAtModelRect(); }
    int UpdateState() override;
    void SetChoice(const xfChoiceLink& link);
    [[nodiscard]] int GetChoice() const { return m_link.choice; }

private:
    void CheckFromGroupValue();

    xfChoiceLink m_link;
};

// A check button of a check group: its control field holds "0" (available), "1" (checked) or another
// value (unavailable, kept as it is).
class xfCheckButtonControl final : public QCheckBox, public xfFieldViewport {
public:
    explicit xfCheckButtonControl(QWidget* parent = nullptr);
    int Create(xfFieldModel* model, xfFormatViewport* view);
    [[nodiscard]] QWidget* GetWidget() const override { return const_cast<xfCheckButtonControl*>(this); }
    void Reposition() override { PlaceAtModelRect(); }
    int UpdateState() override;
    int DoDataExchange(int save) override;
    void SetChoice(const xfChoiceLink& link) { m_link = link; }

private:
    xfChoiceLink m_link;
};

class xfGroupboxControl final : public QWidget, public xfFieldViewport {
public:
    explicit xfGroupboxControl(QWidget* parent = nullptr);
    ~xfGroupboxControl() override;

    // Binds the model and makes the group's window: 0 a frame, 1 push buttons, 2 radio buttons, 3 check
    // buttons (those generated at once). 0 without a model or a window.
    int Create(xfFieldModel* model, xfFormatViewport* view, int style);
    [[nodiscard]] QWidget* GetWidget() const override { return const_cast<xfGroupboxControl*>(this); }
    void Reposition() override { PlaceAtModelRect(); }
    // The group takes no keys: its buttons route their own.
    int CreateController() override {
        SetController(nullptr);
        return 1;
    }
    int UpdateState() override;
    int DoDataExchange(int save) override;

    [[nodiscard]] const std::vector<std::unique_ptr<xfButtonControl>>& GetPushButtons() const { return m_push; }
    [[nodiscard]] const std::vector<std::unique_ptr<xfRadioButtonControl>>& GetRadioButtons() const {
        return m_radio;
    }
    [[nodiscard]] const std::vector<std::unique_ptr<xfCheckButtonControl>>& GetCheckButtons() const {
        return m_check;
    }
    [[nodiscard]] const std::vector<std::unique_ptr<xfFieldModel>>& GetGeneratedModels() const {
        return m_models;
    }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void GenerateButtons(xfFormatViewport& view);

    int m_style = 0;
    // Declared before the buttons, so that the buttons go first.
    std::vector<std::unique_ptr<xfFieldModel>> m_models;
    std::vector<std::unique_ptr<xfButtonControl>> m_push;
    std::vector<std::unique_ptr<xfRadioButtonControl>> m_radio;
    std::vector<std::unique_ptr<xfCheckButtonControl>> m_check;
    // The radios of one group exclude each other, and no other group's.
    QButtonGroup m_radioGroup;
};

// The group box's two creation steps, for the control factory.
std::unique_ptr<xfBaseViewport> xfNewGroupbox(xfFieldModel& field, xfFormatViewport& view);
void xfCreateGroupWindow(xfBaseViewport& group, xfFieldModel& field, xfFormatViewport& view, int style);

#pragma once
// The rows of a customisation key in a dialog: one check box (is the part of the key used) and one
// upper-case edit (its text) per part, with the dialog's own ids, and their exchange with the key. The help
// documents' key dialog and the subfile settings' save dialog show the same audience rows (company,
// language, group, user).
#include "xfBaseDialog.h"
#include "xfCommandValues.h"

#include <functional>
#include <span>
#include <string>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QBoxLayout;

struct xfCustomKeyRow {
    int checkId;
    int editId;
    unsigned stringId;
    const wchar_t* text;
    xfCustomKeys::Part xfCustomKeys::*part;
};

// Company, language, group and user.
[[nodiscard]] std::span<const xfCustomKeyRow> xfCustomKeyAudienceRows();

// The widget known to the dialog by `id`.
QWidget* xfTagControl(QWidget* widget, int id);

// A check box and an upper-case edit per row, side by side in a grid layout of the group; `made` sees each
// pair as it is made.
void xfAddCustomKeyRows(QGroupBox& group, std::span<const xfCustomKeyRow> rows,
                        const std::function<void(const xfCustomKeyRow&, QCheckBox&, QLineEdit&)>& made = {});

// The OK and Cancel buttons at the right of a new line of `layout`.
struct xfOkCancelButtons {
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
};
xfOkCancelButtons xfAddOkCancelButtons(QWidget& dialog, QBoxLayout& layout);

// The caption both customisation dialogs show.
void xfSetCustomizationCaption(xfBaseDialog& dialog);
// Each row's check box takes its text.
void xfSetCustomKeyRowTexts(xfBaseDialog& dialog, std::span<const xfCustomKeyRow> rows);

// Between a check box and a flag, a line edit and a text: into the control, or back with `save`.
void xfExchangeCheck(const xfBaseDialog& dialog, int id, bool& value, bool save);
void xfExchangeText(const xfBaseDialog& dialog, int id, std::wstring& value, bool save);
// Every row's check box and edit with its part of the key; an edit with the id `shownOnly` is never
// exchanged.
void xfExchangeCustomKeyRows(const xfBaseDialog& dialog, std::span<const xfCustomKeyRow> rows, xfCustomKeys& key,
                             bool save, int shownOnly = 0);

#pragma once
// The query window's view: the session's form view over the screen the query document built, with its
// own buttons and key: "Esci" and F3 close the window, "Grafico" asks the query's grid for the chart of
// its selection.
#include "xfFormView.h"

class xfDynamicSQLControl;

class xfQueryView : public xfFormView {
    Q_OBJECT
public:
    // F3, the key that closes the window.
    static constexpr int kKeyIdF3 = 5114;

    explicit xfQueryView(xfDoc& document) : xfFormView(document) {}

    // The query template's view factory.
    [[nodiscard]] static xfViewFactory Factory();

    // "EXIT" closes the window, "GRAPHRUN" runs the chart of the grid's selection (1: handled); any
    // other button is not handled here (0).
    int OnButtonClick(xfFieldModel& field) override;
    // F3 closes the window; the answer is 0.
    int OnUnhandledKey(int keyId, int shiftState) override;

    // The grid of the query's field "QUERYSFL" (its model "DSF_QUERYSFL"), or nullptr while the form
    // has none.
    [[nodiscard]] xfDynamicSQLControl* FindQueryGrid() const;
};

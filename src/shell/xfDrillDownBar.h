#pragma once
// The drill-down bar of a session window: one button per enabled drill-down of the session's job, each
// showing its caption with the value a host query computes, and sending the drill-down's command when
// clicked. Its model is the view's root format; every change of the screen's values (model events 1 and 5)
// binds the buttons to the job's drill-downs again.
#include "xfButtonsBar.h"

class xfDrillDownButton;
class xfDrillDownModel;

class xfDrillDownBar final : public xfButtonsBar {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 30;
    // The narrowest a button is laid out, however narrow the panel.
    static constexpr int kNarrowWidth = 75;

    explicit xfDrillDownBar(QWidget* parent = nullptr);
    ~xfDrillDownBar() override;

    // The pool comes with the model; each model rebinds the buttons at once.
    void SetModel(xfBaseModel* model) override;
    void OnModelUpdate(xfBaseModel& model, const xfModelMessage& message) override;
    // Binds the pool to the job's enabled drill-downs, in the job's order; empty without a job.
    void Rebind();

    void CreateButtons(int start, int count) override;
    bool ComputeButtonCell(Cell& cell) override;
    void ClearItems() override;
    void ShowItems() override;
    // The drill-down's values become the job's pending command of its menu id, which then goes to the
    // active format as a command.
    void SendItemCommand(int id, const xfButtonInfo& item) override;

    [[nodiscard]] xfDrillDownButton* GetDrillDownButton(int index) const;

protected:
    xfButton* MakePoolButton(int id) override;
};

// Makes the drill-down bar of a session window's navigation bar (the child frame's creator).
xfBaseViewport* xfMakeDrillDownBar(QWidget* parent);

#pragma once
// The button of the drill-down bar: bound to one drill-down entry of the active job, it shows the entry's
// caption with a value that a host query computes in the background ("Fatturato (1234,5)"). A change of
// the entry's values makes a lookup pending; the next paint starts it as a query job, and a one-second
// timer event polls the job until its result is read. The button keeps at most one running job and one
// poll event: a newer lookup gives the running job up.
#include "xfButton.h"
#include "xfButtonViewport.h"

#include <string>

class xfDrillDownModel;
class xfQQueryFile;
class xfSQLThread;

// The statement of a drill-down lookup: the entry's query with its numbered parameters ("%1" to "%10")
// filled in, its 7-character prefix ("SQLI://") removed and cut before the first "<!" (else the first
// "["). False, and no statement, when a value would land outside apostrophes without being a plain number
// (digits, a sign, one decimal separator): such a value would change what the statement does.
[[nodiscard]] bool xfDrillDownQueryText(const xfDrillDownModel& model, std::wstring& text);
// The option block a lookup's statement ends with: "<?681=...?>" for an option server of version 4.00
// or later (versions compared part by part as numbers, so "10.0" is later), "[681=...]" before.
[[nodiscard]] std::wstring xfDrillDownOptionBlock(std::wstring_view serverVersion, const std::wstring& options);
// The value a finished lookup shows: the result's value when it has one, else the definition's function
// (SUM, MIN, MAX, AVG) with one decimal and the user's decimal separator, else the row count.
[[nodiscard]] std::wstring xfDrillDownValue(const xfQQueryFile& result, const std::wstring& function,
                                            wchar_t decimalSeparator);
// "caption (value)" in `width` pixels: a caption too wide loses its end to "...", a narrow one is padded
// with blanks so the value sits at the right edge.
[[nodiscard]] QString xfDrillDownCaption(const QFontMetrics& metrics, QString caption, const QString& value,
                                         int width);

class xfDrillDownButton final : public xfButton, public xfButtonViewport {
public:
    // The kind of the poll event and its period of the viewport timer.
    static constexpr int kLookupEventKind = 5;
    static constexpr int kLookupTimerMs = 1000;

    explicit xfDrillDownButton(QWidget* parent = nullptr);
    // A running job is given up, the button's poll event leaves the model.
    ~xfDrillDownButton() override;

    // Leaves the old entry (giving its job up) and observes the new one (an xfDrillDownModel or none);
    // the painted and pending marks start again.
    void SetModel(xfBaseModel* model) override;
    [[nodiscard]] xfDrillDownModel* GetDrillDownModel() const;
    // The bar's viewport: lookups run only while it sits in a parent view.
    void SetBarViewport(xfBaseViewport* bar) { m_bar = bar; }

    // An entry's values changed (event 1): the lookup becomes pending and the button repaints.
    void OnModelUpdate(xfBaseModel& model, const xfModelMessage& message) override;
    // The poll: kept while the job runs; once it has finished its result is read and the event goes. An
    // event of another kind, or one with no job behind it, goes at once.
    int OnTimerEvent(xfTimerEvent& event) override;
    [[nodiscard]] QWidget* GetWidget() const override { return const_cast<xfDrillDownButton*>(this); }

    [[nodiscard]] xfSQLThread* GetQueryJob() const { return m_job; }
    [[nodiscard]] bool IsLookupPending() const { return m_lookupPending; }
    [[nodiscard]] bool IsPainted() const { return m_painted; }
    // The button's poll events on its model (0 or 1).
    [[nodiscard]] int CountLookupEvents() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    [[nodiscard]] QString MeasureCaption(const QFontMetrics& metrics, const QString& caption,
                                         int width) const override;

private:
    void StartLookup();
    void AddLookupEvent();
    void RemoveLookupEvents();
    void FireLookupEvents();
    void AbandonJob();

    bool m_painted = false;
    bool m_lookupPending = false;
    xfBaseViewport* m_bar = nullptr;
    // The running job, owned by the environment's job manager; given up or consumed, never deleted here.
    xfSQLThread* m_job = nullptr;
    // The statement the running job was started for (without its option block).
    std::wstring m_runningQuery;
};

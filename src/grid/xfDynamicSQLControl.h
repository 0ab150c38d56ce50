#pragma once
// The grid of a form field whose text is an SQL statement: the grouping grid over the field's query model,
// its rows coming from a query job (the query program run as a process of its own) instead of the host's
// answer. Each exchange towards the grid takes the field's text, puts the screen's values in for its
// "&FORMAT.FIELD" references and starts a job when the text names another subfile row than the last, or
// once for a text that names none; the same text never runs twice in a row. A repeating one-second event
// of the model polls the job: once its process has ended, the result file is loaded into the model (SQL
// errors in the first cell). An empty text shows a placeholder grid of empty "A0", "A1", ... columns. A
// click on a row heading opens the record dialog; the chart of the selection asks the host's chart program.
#include "xfSubfileControlEx.h"

#include <functional>
#include <string>
#include <vector>

class xfBaseViewport;
class xfDynamicSQLModel;
class xfFieldModel;
class xfFormatModel;
class xfFormatViewport;
class xfSQLThread;
class xfTimerEvent;

// The option blocks the grid writes, by the gateway's version: "<?...?>" from "4.00" on, else "[...]".
[[nodiscard]] bool xfUsesOptionTags();

// The statement with its "&FORMAT.FIELD" references replaced through `master`: a value inside an SQL
// literal has its apostrophes doubled; outside one it may hold only digits, blanks, signs, "." and ",".
// False (traced) when a value outside a literal holds anything else: no query may run then. `row` is the
// subfile row a reference named (-1 for none). A reference that does not resolve stays, and so does the
// rest of the text after it.
// With `subfile`, the name ("KV" and the format) of the subfile a reference named a row of.
bool xfSubstituteQueryReferences(xfFormatModel& master, std::wstring& text, int& row,
                                 std::wstring* subfile = nullptr);

// The host command of a chart: "CALL KVSQLCHART PARM('...')" with the text's apostrophes doubled. False
// (traced) when the doubled text is longer than the 4095 characters the host program takes: a cut text
// would be another statement.
inline constexpr std::size_t kChartTextLimit = 4095;
bool xfBuildChartCommand(const std::wstring& text, std::wstring& command);

// The creator of a query field's grid handed to the format views (xfRegisterGridControls): the field's
// query model ("DSF_" and the field's name, kept by the field's format and made once), a nested view of it
// in the form's window and the grid in the field's rectangle.
xfBaseViewport* xfMakeDynamicSQLField(xfFieldModel& field, xfFormatViewport& view);
// The query model of a field holding a statement: the one its format made before, else a new one named
// "DSF_<field>" with the field as its column and one row, kept by the format, its master format `master`.
xfDynamicSQLModel& xfFieldQueryModel(xfFormatModel& format, xfFieldModel& field, xfFormatModel& master);

class xfDynamicSQLControl : public xfSubfileControlEx {
public:
    // The kind of the model's poll event; its period in seconds.
    static constexpr int kQueryEventKind = 1;
    static constexpr int kQueryEventPeriod = 1;
    // The chart's choice menu.
    static constexpr int kChooseFirst = 5001;
    static constexpr int kChooseSecond = 5002;

    explicit xfDynamicSQLControl(QWidget* parent = nullptr);
    // The current job is cancelled and forgotten.
    ~xfDynamicSQLControl() override;

    // The grid in the model's rectangle, in the owner's window, bound to the model. 0 when it cannot be.
    // `master` is the form's outermost format, whose job runs the query; without one the model's master.
    int CreateQueryGrid(xfDynamicSQLModel& model, xfFormatViewport& owner, xfFormatModel* master = nullptr);
    // The same on a tab page.
    int CreateDynamicSQLWindow(xfDynamicSQLModel& model, xfFormatViewport& page) {
        return CreateQueryGrid(model, page);
    }
    [[nodiscard]] xfDynamicSQLModel* GetQueryModel() const { return m_query; }
    void SetShownOnTab(bool shown) { m_shownOnTab = shown; }
    [[nodiscard]] bool IsShownOnTab() const { return m_shownOnTab; }
    // A grid on a tab page: its exchanges never start a query, the page's activation does.
    void SetDeferred(bool deferred) { m_deferred = deferred; }
    [[nodiscard]] bool IsDeferred() const { return m_deferred; }

    void OnInitialUpdate() override;
    // Towards the model: the grid forgets its last query and cancels its job (nothing is stored). Towards
    // the grid: the query starts, or the placeholder shows for an empty text.
    int DoDataExchange(int save) override;
    // With reset only the plain-query mark goes; else, while no plain query was started, the query starts.
    bool RefreshQuery(bool reset);
    void StartQuery();
    // The form's re-run of the queries that name the subfile `name` ("KV" and the format): the query
    // starts when its text refers to "&name." or to the name without its "KV". True when it did.
    bool RequeryIfReferenced(const std::wstring& name);
    void ShowPlaceholderGrid();
    // The poll: a finished job's result loaded, or its message in the first cell.
    int OnTimerEvent(xfTimerEvent& event) override;
    void DetachModel() override;
    // The tree grid's load, without the filler row below the records.
    void LoadRowsFlat() override;
    // A click on the row heading of grid row `row`: the record dialog, unless a query runs or the row is a
    // folder.
    void OnRowHeadingClicked(int row);
    int OnOwnCommand(int id) override;
    // Only the line, combo, image and heading cells: a masked or extended combo cell edits as a line.
    [[nodiscard]] xfCellStyle ComposeCellStyle(int row, int column, bool valueOnly = false) const override;
    [[nodiscard]] bool IsChartOfSelectionEnabled() const override { return true; }

    // Hands the statement and the chart's columns, taken from the selection, to the host's chart program.
    void ShowChartOfSelection();
    // The chart options from the current cell's folders appended to the text; false when the user closed
    // the choice without choosing.
    bool BuildChartOptions(std::wstring& text);
    // The label of a field in the chart options: its keyword text, else its name.
    [[nodiscard]] static std::wstring GetFieldLabel(xfFieldModel& field);

    // State.
    [[nodiscard]] xfSQLThread* GetQueryJob() const { return m_job; }
    [[nodiscard]] const std::wstring& GetLastQueryText() const { return m_lastQuery; }
    [[nodiscard]] int GetLastReferencedRow() const { return m_lastRow; }
    [[nodiscard]] bool IsPlainQueryStarted() const { return m_plainStarted; }
    [[nodiscard]] bool IsPlaceholderShown() const { return m_placeholderShown; }
    [[nodiscard]] int GetQueryStarts() const { return m_queryStarts; }
    // Told of every StartQuery (tests and traces).
    using StartObserver = std::function<void(xfDynamicSQLControl& grid)>;
    static void SetStartObserver(StartObserver observer);

    // On a tab page the grid fills the page.
    void Reposition() override;

private:
    void CancelJob();
    void MarkDependentGrids(xfFormatModel& master, const std::wstring& subfile);
    void CollectJob();
    void ReloadView();
    void SetEasyReadingOn(bool on);
    [[nodiscard]] int CountQueryEvents() const;
    // Up to two chart candidates from the row's folders outward; their labels and the second's value.
    void CollectChartFields(int record, int field, std::vector<xfFieldModel*>& fields) const;

    xfDynamicSQLModel* m_query = nullptr;
    // The outermost format of the form: its job, its keys and its fields for the references.
    xfFormatModel* m_master = nullptr;
    xfSQLThread* m_job = nullptr;
    std::wstring m_lastQuery;
    int m_lastRow = -1;
    bool m_plainStarted = false;
    bool m_placeholderShown = false;
    bool m_deferred = false;
    bool m_shownOnTab = false;
    bool m_busy = false;
    bool m_polling = false;
    int m_queryStarts = 0;
    int m_chartRecord = -1;
    int m_chartField = -1;
    int m_chartRow = -1;
    int m_chartColumn = -1;
};

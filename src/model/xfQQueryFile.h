#pragma once
// The reader of query result files: every tabular answer that comes from the host as a file (an
// interactive query's result, the host files of the interactive service, the help classes, the
// attachments lists, a drill-down aggregate) has one XML form. Its column definitions become field models
// of a subfile record format, each record a row of that subfile; the statement, the SQL diagnostics and the
// drill-down aggregates stay in the reader for its caller. The model it fills belongs to the caller.
//
//   DOCUMENT / FILE  : DDS (RECORD or FORMAT of FIELD n t db dp tag h), then RECORDS (RECORD of values)
//   DOCUMENT / QUERY : TEXT, DIAGNOSTICS, DDS, RECORDS, DRILLDOWN in any order
#include <libxml/tree.h>

#include <filesystem>
#include <string>
#include <string_view>

class xfFieldModel;
class xfFormatModel;
class xfSubfileModel;

// Bounds of what a result can make. A result set of the host's database has at most 8,000 columns. Every
// row holds its own copy of each column and a grid cell for it, a few kilobytes a cell, so the cells a
// result makes are limited to what memory holds. Columns and rows beyond are left out (traced): the result
// shows what it can hold.
inline constexpr int kQueryColumnLimit = 8000;
inline constexpr long long kQueryCellLimit = 250'000;

class xfQQueryFile {
public:
    xfQQueryFile() = default;
    virtual ~xfQQueryFile() = default;
    xfQQueryFile(const xfQQueryFile&) = delete;
    xfQQueryFile& operator=(const xfQQueryFile&) = delete;

    // Reads the file into the subfile named formatName of the model (with createModel the model first
    // becomes the container of a new such subfile). False only when the file cannot be read or parsed,
    // and then the model is untouched; true otherwise, even when nothing in it matched. The model may be
    // none: the diagnostics are still read.
    bool Load(const std::filesystem::path& path, xfFormatModel* model, bool createModel,
              std::wstring_view formatName);

    // Preparing the model for a QUERY or a FILE element.
    void PrepareModel(xmlNodePtr query, xfFormatModel* model);
    void PrepareFileModel(xmlNodePtr file, xfFormatModel* model);
    // One per element kind: the columns made, the children of RECORDS walked, the values of a RECORD
    // walked, the children of DRILLDOWN walked.
    int LoadDiagnostics(xmlNodePtr diagnostics);
    int LoadFields(xmlNodePtr dds, xfFormatModel* model);
    int LoadRecords(xmlNodePtr records, xfFormatModel* model);
    int LoadRecord(xmlNodePtr record, xfSubfileModel& subfile);
    int LoadDrillDown(xmlNodePtr drillDown);

    [[nodiscard]] const std::wstring& GetStatementText() const { return m_statementText; }
    [[nodiscard]] const std::wstring& GetSqlCode() const { return m_sqlCode; }
    [[nodiscard]] const std::wstring& GetSqlMessage() const { return m_sqlMessage; }
    [[nodiscard]] const std::wstring& GetSqlWarning() const { return m_sqlWarning; }
    [[nodiscard]] const std::wstring& GetErrorTokens() const { return m_errorTokens; }
    [[nodiscard]] const std::wstring& GetCpfMessageId() const { return m_cpfMessageId; }
    [[nodiscard]] const std::wstring& GetCpdMessageId() const { return m_cpdMessageId; }
    [[nodiscard]] const std::wstring& GetSqlState() const { return m_sqlState; }
    [[nodiscard]] int GetRecordCount() const { return m_recordCount; }
    [[nodiscard]] double GetSum() const { return m_sum; }
    [[nodiscard]] double GetAvg() const { return m_avg; }
    [[nodiscard]] double GetMin() const { return m_min; }
    [[nodiscard]] double GetMax() const { return m_max; }
    [[nodiscard]] long GetCount() const { return m_count; }
    [[nodiscard]] const std::wstring& GetString() const { return m_string; }
    [[nodiscard]] const std::wstring& GetFormatName() const { return m_formatName; }
    [[nodiscard]] bool GetCreateModel() const { return m_createModel; }

private:
    [[nodiscard]] xfSubfileModel* FindResultSubfile(xfFormatModel* model) const;
    void PrepareContainer(xfFormatModel* model, const wchar_t* containerName, int subfileHeight);

    std::wstring m_statementText;
    std::wstring m_sqlCode = L"0";
    std::wstring m_sqlMessage;
    std::wstring m_sqlWarning;
    std::wstring m_errorTokens;
    std::wstring m_cpfMessageId;
    std::wstring m_cpdMessageId;
    std::wstring m_sqlState;
    int m_recordCount = 0;
    double m_sum = 0;
    double m_avg = 0;
    double m_min = 0;
    double m_max = 0;
    long m_count = 0;
    std::wstring m_string;

    std::wstring m_formatName = L"RECORDS";
    bool m_createModel = false;
    // The "QUERYTEXT" field of the "QUERYCTL" format, which shows the statement; not owned.
    xfFieldModel* m_statementField = nullptr;
    // Cells made by this load, against kQueryCellLimit.
    long long m_cellCount = 0;
    bool m_limitTraced = false;
};

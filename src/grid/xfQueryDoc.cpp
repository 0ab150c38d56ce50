/*
 * Opens and closes the document of a query window whose screen is built in code. The open command
 * is split into job name, two keys and a statement; the job and the root format take the first
 * three, and the statement becomes the value of the grid field. One record holds the grid, its
 * buttons, the frames and a text box, and becomes the job's current format. The root format must
 * exist before opening, or nothing is built. Closing releases the observers of the format and the
 * job.
 */
#include "xfQueryDoc.h"

#include "xfFieldModel.h"
#include "xfFormatModel.h"
#include "xfJobModel.h"
#include "za400UIEnvironmentControl.h"

namespace {

// Component kinds of the query screen's fields.
constexpr int kKindGroupFrame = 39;
constexpr int kKindButton = 3;
constexpr int kKindMultilineEdit = 45;
constexpr int kKindDynamicSQL = 47;
constexpr int kStatementTextLength = 2048;
constexpr int kQueryFontCode = 7;

struct FieldSpec {
    const wchar_t* name;
    int kind;
    int width;
    int height;
    int column;
    int row;
    const wchar_t* value; // nullptr: the statement
};

void AddField(xfFormatModel& format, const FieldSpec& spec, const std::wstring& statement) {
    auto field = std::make_unique<xfFieldModel>(spec.name, L'A');
    field->SetComponentKind(spec.kind);
    field->SetSizeX(spec.width);
    field->SetSizeY(spec.height);
    field->SetPosX(spec.column);
    field->SetPosY(spec.row);
    // The multiline edit takes 2048 characters instead of its area, which would give only 128 * 2
    // = 256.
    field->SetLength(spec.kind == kKindMultilineEdit ? kStatementTextLength : spec.width * spec.height);
    // Only nullptr selects the statement; an empty literal is an ordinary value and leaves the
    // field unmarked as changed. The grid's area gives 116 * 24 = 2784 characters, so a statement
    // of 3000 raises the length to 3000.
    if (spec.value == nullptr) {
        field->SetLength(std::max<int>(field->GetLength(), static_cast<int>(statement.size())));
        field->SetValue(statement, false);
        field->SetChanged(true);
    } else {
        field->SetValue(spec.value, false);
    }
    field->SetDisplayed(1);
    format.AddFieldModel(std::move(field));
}

} // namespace

// "@JOB@K1@P1@SELECT A" gives JOB, K1, P1 and "SELECT A". Only the three separators after the
// leading one are consumed, so a later "@" stays in the statement. Without a leading "@" the whole
// text is the statement.
xfQueryCommand xfParseQueryCommand(std::wstring_view command) {
    xfQueryCommand parsed;
    if (!command.starts_with(L'@')) {
        parsed.statement = command;
        return parsed;
    }
    std::wstring* parts[] = {&parsed.jobName, &parsed.jobKey, &parsed.programKey};
    std::size_t from = 1;
    for (std::wstring* part : parts) {
        const std::size_t at = command.find(L'@', from);
        *part = command.substr(from, at == std::wstring_view::npos ? std::wstring_view::npos : at - from);
        if (at == std::wstring_view::npos) {
            // Fewer parts than the form has: what is there is taken, and there is no statement.
            return parsed;
        }
        from = at + 1;
    }
    parsed.statement = command.substr(from);
    return parsed;
}

bool xfQueryDoc::OnOpenDocument(const std::wstring& command) {
    xfFormatModel* master = GetRootFormat();
    // A missing root format still reports success, with the command left unparsed.
    if (master == nullptr) {
        return true;
    }
    const xfQueryCommand parsed = xfParseQueryCommand(command);
    // The window's keys are its own: nothing of its screen goes to the host program of the job it names.
    GetJob().SetClientScreen(true);
    // A plain statement leaves the job name and the header keys as they were.
    if (command.starts_with(L'@')) {
        GetJob().SetJobName(parsed.jobName);
        master->GetHeader().jobKey = parsed.jobKey;
        master->GetHeader().programKey = parsed.programKey;
        // The window starts no host job, but its updates go to the programs of the job that asked.
        if (!parsed.jobKey.empty() && !parsed.programKey.empty()) {
            (void)GetJob().LinkMasterToSession();
        }
    }
    master->SetName(kMasterName);
    master->SetRecordType(kRecordTypeGroup);
    master->SetSizeX(132);
    master->SetSizeY(35);
    // The window's own small fixed font: its 132 columns fit a common screen.
    master->SetFontSizeCache(kQueryFontCode);

    auto record = std::make_unique<xfFormatModel>();
    record->SetName(kFormatName);
    record->SetRecordType(kRecordTypePlain);
    record->SetSizeX(130);
    record->SetSizeY(35);
    record->SetPosX(1);
    record->SetPosY(1);
    const FieldSpec fields[] = {
        {L"CKV0000001", kKindGroupFrame, 130, 26, 2, 2, L"Risultato Selezione Dinamica"},
        {kGridField, kKindDynamicSQL, 116, 24, 3, 3, nullptr},
        {kChartButton, kKindButton, 10, 2, 120, 3, L"Grafico"},
        {kExitButton, kKindButton, 10, 2, 120, 5, L"Esci"},
        {L"CKV0000002", kKindGroupFrame, 130, 4, 2, 28, L"Testo Selezione"},
        {kTextField, kKindMultilineEdit, 128, 2, 3, 29, L""},
    };
    for (const FieldSpec& spec : fields) {
        AddField(*record, spec, parsed.statement);
    }
    record->SetDisplayed(1);
    record->SetEnabled(1);
    // The raw pointer is taken before the move, which hands ownership to the master and leaves
    // `record` null; the calls below still need the format.
    xfFormatModel* added = record.get();
    master->AddFormatModel(std::move(record));
    added->SetMasterFormat(master);
    master->GetHeader().masterFormatName = kFormatName;
    master->GetActiveFormats().push_back(kFormatName);
    master->GetActiveFormats().push_back(kGridField);
    GetJob().SetCurrentFormat(added);
    return true;
}

void xfQueryDoc::SetTitle(const std::wstring& /*ignored*/) {
    SetTitleText(kQueryTitle);
}

// Closing is never refused. The active job is cleared only when the environment is of the UI kind,
// since the cast gives null for any other.
bool xfQueryDoc::CanCloseFrame(xfChildFrame* /*frame*/) {
    if (xfFormatModel* master = GetRootFormat()) {
        master->ReleaseObservers();
    }
    GetJob().ReleaseObservers();
    if (auto* ui = dynamic_cast<za400UIEnvironmentControl*>(xfGetEnvironment())) {
        ui->SetActiveJob(nullptr);
    }
    return true;
}

// The user-interface environment's execution of object references, interactive-service answers, client
// actions, the job log and the workbook of an interactive SQL result. These reach the host job, the
// answer reader and the query result reader, so they are built here, in the host layer.
#include "excelWorksheet.h"
#include "xfClQuote.h"
#include "xfEnvironmentServices.h"
#include "xfFileHelpers.h"
#include "xfHostEnvironmentLink.h"
#include "xfJobModel.h"
#include "xfMessageBox.h"
#include "xfNumberText.h"
#include "xfObjectURL.h"
#include "xfObjectURLHost.h"
#include "xfPathConfinement.h"
#include "xfQQueryFile.h"
#include "xfServiceResultSheet.h"
#include "xfSubfileModel.h"
#include "xfSubfileRow.h"
#include "xfTempNames.h"
#include "xfText.h"
#include "xfTrace.h"
#include "xfDocumentViewer.h"
#include "za400UIEnvironmentControl.h"

#include <climits>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kRfqTextWidth = 50;
constexpr std::size_t kRfqStatementWidth = 2048;

xfJobModel* jobOf(const xfFormatModel* format) {
    return format != nullptr ? dynamic_cast<xfJobModel*>(format->GetJob()) : nullptr;
}

std::wstring afterScheme(const std::wstring& reference) {
    return reference.size() > 7 ? reference.substr(7) : std::wstring();
}

std::wstring padded(std::wstring_view text, std::size_t width) {
    std::wstring out(text.substr(0, width));
    out.resize(width, L' ');
    return out;
}

void removeFile(const fs::path& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

// Yes/No with No the default: what the host asks for unasked happens only when the user agrees.
bool userAgrees(unsigned id, std::wstring text) {
    xfMessageBoxRequest box;
    box.messageId = id;
    box.text = std::move(text);
    box.buttons = xfMsgButtons::YesNo;
    box.icon = xfMsgIcon::Question;
    return xfAskHostQuestion(box) == IDYES;
}

bool opensResolvedText(int kind) {
    return kind == xfObjectURL::kKindWeb || kind == xfObjectURL::kKindHostImage ||
           kind == xfObjectURL::kKindFtp || kind == xfObjectURL::kKindFile;
}

bool isWebAddress(const std::wstring& reference) {
    const std::wstring upper = xfAsciiUpper(reference);
    return upper.starts_with(L"HTTP://") || upper.starts_with(L"HTTPS://");
}

// The address the desktop's browser is given for a web reference: the reference itself, with "http://" in
// front of a bare "www." name (the opener would take that for a local file). Empty for any other reference.
std::wstring browserAddress(const std::wstring& reference) {
    if (isWebAddress(reference)) {
        return reference;
    }
    if (xfAsciiUpper(reference).starts_with(L"WWW.") && reference.size() > 4) {
        return L"http://" + reference;
    }
    return {};
}

// Marks the processing of an answer that arrived unasked: every open it leads to asks first.
class ConfirmOpens {
public:
    explicit ConfirmOpens(int& depth) : m_depth(depth) { ++m_depth; }
    ~ConfirmOpens() { --m_depth; }
    ConfirmOpens(const ConfirmOpens&) = delete;
    ConfirmOpens& operator=(const ConfirmOpens&) = delete;

private:
    int& m_depth;
};

} // namespace

bool xfUserAgreesToRunHostProgram(const std::vector<std::wstring>& words) {
    std::wstring question = L"L'applicazione chiede di eseguire il programma:\n";
    for (const std::wstring& word : words) {
        question += L"\n" + word;
    }
    return userAgrees(kMsgRunHostProgram, question + L"\n\nEseguire?");
}

int xfCompareVersions(std::wstring_view left, std::wstring_view right) {
    for (;;) {
        const std::size_t l = left.find(L'.');
        const std::size_t r = right.find(L'.');
        const long long a = left.empty() ? 0 : xfReadDecimalInRange(left.substr(0, l), 0, LLONG_MAX);
        const long long b = right.empty() ? 0 : xfReadDecimalInRange(right.substr(0, r), 0, LLONG_MAX);
        if (a != b) {
            return a < b ? -1 : 1;
        }
        left = l == std::wstring_view::npos ? std::wstring_view() : left.substr(l + 1);
        right = r == std::wstring_view::npos ? std::wstring_view() : right.substr(r + 1);
        if (left.empty() && right.empty()) {
            return 0;
        }
    }
}

std::wstring xfConfineServiceTarget(std::wstring_view folder, std::wstring_view target) {
    if (folder.empty()) {
        return {};
    }
    std::wstring_view rest = target;
    if (rest.size() >= 2 && rest[1] == L':') {
        rest.remove_prefix(2); // a drive letter names nothing here
    }
    fs::path path = xfToPath(folder);
    bool any = false;
    std::size_t start = 0;
    while (start <= rest.size()) {
        std::size_t end = rest.find_first_of(L"/\\", start);
        if (end == std::wstring_view::npos) {
            end = rest.size();
        }
        const std::wstring part = xfConfineName(rest.substr(start, end - start));
        if (!part.empty()) {
            path /= xfToPath(part);
            any = true;
        }
        start = end + 1;
    }
    return any ? xfFromPath(path) : std::wstring();
}

void xfExportServiceResultToBiff(const fs::path& target, const fs::path& downloaded) {
    // The file is opened first: a result that cannot be read still leaves an empty workbook.
    std::FILE* file = std::fopen(target.c_str(), "wb");
    xfFormatModel model;
    xfQQueryFile result;
    result.Load(downloaded, &model, true, L"RECORDS");
    removeFile(downloaded);
    if (file == nullptr) {
        xfTraceFormat(L"ExportServiceResult: cannot write %s", xfFromPath(target));
        return;
    }
    auto* subfile = dynamic_cast<xfSubfileModel*>(model.FindContainedModel(L"RECORDS"));
    if (subfile == nullptr || subfile->GetRowCount() < 1 || subfile->GetRow(0) == nullptr) {
        xfWriteServiceNoteSheet(file, xfServiceResultNote(result));
        return;
    }
    excelWorksheet sheet;
    const auto label = [&](int row, int column, std::wstring_view text) {
        if (excelCell* cell = sheet.Cell(row, column)) {
            std::string bytes = xfEncode(text, xfCodePage::Cp1252);
            if (bytes.size() > kServiceSheetCellBytes) {
                bytes.resize(kServiceSheetCellBytes);
            }
            cell->SetLabel(bytes);
            return true;
        }
        return false;
    };
    const xfSubfileRow* first = subfile->GetRow(0);
    for (int c = 0; c < first->GetFieldCount(); ++c) {
        if (!label(0, c, first->GetField(c)->BuildCompositeText())) {
            break; // beyond the columns a sheet holds
        }
    }
    for (int r = 0; r < subfile->GetRowCount(); ++r) {
        const xfSubfileRow* row = subfile->GetRow(r);
        if (row == nullptr) {
            continue;
        }
        bool fits = true;
        for (int c = 0; c < row->GetFieldCount() && fits; ++c) {
            const xfFieldModel* field = row->GetField(c);
            const std::wstring& value = field->GetValue();
            if (field->GetDataType() == L'N' && field->IsNumericText(value)) {
                excelCell* cell = sheet.Cell(r + 1, c);
                fits = cell != nullptr;
                if (cell) {
                    cell->SetNumber(xfWtof(value));
                }
            } else {
                fits = label(r + 1, c, value);
            }
        }
        if (!fits && sheet.GetRowCount() <= r + 1) {
            break; // beyond the rows a sheet holds
        }
    }
    sheet.Save(file);
}

int za400UIEnvironmentControl::ExecuteObject(const std::wstring& reference, xfFormatModel* format) {
    xfTrace(L"ExecuteObject");
    if (format == nullptr) {
        return 0;
    }
    const xfFormatHeader& header = xfScreenHeader(*format);
    const std::size_t dot = reference.rfind(L'.');
    const std::wstring extension = dot != std::wstring::npos && dot > 1 && reference.size() >= 4
                                       ? xfAsciiUpper(reference.substr(reference.size() - 4))
                                       : std::wstring();
    const std::wstring name = xfAsciiUpper(header.displayFileName);
    const bool viewerFile = name.starts_with(L"RLKM") || name.starts_with(L"RIDM");
    // A web address that the desktop's browser shows goes there as it stands: there is nothing to fetch
    // first, so neither the host nor the web server is asked and the screen never waits for them.
    if (const std::wstring address = browserAddress(reference);
        !address.empty() && !viewerFile && extension != L".CGI") {
        xfTrace(L"ExecuteObject HTTP xfShellExecute");
        ShellExecuteWithMessage(L"", address, L"", L"", 1);
        return 1;
    }
    xfObjectURL object(reference, header.displayFileLibrary);
    object.SetDirect(1);
    object.SetIgnoreLocalCopy(1);
    std::wstring local;
    int kind = 0;
    const int state = object.Resolve(reference, local, kind);
    xfTraceFormat(L"ExecuteObject : %s", local);
    // What opens is what the reference resolved to. The reference as it came is never opened instead: a
    // host path that was not fetched would name a local file. A web address that the cache does not keep
    // resolves to itself and opens where it is.
    if (opensResolvedText(kind)) {
        const bool resolved = state == xfObjectURL::kReady && !local.empty();
        if (!resolved && !(local == reference && isWebAddress(reference))) {
            xfTrace(L"ExecuteObject: not resolved, nothing opened");
            return 0;
        }
    }
    xfTrace(L"ExecuteObject Object Exist");
    switch (kind) {
    case xfObjectURL::kKindWeb:
    case xfObjectURL::kKindHostImage: {
        xfTrace(L"ExecuteObject HTTP");
        const bool shell = !viewerFile && extension != L".CGI"
                               ? true
                               : extension == L".MP3" || extension == L".WAV" || extension == L".AVI" ||
                                     extension == L".EML";
        if (shell) {
            xfTrace(L"ExecuteObject HTTP xfShellExecute");
            ShellExecuteWithMessage(L"", local, L"", L"", 1);
            return 1;
        }
        if (object.IsFetched() != 0) {
            object.SetCurrentUrl(local);
        }
        // Upper case only to compare: the file keeps its name.
        if (xfAsciiUpper(local).ends_with(L".TIF")) {
            ShellExecuteWithMessage(L"", local, L"", L"", 1);
            return 1;
        }
        if (StartObjectViewer(object.GetLaunch()) == 0) {
            ShellExecuteWithMessage(L"", local, L"", L"", 1);
            return 1;
        }
        xfHideFile(xfToPath(local));
        return 0;
    }
    case xfObjectURL::kKindFtp:
    case xfObjectURL::kKindFile:
        xfTrace(L"ExecuteObject FTP");
        ShellExecuteWithMessage(L"", local, L"", L"", 1);
        return 1;
    case xfObjectURL::kKindNotes:
        return xfLaunchDocumentViewer(reference) ? 1 : 0;
    case xfObjectURL::kKindExec:
        xfTrace(L"ExecuteObject AS_INTERACTIVE_URL");
        RunInteractiveUrl(reference, format);
        return 1;
    case xfObjectURL::kKindExei:
        xfTrace(L"ExecuteObject AS_INTERACTIVE_SERVICE");
        RunInteractiveService(reference, format);
        return 1;
    case xfObjectURL::kKindMail:
        xfTrace(L"ExecuteObject MAILTO");
        OpenMailReference(reference);
        return 1;
    case xfObjectURL::kKindSqli:
        xfTrace(L"ExecuteObject INTERACTIVE_SQL_SERVICE");
        ExecuteRfqCommand(reference, format, nullptr);
        return 1;
    default:
        return 0;
    }
}

int za400UIEnvironmentControl::RunInteractiveUrl(const std::wstring& reference, xfFormatModel* format) {
    if (xfJobModel* job = jobOf(format)) {
        job->SubmitStartCommand(afterScheme(reference), 0);
    }
    return 1;
}

int za400UIEnvironmentControl::ExecuteRfqCommand(const std::wstring& reference, xfFormatModel* format,
                                                 const std::wstring* text) {
    const std::wstring statement = afterScheme(reference);
    if (statement.size() > kRfqStatementWidth) {
        // Cut to its field, the statement would be another one.
        xfTraceFormat(L"ExecuteRfqCommand: a statement of %d characters is longer than its field; not sent",
                      static_cast<int>(statement.size()));
        return 0;
    }
    const std::wstring request = L"exec://RFQXXX(" + std::wstring(19, L' ') +
                                 padded(text != nullptr ? std::wstring_view(*text) : L" ", kRfqTextWidth) +
                                 padded(statement, kRfqStatementWidth) + L")";
    return RunInteractiveUrl(request, format);
}

int za400UIEnvironmentControl::RunInteractiveService(const std::wstring& reference, xfFormatModel* format) {
    xfJobModel* job = jobOf(format);
    if (job != nullptr && job->RunHostFileCommand(*format, afterScheme(reference), {}, 0, L"EXECI") > 0) {
        ProcessInteractiveServiceResponse(job->GetResponse(), format);
    }
    return 1;
}

void za400UIEnvironmentControl::ExeiOutManager(const std::wstring& objectName, xfFormatModel* format) {
    const fs::path temporary = xfGetTempFileName(L"@KV");
    xfTrace(L"ExeiOutManager");
    xfJobModel* job = jobOf(format);
    if (job == nullptr) {
        job = dynamic_cast<xfJobModel*>(GetActiveJob());
    }
    if (job != nullptr && job->GetSession() != nullptr && !temporary.empty()) {
        xfTrace(L"ExeiOutManager - GetIFSObject");
        if (job->GetSession()->GetIfsObject(objectName, temporary, true, true, false) == 1) {
            xfTrace(L"ExeiOutManager - GetIFSObject ok");
            xfKestrav400Response answer;
            answer.LoadFile(temporary);
            ProcessInteractiveServiceResponse(answer, format);
        }
    }
    removeFile(temporary);
    xfTrace(L"ExeiOutManager - End");
}

int za400UIEnvironmentControl::ProcessInteractiveServiceResponse(xfKestrav400Response& answer,
                                                                 xfFormatModel* format) {
    const std::wstring action = xfAsciiUpper(answer.GetActionText());
    xfTraceFormat(L"ProcessInteractiveServiceResponse - ACTION = %s", action);
    xfJobModel* job = jobOf(format);
    xfKestrav400Session* session = job != nullptr ? job->GetSession() : nullptr;
    const std::wstring& object = answer.GetObjectName();
    const bool opens = action == L"OPEN" || action == L"OPENDELETE";
    if (opens && m_confirmOpens > 0 &&
        !userAgrees(kMsgOpenHostObject, L"L'applicazione chiede di aprire:\n\n" + object + L"\n\nAprire?")) {
        xfTraceFormat(L"ProcessInteractiveServiceResponse: %s not opened", object);
        return 1;
    }
    if (action == L"OPEN") {
        ExecuteObject(object, format);
    } else if (action == L"OPENDELETE") {
        xfObjectURL reference(object, format != nullptr ? xfScreenHeader(*format).displayFileLibrary : L"");
        reference.SetDirect(1);
        std::wstring local;
        int kind = 0;
        if (reference.Resolve(object, local, kind) == xfObjectURL::kReady && !local.empty()) {
            // The fetched copy is a local file: it opens on the desktop as it is.
            if (opensResolvedText(kind)) {
                ShellExecuteWithMessage(L"", local, L"", L"", 1);
            } else {
                ExecuteObject(local, format);
            }
            if (session != nullptr) {
                session->RemoveIfsObject(object);
            }
        }
    } else if (action == L"SAVEDELETE" || action == L"CONVERTSAVEDELETE") {
        const std::wstring target = xfConfineServiceTarget(GetServiceFilesDirectory(), answer.GetSavePath());
        if (answer.GetSavePath().empty() || session == nullptr) {
            return 1;
        }
        if (target.empty()) {
            xfTraceFormat(L"ProcessInteractiveServiceResponse: no place for %s", answer.GetSavePath());
            return 1;
        }
        std::error_code ec;
        fs::create_directories(xfToPath(target).parent_path(), ec);
        if (action == L"SAVEDELETE") {
            session->GetIfsObject(object, xfToPath(target), xfAsciiUpper(target).ends_with(L".XML"), true,
                                  false);
        } else {
            const fs::path temporary = xfGetTempFileName(L"@KV");
            if (!temporary.empty() && session->GetIfsObject(object, temporary, true, true, false) == 1) {
                ExportServiceResult(answer, format, temporary);
            }
            removeFile(temporary);
        }
    }
    return 1;
}

void za400UIEnvironmentControl::ExportServiceResult(xfKestrav400Response& answer, xfFormatModel* /*format*/,
                                                    const fs::path& downloaded) {
    const std::wstring target = xfConfineServiceTarget(GetServiceFilesDirectory(), answer.GetSavePath());
    if (target.empty()) {
        removeFile(downloaded);
        return;
    }
    // The workbook keeps the name the host gave it: a target named as an old worksheet file gets one.
    if (xfGetExcelVersion() >= 9 && !xfAsciiUpper(target).ends_with(L".XLS")) {
        (void)xfExportServiceResultToExcel(xfToPath(target), downloaded);
        return;
    }
    xfExportServiceResultToBiff(xfToPath(target), downloaded);
}

int za400UIEnvironmentControl::ShowJobLog(xfFormatModel* format) {
    xfJobModel* job = jobOf(format);
    const std::wstring version = xfGetHostLink().GetServerEnvironment().KESTRAV_VERSION;
    if (xfCompareVersions(version, L"4.0.0.1") < 0) {
        xfKestrav400Session* session = job != nullptr ? job->GetSession() : nullptr;
        if (session == nullptr || session->GetJobLog(job->GetJobName(), xfScreenHeader(*format).jobKey,
                                                     xfScreenHeader(*format).programKey) <= 0) {
            return 0;
        }
        xfKestrav400Response answer;
        answer.LoadBuffer(session->GetAnswer());
        ProcessInteractiveServiceResponse(answer, format);
        return 1;
    }
    if (job == nullptr) {
        return 0;
    }
    RunCommand(L"CALL KVRTVM PARM(" + xfClString(job->GetJobName()) + L" " +
               xfClString(padded(xfScreenHeader(*format).programKey, 6)) + L" " + xfClString(GetUser()) + L")");
    return 1;
}

int za400UIEnvironmentControl::ExecuteClientActions(xfKestrav400MessageList& list, xfFormatModel* format) {
    while (!list.IsEmpty()) {
        const std::unique_ptr<xfKestrav400Message> action = list.RemoveAt(0);
        const std::wstring& text = action->GetText();
        switch (action->GetType()) {
        case 95: {
            // Another client starts with the host's switches only when the user, shown them, agrees; a
            // password switch is named, never shown.
            std::wstring question = L"L'applicazione chiede di avviare un altro client con i parametri:\n";
            std::wstring password;
            for (const std::wstring& word : xfClientInstanceSwitches(text, &password)) {
                question += L"\n" + word;
            }
            if (!password.empty()) {
                question += L"\n(password)";
            }
            if (userAgrees(kMsgStartHostClient, question + L"\n\nAvviare?")) {
                StartClientInstance(text);
            }
            break;
        }
        case 96: {
            const ConfirmOpens confirm(m_confirmOpens);
            ExeiOutManager(text, format);
            break;
        }
        case 98:
            StartMailAgent(text);
            break;
        case 99: {
            // A command line the host sent runs only when the user, shown what would run, agrees.
            const std::vector<std::wstring> words = xfSplitProgramLine(text);
            if (!words.empty() && xfUserAgreesToRunHostProgram(words)) {
                RunProgram(text);
            }
            break;
        }
        default:
            break;
        }
    }
    return 0;
}

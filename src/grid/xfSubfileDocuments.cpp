// The grid's actions on the documents its cells name and on the host commands that start from a cell: a
// spool file or a web object shown, a document's signature checked, documents sent by mail, a folder
// uploaded, every record checked for attachments, put values, the default command, the commands of the
// hidden columns for a record, a click on one picture of a cell, and the commands cache of hidden columns.
#include "xfDrawingAndFormatting.h"
#include "xfEnvironmentServices.h"
#include "xfFieldMenu.h"
#include "xfFieldModel.h"
#include "xfFieldParentView.h"
#include "xfFormatController.h"
#include "xfFormatViewport.h"
#include "xfToolbarCommands.h"
#include "xfWaitCursor.h"
#include "xfFieldServices.h"
#include "xfFileHelpers.h"
#include "xfFormatModel.h"
#include "xfHostEnvironmentLink.h"
#include "xfHostServices.h"
#include "xfKvCmd.h"
#include "xfIniFile.h"
#include "xfJobModel.h"
#include "xfKestrav400Session.h"
#include "xfMessageBox.h"
#include "xfObjectURL.h"
#include "xfPathConfinement.h"
#include "xfProcess.h"
#include "xfProfile.h"
#include "xfResourceString.h"
#include "xfTempNames.h"
#include "xfText.h"
#include "xfComponents.h"
#include "xfCatalogueFiles.h"
#include "xfSubfileControl.h"
#include "xfSubfileModelEx.h"
#include "xfSubfileRow.h"
#include "xfTrace.h"
#include "za400UIEnvironmentControl.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPointer>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cwctype>
#include <fstream>
#include <set>

namespace fs = std::filesystem;

namespace {

constexpr unsigned kMsgInvalidSaveLink = 57382;
constexpr unsigned kMsgInvalidMailLink = 57381;
const wchar_t* const kInvalidSaveLink = L"Impossibile salvare il file: link non valido.";
// OnDocumentCommand dispatches on this number, so the menu item that offers the signature check
// must carry the same one.
constexpr int kCmdVerifySignature = 9228;
const wchar_t* const kInvalidMailLink = L"Impossibile spedire il file: link non valido.";

// Cuts only spaces and tabs, at both ends; a line break counts as text and stays. A text of
// nothing but blanks gives an empty string, which the callers take as "no document" or "no name".
std::wstring Trimmed(std::wstring_view text) {
    const std::size_t first = text.find_first_not_of(L" \t");
    if (first == std::wstring_view::npos) {
        return {};
    }
    const std::size_t last = text.find_last_not_of(L" \t");
    return std::wstring(text.substr(first, last - first + 1));
}

// Null at any step gives null: no subfile, no job, or a job that is not an xfJobModel, since
// dynamic_cast yields null for the last two. Callers therefore need a single test on the result.
xfKestrav400Session* SessionOf(xfSubfileModelEx* subfile) {
    auto* job = subfile != nullptr ? dynamic_cast<xfJobModel*>(subfile->GetJob()) : nullptr;
    return job != nullptr ? job->GetSession() : nullptr;
}

// A file's modification time as "%y%m%d%H%M%S" (local time); empty when the file has none.
std::wstring FileTimeText(const fs::path& file) {
    std::error_code error;
    const fs::file_time_type written = fs::last_write_time(file, error);
    if (error) {
        return {};
    }
    // The epoch of the file clock is not fixed by the standard, so the time must pass through
    // to_sys before it can become a time_t.
    const std::time_t seconds =
        std::chrono::system_clock::to_time_t(fs::file_time_type::clock::to_sys(written));
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr) {
        return {};
    }
    wchar_t text[32];
    const std::size_t n = std::wcsftime(text, 32, L"%y%m%d%H%M%S", &local);
    return std::wstring(text, n);
}

// The count stored for the name in a "name:count;" list: the leading digits after "name:" of the entry
// whose name is exactly `name`; "0" when there is none.
std::wstring StoredCount(std::wstring_view stored, std::wstring_view name) {
    // Walks the entries from left to right and the first match wins. For "CUST:12;ORD:3x;" the
    // name CUST gives "12", ORD gives "3" because the digits stop at the x, and TAX gives "0". An
    // entry without a colon is passed over. The digits stay text, so a long count cannot overflow.
    std::size_t start = 0;
    while (start < stored.size()) {
        std::size_t end = stored.find(L';', start);
        if (end == std::wstring_view::npos) {
            end = stored.size();
        }
        const std::wstring_view entry = stored.substr(start, end - start);
        const std::size_t colon = entry.find(L':');
        if (colon != std::wstring_view::npos && Trimmed(entry.substr(0, colon)) == name) {
            std::wstring digits;
            for (const wchar_t c : entry.substr(colon + 1)) {
                if (c < L'0' || c > L'9') {
                    break;
                }
                digits += c;
            }
            return digits.empty() ? L"0" : digits;
        }
        start = end + 1;
    }
    return L"0";
}

// The command text of the first catalogue command with that key; empty when none has it.
std::wstring CatalogueCommandText(std::wstring_view key) {
    // OnPutCommand hands this function to xfGetPutKeyword as its lookup for a command key. The
    // text is returned as a copy, so it does not depend on the catalogue staying loaded.
    const auto& all = xfGetHostLink().GetCommands().GetAllCommands();
    for (std::size_t i = 0; i < all.GetSize(); ++i) {
        const xfKvCmd* command = all.GetAt(i);
        if (command != nullptr && command->m_commandKey == key) {
            return command->m_command;
        }
    }
    return {};
}

} // namespace

// ---------------------------------------------------------------------------
// Spool files and web objects

void xfSubfileControl::ShowSpoolFile(const std::wstring& text, int flag) {
    // Works in two ways, both ending with the file opened on the desktop from the user's own
    // SPOOLFILE folder. With a nonzero flag the text goes to the session, which writes the spool
    // file as HTML; with zero the text is a path on the gateway, downloaded over HTTP or HTTPS.
    // Nothing is opened unless the fetch reports a result above zero.
    xfKestrav400Session* session = SessionOf(m_subfile);
    auto* environment = dynamic_cast<za400UIEnvironmentControl*>(xfGetEnvironment());
    if (session == nullptr || environment == nullptr) {
        return;
    }
    // The user's name becomes a folder: only a plain folder name does.
    const std::wstring user = environment->GetUser();
    const std::wstring install = environment->GetInstallDirectory();
    if (install.empty() || !xfIsPlainFolderName(user)) {
        return;
    }
    const fs::path folder = xfToPath(install) / "XML" / xfToPath(user) / "SPOOLFILE";
    std::error_code error;
    fs::create_directories(folder, error);
    if (flag != 0) {
        // The name is fixed, so each spool file shown takes the place of the one before it.
        const fs::path target = folder / "CURSPOOLFILE.html";
        if (session->GetSpooledFile(text, target) > 0 && session->GetStatus() < 400) {
            (void)environment->ShellExecuteWithMessage(L"open", xfFromPath(target), L"", L"", 1);
        }
        return;
    }
    // The credentials go with the request: only a path of the gateway's own host is fetched, never a text
    // that would name another host ("@other/x").
    if (!text.starts_with(L"/")) {
        xfTraceFormat(L"Not a path of the host: %s", text);
        return;
    }
    // The text starts with a slash here, so find_last_of always finds one. "/img/logo" gives
    // "logo", which becomes "logo.gif" below, while "/img/" gives an empty name and ends as
    // ".gif". An empty name skips xfConfineName, because an empty result from that call means the
    // name was refused.
    std::wstring name = text.substr(text.find_last_of(L'/') + 1);
    if (!name.empty()) {
        name = xfConfineName(name);
        if (name.empty()) {
            return;
        }
    }
    if (name.empty() || name.find(L'.') == std::wstring::npos) {
        name += L".gif";
    }
    // The local file takes the confined name, but the request below still uses the text as it was
    // given, so a changed name does not alter what is fetched.
    const fs::path target = folder / xfToPath(name);
    const std::wstring url =
        std::wstring(environment->IsSecure() ? L"https://" : L"http://") + environment->GetHostAndPort() + text;
    if (xfDownloadUrl(url, target, environment->GetUser(), environment->GetPassword(), false) > 0) {
        (void)environment->ShellExecuteWithMessage(L"open", xfFromPath(target), L"", L"", 1);
    }
}

// ---------------------------------------------------------------------------
// Signature and mail

bool xfSubfileControl::TakeContextCell(int row, int column) {
    // Sets the four context members together or not at all: they change only once the cell has
    // proved to have both a field and a record of the subfile. After a false result they still
    // describe the earlier cell, so a caller must stop there rather than go on with them.
    if (m_subfile == nullptr || row < 0 || column < 0) {
        return false;
    }
    const int record = GetRecordIndex(row, column);
    const int field = GetCellFieldIndex(row, column);
    if (field < 0 || record < 0 || record >= m_subfile->GetRowCount()) {
        return false;
    }
    m_contextRow = row;
    m_contextColumn = column;
    m_contextRecord = record;
    m_contextField = field;
    return true;
}

// The column's field carries the rules and the cell's field carries the shown text; a column
// without a field falls back on the cell's own. When the rules name a linked field, the document
// is that field's value in the same record, and what the cell shows is ignored. That route works
// even where the cell has no field.
std::wstring xfSubfileControl::GetDocumentText(int row, int column) const {
    const int record = GetRecordIndex(row, column);
    xfFieldModel* cell = GetCellField(row, column);
    xfFieldModel* rules = GetColumnFieldAt(GetCellFieldIndex(row, column));
    if (rules == nullptr) {
        rules = cell;
    }
    if (rules == nullptr) {
        return {};
    }
    std::wstring text;
    if (rules->FindAttribute(kKeywordLinkedField) != nullptr) {
        (void)rules->GetReferencedFieldValue(text, record);
    } else if (cell != nullptr) {
        text = cell->GetShownText();
    }
    return Trimmed(text);
}

// Works on the context cell, so the context must have been set before this runs. It ends without a
// message when the cell names no document or when either signer setting is missing; only a
// document that cannot be fetched is reported.
void xfSubfileControl::VerifySignature() {
    if (m_subfile == nullptr || m_contextRow < 0) {
        return;
    }
    const std::wstring text = GetDocumentText(m_contextRow, m_contextColumn);
    if (text.empty()) {
        return;
    }
    std::wstring local;
    int kind = 0;
    // Only the copy the cache fetched is checked: the reference itself is never taken for a local file.
    if (!ResolveLocalCopy(text, local, kind)) {
        (void)xfStringMessageBox(kMsgInvalidSaveLink, kInvalidSaveLink, xfMsgIcon::Information);
        return;
    }
    const std::wstring signer = xfGetProfileString(kUserSection, L"SignerProgram", L"");
    const std::wstring certificate = xfGetProfileString(kUserSection, L"SignerCaCertificate", L"");
    if (signer.empty() || certificate.empty()) {
        return;
    }
    xfProcessRequest request;
    // Each argument is an element of its own, so a path with spaces needs no quoting. The
    // certificate and the document are joined directly to their switches, as in "/I" followed by
    // the path.
    request.argv = {signer, L"/C" + certificate, L"/T", L"/I" + local};
    (void)xfStartProcess(request);
}

// Gathers one document for each chosen row, always from the context field, then hands the local
// copies to the mail agent or to the desktop's mail program. A result of 1 means the hand-over was
// made, not that a mail was sent; 0 means there was nothing to send or the hand-over failed.
int xfSubfileControl::SendByMail() {
    if (m_subfile == nullptr || m_contextField < 0) {
        return 0;
    }
    std::vector<int> rows;
    if (QItemSelectionModel* selection = selectionModel()) {
        // The selection lists cells, so a row with five selected cells comes up five times. The
        // set keeps its first appearance only, or the same document would be attached once per
        // cell.
        std::set<int> seen;
        for (const QModelIndex& index : selection->selectedIndexes()) {
            if (seen.insert(index.row()).second) {
                rows.push_back(GridRowOfView(index.row()));
            }
        }
    }
    // One selected row, or none (the view keeps no selection under a right click), is the context cell's.
    if (rows.size() <= 1 && m_contextRow >= 0) {
        rows = {m_contextRow};
    }
    std::vector<std::wstring> files;
    for (const int row : rows) {
        // Goes by way of the record, since the context field may sit on another grid row of the
        // same record than the selected one. Column 1 serves only to find the record;
        // FindFieldCell then gives the cell where that record shows the field.
        const int record = GetRecordIndex(row, 1);
        int cellRow = -1;
        int cellColumn = -1;
        if (record < 0 || FindFieldCell(cellRow, cellColumn, m_contextField, record) < 0 || cellRow < 0) {
            continue;
        }
        const std::wstring text = GetDocumentText(cellRow, cellColumn);
        if (text.empty()) {
            continue;
        }
        std::wstring local;
        int kind = 0;
        if (!ResolveLocalCopy(text, local, kind)) {
            // This row's document cannot go; the others still do.
            (void)xfStringMessageBox(kMsgInvalidMailLink, kInvalidMailLink, xfMsgIcon::Information);
            continue;
        }
        files.push_back(local);
    }
    auto* environment = dynamic_cast<za400UIEnvironmentControl*>(xfGetEnvironment());
    if (files.empty() || environment == nullptr) {
        return 0;
    }
    std::wstring companion;
    if (environment->EnsureComponent(kComponentMailAgent, companion) == 0) {
        const fs::path list = xfGetTempFileName(L"@MA");
        if (list.empty()) {
            return 0;
        }
        {
            // The list holds one path per line in UTF-8. The inner block matters: leaving it
            // closes the stream, which flushes the list to disk before the agent is given its
            // path.
            std::ofstream out(list, std::ios::binary | std::ios::trunc);
            for (const std::wstring& file : files) {
                out << xfToUtf8(file) << "\n";
            }
            if (!out) {
                out.close();
                (void)xfDeleteFile(list);
                return 0;
            }
        }
        environment->StartMailAgent(xfFromPath(list));
        return 1;
    }
    // Without the companion the desktop's mail program gets the copies as attachments, each path an
    // argument of its own.
    xfProcessRequest request;
    request.argv = {L"xdg-email"};
    for (const std::wstring& file : files) {
        request.argv.push_back(L"--attach");
        request.argv.push_back(file);
    }
    return xfStartProcess(request) > 0 ? 1 : 0;
}

// Posts the regular files lying directly in the folder; subfolders are not entered. The result
// adds up what PostFile returns for each file. A folder that cannot be opened gives an iterator
// already at its end, and so 0.
int xfSubfileControl::UploadFolderFiles(const std::wstring& folder, int mode) {
    xfKestrav400Session* session = SessionOf(m_subfile);
    const za400EnvironmentControl* environment = xfGetEnvironment();
    if (session == nullptr || environment == nullptr) {
        return 0;
    }
    const xfSessionConfig& config = environment->GetSessionConfig();
    // Mode 0 takes KVPFFI and every other mode KVMATS. The file name is appended to it with
    // nothing in between, so the configured prefix must bring its own separator: "/in/" and
    // "a.pdf" give "/in/a.pdf", but "/in" would give "/ina.pdf".
    const std::wstring& prefix = mode == 0 ? config.KVPFFI : config.KVMATS;
    int posted = 0;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(xfToPath(folder), error)) {
        std::error_code kindError;
        if (!entry.is_regular_file(kindError)) {
            continue;
        }
        posted += session->PostFile(entry.path(), prefix + xfFromPath(entry.path().filename()), false);
    }
    return posted;
}

// ---------------------------------------------------------------------------
// Put values

void xfSubfileControl::OnPutCommand(int /*x*/, int /*y*/, int id) {
    // The cell is looked up again from the stored menu point, not from the parameters, so
    // m_menuPoint must still be the point where the menu was opened. The put rule then turns the
    // chosen id and the shown text into the new value, which is stored in the record before a key
    // is pressed.
    const MenuHit hit = HitTestMenuPoint(m_menuPoint);
    if (hit.place != MenuPlace::Cell || !TakeContextCell(hit.row, hit.column)) {
        return;
    }
    xfFieldModel* field = GetCellField(hit.row, hit.column);
    xfFieldModel* rules = GetColumnFieldAt(m_contextField);
    xfSubfileRow* subfileRow = m_subfile->GetRow(m_contextRecord);
    if (field == nullptr || subfileRow == nullptr || id < kCmdPutFirst || id > kCmdPutLast) {
        return;
    }
    if (rules == nullptr) {
        rules = field;
    }
    const xfAttribute* put = rules->FindAttribute(kKeywordPutRule);
    if (put == nullptr) {
        return;
    }
    // The rule is read from the attribute's value, or from its valueText when that is empty. An
    // empty result from xfGetPutKeyword leaves the cell as it was.
    const std::wstring rule = xfGetPutKeyword(!put->value.empty() ? put->value : put->valueText, CatalogueCommandText);
    if (rule.empty()) {
        return;
    }
    // The new value never grows past what the field takes.
    const std::wstring text = xfPutText(rule, id, field->GetShownText(), rules->GetInputLength());
    subfileRow->SetChangeCode(L'C');
    subfileRow->SetFieldValue(field, text, true);
    viewport()->update();
    // Key 0 means Enter and 1 to 24 the function key of that number. With any other number no key
    // is pressed, and the new value waits in the record for the user's next one.
    const int key = xfPutKeyNumber(xfParsePutRule(rule).key);
    if (key == 0) {
        (void)PressEnter();
    } else if (key >= 1 && key <= 24) {
        (void)PressFunctionKey(key);
    }
}

// ---------------------------------------------------------------------------
// Commands cache of the hidden columns

fs::path xfSubfileControl::GetCommandsCacheFile(std::wstring& section) const {
    // Gives the settings file and, through the parameter, the section for this subfile: display
    // file "ORDERS" and subfile "SFL1" share the section "ORDERSSFL1". Callers must test the path
    // and not the section, which is filled even when the library name gives no path.
    if (m_subfile == nullptr) {
        return {};
    }
    const xfFormatHeader& header = xfScreenHeader(*m_subfile);
    // The library names a folder: only a plain folder name does (xfCatalogueFile checks it).
    const fs::path file = xfCatalogueFile(header.displayFileLibrary, L"Settings", "KvCmdSettings.ini");
    section = header.displayFileName + m_subfile->GetName();
    return file;
}

// Tells whether the stored counts still match the given file and the commands file. The test has a
// side effect: when they do not match, the new time is stored at once, so the next call returns 1.
// A change is thus reported a single time, and the caller must act on the 0 it gets.
int xfSubfileControl::IsHiddenCommandCacheCurrent(const std::wstring& file) {
    std::wstring section;
    const fs::path settings = GetCommandsCacheFile(section);
    const za400EnvironmentControl* environment = xfGetEnvironment();
    if (settings.empty() || environment == nullptr) {
        return 0;
    }
    const std::wstring stored = xfIniReadValue(settings, section, L"HIDDENtime").value_or(L"");
    const std::wstring a = FileTimeText(xfToPath(file));
    const std::wstring b = FileTimeText(xfToPath(xfGetHostLink().GetCommands().GetCommandsPath()));
    // The stored time is the later of the two: the cache is current while neither file changed since.
    const std::wstring later = std::max(a, b);
    // With neither file present both texts are empty and would compare equal, so an empty stored
    // time is never taken as current.
    if (!stored.empty() && stored == later) {
        return 1;
    }
    (void)xfIniWriteValue(settings, section, L"HIDDENtime", later);
    return 0;
}

// Rewrites the list for the names given while keeping the counts already stored. With names A, B,
// A and an old list "B:3;C:7;" the new one is "A:0;B:3;": A starts at zero, its repeat is skipped,
// B keeps its 3 and C drops out.
void xfSubfileControl::StoreHiddenCommandCounts(const std::vector<std::wstring>& names, int kind) {
    std::wstring section;
    const fs::path settings = GetCommandsCacheFile(section);
    if (settings.empty()) {
        return;
    }
    // Kind 1 selects the commands' list and any other kind the links' list. The two have separate
    // keys in the same section, so writing one leaves the other alone.
    const wchar_t* key = kind == 1 ? L"HIDDENcmd" : L"HIDDENlink";
    const std::wstring old = xfIniReadValue(settings, section, key).value_or(L"");
    std::wstring value;
    std::vector<std::wstring> written;
    for (const std::wstring& given : names) {
        const std::wstring name = Trimmed(given);
        if (name.empty() || std::find(written.begin(), written.end(), name) != written.end()) {
            continue;
        }
        written.push_back(name);
        value += name + L":" + StoredCount(old, name) + L";";
    }
    (void)xfIniWriteValue(settings, section, key, value);
}

// ---------------------------------------------------------------------------
// Commands of the cell menu served here

int xfSubfileControl::OnDocumentCommand(int id) {
    // Returns 1 when the id belongs to this handler, even if the action then found nothing to do,
    // and 0 when the caller should look elsewhere. The put ids are listed singly, so a new id in
    // that range needs its own case here as well as the range test in OnPutCommand.
    switch (id) {
    case kCmdPutFirst:
    case kCmdPutFirst + 1:
    case kCmdPutFirst + 2:
    case kCmdPutLast:
        OnPutCommand(0, 0, id);
        return 1;
    case kCmdSendTo:
        (void)SendByMail();
        return 1;
    case kCmdVerifySignature:
        VerifySignature();
        return 1;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------
// Commands that start from a cell

namespace {

// The catalogue command of that menu id; nullptr when none has it.
const xfToolbarCommand* CommandOfId(const xfToolbarCatalogue& catalogue, int id) {
    // The pointer leads into the catalogue passed in, so the caller has to keep that catalogue
    // alive, and unchanged, while it uses the command.
    for (const xfToolbarCommand& command : catalogue.all) {
        if (command.id == id) {
            return &command;
        }
    }
    return nullptr;
}

// The record's line for the host's list program: the command text with its parameters, less the text from
// its first apostrophe up to its fifth (the program and the first parameters the list program puts in).
// `filled` is the caller's, kept from record to record with the command's parameter types and lengths.
void AttachmentLine(const xfToolbarCommand& command, const xfFieldCommand& values, xfCommandValues& filled,
                    std::wstring& line) {
    filled.m_texts.resize(values.values.size());
    std::copy(values.values.begin(), values.values.end(), filled.m_texts.begin());
    xfSubstituteParameters(filled, command.command, line, command.fillMode == 2 ? 2 : 0);
    // With "CALL 'a' 'b' 'c'" the first apostrophe is at 5 and the fifth at 13, so eight
    // characters go and "CALL 'c'" remains. With fewer than five apostrophes everything from the
    // first one on is cut; with none the line stays whole.
    const std::size_t first = line.find(L'\'');
    std::size_t fifth = first;
    for (int n = 1; n < 5 && fifth != std::wstring::npos; ++n) {
        fifth = line.find(L'\'', fifth + 1);
    }
    if (first != std::wstring::npos) {
        line.erase(first, fifth == std::wstring::npos ? std::wstring::npos : fifth - first);
    }
}

} // namespace

// Gives exactly one line per record, in record order. A record the command does not apply to gets
// "INVALID" instead of being left out, so that a line's position still tells its record.
std::vector<std::wstring> xfSubfileControl::MakeAttachmentLines(const xfToolbarCommand& command,
                                                               const std::wstring& fieldName) {
    const int records = m_subfile != nullptr ? std::max(m_subfile->GetRowCount(), 0) : 0;
    std::vector<std::wstring> lines(static_cast<std::size_t>(records));
    xfCommandValues filled;
    // The parameter tables of xfCommandValues have a fixed extent, so parameters beyond it are
    // left out. One without a type gets an empty text, and one without a length gets -1.
    const std::size_t count = std::min(command.rule.parameters.size(), filled.m_parameterTexts.size());
    for (std::size_t i = 0; i < count; ++i) {
        filled.m_parameterTexts[i] = i < command.types.size() ? command.types[i] : std::wstring();
        filled.m_parameterValues[i] = i < command.lengths.size() ? command.lengths[i] : -1;
    }
    xfFieldCommand values;
    // The first function turns a record index into the grid row to test: with two rows per record,
    // record 0 gives row 2 and record 3 gives row 8. `values` is shared by all rows, so the second
    // function has to use it at once, before the next record is tested.
    TestCellCommandOnRows(
        command, records,
        [this](int b) { return m_flat ? kFlatFirstDataRow + b : (b + 1) * m_rowsPerRecord; }, 1, values, fieldName,
        true, true, [&](int b, bool applies) {
            std::wstring& line = lines[static_cast<std::size_t>(b)];
            if (applies) {
                AttachmentLine(command, values, filled, line);
            } else {
                line = L"INVALID";
            }
        });
    return lines;
}

// Runs one command over all records through the host's list program and reads its answer back into
// the grid. The command must exist in the catalogue and its key must be among `keys`. The
// arguments are remembered only after success, so a failed run leaves the previous check as the
// one to repeat.
int xfSubfileControl::CheckAttachmentsAllRows(const std::vector<std::wstring>& keys,
                                              const std::map<std::wstring, std::wstring>& keyFields, int commandId) {
    xfFormatViewport* owner = GetOwner();
    if (m_subfile == nullptr || owner == nullptr) {
        return 0;
    }
    const xfToolbarCatalogue catalogue = CopyCommandCatalogue();
    const xfToolbarCommand* command = CommandOfId(catalogue, commandId);
    if (command == nullptr || ContainsText(keys, command->key) == 0) {
        return 0;
    }
    const auto mapped = keyFields.find(command->key);
    const std::wstring fieldName = mapped != keyFields.end() ? mapped->second : std::wstring();
    const std::vector<std::wstring> lines = MakeAttachmentLines(*command, fieldName);
    const fs::path answer = xfGetTempFileName(L"KVL");
    if (answer.empty() || owner->RunHostListProgram(lines, answer) == 0) {
        (void)xfDeleteFile(answer);
        return 0;
    }
    (void)ReadAttachmentAnswer(xfFromPath(answer));
    // The corner's click runs this check again.
    m_attachmentCheck = {keys, keyFields, commandId};
    m_attachmentsChecked = true;
    viewport()->update();
    RefreshCorner();
    return 1;
}

// The current cell may be missing; TakeContextCell turns away a negative row or column, and the
// result is then 0.
int xfSubfileControl::RunDefaultCommand() {
    const auto [row, column] = GetCurrentCell();
    return RunHelpTopicAt(row, column);
}

// Runs the first help topic, in catalogue order, that fits the cell, and returns 1; later topics
// are not tried. Two tests are made: the cheaper one on the column's rule comes first, then the
// one on the cell, which also fills in the values the command runs with. It does nothing while
// KVSCMD is 0.
int xfSubfileControl::RunHelpTopicAt(int row, int column) {
    const za400EnvironmentControl* environment = xfGetEnvironment();
    if (m_subfile == nullptr || environment == nullptr || environment->GetSessionConfig().KVSCMD == 0) {
        return 0;
    }
    const xfWaitCursor wait;
    if (!TakeContextCell(row, column)) {
        return 0;
    }
    xfFieldModel* rules = GetColumnFieldAt(m_contextField);
    xfFormatJob* job = m_subfile->GetJob();
    xfFieldParentView* view = GetParentView();
    if (rules == nullptr || job == nullptr || view == nullptr || !rules->AllowsCommands() ||
        rules->GetCommandFlag(3) <= 0) {
        return 0;
    }
    job->ClearPendingCommands();
    const xfToolbarCatalogue catalogue = CopyCommandCatalogue();
    for (const std::size_t index : catalogue.helpTopics) {
        const xfToolbarCommand& topic = catalogue.all[index];
        if (!rules->IsCommandApplicable(0, topic.rule, false)) {
            continue;
        }
        xfFieldCommand values;
        if (IsCellCommandApplicable(topic, row, column, values, L"", false, false) == 0) {
            continue;
        }
        // The id is read before the values are moved into the pending list, since a moved-from
        // object should not be relied on. The list must be filled before ExecuteMenuCommand is
        // called.
        const int id = values.id;
        job->GetPendingCommands() = {std::move(values)};
        view->ExecuteMenuCommand(id);
        return 1;
    }
    return 0;
}

// Collects the commands of the hidden columns for one record, shows them as a menu at the given
// point and runs the chosen one. The menu's id is returned even when it was not run here, as
// happens for ids below kCommandFirstListItem.
int xfSubfileControl::ShowRowCommandsMenu(int row, int x, int y, int kind) {
    xfFormatJob* job = m_subfile != nullptr ? m_subfile->GetJob() : nullptr;
    xfFieldParentView* view = GetParentView();
    if (m_subfile == nullptr || job == nullptr || view == nullptr || m_subfile->GetRowCount() == 0) {
        return 0;
    }
    const int hiddenKind = kind == kCmdLinks ? 2186 : 2185;
    // The keys still to offer: each key gives the record's first command that applies.
    const xfHiddenCommandKeys& hidden = GetHiddenCommandKeys(hiddenKind);
    // A working copy, because each key is taken out once a command has been found for it. If two
    // columns both offer the same key, the earlier column supplies the command and the later one
    // is skipped.
    std::vector<std::wstring> keys = hidden.keys;
    const xfToolbarCatalogue catalogue = CopyCommandCatalogue();
    const std::vector<std::size_t>& definitions = kind == kCmdLinks ? catalogue.links : catalogue.commands;
    std::vector<xfFieldCommand> commands;
    xfMenuItems items;
    // Every column field, hidden ones included: the hidden columns are the ones whose commands this
    // menu offers, and they have no cell on the grid.
    for (int i = 0;; ++i) {
        xfFieldModel* field = m_subfile->GetColumnField(i);
        if (field == nullptr) {
            break;
        }
        for (const std::size_t index : definitions) {
            const xfToolbarCommand& definition = catalogue.all[index];
            if (ContainsText(keys, definition.key) == 0 || !field->IsCommandApplicable(0, definition.rule, false)) {
                continue;
            }
            const auto mapped = hidden.fields.find(definition.key);
            const std::wstring fieldName = mapped != hidden.fields.end() ? mapped->second : field->GetName();
            xfFieldCommand values;
            if (IsCellCommandApplicable(definition, row, 1, values, fieldName, true, true) == 0) {
                continue;
            }
            (void)RemoveText(keys, definition.key);
            // The caption and the id have to be taken before `values` is moved on the next line.
            // Menu item and command are added as a pair, so each id shown has its values in
            // `commands`.
            items.AddPath(values.caption, values.id);
            commands.push_back(std::move(values));
        }
    }
    job->GetPendingCommands() = commands;
    QMenu menu(this);
    BuildCommandsMenu(items, menu);
    // The menu runs its own event loop, during which this control can be destroyed. The guarded
    // pointer becomes null in that case, and no member may be touched after the menu without
    // testing it.
    const QPointer<xfSubfileControl> alive(this);
    const int id = xfTrackPopupMenu(menu, QPoint(x, y));
    if (id >= kCommandFirstListItem && !alive.isNull()) {
        RunOfferedCommand(id, commands);
    }
    return id;
}

// Puts the offered list back as the pending one before running the id, as other events handled
// while the menu was open may have replaced it.
void xfSubfileControl::RunOfferedCommand(int id, const std::vector<xfFieldCommand>& offered) {
    xfFormatJob* job = m_subfile != nullptr ? m_subfile->GetJob() : nullptr;
    xfFieldParentView* view = GetParentView();
    if (job == nullptr || view == nullptr) {
        return;
    }
    // The command runs for the record or cell the menu was opened on, whatever the current cell is now.
    job->GetPendingCommands() = offered;
    view->ExecuteMenuCommand(id);
}

// Finds which picture lies under the point, then follows the rule of its code: either run a
// catalogue command, or set a field and press a key. Returns 0 while no rule has been found, and 1
// from then on, even if no command applied.
int xfSubfileControl::OnImagePartClick(const std::wstring& text, int row, int column, const QPoint& point,
                                       xfFieldModel& field) {
    xfDrawingAndFormatting* drawing = xfGetDrawingAndFormatting();
    if (m_subfile == nullptr || drawing == nullptr) {
        return 0;
    }
    // The pictures' codes as the cell draws them.
    std::wstring codes;
    field.CollectCodes(codes);
    if (codes.empty()) {
        codes = text;
    }
    // Any separators inside are dropped and one is put at the end for the drawing call, so "12;34"
    // is passed as "1234;". The cell's rectangle goes with it, since the point is measured in the
    // same viewport coordinates.
    std::erase(codes, L';');
    std::wstring code;
    const QRect cell = visualRect(IndexOfCell(row, column));
    drawing->DrawSeparatedValues(codes + L";", point.x(), code, cell);
    std::wstring rule;
    if (!code.empty()) {
        field.GetGraphItemCommand(code, rule);
    }
    if (rule.empty()) {
        return 0;
    }
    std::wstring command;
    std::wstring formatName;
    std::wstring fieldName;
    std::wstring value;
    int key = 0;
    xfFieldModel::ParseEditSpec(rule, command, formatName, fieldName, value, key);
    // A command made only of "#" becomes empty here, and the rule is then handled as a value for a
    // field.
    std::erase(command, L'#');
    if (!command.empty()) {
        xfFormatJob* job = m_subfile->GetJob();
        xfFieldParentView* view = GetParentView();
        if (job == nullptr || view == nullptr) {
            return 1;
        }
        job->ClearPendingCommands();
        const xfToolbarCatalogue catalogue = CopyCommandCatalogue();
        const auto [first, last] = catalogue.byKey.equal_range(command);
        std::vector<std::size_t> found;
        for (auto it = first; it != last; ++it) {
            found.push_back(it->second);
        }
        // The lookup by key gives positions in the catalogue; sorting them makes the first
        // applicable command in catalogue order win.
        std::sort(found.begin(), found.end());
        for (const std::size_t index : found) {
            xfFieldCommand values;
            if (IsCellCommandApplicable(catalogue.all[index], row, column, values, L"", false, false) != 0) {
                const int id = values.id;
                job->GetPendingCommands() = {std::move(values)};
                view->ExecuteMenuCommand(id);
                break;
            }
        }
        return 1;
    }
    // A value for a field: of the named format, else of the subfile's own record.
    const int record = GetRecordIndex(row, column);
    // No format name, or the subfile's own, means the clicked record, and its index is checked
    // against the row count first. Any other name is looked up in the master format. A key from 1
    // to 24 is then pressed as that function key, and every other number as Enter.
    if (formatName.empty() || formatName == m_subfile->GetName()) {
        xfSubfileRow* subfileRow = record >= 0 && record < m_subfile->GetRowCount() ? m_subfile->GetRow(record) : nullptr;
        xfFieldModel* target = subfileRow != nullptr ? subfileRow->FindField(fieldName) : nullptr;
        if (target != nullptr) {
            subfileRow->SetFieldValue(target, value, true);
            viewport()->update();
        }
    } else if (xfFormatModel* master = m_subfile->GetMasterFormat()) {
        xfFormatModel* format = master->FindFormat(formatName);
        xfFieldModel* target = format != nullptr ? format->FindField(fieldName, false) : nullptr;
        if (target != nullptr) {
            target->SetValue(value, true);
            target->SetChanged(true);
        }
    }
    (void)(key >= 1 && key <= 24 ? PressFunctionKey(key) : PressEnter());
    return 1;
}

// Takes the click only when it falls on a cell with several pictures; 0 leaves it to the caller.
int xfSubfileControl::OnImageCellClick(const QPoint& point) {
    const QModelIndex index = indexAt(point);
    if (!index.isValid() || m_subfile == nullptr) {
        return 0;
    }
    const int row = GridRowOfView(index.row());
    // The view counts columns from 0 and the grid's own methods from 1.
    const int column = index.column() + 1;
    xfFieldModel* rules = GetColumnFieldAt(GetCellFieldIndex(row, column));
    xfFieldModel* cell = GetCellField(row, column);
    if (rules == nullptr || cell == nullptr || rules->GetComponentKind() != 35) {
        return 0;
    }
    // A cell showing several pictures: "#" and no "B" after it.
    const std::wstring text = cell->GetShownText();
    // The length is tested first so that the second character can be read. "#12" goes on, while
    // "#", "#B1" and "12" are refused.
    if (text.size() < 2 || text[0] != L'#' || text[1] == L'B' || text[1] == L'b') {
        return 0;
    }
    return OnImagePartClick(text, row, column, point, *cell);
}

// The grid's four context menus (subfile, heading, cell and row heading), the commands they send and the
// popup calendar's date for the cell last worked on. A right click on a cell, a heading, a row heading or
// the corner goes through the form's controller like any field's right click; the menu is built from the
// grid's state first and shown after, so that what it offers can be read without showing it.
#include "xfFieldMenu.h"
#include "xfFieldModel.h"
#include "xfFieldServices.h"
#include "xfFormatModel.h"
#include "xfFormatViewport.h"
#include "xfHostEnvironmentLink.h"
#include "xfKvCmd.h"
#include "xfObjectURL.h"
#include "xfPopupMenu.h"
#include "xfProfile.h"
#include "xfResourceString.h"
#include "xfSubfileControl.h"
#include "xfSubfileExcelExport.h"
#include "xfSubfileModelEx.h"
#include "xfSubfileRow.h"
#include "za400EnvironmentControl.h"

#include "DateFunctions.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QDate>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>

#include <cstdio>
#include <cwctype>

namespace {

// Commands of the menus besides the field services and the layout commands.
constexpr int kCmdSubfileOptions = 9062;
constexpr int kCmdChartOfSelection = 9052;
constexpr int kCmdCheckAttachments = 9082;
constexpr int kCmdClearCheck = 9083;
constexpr int kCmdExportExcel = 9084;
constexpr int kCmdAddSetting = 9218;
constexpr int kCmdProgramSettings = 9221;
constexpr int kCmdSignAndSave = 9225;
constexpr int kCmdTimeStampAndSave = 9226;
constexpr int kCmdSignTimeStampAndSave = 9227;
constexpr int kCmdVerifySignature = 9228;
// A command of a saved setting is the base plus the setting's index in the subfile's list: index 3
// is applied by 7003 and edited by 7203.
constexpr int kCmdApplySettingFirst = 7000;
constexpr int kCmdEditSettingFirst = 7200;
// The settings the menu can offer: the apply commands end at 7100, the edit commands at 7300.
constexpr int kMaxMenuSettings = 101;
// Identifiers from here on are customised settings, which every user may edit.
constexpr int kFirstCustomSetting = 5000;

constexpr unsigned kMsgHideColumn = 57377;
constexpr int kKindHiddenCommands = 2185;
constexpr int kKindHiddenLinks = 2186;

// The id travels in the action's data, and the menu owns the action it returns, so callers may set
// its state but must not delete it.
QAction* AddItem(QMenu& menu, int id, const std::wstring& text) {
    QAction* action = menu.addAction(QString::fromStdWString(text));
    action->setData(id);
    return action;
}

QAction* AddText(QMenu& menu, int id, unsigned textId, const wchar_t* text) {
    return AddItem(menu, id, xfLoadString(textId, text));
}

// Decides for the cell menu whether the calculator is offered and, together with a length of 6 or
// 8, the calendar.
bool IsNumericInputCell(const xfFieldModel& rules) {
    const int kind = rules.GetComponentKind();
    return rules.GetDataType() == L'N' && (kind == 1 || kind == 45);
}

// The entry's value wins; valueText counts only when value is empty.
std::wstring AttributeText(const xfAttribute& entry) {
    return !entry.value.empty() ? entry.value : entry.valueText;
}

// The command text of the first catalogue command with that key; empty when none has it.
std::wstring CatalogueCommandText(std::wstring_view key) {
    const auto& all = xfGetHostLink().GetCommands().GetAllCommands();
    for (std::size_t i = 0; i < all.GetSize(); ++i) {
        const xfKvCmd* command = all.GetAt(i);
        // Null entries of the catalogue are passed over, and the search stops at the first match,
        // so a later command with the same key is not reached.
        if (command != nullptr && command->m_commandKey == key) {
            return command->m_command;
        }
    }
    return {};
}

// The indicator of keyword 2016: the first two characters of its text without leading blanks, 01 to 99;
// 0 for none.
int ChangeIndicatorOf(const xfFieldModel& field) {
    return xfChangeIndicatorOf(field);
}

// Pads but does not cut: 7 gives "07", while 2024 would stay "2024". A caller that needs exactly
// two characters has to reduce the number first, as the calendar does with its year.
std::wstring TwoDigits(int value) {
    wchar_t text[16];
    std::swprintf(text, 16, L"%02d", value);
    return text;
}

std::wstring TrimmedRight(std::wstring text) {
    const std::size_t last = text.find_last_not_of(L' ');
    // Adding 1 keeps the last character that is not a blank: "AB  " has it at index 1 and is cut
    // from index 2. A text of blanks alone, or an empty one, is erased from 0. Only the space
    // counts as a blank here.
    text.erase(last == std::wstring::npos ? 0 : last + 1);
    return text;
}

} // namespace

// Right presses on the cells, the headings, the row headings and the corner: they go to the grid's
// context menu instead of moving the current cell; the context-menu event the window system sends after
// them has been answered then.
class xfGridMenuFilter final : public QObject {
public:
    // The grid is the filter's parent and deletes it, so the reference to the grid stays usable
    // for the filter's life. At first only the grid itself is watched, to learn of its showing.
    explicit xfGridMenuFilter(xfSubfileControl& grid) : QObject(&grid), m_grid(grid) {
        grid.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &m_grid) {
            // The headings are in place once the grid shows.
            if (event->type() == QEvent::Show) {
                // Runs at each show of the grid. Qt moves a filter that is already installed
                // instead of adding it twice, so a repeated show does not double the handling.
                Attach();
            }
            // The grid's own events are only observed here and go on to the grid.
            return false;
        }
        if (event->type() == QEvent::MouseButtonPress) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::RightButton) {
                // The press is routed first, and only a result of 0 makes the filter call the
                // grid's menu itself. Either way the press is swallowed below, so the view never
                // sees it and cannot move its current cell.
                if (m_grid.RouteKeyMessage(kMsgRButtonDown, mouse) == 0) {
                    (void)m_grid.OnContextMenuAt(mouse->globalPosition().toPoint());
                }
                return true;
            }
        }
        // Only the event that follows a mouse press is dropped. One raised from the keyboard has
        // another reason and passes through.
        if (event->type() == QEvent::ContextMenu &&
            static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Mouse) {
            return true;
        }
        return false;
    }

private:
    // Mouse events of a scroll area and of its headings arrive at their viewports, so the filter
    // sits there and not on the headings themselves.
    void Attach() {
        m_grid.viewport()->installEventFilter(this);
        m_grid.horizontalHeader()->viewport()->installEventFilter(this);
        m_grid.verticalHeader()->viewport()->installEventFilter(this);
        // Qt gives no accessor for the table's corner button, so it is found as a direct child of
        // the grid. Looking at direct children only leaves out buttons placed deeper, such as
        // those inside cells.
        for (QAbstractButton* corner : m_grid.findChildren<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly)) {
            corner->installEventFilter(this);
        }
    }

    xfSubfileControl& m_grid;
};

QObject* xfSubfileControl::InstallMenuFilter() {
    return new xfGridMenuFilter(*this);
}


int xfSubfileControl::OnContextMenu(int x, int y) {
    // The point is the form window's, as the controller gives every field's right click.
    QWidget* window = GetOwner() != nullptr ? GetOwner()->GetWindow() : nullptr;
    // Without an owner window the point is taken as one in the grid's own coordinates.
    const QPoint global = window != nullptr ? window->mapToGlobal(QPoint(x, y)) : mapToGlobal(QPoint(x, y));
    (void)OnContextMenuAt(global);
    // Reports the click as handled even where it hit nothing, unlike OnContextMenuAt, which
    // returns 0 there.
    return 1;
}

// Works in the viewport's coordinates, where the cells start at 0,0 and the headings lie at
// negative positions. Each early return gives back the hit as it was constructed, with no place,
// row or column filled in.
xfSubfileControl::MenuHit xfSubfileControl::HitTestMenuPoint(const QPoint& global) const {
    MenuHit hit;
    if (!rect().contains(mapFromGlobal(global))) {
        return hit;
    }
    const QPoint local = viewport()->mapFromGlobal(global);
    const bool heading = local.y() < 0;
    const bool rowHeading = local.x() < 0;
    // Points right of or below the viewport but still inside the grid, such as those on a scroll
    // bar, belong to no menu.
    if (local.x() >= viewport()->width() || local.y() >= viewport()->height()) {
        return hit;
    }
    int column = 0;
    if (!rowHeading) {
        // A negative section means the point lies beside the last column, where the grid is wider
        // than its columns.
        const int section = columnAt(local.x());
        if (section < 0) {
            return hit;
        }
        // Grid columns count from 1 and 0 stands for the row headings, so the view's section 0
        // becomes column 1.
        column = section + 1;
    }
    int row = 0;
    if (!heading) {
        const int viewRow = rowAt(local.y());
        if (viewRow < 0) {
            return hit;
        }
        // View rows and grid rows are numbered differently, and the rest of the menu code expects
        // the grid's.
        row = GridRowOfView(viewRow);
    }
    hit.row = row;
    hit.column = column;
    // The two flags together give the place: a local point of -5,-3 is the corner with row 0 and
    // column 0, while 40,-3 is a heading with row 0 and the column under x = 40.
    hit.place = heading ? (rowHeading ? MenuPlace::Corner : MenuPlace::Heading)
                        : (rowHeading ? MenuPlace::RowHeading : MenuPlace::Cell);
    return hit;
}

int xfSubfileControl::OnContextMenuAt(const QPoint& global) {
    // Kept before any menu opens, because the cell and commands menus are shown at this point and
    // OnCommand hands it on for the commands and links.
    m_menuPoint = global;
    const MenuHit hit = HitTestMenuPoint(global);
    switch (hit.place) {
    case MenuPlace::Corner:
        ShowSubfileMenu(global);
        break;
    case MenuPlace::Heading:
        // A heading has no menu of its own: the click leads straight to the question whether to
        // hide the column.
        HideColumn(hit.column);
        break;
    case MenuPlace::Cell:
        ShowCellMenu(hit.row, hit.column);
        break;
    case MenuPlace::RowHeading:
        ShowCommandsMenu();
        break;
    case MenuPlace::None:
        return 0;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Subfile menu

void xfSubfileControl::BuildSubfileMenu(QMenu& menu) {
    const za400EnvironmentControl* environment = xfGetEnvironment();
    // Stands in when there is no environment. It has to live as long as config, which may refer to
    // it.
    xfSessionConfig defaults;
    const xfSessionConfig& config = environment != nullptr ? environment->GetSessionConfig() : defaults;

    // Disabled, so it serves as the menu's title and cannot be chosen.
    AddItem(menu, kCmdSubfileOptions, L"Opzioni Subfile")->setEnabled(false);
    menu.addSeparator();
    QAction* easy = AddItem(menu, kCommandEasyReading, L"Lettura Facilitata");
    easy->setCheckable(true);
    // The tick is read when the menu is built, so it shows the state at that moment.
    easy->setChecked(IsCommandChecked(kCommandEasyReading));
    AddItem(menu, kCmdChartOfSelection, L"Grafico su dati selezionati")->setEnabled(IsChartOfSelectionEnabled());
    AddItem(menu, kCommandResetColumns, L"Reset disposizione colonne");
    AddItem(menu, kCommandResetZoom, L"Reset Zoom");
    QAction* multiRow = AddItem(menu, kCommandMultiRow, L"Disposizione su più righe");
    multiRow->setCheckable(true);
    multiRow->setChecked(IsCommandChecked(kCommandMultiRow));
    menu.addSeparator();
    AddItem(menu, kCmdCheckAttachments, L"Verifica Allegati");

    if (m_attachmentsChecked) {
        AddText(menu, kCmdClearCheck, 57456, L"Cancella verifica");
    }
    if (IsSelecting() && config.KVENEXC != 0) {
        AddText(menu, kCmdExportExcel, 57457, L"Esporta in Excel");
    }
    // Without this session option or without a subfile the menu ends here; the entries above do
    // not depend on a subfile being set.
    if (config.KVABGR == 0 || m_subfile == nullptr) {
        return;
    }
    // The saved settings: an owner-drawn popup menu of owner-drawn entries.
    auto* hierarchy = new xfPopupMenu(QString::fromStdWString(xfLoadString(57464, L"Gerarchizzazioni")), &menu);
    // The submenu is a child of the menu and is deleted with it.
    menu.addMenu(hierarchy);
    hierarchy->AppendItem(kCmdAddSetting, {xfLoadString(57492, L"Aggiunta"), {}, {}});
    xfSflSettingList& settings = m_subfile->GetSflSettings();
    // The cap keeps the id ranges apart: with 150 settings only indexes 0 to 100 are offered, so
    // the apply commands stop at 7100, below the first edit command at 7200.
    const int count = static_cast<int>(std::min<std::size_t>(settings.GetSize(), kMaxMenuSettings));
    xfPopupMenu* edit = nullptr;
    if (count > 0) {
        edit = hierarchy->AppendPopup(QString::fromStdWString(xfLoadString(58066, L"Modifica")));
        hierarchy->addSeparator();
    }
    // Offered only while the program's settings are not already flagged and a program name is
    // known.
    if (!m_programSettings && !m_settingsProgram.empty()) {
        hierarchy->AppendItem(kCmdProgramSettings, {xfLoadString(57493, L"Impostazione Programma"), {}, {}});
    }
    for (int i = 0; i < count; ++i) {
        const xfSflSetting* setting = settings.GetAt(static_cast<std::size_t>(i));
        // A skipped setting still uses up its index. If the one at index 1 has no name, the
        // entries are 7000 and 7002, so an id still leads back to the right setting in the list.
        if (setting == nullptr || setting->name.empty()) {
            continue;
        }
        hierarchy->AppendItem(kCmdApplySettingFirst + i, {setting->name, {}, {}});
        // With KVDESIGN set, each named setting can be edited. Otherwise a setting with sequence
        // 4999 can only be applied, while one with 5000 also appears in the edit submenu.
        if (edit != nullptr && (config.KVDESIGN != 0 || setting->entry.sequence >= kFirstCustomSetting)) {
            edit->AppendItem(kCmdEditSettingFirst + i, {setting->name, {}, {}});
        }
    }
}

void xfSubfileControl::ShowSubfileMenu(const QPoint& global) {
    QMenu menu(this);
    BuildSubfileMenu(menu);
    // An id of 0 means that nothing was chosen, so no command of these menus may use 0.
    if (const int id = xfTrackPopupMenu(menu, global); id != 0) {
        (void)OnCommand(id);
    }
}

// ---------------------------------------------------------------------------
// Cell menu

bool xfSubfileControl::BuildCellMenu(QMenu& menu, int row, int column) {
    // The context is stored before the checks below, so it changes even when no menu can be built.
    // OnCommand and OnCalendarDate read it later, and the calendar therefore checks record and
    // field again.
    m_contextRecord = GetRecordIndex(row, column);
    m_contextField = GetCellFieldIndex(row, column);
    m_contextRow = row;
    m_contextColumn = column;
    // Record -1 and the record just past the last are let through although no stored row belongs
    // to them; the menu is then built without a row.
    if (m_subfile == nullptr || m_contextField < 0 || m_contextRecord < -1 ||
        m_contextRecord > m_subfile->GetRowCount()) {
        return false;
    }
    xfFieldModel* cell = GetCellField(row, column);
    xfFieldModel* rules = GetColumnFieldAt(m_contextField);
    xfFieldModel* field = cell != nullptr ? cell : rules;
    if (field == nullptr) {
        return false;
    }
    // The column's field carries the keywords, the kind and the conditions; the record's copy its value.
    if (rules == nullptr) {
        rules = field;
    }
    const za400EnvironmentControl* environment = xfGetEnvironment();
    xfSessionConfig defaults;
    const xfSessionConfig& config = environment != nullptr ? environment->GetSessionConfig() : defaults;
    QWidget* window = GetOwner() != nullptr ? GetOwner()->GetWindow() : nullptr;
    const bool enabled = window != nullptr ? window->isEnabled() : isEnabled();
    const int record = m_contextRecord;
    // Null for the two positions without a stored row, which drops the entries that depend on the
    // record's conditions.
    xfSubfileRow* subfileRow = record >= 0 && record < m_subfile->GetRowCount() ? m_subfile->GetRow(record) : nullptr;
    const bool date = rules->FindAttribute(kKeywordDateFormat) != nullptr;
    const bool numericInput = IsNumericInputCell(*rules);
    bool added = false;

    // A date field qualifies at any length, a numeric one only with 6 or 8 digits, which hold day
    // and month plus a year of two or four digits.
    if (enabled && (date || (numericInput && (rules->GetLength() == 6 || rules->GetLength() == 8)))) {
        AddText(menu, kCmdCalendar, 57445, L"Calendario  (ALT+D)");
        added = true;
    }
    if (enabled && numericInput) {
        AddText(menu, kCmdCalculator, 57458, L"Calcolatrice (ALT+X)");
        added = true;
    }
    // The rule's entries need a stored record, because whether the cell is protected is decided by
    // that record's conditions.
    if (const xfAttribute* put = rules->FindAttribute(kKeywordPutRule);
        put != nullptr && subfileRow != nullptr && !xfConditionInForce(*rules, xfDisplayAttr::Protect, *subfileRow)) {
        // The catalogue lookup is passed as a callback, so command keys in the rule can be
        // replaced by their command texts.
        const std::wstring rule = xfGetPutKeyword(AttributeText(*put), CatalogueCommandText);
        std::wstring title;
        if (const xfAttribute* entry = rules->FindAttribute(kKeywordFieldTitle)) {
            title = AttributeText(*entry);
        }
        xfMenuItems entries;
        xfBuildPutMenu(entries, rule, field->GetShownText(), rules->GetInputLength(), title);
        // A rule that yields no entries leaves the menu and the separator flag untouched.
        if (entries.HasChildren()) {
            xfFillPopupMenu(entries, menu);
            added = true;
        }
    }
    const bool commandsService = config.KVSCMD != 0;
    if (std::wstring path; commandsService && rules->AllowsCommands() && rules->GetCommandFlag(3) > 0) {
        // The cell's own topic: the first help topic whose parameters this record fills.
        if (FindHelpTopicCaption(path)) {
            // Only the part after the last slash is shown: "A/B/C" gives "C", and a path without a
            // slash is shown whole. A path ending in a slash leaves nothing, hence the fixed name
            // below.
            std::wstring name = path.substr(path.find_last_of(L'/') == std::wstring::npos ? 0 : path.find_last_of(L'/') + 1);
            if (name.empty()) {
                name = L"MoreInfo";
            }
            (void)xfAddPopupMenuItem(menu, kCmdHelpTopic, name, L"#Minf");
            added = true;
        }
    }
    if (commandsService && rules->AllowsCommands() && rules->GetCommandFlag(1) > 0) {
        AddText(menu, kCmdCommands, 57446, L"Comandi");
        added = true;
    }
    // Links hang on their own session option, so they can be offered while the commands service is
    // off.
    if (config.KVDBLNKS != 0 && rules->AllowsCommands() && rules->GetCommandFlag(2) > 0) {
        AddText(menu, kCmdLinks, 57447, L"Allegati");
        added = true;
    }
    // The cell's text as an object reference: a web object may be saved, signed and sent.
    std::wstring reference;
    if (rules->FindAttribute(kKeywordLinkedField) != nullptr) {
        (void)rules->GetReferencedFieldValue(reference, record);
    } else {
        // Without a linked field the text comes from the record's copy, if there is one, and not
        // from the column's field.
        reference = field->GetShownText();
    }
    // Trailing blanks go before the test, so a cell filled with blanks counts as empty and offers
    // no object entries.
    reference = TrimmedRight(reference);
    if (!reference.empty() && xfObjectURL::GetKind(reference) == xfObjectURL::kKindWeb) {
        AddText(menu, kCmdSaveAs, 57459, L"Salva con Nome");
        if (xfGetProfileBool(kUserSection, L"SignatureTools", false)) {
            AddItem(menu, kCmdSignAndSave, L"Firma e Salva");
            AddItem(menu, kCmdTimeStampAndSave, L"Marca e Salva");
            AddItem(menu, kCmdSignTimeStampAndSave, L"Firma e Marca e Salva");
            AddItem(menu, kCmdVerifySignature, L"Verifica firma");
        }
        if (IsMailAvailable()) {
            AddText(menu, kCmdSendTo, 57460, L"Invia a");
        }
        added = true;
    }
    // Keeps the menu from starting with a separator when the cell offers nothing of its own.
    if (added) {
        menu.addSeparator();
    }
    // The option works in reverse: zero shows the properties, any other value hides them.
    if (config.KVELPRO == 0) {
        AddText(menu, kCmdProperties, 57448, L"Proprietà");
    }
    // Added without a condition, so a menu that was built is never empty and ShowCellMenu need not
    // test for that.
    AddText(menu, kCmdHelp, 57449, L"Help");
    return true;
}

void xfSubfileControl::ShowCellMenu(int row, int column) {
    xfPopupMenu menu(this);
    if (!BuildCellMenu(menu, row, column)) {
        return;
    }
    if (const int id = xfTrackPopupMenu(menu, m_menuPoint); id != 0) {
        (void)OnCommand(id);
    }
}

// ---------------------------------------------------------------------------
// Commands menu (row headings)

bool xfSubfileControl::BuildCommandsMenu(QMenu& menu) {
    if (m_subfile == nullptr) {
        return false;
    }
    const za400EnvironmentControl* environment = xfGetEnvironment();
    xfSessionConfig defaults;
    const xfSessionConfig& config = environment != nullptr ? environment->GetSessionConfig() : defaults;
    if (config.KVSCMD != 0) {
        // The lists are rebuilt from the session's options before they are tested below, so the
        // entries match the present state of the hidden fields.
        RebuildHiddenFieldCommands(kKindHiddenCommands);
    }
    if (config.KVDBLNKS != 0) {
        RebuildHiddenFieldCommands(kKindHiddenLinks);
    }
    // The option is tested again because with it off the list was not rebuilt and may still hold
    // entries from an earlier call.
    if (config.KVSCMD != 0 && !m_hiddenCommands.empty()) {
        AddText(menu, kCmdCommands, 57446, L"Comandi");
    }
    if (config.KVDBLNKS != 0 && !m_hiddenLinks.empty()) {
        AddText(menu, kCmdLinks, 57447, L"Allegati");
    }
    // True says only that there is a subfile; the menu may still be empty, which ShowCommandsMenu
    // checks before showing it.
    return true;
}

void xfSubfileControl::ShowCommandsMenu() {
    QMenu menu(this);
    if (!BuildCommandsMenu(menu) || menu.actions().isEmpty()) {
        return;
    }
    if (const int id = xfTrackPopupMenu(menu, m_menuPoint); id != 0) {
        (void)OnCommand(id);
    }
}

// ---------------------------------------------------------------------------
// Heading: hide the column

void xfSubfileControl::HideColumn(int column) {
    const za400EnvironmentControl* environment = xfGetEnvironment();
    if (m_subfile == nullptr || environment == nullptr || environment->GetSessionConfig().KVELCOL == 0) {
        return;
    }
    // The heading's own row is 0, so the column's field is looked up through row 1. The test comes
    // before the question, so the user is not asked about a column without a field.
    const int field = GetCellFieldIndex(1, column);
    if (field < 0) {
        return;
    }
    const int answer = xfStringMessageBox(kMsgHideColumn,
                                          L"Si vuole nascondere la colonna selezionata?\nRicaricare "
                                          L"l'applicazione per rendere effettiva la modifica.",
                                          xfMsgIcon::Question, xfMsgButtons::YesNo);
    if (answer == IDYES) {
        // The grid stays as it is until the form is loaded again.
        m_subfile->HideColumn(field);
    }
}

// ---------------------------------------------------------------------------
// Commands

int xfSubfileControl::OnCommand(int id) {
    // The handlers are tried in order and the first to return nonzero ends the search. An id
    // claimed by two of them therefore goes to the earlier one, and the switch below sees only
    // what they all left.
    if (OnDocumentCommand(id) != 0) {
        return 1;
    }
    if (OnCellActionCommand(id) != 0) {
        return 1;
    }
    // Saved settings: "Gerarchizzazioni" and its "Modifica".
    if (OnSettingCommand(id) != 0 || OnSigningCommand(id) != 0) {
        return 1;
    }
    switch (id) {
    case kCmdCalculator:
        ShowCalculator();
        return 1;
    case kCmdCheckAttachments:
        OnCheckAttachments();
        return 1;
    case kCmdCommands:
    case kCmdLinks:
        (void)OnCommandsMenu(m_menuPoint.x(), m_menuPoint.y(), id);
        return 1;
    // Uses the cell stored by BuildCellMenu, not the current cell of the grid.
    case kCmdHelpTopic:
        (void)RunHelpTopicAt(m_contextRow, m_contextColumn);
        return 1;
    // Spreadsheet export.
    case kCmdExportExcel:
        xfSubfileExcelExport::OnExportToExcel(*this);
        return 1;
    default:
        break;
    }
    if (OnOwnCommand(id) != 0) {
        return 1;
    }
    // The cell services, the attachments check, the export, the chart and the saved settings come with
    // their own parts of the grid: taken, nothing done yet.
    return 0;
}

// ---------------------------------------------------------------------------
// Calendar

int xfSubfileControl::OnCalendarDate(int chosen, const QDate& date) {
    // Stricter than the menu: the date needs a stored record, so the positions -1 and one past the
    // end are refused here.
    if (m_subfile == nullptr || m_contextRecord < 0 || m_contextRecord >= m_subfile->GetRowCount() ||
        m_contextField < 0) {
        return 0;
    }
    xfFieldModel* rules = GetColumnFieldAt(m_contextField);
    xfSubfileRow* subfileRow = m_subfile->GetRow(m_contextRecord);
    int row = -1;
    int column = -1;
    // The cell is located anew from record and field instead of from the stored row and column,
    // which only describe where it stood when the menu was built.
    if (rules == nullptr || subfileRow == nullptr ||
        FindFieldCell(row, column, m_contextField, m_contextRecord) < 0 || row < 0 || column < 0) {
        return 0;
    }
    // The record's own field of the cell takes the date, never the column's.
    xfFieldModel* field = GetCellField(row, column);
    if (field == nullptr) {
        return 0;
    }
    const bool isDate = rules->FindAttribute(kKeywordDateFormat) != nullptr;
    std::wstring text;
    // With nothing chosen or an invalid date the text stays empty, and that empty text is still
    // stored below, which clears the cell.
    if (chosen != 0 && date.isValid()) {
        const std::wstring day = TwoDigits(date.day());
        const std::wstring month = TwoDigits(date.month());
        const int length = rules->GetLength();
        // The same length means different things: for 5 March 2024 a date field of length 8 takes
        // the year "24", a numeric field of length 8 takes "2024" and one of length 6 takes "24".
        const bool twoDigitYear = (isDate && length == 8) || (!isDate && length == 6);
        // Two digits are the year within its century, so that a year past 2099 cannot widen the text.
        const std::wstring year =
            twoDigitYear ? TwoDigits((date.year() % 100 + 100) % 100) : std::to_wstring(date.year());
        // Day, month and year in this order are the starting text, "05032024" in the numeric
        // example of length 8; a numeric field without a date code keeps it.
        text = day + month + year;
        const za400EnvironmentControl* environment = xfGetEnvironment();
        if (isDate) {
            rules->ComposeDate(text, day, month, year);
        } else if (rules->GetValueDateCode() >= 0 && environment != nullptr &&
                   environment->GetSessionConfig().KVFMTD >= 0) {
            // Gets the full year and the numbers without padding, unlike ComposeDate, which
            // receives the parts already cut and padded.
            xfFormatDate(rules->GetValueDateCode(), text, std::to_wstring(date.year()),
                         std::to_wstring(date.month()), std::to_wstring(date.day()));
        }
    }
    // Marks the record as changed through the column's keyword; 0 means the field names no
    // indicator, and then none is set.
    if (const int indicator = ChangeIndicatorOf(*rules); indicator != 0) {
        subfileRow->GetIndicators().SetIndicator(indicator, true);
    }
    subfileRow->SetFieldValue(field, text, true);
    // Cells are drawn from the records, so a repaint is enough to show the new value.
    viewport()->update();
    // Each path returns 0, so a caller cannot tell from the result whether the date was stored.
    return 0;
}

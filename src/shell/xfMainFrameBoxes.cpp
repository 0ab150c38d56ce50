// The main frame's company box and application box, and the command of a chosen user-menu entry: the
// three ways the frame starts a host application besides the command prompts.
#include "xfMainFrameBoxes.h"

#include "xfClQuote.h"
#include "xfCommandListRefresh.h"
#include "xfEnvironmentServices.h"
#include "xfHostEnvironmentLink.h"
#include "xfMainFrame.h"
#include "xfProfile.h"
#include "xfResourceString.h"
#include "xfText.h"
#include "xfToolBar.h"
#include "xfWaitCursor.h"
#include "xfWinApp.h"
#include "xfWorkspaceWindow.h"
#include "za400UIEnvironmentControl.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDockWidget>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QValidator>

#include <cwctype>

namespace {

constexpr const char* kControlId = "controlId";
// The highest numbered suffix OnApplicationBoxFocus reads when it collects the stored codes, so
// the box lists at most 13 of them besides the typed one.
constexpr int kProcessedCodes = 13;

// Only the first three characters count, in either case, and the blank is one of them: "ex ORD1"
// qualifies, "EXIT" does not. A text shorter than three characters gives a shorter piece and
// simply fails the comparison.
bool BeginsWithEx(std::wstring_view command) {
    return xfAsciiUpper(command.substr(0, 3)) == L"EX ";
}

// Moves both ends of a half-open range inwards. A text of blanks alone meets in the middle and
// comes back empty, which OnApplicationCodeEntered takes as nothing entered.
std::wstring Trimmed(std::wstring_view text) {
    const auto blank = [](wchar_t c) { return std::iswspace(static_cast<wint_t>(c)) != 0; };
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && blank(text[begin])) {
        ++begin;
    }
    while (end > begin && blank(text[end - 1])) {
        --end;
    }
    return std::wstring(text.substr(begin, end - begin));
}

// The application box shows every typed letter in upper case.
class xfUpperCaseValidator final : public QValidator {
public:
    using QValidator::QValidator;
    // Never refuses input: the upper-case text goes back through the reference and the answer is
    // Acceptable for whatever was typed, so the check of the characters is left to the Enter
    // handling.
    State validate(QString& input, int& /*position*/) const override {
        input = input.toUpper();
        return Acceptable;
    }
};

// The application box's focus notification and its Enter.
class xfApplicationBoxFilter final : public QObject {
public:
    // The parent owns the filter, while the frame is held by reference and must outlive it.
    // CreateToolBarBoxes passes the application box as parent, so the two go together.
    xfApplicationBoxFilter(xfMainFrame& frame, QObject* parent) : QObject(parent), m_frame(frame) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The focus event is only observed: it goes on to the base class, so the edit still does
        // its own focus handling after the list has been rebuilt.
        if (event->type() == QEvent::FocusIn) {
            m_frame.OnApplicationBoxFocus();
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Taken here: the edit would hand an Enter it ignores on to the box, which feeds it back.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                m_frame.OnToolBarBoxNotify(xfMainFrame::kApplicationBoxId, xfMainFrame::kBoxEnter);
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    xfMainFrame& m_frame;
};

// The workspace window's user menu: the model the tree shows.
xfMenuModel* WorkspaceMenu(const xfMainFrame& frame) {
    // The result points into the tree view's own model and is not owned. Fetch it again after a
    // rebuild of the tree, as ReloadWorkspaceMenu does, instead of keeping it.
    xfWorkspaceWindow* workspace = xfWorkspaceWindow::Of(frame);
    if (workspace == nullptr || workspace->GetMenuView() == nullptr) {
        return nullptr;
    }
    return &workspace->GetMenuView()->GetModel();
}

} // namespace

// ---------------------------------------------------------------------------
// The rules

std::optional<std::wstring> xfParenthesisedCode(std::wstring_view command) {
    // Takes the text between the first opening parenthesis and the first closing one after it:
    // "CALL PGM(ORD1) PARM(2)" gives "ORD1". An empty pair gives an empty string, which differs
    // from the nullopt of a command without a complete pair.
    const std::size_t open = command.find(L'(');
    if (open == std::wstring_view::npos) {
        return std::nullopt;
    }
    const std::size_t close = command.find(L')', open + 1);
    if (close == std::wstring_view::npos) {
        return std::nullopt;
    }
    return std::wstring(command.substr(open + 1, close - open - 1));
}

// Searches depth first. An entry with children counts only as a folder: its own shortcut and
// content are not compared. The comparison is exact, so the caller brings the code to upper case
// first, and an empty code would match an entry without a shortcut.
bool xfIsCodeInMenu(const xfMenuNodeList& nodes, std::wstring_view code) {
    for (const std::unique_ptr<xfMenuNode>& node : nodes) {
        if (!node) {
            continue;
        }
        if (!node->children.empty()) {
            if (xfIsCodeInMenu(node->children, code)) {
                return true;
            }
            continue;
        }
        if (node->SRTCT == code) {
            return true;
        }
        if (const std::optional<std::wstring> inside = xfParenthesisedCode(node->content);
            inside && *inside == code) {
            return true;
        }
    }
    return false;
}

// The ranges are spelled out so that accented letters fail whatever the locale. Blanks, quotes and
// parentheses fail too, which keeps the code one word in a command: "ORD.1" passes, "ORD 1" does
// not.
bool xfIsApplicationCode(std::wstring_view code) {
    if (code.empty()) {
        return false;
    }
    for (const wchar_t c : code) {
        const bool letter = (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
        const bool digit = c >= L'0' && c <= L'9';
        if (!letter && !digit && c != L'$' && c != L'#' && c != L'@' && c != L'_' && c != L'.') {
            return false;
        }
    }
    return true;
}

// Without a template, code ORD1 and company 3 make the text "EX ORD1 3", passed through xfClString
// as the PARM of the call. With the template "RUN APP(&KVCMD)" the result is "RUN APP(ORD1)", and
// the company is not added. Nullopt means the code was refused and nothing may be run.
std::optional<std::wstring> xfApplicationCodeCommand(std::wstring_view code, std::wstring_view company,
                                                     std::wstring_view commandTemplate) {
    if (commandTemplate.empty()) {
        return L"CALL PGM(PLXLIBEX) PARM(" +
               xfClString(L"EX " + std::wstring(code) + L" " + std::wstring(company)) + L")";
    }
    // The template is a command of its own: the code enters it as a bare word, so only a plain code may.
    if (!xfIsApplicationCode(code)) {
        return std::nullopt;
    }
    std::wstring command(commandTemplate);
    constexpr std::wstring_view marker = L"&KVCMD";
    // Only the first marker is replaced. A template without one is returned unchanged, so the code
    // then has no effect on the command.
    if (const std::size_t at = command.find(marker); at != std::wstring::npos) {
        command.replace(at, marker.size(), code);
    }
    return command;
}

// Builds one of three forms. With a KEY, the content "ex ord (ab1)", company 3 and key K7 give "EX
// ORD (AB1) NUMAZ(3)@@@K7" and the recent code AB1, if the substitution changes nothing. Without a
// KEY, an EX entry is wrapped in a program call with its content and the company, and other
// content is used as it stands. The last two forms are neither substituted nor given a recent
// code.
xfMenuOptionCommand xfBuildMenuOptionCommand(const xfMenuNode& node, std::wstring_view company,
                                             void (*substitute)(std::wstring& text, bool quoted)) {
    xfMenuOptionCommand result;
    // The form is chosen on the command as the entry holds it.
    const bool ex = BeginsWithEx(node.content);
    if (!node.KEY.empty()) {
        // Upper case comes before the substitution, so the values put in keep their own case.
        std::wstring command = xfAsciiUpper(node.content);
        if (substitute != nullptr) {
            substitute(command, true);
        }
        if (ex) {
            // An entry without a parenthesised code names no application: no recent code.
            result.recentCode = xfParenthesisedCode(command);
            command += L" NUMAZ(" + std::wstring(company) + L")";
        }
        // The key goes last, behind the company parameter, and in the case the node holds it.
        command += L"@@@" + node.KEY;
        result.command = std::move(command);
        return result;
    }
    if (ex) {
        result.command = L"CALL PGM(PLXLIBEX) PARM(" +
                         xfClString(L"KESTRAV400/" + node.content + L" " + std::wstring(company)) + L")";
        return result;
    }
    result.command = node.content;
    return result;
}

// ---------------------------------------------------------------------------
// The frame's boxes

void xfMainFrame::ReadCompanyList() {
    // Slot 0 reads the entries ending in 1, with the defaults "Ditta 1" and "1". Name and number
    // share an index, and OnCompanyChosen relies on that to turn a row of the box into a number.
    for (int i = 0; i < kCompanies; ++i) {
        const std::wstring n = std::to_wstring(i + 1);
        m_companyNames[static_cast<std::size_t>(i)] =
            xfGetProfileString(kUserSection, L"RagioneSocialeDitta" + n, L"Ditta " + n);
        m_companyNumbers[static_cast<std::size_t>(i)] = xfGetProfileString(kUserSection, L"NumeroDitta" + n, n);
    }
}

void xfMainFrame::CreateToolBarBoxes() {
    // Set before the tool bar is looked at, so menu entries can be run even when the frame has no
    // xfToolBar.
    if (xfWorkspaceWindow* workspace = xfWorkspaceWindow::Of(*this)) {
        workspace->SetRunCallback([this](xfMenuNode& node) { OnMenuOption(node); });
    }
    auto* tools = dynamic_cast<xfToolBar*>(m_bars[ToolBar]);
    if (tools == nullptr) {
        return;
    }
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSize(8);
    if (QAction* slot = tools->GetCommandAction(xfToolBar::kCompanyBoxId)) {
        m_companyBox = new QComboBox(tools);
        m_companyBox->setObjectName(QStringLiteral("CompanyBox"));
        m_companyBox->setProperty(kControlId, kCompanyBoxId);
        m_companyBox->setFixedWidth(kCompanyBoxWidth);
        m_companyBox->setFont(font);
        m_companyBox->setFocusPolicy(Qt::StrongFocus);
        tools->insertWidget(slot, m_companyBox);
        // QComboBox emits activated only for a choice by the user, so the setCurrentIndex made
        // while filling the box does not run OnCompanyChosen.
        connect(m_companyBox, &QComboBox::activated, this, [this](int) { OnCompanyChosen(); });
        // The member must be set by now: the notification fills the box through m_companyBox and
        // does nothing while that is null.
        OnToolBarBoxNotify(kCompanyBoxId, kBoxMade);
    }
    if (QAction* slot = tools->GetCommandAction(xfToolBar::kApplicationBoxId)) {
        m_applicationBox = new QComboBox(tools);
        m_applicationBox->setObjectName(QStringLiteral("ApplicationBox"));
        m_applicationBox->setProperty(kControlId, kApplicationBoxId);
        m_applicationBox->setFixedWidth(kApplicationBoxWidth);
        m_applicationBox->setEditable(true);
        // Without this, QComboBox would insert typed text into its list by itself. The rows are
        // built by OnApplicationBoxFocus alone.
        m_applicationBox->setInsertPolicy(QComboBox::NoInsert);
        m_applicationBox->setFont(font);
        tools->insertWidget(slot, m_applicationBox);
        // Installed on the edit inside the box, and before the notification below, which gives the
        // box the focus and may so bring the first FocusIn.
        m_applicationBox->lineEdit()->installEventFilter(new xfApplicationBoxFilter(*this, m_applicationBox));
        OnToolBarBoxNotify(kApplicationBoxId, kBoxMade);
    }
}

// Not a plain getter: it makes the stored company the current one and then reads it back. The
// handlers that drop the result call it for this effect. Without an environment the answer is "1".
std::wstring xfMainFrame::TakeStoredCompanyId() {
    if (m_environment == nullptr) {
        return L"1";
    }
    m_environment->SetCompanyId(m_environment->GetStoredCompanyId());
    return m_environment->GetCompanyId();
}

void xfMainFrame::OnToolBarBoxNotify(int controlId, int code) {
    // Done for every notification, Enter included, so the command built for a typed code uses the
    // stored company.
    const std::wstring company = TakeStoredCompanyId();
    if (controlId == kCompanyBoxId && code == kBoxMade && m_companyBox != nullptr) {
        // Filled here only: the list is never emptied or filled again later.
        const xfObjectArray<xfServerEnv>& environments = xfGetHostLink().GetServerEnvs().GetList();
        int selected = -1;
        if (environments.GetSize() > 0) {
            for (int i = 0; i < static_cast<int>(environments.GetSize()); ++i) {
                const xfServerEnv* entry = environments.GetAt(static_cast<std::size_t>(i));
                // A null entry still gets an empty row, so that row numbers stay equal to list
                // indexes for OnCompanyChosen.
                m_companyBox->addItem(QString::fromStdWString(entry != nullptr ? entry->m_text : L""));
                // The first match wins when several entries carry the same company.
                if (selected < 0 && entry != nullptr && entry->m_value == company) {
                    selected = i;
                }
            }
            // An unknown company falls back to the first row, and the environment is moved to it
            // as well, so the box and the current company agree.
            if (selected < 0) {
                selected = 0;
                if (const xfServerEnv* first = environments.GetAt(0)) {
                    m_environment->SetCompanyId(first->m_value);
                }
            }
        } else {
            for (int i = 0; i < kCompanies; ++i) {
                m_companyBox->addItem(QString::fromStdWString(m_companyNames[static_cast<std::size_t>(i)]));
                if (selected < 0 && m_companyNumbers[static_cast<std::size_t>(i)] == company) {
                    selected = i;
                }
            }
            if (selected < 0) {
                selected = 0;
                if (m_environment != nullptr) {
                    m_environment->SetCompanyId(m_companyNumbers[0]);
                }
            }
        }
        m_companyBox->setCurrentIndex(selected);
        return;
    }
    if (controlId == kApplicationBoxId && code == kBoxMade && m_applicationBox != nullptr) {
        m_applicationBox->setValidator(new xfUpperCaseValidator(m_applicationBox));
        m_applicationBox->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (controlId == kApplicationBoxId && code == kBoxEnter && m_applicationBox != nullptr) {
        OnApplicationCodeEntered();
    }
}

// The list that filled the box decides: with server environments the row picks an entry and may
// reload commands and menu, without them it picks a company number and ends there.
void xfMainFrame::OnCompanyChosen() {
    if (m_companyBox == nullptr || m_environment == nullptr) {
        return;
    }
    (void)TakeStoredCompanyId();
    const int index = m_companyBox->currentIndex();
    const xfObjectArray<xfServerEnv>& environments = xfGetHostLink().GetServerEnvs().GetList();
    if (environments.GetSize() == 0) {
        m_environment->SetCompanyId(index >= 0 && index < kCompanies
                                        ? m_companyNumbers[static_cast<std::size_t>(index)]
                                        : std::wstring(L"1"));
        return;
    }
    // The sign is tested before the cast, since -1, the index of a box without a selection, would
    // turn into a huge position.
    const xfServerEnv* entry = index >= 0 ? environments.GetAt(static_cast<std::size_t>(index)) : nullptr;
    if (entry == nullptr) {
        return;
    }
    xfWaitCursor wait;
    // Must come before the reloads: ReloadWorkspaceMenu asks the environment for the company whose
    // menu it loads.
    m_environment->SetCompanyId(entry->m_value);
    const std::wstring section = m_environment->GetApplicationName();
    if (xfGetProfileInt(section, kReloadCommandsKey, 0) != 0) {
        (void)xfRefreshCommandList(SessionWindowsOpen());
    }
    if (m_environment->GetSessionConfig().KVINFSN != 0) {
        ReloadMenuForCompany();
    }
}

// Switches to the menu-tree mode first, in the frame's options and in the application's start
// flags alike. ReloadWorkspaceMenu takes that back if the new menu has a single direct entry. It
// is called without a download and without keeping sessions, so such an entry opens its session
// even while others are open.
void xfMainFrame::ReloadMenuForCompany() {
    xfStartFlags* flags = xfGetApp() != nullptr ? &xfGetApp()->GetStartFlags() : nullptr;
    m_options.fullToolBar = true;
    m_options.menuTree = true;
    m_environment->SetStartMode(za400EnvironmentControl::kStartModePrompt, 1);
    if (flags != nullptr) {
        flags->fullToolBar = true;
        flags->prompt = true;
        flags->menuTree = true;
        flags->firstSession = false;
        flags->directStart = false;
        flags->endWithSession = false;
    }
    ReloadWorkspaceMenu(false);
}

void xfMainFrame::ReloadWorkspaceMenu(bool download, bool keepSessions) {
    xfStartFlags* flags = xfGetApp() != nullptr ? &xfGetApp()->GetStartFlags() : nullptr;
    xfWorkspaceWindow* workspace = xfWorkspaceWindow::Of(*this);
    xfMenuModel* menu = WorkspaceMenu(*this);
    if (menu == nullptr) {
        return;
    }
    (void)menu->LoadMenuWithNewSession(m_environment->GetCompanyId(), m_environment->GetSessionConfig(), download);
    workspace->RebuildTree();
    // The tree read its file again: its model is the menu now.
    menu = WorkspaceMenu(*this);
    if (xfMenuNode* single = menu != nullptr ? menu->GetSingleDirectNode() : nullptr) {
        m_options.fullToolBar = false;
        m_options.menuTree = false;
        m_environment->SetStartMode(za400EnvironmentControl::kStartModePrompt, 0);
        if (flags != nullptr) {
            flags->firstSession = true;
            flags->fullToolBar = false;
            flags->prompt = false;
            flags->menuTree = false;
        }
        // The program of the one entry runs already in the window in front: a second one would hide the
        // user's screen and what was typed into it.
        if (!keepSessions || !SessionWindowsOpen()) {
            // A copy, because the substitution edits the text in place and the menu node must keep
            // its variables for the next run.
            std::wstring command = single->content;
            xfSubstituteSessionVariables(command, true);
            OpenSessionWithCommand(command);
        }
        if (m_workspace != nullptr) {
            m_workspace->hide();
        }
        return;
    }
    m_options.menuTree = true;
    if (flags != nullptr) {
        flags->menuTree = true;
    }
    if (m_workspace != nullptr) {
        m_workspace->show();
    }
}

void xfMainFrame::OnApplicationBoxFocus() {
    if (m_applicationBox == nullptr) {
        return;
    }
    (void)TakeStoredCompanyId();
    // Read before clear(), which empties the edit of an editable box along with its rows.
    const QString typed = m_applicationBox->currentText();
    std::vector<std::wstring> recent;
    for (int i = 1; i <= kProcessedCodes; ++i) {
        std::wstring code = xfGetProfileString(kUserSection, L"CodiceElaborato" + std::to_wstring(i), L"");
        // The codes are taken as one unbroken run: the first empty entry ends the list, even if
        // later numbers are filled.
        if (code.empty()) {
            break;
        }
        recent.push_back(std::move(code));
    }
    const QSignalBlocker block(m_applicationBox);
    m_applicationBox->clear();
    if (!typed.isEmpty()) {
        const QString upper = typed.toUpper();
        // Only the newest row position is compared. With ORD1 and INV2 stored, typing "ord1"
        // leaves ORD1, INV2, while typing "inv2" gives INV2, ORD1, INV2.
        if (recent.empty() || upper != QString::fromStdWString(recent.front())) {
            m_applicationBox->addItem(upper);
        }
    }
    for (const std::wstring& code : recent) {
        m_applicationBox->addItem(QString::fromStdWString(code));
    }
    if (m_applicationBox->count() > 0) {
        // Row 0 also becomes the edit's text: the typed code in upper case, or the first stored
        // code when the box was empty.
        m_applicationBox->setCurrentIndex(0);
    }
}

void xfMainFrame::OnApplicationCodeEntered() {
    xfWaitCursor wait;
    std::wstring code = Trimmed(m_applicationBox->currentText().toStdWString());
    if (code.empty()) {
        return;
    }
    code = QString::fromStdWString(code).toUpper().toStdWString();
    const std::wstring section = m_environment->GetApplicationName();
    // The menu check applies only when its setting is not zero. It then also refuses every code
    // while no menu is loaded, as IsInUserMenu answers false.
    if (xfGetProfileInt(section, kMenuCheckKey, 0) != 0 && !IsInUserMenu(code)) {
        (void)xfStringMessageBox(kMsgNotInUserMenu, kTextNotInUserMenu, xfMsgIcon::Error);
        return;
    }
    std::wstring commandTemplate = xfGetProfileString(section, kApplicationCommandKey, L"");
    if (!commandTemplate.empty()) {
        // Variables are filled in before the code is inserted, so what the user typed is never
        // itself substituted.
        xfSubstituteSessionVariables(commandTemplate, false);
    }
    const std::optional<std::wstring> command =
        xfApplicationCodeCommand(code, m_environment->GetCompanyId(), commandTemplate);
    if (!command) {
        (void)xfStringMessageBox(kMsgNotInUserMenu, kTextNotInUserMenu, xfMsgIcon::Error);
        return;
    }
    // Reached only once the command stands, so a refused code changes neither the recent codes nor
    // the current shortcut.
    m_environment->AddProcessedCode(code);
    m_environment->SaveCurrentShortcut(code);
    if (m_workspace != nullptr) {
        m_workspace->hide();
    }
    OpenSessionWithCommand(*command);
}

// ---------------------------------------------------------------------------
// The user menu

bool xfMainFrame::IsInUserMenu(std::wstring_view code) const {
    const xfMenuModel* menu = WorkspaceMenu(*this);
    // An empty code names no application (entries without a shortcut have an empty one).
    if (menu == nullptr || menu->GetNodes().empty() || code.empty()) {
        return false;
    }
    // Only the code is brought to upper case here. Shortcuts and contents are compared as the menu
    // holds them, so one stored in lower case does not match.
    return xfIsCodeInMenu(menu->GetNodes(), QString::fromStdWString(std::wstring(code)).toUpper().toStdWString());
}

void xfMainFrame::OnMenuOption(xfMenuNode& node) {
    if (m_environment == nullptr) {
        return;
    }
    xfWaitCursor wait;
    // The substitution is passed as a plain function pointer, so this lambda must stay without
    // captures.
    const xfMenuOptionCommand chosen =
        xfBuildMenuOptionCommand(node, m_environment->GetCompanyId(),
                                 [](std::wstring& text, bool quoted) { xfSubstituteSessionVariables(text, quoted); });
    if (m_workspace != nullptr) {
        m_workspace->hide();
    }
    // Cleared first, so an entry without a recent code does not leave the previous application's
    // shortcut in place.
    m_environment->SaveCurrentShortcut(L"");
    if (chosen.recentCode) {
        m_environment->AddProcessedCode(*chosen.recentCode);
        m_environment->SaveCurrentShortcut(*chosen.recentCode);
    }
    OpenSessionWithCommand(chosen.command);
}

/*
 * Edits one help document and the rule that links it to a key, in one of three modes: new, changed
 * or deletion. m_exchange holds what goes to the host (key, descriptor, title, class, document
 * path), while m_localCopy names the local file being worked on. OnInitDialog loads the classes
 * and, for an existing document, fetches its copy; the commands then fill, replace or edit that
 * copy. Exit, Esc and closing the window lead to OnCancel, which asks whether to save; Archive
 * then uploads and registers according to the mode. OnSearch can end the dialog too, by linking
 * documents the host already has.
 */
#include "xfHelpEditDialog.h"

#include "xfClock.h"
#include "xfCustomizationKeyDialog.h"
#include "xfDocumentNames.h"
#include "xfDrawingAndFormatting.h"
#include "xfFileHelpers.h"
#include "xfHelpExchange.h"
#include "xfHelpSearchDialog.h"
#include "xfHelpStorage.h"
#include "xfHlpTmplLst.h"
#include "xfMessageBox.h"
#include "xfObjectURL.h"
#include "xfPathConfinement.h"
#include "xfResourceString.h"
#include "xfRlkm02ConfirmDialog.h"
#include "xfTempNames.h"
#include "xfText.h"
#include "xfWaitCursor.h"
#include "xfWaitMessage.h"
#include "za400UIEnvironmentControl.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSignalBlocker>
#include <QUrl>

#include <array>
#include <chrono>

namespace fs = std::filesystem;

namespace {

constexpr unsigned kCaptionString = 59018;

// Items.
constexpr int kPictureId = 7147;
constexpr int kTitleId = 7046;
constexpr int kClassId = 7203;
constexpr int kStandardId = 7210;
constexpr int kNewId = 7165;
constexpr int kModifyId = 7146;
constexpr int kViewId = 7150;
constexpr int kBrowseId = 7141;
constexpr int kPasteId = 57637;
constexpr int kSaveAsId = 7178;
constexpr int kSearchId = 7168;
constexpr int kCustomizeId = 7181;
constexpr int kExitId = 7377;
constexpr int kFieldTextId = 7065;
constexpr int kLibraryId = 7080;

// Messages.
constexpr unsigned kMsgOriginalMissing = 57349;
constexpr unsigned kMsgAlreadyStored = 57400;
constexpr unsigned kMsgChooseClass = 57401;
constexpr unsigned kMsgConversionFailed = 57403;
constexpr unsigned kMsgTemplateMissing = 57404;
constexpr unsigned kMsgNoTemplates = 57405;
constexpr unsigned kMsgGiveTitle = 57406;
constexpr unsigned kMsgCannotSaveHtml = 57407;
constexpr unsigned kMsgNoFile = 57408;
constexpr unsigned kMsgGiveTitleAndClass = 57410;
constexpr unsigned kMsgUploadFailed = 57413;
constexpr unsigned kMsgLinksLeft = 57432;
constexpr unsigned kMsgResolving = 57436;
constexpr unsigned kMsgLoading = 57437;
constexpr unsigned kMsgAcquiring = 57439;
constexpr unsigned kMsgTitleTooLong = 57475;
constexpr unsigned kMsgFileExists = 57383;

// The longest title, in characters, that OnTitleChange leaves in the box.
constexpr int kTitleLimit = 40;
constexpr auto kEditorStartPause = std::chrono::seconds(5);
constexpr auto kPastePause = std::chrono::seconds(1);

// The office documents kept behind pages, in the order they are looked for.
constexpr std::array<const wchar_t*, 4> kOfficeExtensions = {L"DOC", L"XLS", L"PPS", L"PPT"};

// One part of the customization key. The table drives the creation of the controls, their captions
// and their filling, and the pointer to member tells which part of xfCustomKeys a row shows.
struct KeyRow {
    int checkId;
    int editId; // 0: no text
    unsigned stringId;
    const wchar_t* text;
    xfCustomKeys::Part xfCustomKeys::*part;
};

const KeyRow kKeyRows[] = {
    {7204, 7055, 58049, L"File Video", &xfCustomKeys::m_displayFile},
    {7205, 7063, 58050, L"Formato Record", &xfCustomKeys::m_format},
    {7206, kFieldTextId, 58051, L"Campo", &xfCustomKeys::m_field},
    {7207, 0, 58052, L"Tasto Funzione", &xfCustomKeys::m_functionKey},
    {7208, 7073, 58053, L"Opzione", &xfCustomKeys::m_option},
    {7209, 7066, 58054, L"Funzione Menu", &xfCustomKeys::m_menuFunction},
    {7199, 7076, 58055, L"Sis.informativo", &xfCustomKeys::m_company},
    {7201, 7020, 58056, L"Lingua", &xfCustomKeys::m_language},
    {7200, 7078, 58057, L"Gruppo", &xfCustomKeys::m_group},
    {7202, 7014, 58005, L"Utente", &xfCustomKeys::m_user},
};

struct ButtonRow {
    int id;
    unsigned stringId;
    const wchar_t* text;
};

// The order here is the order in the grid, four to a row: kSearchId, at index 6, lands in row 1,
// column 2. An id added here also needs its handler in the commands table of BuildControls, or its
// button does nothing.
const ButtonRow kButtons[] = {
    {kNewId, 58129, L"&Nuovo"},          {kModifyId, 58130, L"&Modifica"},
    {kViewId, 58131, L"&Visualizza"},    {kBrowseId, 58132, L"&Sfoglia"},
    {kPasteId, 58133, L"&Incolla"},      {kSaveAsId, 58134, L"&Salva con Nome"},
    {kSearchId, 58137, L"&Cerca"},       {kCustomizeId, 58135, L"&Personalizzazione"},
};

// Labels and group boxes: item, string id, text.
const ButtonRow kLabels[] = {
    {7211, 58058, L"Operazioni"},           {7124, 58059, L"Estremi Funzione"},
    {7125, 58096, L"Estremi Manutenzione"}, {7145, 58060, L"Estremi Personalizzazione"},
    {7161, 58084, L"Classe"},               {7233, 58083, L"Titolo"},
    {7320, 58074, L"Utente Inserimento"},   {7321, 58075, L"Utente Aggiornamento"},
    {7325, 58095, L"Data/Ora  Immiss."},    {7326, 58098, L"Data/Ora Modifica"},
};

// The maintenance boxes: never filled.
constexpr std::array<int, 6> kMaintenanceIds = {7126, 7127, 7128, 7129, 7142, 7143};

// The three functions from here on hold replaceable hooks for the whole process. An empty one
// means the real thing: exec() for the runner, the Qt file dialogs for the two choosers.
xfHelpEditDialog::Runner& TheRunner() {
    static xfHelpEditDialog::Runner runner;
    return runner;
}
xfHelpEditDialog::FileChooser& TheFileChooser() {
    static xfHelpEditDialog::FileChooser chooser;
    return chooser;
}
xfHelpEditDialog::SaveChooser& TheSaveChooser() {
    static xfHelpEditDialog::SaveChooser chooser;
    return chooser;
}

// Without an environment a default-constructed configuration stands in, so callers need no null
// test.
const xfSessionConfig& Config() {
    static const xfSessionConfig none;
    za400UIEnvironmentControl* environment = xfGetUIEnvironment();
    return environment != nullptr ? environment->GetSessionConfig() : none;
}

// The extension of a path in upper case, without its dot; empty without one.
std::wstring UpperExtension(std::wstring_view path) {
    const std::size_t slash = path.find_last_of(L"/\\");
    const std::size_t dot = path.rfind(L'.');
    // A dot before the last separator belongs to a folder: in /KVH/12.A/GUIDE the dot is at 7 and
    // the slash at 9, so there is no extension.
    if (dot == std::wstring_view::npos || (slash != std::wstring_view::npos && dot < slash)) {
        return {};
    }
    return xfAsciiUpper(path.substr(dot + 1));
}

// The path without its extension.
std::wstring WithoutExtension(std::wstring_view path) {
    const std::size_t slash = path.find_last_of(L"/\\");
    const std::size_t dot = path.rfind(L'.');
    if (dot == std::wstring_view::npos || (slash != std::wstring_view::npos && dot < slash)) {
        return std::wstring(path);
    }
    // Only the last dot counts: /H/3/GUIDE.V2.DOC becomes /H/3/GUIDE.V2.
    return std::wstring(path.substr(0, dot));
}

// The text after the last separator.
std::wstring FileName(std::wstring_view path) {
    const std::size_t slash = path.find_last_of(L"/\\");
    // A path that ends in a separator gives an empty name.
    return std::wstring(slash == std::wstring_view::npos ? path : path.substr(slash + 1));
}

// Compares the whole extension, already in upper case: DOC is an office document here, DOCX is not
// and is archived as it stands.
bool IsOffice(const std::wstring& extension) {
    for (const wchar_t* office : kOfficeExtensions) {
        if (extension == office) {
            return true;
        }
    }
    return false;
}

bool IsHtml(const std::wstring& extension) {
    return extension == L"HTM" || extension == L"HTML";
}

void Tell(unsigned id, const wchar_t* text, xfMsgIcon icon = xfMsgIcon::Warning) {
    xfStringMessageBox(id, text, icon);
}

// The first local file the clipboard names: only a local file URL is taken.
std::wstring ClipboardFile() {
    // Other URLs and plain text on the clipboard are passed over; without a local file the answer
    // is empty and OnPaste does nothing.
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (data == nullptr) {
        return {};
    }
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) {
            return url.toLocalFile().toStdWString();
        }
    }
    return {};
}

} // namespace

xfHelpEditDialog::xfHelpEditDialog(QWidget* parent)
    : xfBaseDialog(kTemplateId, parent), m_exchange(std::make_unique<xfHelpExchange>()) {
    setModal(true);
    m_exchange->m_mode = xfHelpExchange::kModeNew;
    BuildControls();
}

// Defined here, where xfHelpExchange is a complete type, as destroying the unique_ptr needs it.
xfHelpEditDialog::~xfHelpEditDialog() = default;

void xfHelpEditDialog::SetKey(const xfCustomKeys& key) {
    m_exchange->m_key = key;
}

const xfCustomKeys& xfHelpEditDialog::GetKey() const {
    return m_exchange->m_key;
}

void xfHelpEditDialog::SetDescriptor(const xfKVHDC& descriptor) {
    m_exchange->m_descriptor.Copy(descriptor);
}

const xfKVHDC& xfHelpEditDialog::GetDescriptor() const {
    return m_exchange->m_descriptor;
}

xfKVHDC& xfHelpEditDialog::GetDescriptorForTest() {
    return m_exchange->m_descriptor;
}

const std::wstring& xfHelpEditDialog::GetDocumentPath() const {
    return m_exchange->m_documentPath;
}

// An installed runner replaces the modal loop, and its result is returned as the dialog's own.
int xfHelpEditDialog::DoModal() {
    if (TheRunner()) {
        return TheRunner()(*this);
    }
    return exec();
}

void xfHelpEditDialog::SetRunner(Runner runner) {
    TheRunner() = std::move(runner);
}

void xfHelpEditDialog::SetFileChooser(FileChooser chooser) {
    TheFileChooser() = std::move(chooser);
}

void xfHelpEditDialog::SetSaveChooser(SaveChooser chooser) {
    TheSaveChooser() = std::move(chooser);
}

bool xfHelpEditDialog::SendToHelpAgent(const xfKVHDC& descriptor) {
    return xfEditorHelpDocumentSender(m_model).SendToHelpAgent(descriptor);
}

xfKestrav400Session& xfHelpEditDialog::Session() {
    // The editor's own session on the environment's gateway, signed on as the environment's user.
    xfKestrav400Session& session = m_exchange->GetSession();
    za400EnvironmentControl* environment = xfGetEnvironment();
    // The connection is made at the first need and tried again at each call while there is none.
    // The user and password are set only after the address was accepted, and before Connect. The
    // session is returned even when this fails, so callers judge by the result of their own
    // request.
    if (!session.HasConnection() && environment != nullptr && session.SetURL(environment->GetCgiUrl())) {
        session.SetUserName(environment->GetUser());
        session.SetPassword(environment->GetPassword());
        session.Connect();
    }
    return session;
}

// ---------------------------------------------------------------------------------------------------------
// Controls

void xfHelpEditDialog::BuildControls() {
    // The id goes into the "controlId" property, the one mark put on a widget here. The GetDlgItem
    // lookups further down have to find the controls by these ids.
    const auto tag = [](QWidget* widget, int id) {
        widget->setProperty("controlId", id);
        return widget;
    };
    auto* grid = new QGridLayout(this);

    auto* subject = new QGroupBox(QStringLiteral("Estremi Funzione"), this);
    tag(subject, 7124);
    auto* subjectGrid = new QGridLayout(subject);
    int row = 0;
    for (const KeyRow& key : kKeyRows) {
        auto* check = new QCheckBox(QString::fromWCharArray(key.text), subject);
        tag(check, key.checkId);
        // The parts of the key are shown, not edited, in this dialog; OnCustomize changes them
        // through a dialog of their own.
        check->setEnabled(false);
        subjectGrid->addWidget(check, row, 0);
        if (key.editId != 0) {
            auto* edit = new QLineEdit(subject);
            tag(edit, key.editId);
            edit->setReadOnly(true);
            subjectGrid->addWidget(edit, row, 1);
        }
        ++row;
    }
    auto* standard = new QCheckBox(QStringLiteral("Funzione Standard"), subject);
    tag(standard, kStandardId);
    // clicked comes from the user alone, not from setChecked, so filling the box in DoDataExchange
    // does not write back into the key.
    connect(standard, &QCheckBox::clicked, this,
            [this](bool on) { m_exchange->m_key.m_standardFunction = on; });
    subjectGrid->addWidget(standard, row++, 0);
    auto* library = new QLineEdit(subject);
    tag(library, kLibraryId);
    library->setReadOnly(true);
    subjectGrid->addWidget(library, row++, 1);
    grid->addWidget(subject, 0, 0, 3, 1);

    auto* picture = new QLabel(this);
    tag(picture, kPictureId);
    picture->setFixedSize(40, 40);
    picture->setAlignment(Qt::AlignCenter);
    grid->addWidget(picture, 0, 1);

    auto* documentBox = new QGroupBox(this);
    auto* documentGrid = new QGridLayout(documentBox);
    auto* titleLabel = new QLabel(QStringLiteral("Titolo"), documentBox);
    tag(titleLabel, 7233);
    auto* title = new QLineEdit(documentBox);
    tag(title, kTitleId);
    titleLabel->setBuddy(title);
    // textChanged also fires when code sets the text, which is why DoDataExchange and
    // OnTitleChange block the signals around setText.
    connect(title, &QLineEdit::textChanged, this, [this] { OnTitleChange(); });
    auto* classLabel = new QLabel(QStringLiteral("Classe"), documentBox);
    tag(classLabel, 7161);
    auto* classes = new QComboBox(documentBox);
    tag(classes, kClassId);
    connect(classes, &QComboBox::currentIndexChanged, this, [this] { OnClassChange(); });
    documentGrid->addWidget(titleLabel, 0, 0);
    documentGrid->addWidget(title, 0, 1);
    documentGrid->addWidget(classLabel, 1, 0);
    documentGrid->addWidget(classes, 1, 1);
    grid->addWidget(documentBox, 0, 2);

    auto* maintenance = new QGroupBox(QStringLiteral("Estremi Manutenzione"), this);
    tag(maintenance, 7125);
    auto* maintenanceGrid = new QGridLayout(maintenance);
    // The labels get no text here; SetTexts fills them from kLabels, which has the same four ids.
    const ButtonRow maintenanceLabels[] = {{7320, 0, nullptr}, {7321, 0, nullptr}, {7325, 0, nullptr},
                                           {7326, 0, nullptr}};
    for (int i = 0; i < 4; ++i) {
        auto* label = new QLabel(maintenance);
        tag(label, maintenanceLabels[i].id);
        maintenanceGrid->addWidget(label, i, 0);
    }
    for (std::size_t i = 0; i < kMaintenanceIds.size(); ++i) {
        auto* edit = new QLineEdit(maintenance);
        tag(edit, kMaintenanceIds[i]);
        edit->setReadOnly(true);
        // Four boxes go down the first column and the rest into the second: box 5 lands in row 1,
        // column 2.
        maintenanceGrid->addWidget(edit, static_cast<int>(i % 4), 1 + static_cast<int>(i / 4));
    }
    grid->addWidget(maintenance, 1, 2);

    auto* operations = new QGroupBox(QStringLiteral("Operazioni"), this);
    tag(operations, 7211);
    auto* operationsGrid = new QGridLayout(operations);
    int index = 0;
    for (const ButtonRow& button : kButtons) {
        auto* push = new QPushButton(QString::fromWCharArray(button.text), operations);
        tag(push, button.id);
        // Without this, Enter in the title would press one of the buttons, as QDialog makes its
        // push buttons auto-default.
        push->setAutoDefault(false);
        operationsGrid->addWidget(push, index / 4, index % 4);
        ++index;
    }
    grid->addWidget(operations, 2, 2);
    const std::pair<int, void (xfHelpEditDialog::*)()> commands[] = {
        {kNewId, &xfHelpEditDialog::OnNew},       {kModifyId, &xfHelpEditDialog::OnModify},
        {kViewId, &xfHelpEditDialog::OnView},     {kBrowseId, &xfHelpEditDialog::OnBrowse},
        {kPasteId, &xfHelpEditDialog::OnPaste},   {kSaveAsId, &xfHelpEditDialog::OnSaveAs},
        {kSearchId, &xfHelpEditDialog::OnSearch}, {kCustomizeId, &xfHelpEditDialog::OnCustomize},
    };
    for (const auto& [id, handler] : commands) {
        // The buttons have to exist by now, since they are looked up by id.
        auto* push = qobject_cast<QPushButton*>(GetDlgItem(id));
        // The handler is copied into the lambda; a reference would point into the local table,
        // which is gone when the button is clicked.
        connect(push, &QPushButton::clicked, this, [this, handler = handler] { (this->*handler)(); });
    }
    auto* exit = new QPushButton(QStringLiteral("Esci/Archivia"), this);
    tag(exit, kExitId);
    exit->setAutoDefault(false);
    connect(exit, &QPushButton::clicked, this, [this] { OnCancel(); });
    grid->addWidget(exit, 3, 2, Qt::AlignRight);
}

void xfHelpEditDialog::SetTexts() {
    xfResourceString caption;
    caption.Load(kCaptionString, L"Kestrav400 - Gestione Funzioni di Aiuto in Linea");
    SetCaptionText(caption);
    setWindowTitle(QString::fromStdWString(caption));
    for (const KeyRow& key : kKeyRows) {
        SetItemText(key.checkId, key.stringId, key.text);
    }
    SetItemText(kStandardId, 58092, L"Funzione Standard");
    for (const ButtonRow& button : kButtons) {
        SetItemText(button.id, button.stringId, button.text);
    }
    for (const ButtonRow& label : kLabels) {
        SetItemText(label.id, label.stringId, label.text);
    }
    SetItemText(7130, 58097, L"Estremi Manutenzione");
}

void xfHelpEditDialog::Enable(int id, bool on) {
    if (QWidget* item = GetDlgItem(id)) {
        item->setEnabled(on);
    }
}

QString xfHelpEditDialog::ItemText(int id) const {
    if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(id))) {
        return edit->text();
    }
    return {};
}

// With save set, takes the title and the standard flag from the controls into the exchange; the
// class is not read here, so OnNew and OnClassChange take it from the combo box themselves.
// Otherwise fills the controls from the exchange, overwriting what they show. A change in a
// control must therefore reach the exchange before a call with false, or it is lost.
void xfHelpEditDialog::DoDataExchange(bool save) {
    xfCustomKeys& key = m_exchange->m_key;
    auto* title = qobject_cast<QLineEdit*>(GetDlgItem(kTitleId));
    auto* classes = qobject_cast<QComboBox*>(GetDlgItem(kClassId));
    if (save) {
        m_exchange->m_title = title->text().toStdWString();
        if (auto* standard = qobject_cast<QCheckBox*>(GetDlgItem(kStandardId))) {
            key.m_standardFunction = standard->isChecked();
        }
        return;
    }
    {
        // Without the two blockers, setText would run OnTitleChange and setCurrentIndex would run
        // OnClassChange, which calls this method again.
        const QSignalBlocker blockTitle(title);
        title->setText(QString::fromStdWString(m_exchange->m_title));
        const QSignalBlocker blockClasses(classes);
        const std::ptrdiff_t current = m_classes.Find(m_currentClass);
        classes->setCurrentIndex(static_cast<int>(current));
    }
    for (const KeyRow& row : kKeyRows) {
        const xfCustomKeys::Part& part = key.*(row.part);
        if (auto* check = qobject_cast<QCheckBox*>(GetDlgItem(row.checkId))) {
            check->setChecked(part.selected);
        }
        if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(row.editId))) {
            edit->setText(QString::fromStdWString(part.text));
        }
    }
    if (auto* standard = qobject_cast<QCheckBox*>(GetDlgItem(kStandardId))) {
        standard->setChecked(key.m_standardFunction);
    }
    if (auto* library = qobject_cast<QLineEdit*>(GetDlgItem(kLibraryId))) {
        library->setText(QString::fromStdWString(key.m_library));
    }
    for (const int id : kMaintenanceIds) {
        if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(id))) {
            edit->clear();
        }
    }
}

void xfHelpEditDialog::ShowPicture() {
    if (auto* picture = qobject_cast<QLabel*>(GetDlgItem(kPictureId))) {
        // An empty pixmap clears the picture left by an earlier file.
        picture->setPixmap(m_icon.isNull() ? QPixmap() : m_icon.pixmap(32, 32));
    }
}

// ---------------------------------------------------------------------------------------------------------
// Opening

bool xfHelpEditDialog::OnInitDialog() {
    xfBaseDialog::OnInitDialog();
    SetTexts();
    const xfSessionConfig& config = Config();
    xfCustomKeys& key = m_exchange->m_key;
    // The texts for user, group and language come from the session and replace those the caller's
    // key had; the selected flags stay as given.
    key.m_user.text = config.KVUSRI;
    key.m_group.text = config.KVGRPID;
    key.m_language.text = config.KVLANGID;
    m_exchange->m_displayFileCcsid = m_displayFileCcsid;
    // The classes come before any document is opened: LoadClasses sets m_classId, which is used to
    // build the host paths in OpenChangedDocument and ResolveDocument.
    LoadClasses();

    // From here on the change handlers act; until now OnTitleChange and OnClassChange returned at
    // once.
    m_opened = true;
    // The standard flag can be changed for a new document alone, and then only when the session's
    // KVADDHLS is not zero.
    Enable(kStandardId, config.KVADDHLS != 0 && m_mode == kModeNew);
    SetItemText(kExitId, m_mode == kModeDelete ? 58068 : 58175,
                m_mode == kModeDelete ? L"Elimina" : L"Esci/Archivia");

    // An existing document keeps its title, class and key. Modify, View, Save As and Exit stay
    // usable; for a deletion Modify is locked as well.
    if (m_mode == kModeChanged) {
        for (const int id : {kTitleId, kClassId, kNewId, kBrowseId, kFieldTextId, kCustomizeId, kPasteId,
                             kSearchId}) {
            Enable(id, false);
        }
        OpenChangedDocument();
    } else if (m_mode == kModeDelete) {
        for (const int id : {kTitleId, kClassId, kNewId, kModifyId, kBrowseId, kFieldTextId, kCustomizeId,
                             kStandardId, kPasteId, kSearchId}) {
            Enable(id, false);
        }
        (void)FetchDocumentPath();
        m_exchange->m_title = m_exchange->m_descriptor.m_title;
        // The extension is taken before ResolveDocument, so it is known even when the copy cannot
        // be fetched.
        m_extension = UpperExtension(m_exchange->m_documentPath);
        ResolveDocument();
    }
    // Tests both, as m_extension tells what the document is and m_localCopy what was fetched.
    // After a page was converted back both are DOC, and Save As stays enabled.
    if (IsHtml(m_extension) || IsHtml(UpperExtension(m_localCopy))) {
        Enable(kSaveAsId, false);
    }
    // Comes after the document was opened, since title, key and class are shown from what the
    // steps above left in the exchange.
    DoDataExchange(false);
    ShowPicture();
    FitToTexts();
    return true;
}

void xfHelpEditDialog::LoadClasses() {
    xfWaitCursor wait;
    const xfCustomKeys& key = m_exchange->m_key;
    // The folder library comes first; the key's library is used when there is none.
    const std::wstring& folder = key.m_folderLibrary.empty() ? key.m_library : key.m_folderLibrary;
    Session().GetHelpClasses(folder, m_classes);
    auto* box = qobject_cast<QComboBox*>(GetDlgItem(kClassId));
    // Adding the first item to an empty combo box changes its current index, which would otherwise
    // signal OnClassChange halfway through the loading.
    const QSignalBlocker block(box);
    box->clear();
    // m_currentClass points into m_classes, which has just been filled again, so the old pointer
    // is dropped before the new list is searched.
    m_currentClass = nullptr;
    for (std::size_t i = 0; i < m_classes.GetSize(); ++i) {
        const xfKVHCL* helpClass = m_classes.GetAt(i);
        box->addItem(QString::fromStdWString(helpClass->m_code));
        // The first class with the descriptor's id wins. When none has it, the first class of the
        // list is taken below; with an empty list m_currentClass stays null, and OnNew, OnBrowse,
        // OnPaste and Archive refuse to go on.
        if (helpClass->m_id == m_exchange->m_descriptor.m_helpClass && m_currentClass == nullptr) {
            m_currentClass = m_classes.GetAt(i);
        }
    }
    if (m_currentClass == nullptr && !m_classes.IsEmpty()) {
        m_currentClass = m_classes.GetAt(0);
    }
    box->setCurrentIndex(static_cast<int>(m_classes.Find(m_currentClass)));
    if (m_currentClass != nullptr) {
        m_exchange->m_classId = m_currentClass->m_id;
    }
}

// Asks the host for the document of the descriptor's key and leaves its path in
// m_exchange->m_documentPath. Returns 1 for a size above zero, else 0; the path is set in both
// cases.
int xfHelpEditDialog::FetchDocumentPath() {
    const xfKVHDC& descriptor = m_exchange->m_descriptor;
    std::wstring path = descriptor.m_path;
    const long size = Session().GetHelpDocument(Config(), descriptor.m_key,
                                                               m_exchange->m_key.m_library, path);
    // The call may have emptied the path; the descriptor's own path is then used.
    if (path.empty()) {
        path = descriptor.m_path;
    }
    m_exchange->m_documentPath = path;
    return size > 0 ? 1 : 0;
}

// Finds the file to edit for an existing document. A standard help is stored as a page made from
// an office document, so the office source is looked for first and the page is converted back only
// when there is none. In the other cases the document itself is fetched.
void xfHelpEditDialog::OpenChangedDocument() {
    (void)FetchDocumentPath();
    m_exchange->m_title = m_exchange->m_descriptor.m_title;
    const std::wstring fetched = m_exchange->m_documentPath;
    m_extension = UpperExtension(fetched);
    if (!m_exchange->m_key.m_standardFunction || !IsHtml(m_extension)) {
        ResolveDocument();
        return;
    }
    // The office document behind a page is kept in the edit folder.
    const std::wstring& help = Config().KVHPTH;
    const std::wstring name = WithoutExtension(FileName(fetched));
    std::wstring editBase;
    if (!help.empty()) {
        // With KVHPTH "HLP", class 3 and a page GUIDE.HTM this gives /HLP/EDIT/3/GUIDE.
        // StoreAsHtml puts the source there and ArchiveDeletion removes it from there, so the
        // three must build the same path.
        editBase = L"/" + help + L"/EDIT/" + std::to_wstring(m_exchange->m_classId) + L"/" + name;
    } else {
        editBase = WithoutExtension(fetched);
        if (!editBase.empty() && editBase.front() == L'/') {
            // Without KVHPTH the edit folder is the page's own with an E before its first name:
            // /KVHLIB/3/GUIDE becomes /EKVHLIB/3/GUIDE.
            editBase.insert(1, L"E");
        }
    }
    for (const wchar_t* extension : kOfficeExtensions) {
        // ResolveDocument works on the path in the exchange, so each candidate is put there in
        // turn, and the one that could be fetched stays there.
        m_exchange->m_documentPath = editBase + L"." + extension;
        if (ResolveDocument() == xfObjectURL::kReady) {
            m_extension = extension;
            return;
        }
    }
    // None: the page itself, converted back into a document.
    m_exchange->m_documentPath = fetched;
    if (ResolveDocument() != xfObjectURL::kReady) {
        return;
    }
    const std::wstring page = m_localCopy;
    const std::wstring converted = WithoutExtension(page) + L".DOC";
    // On success the converted document replaces the page as the local copy, and the page is
    // deleted with its companion folder.
    if (m_exchange->ConvertToDocument(page, converted) == 1) {
        DeleteLocalHtml(page);
        m_localCopy = converted;
        // Names the document beside the page, /HLP/3/GUIDE.HTM giving /HLP/3/GUIDE.DOC.
        // StoreAsHtml later takes its file name alone to place the source in the edit folder.
        m_exchange->m_documentPath = WithoutExtension(fetched) + L".DOC";
        m_extension = L"DOC";
        std::error_code ec;
        m_fetchedTime = fs::last_write_time(xfToPath(m_localCopy), ec);
    } else {
        // The page stays as m_localCopy, so OnInitDialog disables Save As for it.
        Tell(kMsgOriginalMissing, L"Impossibile modificare l'help standard selezionato.\nDocumento originale "
                                  L"non disponibile.");
    }
}

std::wstring xfHelpEditDialog::CachePathOf(const std::wstring& hostPath) const {
    // Host paths name a file of the confined cache only: a per-source folder and a bare name.
    xfObjectURL reference(hostPath, m_exchange->m_key.m_folderLibrary);
    reference.SetRenameGif(0);
    std::wstring local;
    reference.FormatLocalCachePath(hostPath, local);
    // May be empty when the host path gives no cache file; the callers test for that before they
    // read or write.
    return local;
}

int xfHelpEditDialog::ResolveDocument() {
    xfWaitMessage wait(this);
    wait.SetMessage(xfLoadString(kMsgResolving, L"Risoluzione URL..."));
    xfHelpStorage storage(Config(), m_exchange->m_key.m_library);
    // The absolute path is written back into the exchange, so later steps such as the upload in
    // ArchiveChanged work on the path that was fetched.
    m_exchange->m_documentPath = storage.GetAbsolutePath(m_exchange->m_documentPath, m_exchange->m_classId);
    const std::wstring local = CachePathOf(m_exchange->m_documentPath);
    int state = xfObjectURL::kNotAvailable;
    if (!local.empty() &&
        Session().GetIfsObject(m_exchange->m_documentPath, xfToPath(local), false, false, false) >
            0) {
        state = xfObjectURL::kReady;
        // m_localCopy, the icon and the time change only after a successful fetch; a failed
        // attempt leaves the earlier values.
        m_localCopy = local;
        m_icon = xfDrawingAndFormatting::GetAssociatedIcon(local);
        // The copy's times become the moment of fetching: a later change is the user's.
        std::error_code ec;
        fs::last_write_time(xfToPath(local), fs::file_time_type::clock::now(), ec);
        // Read back from the file rather than kept from the clock, so that it has the file
        // system's own precision when ArchiveChanged compares it with a later time.
        m_fetchedTime = fs::last_write_time(xfToPath(local), ec);
        ShowPicture();
    }
    wait.Close();
    return state;
}

// ---------------------------------------------------------------------------------------------------------
// Commands

void xfHelpEditDialog::BuildDocumentPath() {
    // An existing document stays where the descriptor says; a path is made up for a new one alone.
    if (m_mode != kModeNew) {
        m_exchange->m_documentPath = m_exchange->m_descriptor.m_path;
        return;
    }
    // Without a class there is no folder, so the path remains as it was.
    if (m_currentClass == nullptr) {
        return;
    }
    xfHelpStorage storage(Config(), m_exchange->m_key.m_library);
    const std::wstring title = ItemText(kTitleId).toStdWString();
    // The extension of the local file counts when there is one, otherwise m_extension. OnNew
    // relies on this: it clears m_localCopy so that the template's extension is taken.
    const std::wstring extension = m_localCopy.empty() ? m_extension : UpperExtension(m_localCopy);
    m_exchange->m_documentPath =
        storage.MakeDocumentPath(m_currentClass->m_id, m_currentClass->m_path, title, m_chosenFileTitle, extension);
    // The folder is kept apart from the path because ArchiveNew and StoreAsHtml check it on the
    // host before they upload.
    m_exchange->m_hostFolder = storage.GetClassFolder(m_currentClass->m_id, m_currentClass->m_path);
}

// Starts a new document from a template of its class. The template is fetched straight into the
// cache file of the new document, so the editor opens a copy named after the document and the
// template is untouched.
void xfHelpEditDialog::OnNew() {
    if (m_mode != kModeNew) {
        return;
    }
    DoDataExchange(true);
    if (m_exchange->m_title.empty()) {
        Tell(kMsgGiveTitle, L"Specificare il titolo del documento.");
        return;
    }
    auto* box = qobject_cast<QComboBox*>(GetDlgItem(kClassId));
    // An index of -1, for no selection, is raised to 0 and so takes the first class; the null test
    // covers an empty list.
    if (xfKVHCL* selected = m_classes.GetAt(static_cast<std::size_t>(std::max(0, box->currentIndex())))) {
        m_currentClass = selected;
        m_exchange->m_classId = selected->m_id;
    }
    if (m_currentClass == nullptr) {
        Tell(kMsgGiveTitleAndClass, L"Specificare descrizione e classe del documento.");
        return;
    }
    std::vector<std::wstring> templates;
    if (m_exchange->ListTemplates(templates) == 0) {
        return;
    }
    if (templates.empty()) {
        Tell(kMsgNoTemplates, L"Nessun modello disponibile\nper la classe di documento selezionata.");
        return;
    }
    std::size_t chosen = 0;
    // A single template is taken without asking. The list's answer is checked against both ends,
    // so a dialog left without a choice ends the command here.
    if (templates.size() > 1) {
        xfHlpTmplLst list(this);
        list.SetTemplates(&templates);
        list.exec();
        if (list.GetAnswer() < 0 || static_cast<std::size_t>(list.GetAnswer()) >= templates.size()) {
            return;
        }
        chosen = static_cast<std::size_t>(list.GetAnswer());
    }
    const std::wstring& templatePath = templates[chosen];
    // The host names its templates by their paths; anything else names no file there.
    if (!templatePath.starts_with(L'/')) {
        Tell(kMsgTemplateMissing, L"Modello selezionato non disponibile.");
        return;
    }
    // A template's extension can differ from that of the document made from it, so it is mapped
    // before the path is built.
    m_extension = MapTemplateExtension(UpperExtension(templatePath));
    // Cleared before BuildDocumentPath, which would otherwise take the extension of the earlier
    // file instead of the template's.
    m_localCopy.clear();
    m_chosenFile.clear();
    BuildDocumentPath();
    const std::wstring local = CachePathOf(m_exchange->m_documentPath);
    if (local.empty() ||
        Session().GetIfsObject(templatePath, xfToPath(local), false, false, false) <= 0) {
        Tell(kMsgTemplateMissing, L"Modello selezionato non disponibile.");
        return;
    }
    m_localCopy = local;
    // m_cachePath remembers the copy made for a new document. The title may still change, and with
    // it the host path, while the local file keeps this name; ArchiveNew therefore goes back to
    // m_cachePath.
    m_cachePath = local;
    m_icon = xfDrawingAndFormatting::GetAssociatedIcon(local);
    ShowPicture();
    // Lets ArchiveNew pass its test for a missing file.
    m_created = true;
    OpenInEditor();
}

void xfHelpEditDialog::OnModify() {
    if (m_mode == kModeDelete) {
        return;
    }
    if (m_mode == kModeNew) {
        // Nothing was created or chosen yet: a cache file is named from title and class, and the
        // editor gets that path.
        if (m_localCopy.empty() && m_cachePath.empty() && m_chosenFile.empty()) {
            BuildDocumentPath();
            m_cachePath = CachePathOf(m_exchange->m_documentPath);
            m_localCopy = m_cachePath;
        } else if (!m_chosenFile.empty()) {
            // m_chosenFile is still set here when the copy in TakeChosenFile did not succeed; it
            // is tried again.
            CopySelectedFile();
        }
    }
    OpenInEditor();
}

void xfHelpEditDialog::OpenInEditor() {
    za400UIEnvironmentControl* environment = xfGetUIEnvironment();
    // One editor at a time: a second one would work on the same local copy.
    if (environment == nullptr || IsEditorRunning()) {
        return;
    }
    xfWaitMessage wait(this);
    wait.SetMessage(xfLoadString(kMsgLoading, L"Caricamento oggetto..."));
    if (m_localCopy.empty()) {
        m_localCopy = CachePathOf(m_exchange->m_documentPath);
    }
    if (m_localCopy.empty()) {
        return;
    }
    xfObjectURL reference(m_exchange->m_documentPath, m_exchange->m_key.m_folderLibrary);
    xfObjectLaunch launch = reference.GetLaunch();
    // The launch takes its settings from the host reference, but the program must open the local
    // copy, so both the object and the address are replaced.
    launch.object = m_localCopy;
    launch.currentUrl = m_localCopy;
    pid_t process = 0;
    // Editing, not viewing: the program's "/R" switch. The password travels in its environment.
    if (environment->StartEmbeddedObjectProgram(launch, true, process) == 1) {
        // 0 stands for no process to watch; IsEditorRunning then answers false.
        m_editorProcess = process > 0 ? process : 0;
        wait.Close();
        // Starting the process does not mean that its window is up. The pause comes after the
        // message has been closed.
        xfPause(kEditorStartPause);
    }
}

// Asks the launcher whether the editor's process still runs. Once it has ended its number is
// forgotten, so a process that later gets the same number is not taken for the editor.
// OpenInEditor and OnCancel depend on the answer.
bool xfHelpEditDialog::IsEditorRunning() {
    if (m_editorProcess <= 0) {
        return false;
    }
    if (xfGetProcessLauncher().GetExitCode(m_editorProcess) == xfProcessLauncher::kStillActive) {
        return true;
    }
    m_editorProcess = 0;
    return false;
}

void xfHelpEditDialog::OnView() {
    // Passes the descriptor, not the local copy being edited.
    SendToHelpAgent(m_exchange->m_descriptor);
}

void xfHelpEditDialog::OnBrowse() {
    if (m_mode != kModeNew) {
        return;
    }
    // Title and class are needed first because TakeChosenFile builds the host path from them. A
    // title of spaces counts as missing.
    if (ItemText(kTitleId).trimmed().isEmpty() || m_currentClass == nullptr) {
        Tell(kMsgGiveTitleAndClass, L"Specificare descrizione e classe del documento.");
        return;
    }
    const QString chosen = TheFileChooser()
                               ? TheFileChooser()(this)
                               : QFileDialog::getOpenFileName(this, QStringLiteral("Seleziona File Da Allegare"),
                                                              QDir::homePath(), QStringLiteral("Tutti i files (*)"));
    if (chosen.isEmpty()) {
        return;
    }
    // OnPaste ends in the same method, so a browsed file and a pasted one are treated alike.
    TakeChosenFile(chosen.toStdWString());
}

void xfHelpEditDialog::OnPaste() {
    if (m_mode != kModeNew) {
        return;
    }
    if (ItemText(kTitleId).trimmed().isEmpty() || m_currentClass == nullptr) {
        Tell(kMsgGiveTitleAndClass, L"Specificare descrizione e classe del documento.");
        return;
    }
    const std::wstring file = ClipboardFile();
    if (file.empty()) {
        return;
    }
    xfWaitMessage wait(this);
    wait.SetMessage(xfLoadString(kMsgAcquiring, L"Acquisizione file..."));
    TakeChosenFile(file);
    wait.Close();
    xfPause(kPastePause);
}

// Makes a file of the user's the new document. For /tmp/Guida.doc the extension is DOC and the
// file title Guida. The order matters: BuildDocumentPath reads the extension from m_localCopy and
// the file title, and CopySelectedFile derives its target from the path just built. A path that is
// no regular file changes nothing.
void xfHelpEditDialog::TakeChosenFile(const std::wstring& file) {
    std::error_code ec;
    if (!fs::is_regular_file(xfToPath(file), ec)) {
        return;
    }
    m_chosenFile = file;
    m_localCopy = file;
    m_extension = UpperExtension(file);
    m_chosenFileTitle = WithoutExtension(FileName(file));
    m_icon = xfDrawingAndFormatting::GetAssociatedIcon(file);
    ShowPicture();
    m_created = true;
    BuildDocumentPath();
    CopySelectedFile();
    DoDataExchange(false);
}

// Copies the chosen file into the cache under the name that goes with the document path. Returns
// true only when the copy was made; until then m_chosenFile stays set, so OnModify and ArchiveNew
// try again.
bool xfHelpEditDialog::CopySelectedFile() {
    if (m_chosenFile.empty()) {
        return false;
    }
    const std::wstring target = CachePathOf(m_exchange->m_documentPath);
    if (target.empty()) {
        return false;
    }
    std::error_code ec;
    // An error here needs no test of its own: without the folder the copy below fails.
    fs::create_directories(xfToPath(target).parent_path(), ec);
    if (!fs::copy_file(xfToPath(m_chosenFile), xfToPath(target), fs::copy_options::overwrite_existing, ec)) {
        return false;
    }
    // A copy made for an earlier choice is no one's document any more.
    if (!m_cachePath.empty() && m_cachePath != target) {
        // DeleteLocalCopy works on m_localCopy, so the earlier copy's path is put there for the
        // call and the present value restored.
        const std::wstring earlier = m_localCopy;
        m_localCopy = m_cachePath;
        DeleteLocalCopy();
        m_localCopy = earlier;
    }
    m_localCopy = target;
    m_cachePath = target;
    m_chosenFileTitle = WithoutExtension(FileName(target));
    // The original stays where it is, untouched; from now on the copy is the document.
    m_chosenFile.clear();
    return true;
}

void xfHelpEditDialog::OnSaveAs() {
    DoDataExchange(true);
    std::error_code ec;
    if (m_localCopy.empty() || !fs::is_regular_file(xfToPath(m_localCopy), ec)) {
        Tell(kMsgNoFile, L"Nessun file selezionato.");
        return;
    }
    // Tested here too, because a page can become the local copy by Browse or Paste after
    // OnInitDialog decided on the button.
    if (IsHtml(UpperExtension(m_localCopy))) {
        Tell(kMsgCannotSaveHtml, L"L'help selezionato non può essere salvato.");
        return;
    }
    const QString suggested = QDir::home().filePath(QString::fromStdWString(FileName(m_localCopy)));
    const QString chosen = TheSaveChooser()
                               ? TheSaveChooser()(this, suggested)
                               : QFileDialog::getSaveFileName(this, QStringLiteral("Salva Con Nome"), suggested,
                                                              QStringLiteral("Tutti i files (*)"));
    if (chosen.isEmpty()) {
        return;
    }
    const fs::path target = xfToPath(chosen.toStdWString());
    if (fs::exists(target, ec)) {
        // The copy below overwrites, so anything but OK to this question leaves the existing file
        // alone.
        if (xfStringMessageBox(kMsgFileExists, L"Il file esiste già: sovrascriverlo?", xfMsgIcon::Question,
                               xfMsgButtons::OkCancel) != IDOK) {
            return;
        }
    }
    fs::copy_file(xfToPath(m_localCopy), target, fs::copy_options::overwrite_existing, ec);
}

// Links documents that are already on the host to the present key. Each one found is put into the
// exchange and its rule is sent; nothing is uploaded and no document is registered. The rules the
// host accepted are copied into m_linkedRules, and one of them is enough to end the dialog with
// kResultLinked.
void xfHelpEditDialog::OnSearch() {
    if (m_mode != kModeNew) {
        return;
    }
    const std::vector<xfKVHDC> found =
        xfRunHelpSearch(this, &Session(), m_exchange->m_key, m_classes, m_model, this);
    bool linked = false;
    for (const xfKVHDC& document : found) {
        m_mode = kModeNew;
        m_exchange->m_title = document.m_title;
        m_exchange->m_documentPath = document.m_path;
        m_exchange->m_descriptor.m_key = document.m_key;
        m_exchange->m_descriptor.m_title = document.m_title;
        m_exchange->m_descriptor.m_path = document.m_path;
        // The found document's class, which may not be the one in the combo box. SendRule leaves
        // it as it is, while Prepare would overwrite it.
        m_exchange->m_classId = document.m_helpClass;
        // Only a rule the host wrote is handed to the caller.
        if (SendRule(xfHelpExchange::kModeNew)) {
            m_linkedRules.Add(std::make_unique<xfAttribute>(m_exchange->m_descriptor.m_attribute));
            linked = true;
        }
    }
    if (m_currentClass != nullptr) {
        // The exchange goes back to the class in the combo box, which matters when nothing was
        // linked and the dialog goes on.
        m_exchange->m_classId = m_currentClass->m_id;
    }
    if (linked) {
        m_result = kResultLinked;
        done(kIdOk);
    }
}

void xfHelpEditDialog::OnCustomize() {
    DoDataExchange(true);
    xfCustomizationKeyDialog dialog(this);
    dialog.GetKey() = m_exchange->m_key;
    // The flag is cleared on the way in, so after the dialog it tells whether the key was changed
    // this time.
    dialog.GetKey().m_changed = false;
    if (dialog.exec() == QDialog::Accepted && dialog.GetKey().m_changed) {
        // Keeps the key as it was before the first change. After changes from A to B and from B to
        // C, m_savedKey still holds A, the key whose rule ArchiveChanged has to withdraw.
        if (!m_savedKey.m_changed) {
            m_savedKey = m_exchange->m_key;
            m_savedKey.m_changed = true;
        }
        m_exchange->m_key.Copy(dialog.GetKey());
    }
    DoDataExchange(false);
}

void xfHelpEditDialog::OnTitleChange() {
    if (!m_opened || m_mode != kModeNew) {
        return;
    }
    auto* title = qobject_cast<QLineEdit*>(GetDlgItem(kTitleId));
    // A text of 41 characters brings the message and is cut back to the first 40. The blocker
    // keeps this setText from calling the handler again.
    if (title->text().size() > kTitleLimit) {
        xfStringMessageBox(kMsgTitleTooLong, L"Il titolo può essere al\n massimo di %d caratteri.",
                           xfMsgIcon::Warning, xfMsgButtons::Ok, {xfTraceArg(kTitleLimit)});
        const QSignalBlocker block(title);
        title->setText(title->text().left(kTitleLimit));
    }
    // The box is the title: what the dialog later writes back into it is what the user typed.
    m_exchange->m_title = title->text().toStdWString();
    // The title is part of what the host path is built from, so the path follows each change.
    BuildDocumentPath();
}

void xfHelpEditDialog::OnClassChange() {
    if (!m_opened) {
        return;
    }
    xfWaitCursor wait;
    auto* box = qobject_cast<QComboBox*>(GetDlgItem(kClassId));
    if (m_mode == kModeNew) {
        // Takes the typed title and the standard flag before the call with false at the end fills
        // the controls again.
        DoDataExchange(true);
        if (xfKVHCL* selected = m_classes.GetAt(static_cast<std::size_t>(std::max(0, box->currentIndex())))) {
            m_currentClass = selected;
            m_exchange->m_classId = selected->m_id;
            xfHelpStorage storage(Config(), m_exchange->m_key.m_library);
            Session().CheckIfsPath(storage.GetClassFolder(selected->m_id, selected->m_path));
        }
    }
    // Comes after m_currentClass was set, since both the path and the host folder depend on the
    // class.
    BuildDocumentPath();
    DoDataExchange(false);
}

// ---------------------------------------------------------------------------------------------------------
// Leaving and archiving

void xfHelpEditDialog::reject() {
    // QDialog calls reject for Esc and for closing the window, so neither can skip the question.
    // OnCancel leaves through done() instead of reject(), which would lead back here.
    OnCancel();
}

void xfHelpEditDialog::OnCancel() {
    // While the editor is open the file may still change, so the dialog neither closes nor asks.
    if (IsEditorRunning()) {
        return;
    }
    xfRlkm02ConfirmDialog confirm(this);
    confirm.exec();
    switch (confirm.GetChoice()) {
    case xfRlkm02ConfirmDialog::kSaveId: {
        bool stored = false;
        {
            xfWaitCursor wait;
            stored = Archive();
        }
        // Only what reached the host is reported; otherwise the user's work stays here to try again.
        if (stored) {
            // The dialog ends with kIdCancel here as it does when the work is abandoned; m_result
            // is what tells the two apart.
            m_result = kResultStored;
            done(kIdCancel);
            return;
        }
        break;
    }
    case xfRlkm02ConfirmDialog::kAbandonId:
        DeleteLocalCopy();
        done(kIdCancel);
        return;
    default:
        break;
    }
    // Reached when saving failed or neither choice was made. The dialog stays open with its
    // controls filled again, and for a new document the path is rebuilt, as an attempt to archive
    // may have rewritten it.
    DoDataExchange(false);
    BuildDocumentPath();
}

// Sets up the exchange for a document action, always with the class of the combo box when there is
// one.
void xfHelpEditDialog::Prepare(int mode) {
    m_exchange->m_mode = mode;
    m_exchange->m_displayFileCcsid = m_displayFileCcsid;
    if (m_currentClass != nullptr) {
        m_exchange->m_classId = m_currentClass->m_id;
    }
}

// Does not go through Prepare, because the class in the exchange must stand: OnSearch puts the
// found document's class there.
bool xfHelpEditDialog::SendRule(int mode) {
    m_exchange->m_mode = mode;
    m_exchange->m_displayFileCcsid = m_displayFileCcsid;
    return m_exchange->SendRuleAction();
}

bool xfHelpEditDialog::SendDocument(int mode) {
    Prepare(mode);
    return m_exchange->SendDocumentAction();
}

// Takes the last input from the controls and runs the step for the mode. A class is required in
// all modes, deletion included. False keeps the dialog open in OnCancel.
bool xfHelpEditDialog::Archive() {
    DoDataExchange(true);
    if (m_currentClass == nullptr) {
        Tell(kMsgChooseClass, L"Specificare la classe del documento.");
        return false;
    }
    switch (m_mode) {
    case kModeNew:
        return ArchiveNew();
    case kModeChanged:
        return ArchiveChanged();
    case kModeDelete:
        return ArchiveDeletion();
    default:
        return false;
    }
}

// Finds out by fetching: the object is downloaded into a temporary file that is removed again at
// once, and a result above zero means that it is there.
bool xfHelpEditDialog::HostHasObject(const std::wstring& hostPath) {
    const fs::path probe = xfGetTempFileName(L"@HE");
    if (probe.empty()) {
        return false;
    }
    const bool present = Session().GetIfsObject(hostPath, probe, false, false, false) > 0;
    std::error_code ec;
    fs::remove(probe, ec);
    return present;
}

// Reports a failure itself, so callers return without a message of their own.
bool xfHelpEditDialog::Upload(const std::wstring& localFile, const std::wstring& hostPath) {
    if (Session().PostFile(xfToPath(localFile), hostPath, false) == 1) {
        return true;
    }
    Tell(kMsgUploadFailed, L"Errore durante il salvataggio dell'oggetto.", xfMsgIcon::Error);
    return false;
}

// Stores a new document: the object goes up first, then the document is registered, then its rule
// is sent. The local copy is deleted only after all three, so a failure leaves the user's work in
// place.
bool xfHelpEditDialog::ArchiveNew() {
    BuildDocumentPath();
    const std::wstring& help = Config().KVHPTH;
    if (!help.empty()) {
        // With KVHPTH "HLP", class 3 and the name GUIDE.DOC the path becomes /HLP/3/GUIDE.DOC;
        // just the file name is kept from the path built before.
        m_exchange->m_documentPath = L"/" + help + L"/" + std::to_wstring(m_currentClass->m_id) + L"/" +
                                     FileName(m_exchange->m_documentPath);
    }
    if (!m_created && m_chosenFile.empty() && m_cachePath.empty()) {
        Tell(kMsgNoFile, L"Nessun file selezionato.");
        return false;
    }
    if (!m_chosenFile.empty()) {
        CopySelectedFile();
    } else if (!m_cachePath.empty()) {
        // Goes back to the copy made for this document, whatever m_localCopy names by now.
        m_localCopy = m_cachePath;
    }
    std::error_code ec;
    if (m_localCopy.empty() || !fs::is_regular_file(xfToPath(m_localCopy), ec)) {
        Tell(kMsgNoFile, L"Nessun file selezionato.");
        return false;
    }
    m_extension = UpperExtension(m_localCopy);
    // A standard help is stored as a page with its office source beside it. StoreAsHtml does all
    // the remaining steps for it, registration included.
    if (m_exchange->m_key.m_standardFunction && IsOffice(m_extension)) {
        return StoreAsHtml(true);
    }
    Session().CheckIfsPath(m_exchange->m_hostFolder);
    // Tested before the upload, so that a document of the same name already on the host is not
    // overwritten.
    if (HostHasObject(m_exchange->m_documentPath)) {
        Tell(kMsgAlreadyStored, L"L'oggetto è già presente in archivio.\nImpostare un nome diverso.",
             xfMsgIcon::Error);
        return false;
    }
    if (!Upload(m_localCopy, m_exchange->m_documentPath)) {
        return false;
    }
    // The rule is sent only when the document was registered, as the second call is skipped after
    // a failure of the first.
    if (!SendDocument(xfHelpExchange::kModeNew) || !SendRule(xfHelpExchange::kModeNew)) {
        Tell(kMsgUploadFailed, L"Errore durante il salvataggio dell'oggetto.", xfMsgIcon::Error);
        return false;
    }
    DoDataExchange(false);
    DeleteLocalCopy();
    return true;
}

bool xfHelpEditDialog::ArchiveChanged() {
    m_extension = UpperExtension(m_localCopy);
    const xfCustomKeys& key = m_exchange->m_key;
    bool stored = true;
    if (key.m_standardFunction && IsOffice(m_extension)) {
        const std::wstring& help = Config().KVHPTH;
        const std::wstring classId = std::to_wstring(m_exchange->m_classId);
        // BuildDocumentPath sets the host folder for new documents alone, so it is made here: for
        // class 3 it is /HLP/3 with KVHPTH "HLP", or /KVHLIB/3 with no KVHPTH and the folder
        // library LIB.
        m_exchange->m_hostFolder =
            help.empty() ? L"/KVH" + key.m_folderLibrary + L"/" + classId : L"/" + help + L"/" + classId;
        // No presence test, since the page being replaced is the document's own.
        stored = StoreAsHtml(false);
        if (!stored) {
            return false;
        }
    } else if (!m_localCopy.empty()) {
        std::error_code ec;
        const fs::file_time_type modified = fs::last_write_time(xfToPath(m_localCopy), ec);
        // m_fetchedTime was read right after the fetch, so a later time means that the user saved
        // something; an unchanged copy is not uploaded. After a failed upload the method returns
        // before the copy is deleted.
        if (!ec && modified > m_fetchedTime && !Upload(m_localCopy, m_exchange->m_documentPath)) {
            return false;
        }
        DeleteLocalCopy();
    }
    if (m_savedKey.m_changed) {
        // A copy is needed: key is a reference to m_exchange->m_key, which the next line
        // overwrites with the saved key. The old rule is withdrawn under the saved key, then the
        // new one is sent under this copy.
        const xfCustomKeys newKey = key;
        m_exchange->m_key = m_savedKey;
        m_exchange->m_key.m_changed = false;
        SendRule(xfHelpExchange::kModeDelete);
        m_exchange->m_key = newKey;
        SendRule(xfHelpExchange::kModeNew);
    }
    SendDocument(xfHelpExchange::kModeNew);
    // SendDocument left its own mode in the exchange; the dialog's mode is put back.
    m_exchange->m_mode = xfHelpExchange::kModeChanged;
    return stored;
}

bool xfHelpEditDialog::ArchiveDeletion() {
    xfWaitMessage wait(this);
    wait.SetMessage(xfLoadString(kMsgLinksLeft, L"Verifica link residui..."));
    xfHelpStorage storage(Config(), m_exchange->m_key.m_library);
    m_exchange->m_documentPath = storage.GetAbsolutePath(m_exchange->m_documentPath, m_exchange->m_classId);
    const std::wstring extension = UpperExtension(m_exchange->m_documentPath);
    // The rule goes first. If the host refuses that, nothing else is touched and the local copy
    // stays too.
    if (!SendRule(xfHelpExchange::kModeDelete)) {
        wait.Close();
        return false;
    }
    // When the exchange says no, only the rule has been removed and the document remains on the
    // host.
    if (m_exchange->CanDeleteDocument()) {
        Session().RemoveIfsObject(m_exchange->m_documentPath);
        SendDocument(xfHelpExchange::kModeDelete);
        if (m_exchange->m_key.m_standardFunction && IsHtml(extension)) {
            m_exchange->DeleteHostHtmlFolder();
            const std::wstring& help = Config().KVHPTH;
            const std::wstring name = WithoutExtension(FileName(m_exchange->m_documentPath));
            std::wstring editBase;
            if (!help.empty()) {
                // The same edit folder as in OpenChangedDocument: /HLP/EDIT/3/GUIDE with KVHPTH,
                // /EKVHLIB/3/GUIDE without.
                editBase = L"/" + help + L"/EDIT/" + std::to_wstring(m_exchange->m_classId) + L"/" + name;
            } else {
                editBase = WithoutExtension(m_exchange->m_documentPath);
                if (!editBase.empty() && editBase.front() == L'/') {
                    editBase.insert(1, L"E");
                }
            }
            for (const wchar_t* office : {L".DOC", L".XLS", L".PPS", L".PPT"}) {
                // The page's path does not tell which kind of source it was made from, so all four
                // are removed.
                Session().RemoveIfsObject(editBase + office);
            }
            if (IsHtml(UpperExtension(m_localCopy))) {
                DeleteLocalHtml(m_localCopy);
            }
        }
    }
    wait.Close();
    DeleteLocalCopy();
    return true;
}

// Converts the office document to a page and stores both on the host, the page in the class folder
// and the source in the edit folder. With presenceCheck an existing page of that name stops it. A
// new document is also registered here; for a changed one ArchiveChanged does that afterwards.
bool xfHelpEditDialog::StoreAsHtml(bool presenceCheck) {
    const std::wstring& help = Config().KVHPTH;
    std::wstring editFolder;
    if (!help.empty()) {
        editFolder = L"/" + help + L"/EDIT/" + std::to_wstring(m_exchange->m_classId);
    } else {
        editFolder = m_exchange->m_hostFolder;
        if (!editFolder.empty()) {
            // The folder without KVHPTH: /KVHLIB/3 gives /EKVHLIB/3.
            editFolder.insert(1, L"E");
        }
    }
    xfKestrav400Session& session = Session();
    session.CheckIfsPath(editFolder);
    session.CheckIfsPath(m_exchange->m_hostFolder);

    const std::wstring localPage = WithoutExtension(m_localCopy) + L".HTM";
    const std::wstring documentName = FileName(m_exchange->m_documentPath);
    // For GUIDE.DOC in host folder /HLP/3 the page is /HLP/3/GUIDE.HTM and the source
    // /HLP/EDIT/3/GUIDE.DOC.
    const std::wstring hostPage = m_exchange->m_hostFolder + L"/" + WithoutExtension(documentName) + L".HTM";
    const std::wstring officePlace = editFolder + L"/" + documentName;

    if (m_exchange->ConvertToHtml(m_localCopy, localPage) != 1) {
        Tell(kMsgConversionFailed, L"Errore nella conversione html.", xfMsgIcon::Error);
        return false;
    }
    // The local page already exists at this point, so it is deleted before leaving; the office
    // copy stays for another try under a different title.
    if (presenceCheck && HostHasObject(hostPage)) {
        DeleteLocalHtml(localPage);
        Tell(kMsgAlreadyStored, L"L'oggetto è già presente in archivio.\nImpostare un nome diverso.",
             xfMsgIcon::Error);
        return false;
    }
    const std::wstring previousPath = m_exchange->m_documentPath;
    // The page, not the office file, is what gets registered as the document. The old path is kept
    // because another attempt takes the office file's name from it, so a failed upload puts it
    // back.
    m_exchange->m_documentPath = hostPage;
    m_exchange->m_title = ItemText(kTitleId).toStdWString();
    // The page and the office source go up first; a failed upload stops before anything is registered.
    if (m_exchange->UploadHtml(hostPage, xfToPath(localPage)) != 1) {
        DeleteLocalHtml(localPage);
        m_exchange->m_documentPath = previousPath;
        Tell(kMsgUploadFailed, L"Errore durante il salvataggio dell'oggetto.", xfMsgIcon::Error);
        return false;
    }
    if (!Upload(m_localCopy, officePlace)) {
        DeleteLocalHtml(localPage);
        m_exchange->m_documentPath = previousPath;
        return false;
    }
    // The page was just a means for the upload; the office document remains as m_localCopy until
    // the end.
    DeleteLocalHtml(localPage);
    if (m_mode == kModeNew && (!SendDocument(xfHelpExchange::kModeNew) || !SendRule(xfHelpExchange::kModeNew))) {
        Tell(kMsgUploadFailed, L"Errore durante il salvataggio dell'oggetto.", xfMsgIcon::Error);
        return false;
    }
    DoDataExchange(false);
    DeleteLocalCopy();
    return true;
}

// Deletes a local page together with the folder of its companion files. Without an environment, or
// for a page outside the objects cache, it does nothing, so a page in the user's own folders is
// left alone.
void xfHelpEditDialog::DeleteLocalHtml(const std::wstring& localPage) {
    const fs::path page = xfToPath(localPage);
    za400EnvironmentControl* environment = xfGetEnvironment();
    if (environment == nullptr || !xfIsWithinFolder(environment->GetObjectsCacheDirectory(), localPage)) {
        return;
    }
    xfDeleteFile(page);
    const fs::path companion = GetLocalCompanionFolder(page);
    std::error_code ec;
    // is_directory follows links, so a link is ruled out separately: the recursive removal is for
    // a real folder.
    if (fs::is_directory(companion, ec) && !fs::is_symlink(companion, ec)) {
        fs::remove_all(companion, ec);
    }
}

void xfHelpEditDialog::DeleteLocalCopy() {
    // Only a copy in the objects cache is ours to delete; a chosen original never is.
    za400EnvironmentControl* environment = xfGetEnvironment();
    if (m_localCopy.empty() || environment == nullptr ||
        !xfIsWithinFolder(environment->GetObjectsCacheDirectory(), m_localCopy)) {
        return;
    }
    // m_localCopy keeps the path after the file is gone; code that goes on using it must check
    // that the file exists, as ArchiveNew and OnSaveAs do.
    xfDeleteFile(xfToPath(m_localCopy));
}

/*
 * Runs the attachment dialog over record format KVT2 of a host answer: it reads the record, lets
 * the user attach, create or edit a document, stores the file on the host and posts the record
 * back. The constructor builds the controls before it reads the answer; OnInitDialog then loads
 * the classes, fills the controls and applies the mode. ExchangeData moves values between
 * controls, members and record fields, so AttachFile, for one, calls it before and after changing
 * state. m_documentPath names the host document, m_localCopyPath the local file. Storing comes
 * before SendAnswer, so a failed upload leaves the dialog open.
 */
#include "xfRlkm02Dialog.h"

#include "xfClQuote.h"
#include "xfClock.h"
#include "xfComponents.h"
#include "xfDisplayFile.h"
#include "xfDocumentNames.h"
#include "xfDrawingAndFormatting.h"
#include "xfFieldServices.h"
#include "xfFileHelpers.h"
#include "xfFormatController.h"
#include "xfFormatModel.h"
#include "xfHlpTmplLst.h"
#include "xfJobModel.h"
#include "xfKestrav400Request.h"
#include "xfKestrav400Response.h"
#include "xfKestrav400Session.h"
#include "xfLinkRecords.h"
#include "xfMessageBox.h"
#include "xfObjectURL.h"
#include "xfPathConfinement.h"
#include "xfProcess.h"
#include "xfResourceString.h"
#include "xfRlkm02ConfirmDialog.h"
#include "xfSessionTexts.h"
#include "xfTempNames.h"
#include "xfText.h"
#include "xfTrace.h"
#include "xfWaitCursor.h"
#include "xfWaitMessage.h"
#include "za400UIEnvironmentControl.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QShortcut>
#include <QTimerEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <fstream>

namespace fs = std::filesystem;

namespace {

constexpr unsigned kCaptionString = 58102;
constexpr unsigned kMsgResolvingUrl = 57436;
// Field looks names up in this one format. An answer without it leaves m_record null, which Field,
// ArchiveDocument and OnCancel each test for.
constexpr const wchar_t* kRecordFormat = L"KVT2";

// The mode texts of "XXXDSFLD" and the caption suffix of each mode.
struct ModeText {
    // Compared with the trimmed field text as a whole, so a mode is recognised only by an exact
    // match.
    const wchar_t* field;
    unsigned stringId;
    const wchar_t* caption;
};
// An entry's index becomes m_mode: "NUOVA REVISIONE" gives 2. The order therefore has to agree
// with the kMode constants that the switches test.
constexpr ModeText kModes[] = {
    {L"MODIFICA", 58152, L"MODIFICA"},
    {L"AGGIUNTA", 58151, L"AGGIUNTA"},
    {L"NUOVA REVISIONE", 58153, L"NUOVA REVISIONE"},
    {L"ANNULLAMENTO", 58154, L"ELIMINAZIONE"},
};

// How a control and a field of "KVT2" exchange their values.
enum class Exchange { Text, YesNo, OneZero, Masked };
struct Binding {
    int control;
    const wchar_t* field;
    // Text copies the string, YesNo turns a check box into S or N, OneZero into 1 or 0, and Masked
    // leaves out a field holding 0 and an edit without digits.
    Exchange kind;
};
// In the order the exchange runs.
constexpr Binding kBindings[] = {
    {xfRlkm02Dialog::kDescriptionEdit, L"DEXDSDLK", Exchange::Text},
    {xfRlkm02Dialog::kKeyword1Edit, L"DEXKWDL1", Exchange::Text},
    {xfRlkm02Dialog::kKeyword2Edit, L"DEXKWDL2", Exchange::Text},
    {xfRlkm02Dialog::kKeyword3Edit, L"DEXKWDL3", Exchange::Text},
    {xfRlkm02Dialog::kSortKeyEdit, L"DEXLKORR", Exchange::Text},
    {xfRlkm02Dialog::kPrivateCheck, L"DEXLKPVT", Exchange::YesNo},
    {xfRlkm02Dialog::kRevisionCheck, L"DEXLKRPD", Exchange::OneZero},
    {xfRlkm02Dialog::kAlignCheck, L"DEXLKAGL", Exchange::YesNo},
    {xfRlkm02Dialog::kRevisionEdit, L"DEXLIVME", Exchange::Masked},
    {xfRlkm02Dialog::kEnteredDateEdit, L"DERDATEI", Exchange::Masked},
    {xfRlkm02Dialog::kEnteredTimeEdit, L"DEXTIMEI", Exchange::Masked},
    {xfRlkm02Dialog::kUpdatedDateEdit, L"DERDATEU", Exchange::Masked},
    {xfRlkm02Dialog::kUpdatedTimeEdit, L"DEXTIMEU", Exchange::Masked},
    {xfRlkm02Dialog::kTitleEdit, L"DEXDSLNK", Exchange::Text},
    {xfRlkm02Dialog::kEnteredByEdit, L"DEXUSERI", Exchange::Text},
    {xfRlkm02Dialog::kUpdatedByEdit, L"DEXUSERU", Exchange::Text},
    {xfRlkm02Dialog::kDocumentPathEdit, L"DEXPALNK", Exchange::Text},
    {xfRlkm02Dialog::kClassCodeEdit, L"DEXCLSDO", Exchange::Text},
};

// The edits whose text has a limit, with the message that names it.
struct Limit {
    int control;
    // Counted as QString counts, in UTF-16 units.
    int length;
    unsigned messageId;
    // The %d in the text is filled from length, which LimitText passes along with the message.
    const wchar_t* text;
};
constexpr const wchar_t* kTextDescriptionTooLong = L"La descrizione può essere al\n massimo di %d caratteri.";
constexpr const wchar_t* kTextTitleTooLong = L"Il titolo può essere al\n massimo di %d caratteri.";
constexpr Limit kLimits[] = {
    {xfRlkm02Dialog::kDescriptionEdit, 80, xfRlkm02Dialog::kMsgDescriptionTooLong, kTextDescriptionTooLong},
    {xfRlkm02Dialog::kKeyword1Edit, 20, xfRlkm02Dialog::kMsgDescriptionTooLong, kTextDescriptionTooLong},
    {xfRlkm02Dialog::kKeyword2Edit, 20, xfRlkm02Dialog::kMsgDescriptionTooLong, kTextDescriptionTooLong},
    {xfRlkm02Dialog::kKeyword3Edit, 20, xfRlkm02Dialog::kMsgDescriptionTooLong, kTextDescriptionTooLong},
    {xfRlkm02Dialog::kSortKeyEdit, 10, xfRlkm02Dialog::kMsgDescriptionTooLong, kTextDescriptionTooLong},
};
// Kept out of kLimits because the title's handler acts in add mode only and has to rebuild the
// archive path as well.
constexpr int kTitleLimit = 40;

// Trailing blanks of a host field dropped.
std::wstring Trimmed(std::wstring text) {
    // The search runs backwards to the last character that is no blank, and base() is the position
    // just after it. "AB  " is cut to "AB"; in a text of blanks nothing is found, base() is the
    // beginning and the whole text goes. Leading blanks stay.
    text.erase(std::find_if(text.rbegin(), text.rend(), [](wchar_t c) { return c != L' '; }).base(),
               text.end());
    return text;
}

// The folder of the service files (files the host program names on this computer); empty without one.
std::wstring ServiceFilesFolder() {
    // An environment of another type makes the cast null, and the folder is then empty.
    auto* environment = dynamic_cast<za400UIEnvironmentControl*>(xfGetEnvironment());
    return environment != nullptr ? environment->GetServiceFilesDirectory() : std::wstring();
}

} // namespace

// BuildControls runs first so that InitFromResponse finds the icon box when it draws the
// document's icon. The response is the caller's own: SendAnswer loads the host's next answer into
// it, and the caller goes on from there.
xfRlkm02Dialog::xfRlkm02Dialog(xfJobModel& job, xfKestrav400Session& session, xfKestrav400Response& response,
                               QWidget* parent)
    : xfBaseDialog(kTemplateId, parent), m_job(job), m_response(response),
      m_model(std::make_unique<xfFormatModel>()) {
    (void)session; // the job's session is the one the dialog talks to
    setModal(true);
    SetCaptionText(L"KESTRAV400 - GESTIONE ALLEGATI");
    BuildControls();
    InitFromResponse();
}

// Undoes what OnInitDialog did to the notification channel. m_notificationOff tells that
// OnInitDialog got that far, so a dialog destroyed before it was shown switches nothing.
xfRlkm02Dialog::~xfRlkm02Dialog() {
    m_timer.stop();
    // A run that never held the channel (a start by a single menu entry or a first command) is not made
    // to hold it now.
    if (m_notificationOff && m_notificationWasOn) {
        xfGetEnvironment()->EnableNotificationChannel(1);
    }
}

// ---------------------------------------------------------------------------
// Controls

void xfRlkm02Dialog::BuildControls() {
    // This id is the one GetDlgItem is later asked for. Edit, Enable, Show and the table of texts
    // in OnInitDialog all reach the controls through it, so a control added here needs a tag
    // before they can address it.
    const auto tag = [](QWidget* widget, int id) {
        widget->setProperty("controlId", id);
        return widget;
    };
    const auto label = [&](int id, QWidget* parent) { return tag(new QLabel(parent), id); };
    // A read-only edit still accepts setText, which is how ExchangeData fills the maintenance data
    // the user may not type.
    const auto edit = [&](int id, QWidget* parent, bool readOnly = false, const char* mask = nullptr) {
        auto* line = new QLineEdit(parent);
        tag(line, id);
        line->setReadOnly(readOnly);
        if (mask != nullptr) {
            line->setInputMask(QString::fromLatin1(mask));
        }
        return line;
    };
    const auto button = [&](int id, QWidget* parent) {
        auto* push = new QPushButton(parent);
        tag(push, id);
        // Push buttons in a QDialog are auto-default unless told otherwise, and the one with the
        // focus would take Enter away from the exit button.
        push->setAutoDefault(false);
        return push;
    };

    // Identity of the attachment.
    auto* identity = new QGroupBox(this);
    tag(identity, 7355);
    auto* identityGrid = new QGridLayout(identity);
    identityGrid->addWidget(label(7233, identity), 0, 0);
    identityGrid->addWidget(edit(kTitleEdit, identity), 0, 1, 1, 3);
    identityGrid->addWidget(label(7356, identity), 1, 0);
    // The mask takes one digit, a point and two digits, so 9.99 is the highest revision that can
    // be typed.
    auto* revision = edit(kRevisionEdit, identity, false, "9.99");
    revision->setMaximumWidth(60);
    identityGrid->addWidget(revision, 1, 1);
    identityGrid->addWidget(label(7359, identity), 2, 0);
    auto* classCode = edit(kClassCodeEdit, identity, true);
    classCode->setMaximumWidth(60);
    identityGrid->addWidget(classCode, 2, 1);
    auto* classes = new QComboBox(identity);
    tag(classes, kClassCombo);
    // Only the user's choice counts (the dialog's own selection of the record's class does not), and
    // choosing the class already shown counts too: that is how the first class of a new attachment is
    // chosen.
    connect(classes, &QComboBox::activated, this, [this](int) { OnSelectClass(); });
    identityGrid->addWidget(classes, 2, 2, 1, 2);
    identityGrid->setColumnStretch(3, 1);

    // Keywords.
    auto* keywords = new QGroupBox(this);
    tag(keywords, 7171);
    auto* keywordGrid = new QGridLayout(keywords);
    keywordGrid->addWidget(label(7330, keywords), 0, 0);
    keywordGrid->addWidget(edit(kDescriptionEdit, keywords), 0, 1, 1, 3);
    keywordGrid->addWidget(label(7360, keywords), 1, 0);
    keywordGrid->addWidget(edit(kKeyword1Edit, keywords), 1, 1);
    keywordGrid->addWidget(edit(kKeyword2Edit, keywords), 1, 2);
    keywordGrid->addWidget(edit(kKeyword3Edit, keywords), 1, 3);
    keywordGrid->addWidget(label(7361, keywords), 2, 0);
    keywordGrid->addWidget(edit(kSortKeyEdit, keywords), 2, 1);
    auto* inProgress = new QCheckBox(QStringLiteral("Revisione in corso"), keywords);
    tag(inProgress, kRevisionCheck);
    keywordGrid->addWidget(inProgress, 2, 2);
    keywordGrid->addWidget(tag(new QCheckBox(keywords), kPrivateCheck), 2, 3);

    // Maintenance data.
    auto* maintenance = new QGroupBox(this);
    tag(maintenance, 7125);
    auto* maintenanceGrid = new QGridLayout(maintenance);
    maintenanceGrid->addWidget(label(7238, maintenance), 0, 0);
    maintenanceGrid->addWidget(edit(kEnteredByEdit, maintenance, true), 0, 1);
    maintenanceGrid->addWidget(label(7325, maintenance), 0, 2);
    maintenanceGrid->addWidget(edit(kEnteredDateEdit, maintenance, true, "99/99/99"), 0, 3);
    // The mask supplies the separators: ExchangeData hands over bare digits such as 091500 and the
    // edit shows 09:15:00.
    maintenanceGrid->addWidget(edit(kEnteredTimeEdit, maintenance, true, "99:99:99"), 0, 4);
    maintenanceGrid->addWidget(label(7239, maintenance), 1, 0);
    maintenanceGrid->addWidget(edit(kUpdatedByEdit, maintenance, true), 1, 1);
    maintenanceGrid->addWidget(label(7326, maintenance), 1, 2);
    maintenanceGrid->addWidget(edit(kUpdatedDateEdit, maintenance, true, "99/99/99"), 1, 3);
    maintenanceGrid->addWidget(edit(kUpdatedTimeEdit, maintenance, true, "99:99:99"), 1, 4);

    // Path of the attachment, with its icon.
    auto* pathGroup = new QGroupBox(QStringLiteral("Percorso Allegato"), this);
    tag(pathGroup, 7130);
    auto* pathGrid = new QGridLayout(pathGroup);
    // The archive path is known by its label, as the user reads it.
    auto* archivedLabel = static_cast<QLabel*>(label(7358, pathGroup));
    QLineEdit* archivedPath = edit(kDocumentPathEdit, pathGroup, true);
    archivedLabel->setBuddy(archivedPath);
    pathGrid->addWidget(archivedLabel, 0, 0);
    pathGrid->addWidget(archivedPath, 0, 1);
    pathGrid->addWidget(label(7357, pathGroup), 1, 0);
    pathGrid->addWidget(edit(kFileToArchiveEdit, pathGroup), 1, 1);
    m_iconBox = new QLabel(pathGroup);
    tag(m_iconBox, kIconBox);
    m_iconBox->setFixedSize(32, 32);
    m_iconBox->setAlignment(Qt::AlignCenter);
    pathGrid->addWidget(m_iconBox, 0, 2, 2, 1);
    pathGrid->setColumnStretch(1, 1);

    // Alignment (a new revision only) and options.
    auto* align = new QGroupBox(this);
    tag(align, kAlignGroup);
    auto* alignLayout = new QVBoxLayout(align);
    alignLayout->addWidget(tag(new QCheckBox(align), kAlignCheck));
    auto* options = new QGroupBox(this);
    tag(options, kOptionsGroup);
    auto* optionsLayout = new QVBoxLayout(options);
    optionsLayout->addWidget(tag(new QCheckBox(options), kRefreshSourcesCheck));

    // The command buttons.
    auto* operations = new QGroupBox(this);
    tag(operations, 7211);
    auto* operationsLayout = new QVBoxLayout(operations);
    // The buttons get no text here. OnInitDialog sets it from its table, and ApplyMode afterwards
    // replaces it for some of them.
    for (const int id : {kNewButton, kBrowseButton, kSpoolButton, kScanButton, kPasteButton, kEditButton,
                         kViewButton, kSaveAsButton, kSendToButton}) {
        operationsLayout->addWidget(button(id, operations));
    }
    operationsLayout->addStretch(1);
    auto* exit = button(kExitButton, this);
    exit->setDefault(true);
    // Leaving and storing share this button; OnCancel asks which of the two is meant.
    connect(exit, &QPushButton::clicked, this, [this] { OnCancel(); });
    // The lookups below need the buttons to exist, so these connections come after the loop that
    // makes them.
    connect(qobject_cast<QPushButton*>(GetDlgItem(kBrowseButton)), &QPushButton::clicked, this,
            [this] { BrowseForFile(); });
    connect(qobject_cast<QPushButton*>(GetDlgItem(kPasteButton)), &QPushButton::clicked, this,
            [this] { OnPaste(); });
    const struct {
        int id;
        void (xfRlkm02Dialog::*handler)();
    } commands[] = {
        {kNewButton, &xfRlkm02Dialog::OnNew},       {kEditButton, &xfRlkm02Dialog::EditDocument},
        {kViewButton, &xfRlkm02Dialog::OnView},     {kSaveAsButton, &xfRlkm02Dialog::OnSaveAs},
        {kSendToButton, &xfRlkm02Dialog::OnSendTo}, {kSpoolButton, &xfRlkm02Dialog::OnSpool},
        {kScanButton, &xfRlkm02Dialog::OnScan},
    };
    for (const auto& command : commands) {
        // The handler is copied into the lambda, because the table is local to this method and
        // gone by the time of a click.
        connect(qobject_cast<QPushButton*>(GetDlgItem(command.id)), &QPushButton::clicked, this,
                [this, handler = command.handler] { (this->*handler)(); });
    }
    // The paste key reaches the paste in every mode, as the paste message does.
    connect(new QShortcut(QKeySequence::Paste, this), &QShortcut::activated, this, [this] { OnPaste(); });
    setAcceptDrops(true);

    // textEdited fires for the user's input and not for setText, so a text filled in by
    // ExchangeData is neither cut nor reported.
    for (const Limit& limit : kLimits) {
        QLineEdit* limited = Edit(limit.control);
        connect(limited, &QLineEdit::textEdited, this,
                [this, limited, limit] { LimitText(limited, limit.length, limit.messageId, limit.text); });
    }
    QLineEdit* title = Edit(kTitleEdit);
    connect(title, &QLineEdit::textEdited, this, [this, title] {
        // Only a new attachment takes its archive name from the title, and nothing is rebuilt
        // while OnInitDialog is still setting up. LimitText runs first, so the path is built from
        // the text already cut to 40 characters.
        if (!m_initialised || m_mode != kModeAdd) {
            return;
        }
        LimitText(title, kTitleLimit, kMsgTitleTooLong, kTextTitleTooLong);
        BuildDocumentPath();
        RenameForRevision();
    });
    // The revision is part of the archive path, so each keystroke renews the names. The path is
    // built before the local copy is renamed, since RenameForRevision derives the local name from
    // m_documentPath.
    connect(Edit(kRevisionEdit), &QLineEdit::textEdited, this, [this] {
        if (m_initialised) {
            BuildDocumentPath();
            RenameForRevision();
        }
    });

    auto* left = new QVBoxLayout;
    left->addWidget(identity);
    left->addWidget(keywords);
    left->addWidget(maintenance);
    left->addWidget(pathGroup);
    left->addWidget(align);
    left->addWidget(options);
    auto* right = new QVBoxLayout;
    right->addWidget(operations, 1);
    right->addWidget(exit);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(right);
}

// Null when the control with this id is no line edit, so callers that cannot be sure test the
// result.
QLineEdit* xfRlkm02Dialog::Edit(int id) const {
    return qobject_cast<QLineEdit*>(GetDlgItem(id));
}

void xfRlkm02Dialog::SetReadOnly(int id) {
    if (QLineEdit* edit = Edit(id)) {
        edit->setReadOnly(true);
    }
}

void xfRlkm02Dialog::Enable(int id, bool on) {
    if (QWidget* item = GetDlgItem(id)) {
        item->setEnabled(on);
    }
}

void xfRlkm02Dialog::Show(int id, bool on) {
    if (QWidget* item = GetDlgItem(id)) {
        item->setVisible(on);
    }
}

// The text is cut before the message appears, and setText does not fire textEdited, so the handler
// is not entered again. With a limit of 20, a pasted text of 25 characters keeps its first 20 and
// the message receives the number 20.
void xfRlkm02Dialog::LimitText(QLineEdit* edit, int limit, unsigned messageId, const wchar_t* defaultText) {
    const QString text = edit->text();
    if (text.size() <= limit) {
        return;
    }
    edit->setText(text.left(limit));
    xfStringMessageBox(messageId, defaultText, xfMsgIcon::Warning, xfMsgButtons::Ok, {xfTraceArg(limit)});
}

// ---------------------------------------------------------------------------
// The host's answer

xfFieldModel* xfRlkm02Dialog::Field(const wchar_t* name) const {
    // Null without the record. Callers test the field they get instead of m_record, which also
    // covers a display file that lacks the field.
    return m_record != nullptr ? m_model->FindFormatField(kRecordFormat, name) : nullptr;
}

// A missing field and a field of blanks both read as an empty text. Code that has to tell them
// apart asks Field first, as InitFromResponse does for DEXCLSDO.
std::wstring xfRlkm02Dialog::ShownText(const wchar_t* name) const {
    xfFieldModel* field = Field(name);
    return field != nullptr ? Trimmed(field->GetShownText()) : std::wstring();
}

// Builds the dialog's own format model: the display file named by the answer gives the layout, and
// ApplyResponse then puts in the values, which need that layout to go into. Without the record
// format the method stops early and m_record stays null; OnCancel then closes the dialog without
// asking anything.
void xfRlkm02Dialog::InitFromResponse() {
    m_model->SetJobLink(&m_job);
    // The model is new and has no session yet, so it takes the one of the job's master format when
    // there is one.
    if (xfFormatModel* master = m_job.GetMasterFormat()) {
        m_model->SetSession(master->GetSession());
    }
    m_model->SetDisplayed(1);
    xfKestrav400Session* session = m_job.GetSession();
    xfDisplayFile file;
    // When the load fails no values are applied, and the search for the record below decides
    // whether the dialog has anything to work on.
    if (session != nullptr &&
        file.Load(*session, m_response.GetDisplayFileLibrary(), m_response.GetDisplayFileName(),
                  m_response.GetDisplayFileCcsid(), *m_model) == 1) {
        m_model->ApplyResponse(m_response);
    }
    m_record = m_model->FindFormat(kRecordFormat);
    if (m_record == nullptr) {
        xfTrace(L"xfRlkm02Dialog: the answer has no record format KVT2");
        return;
    }
    const std::wstring mode = ShownText(L"XXXDSFLD");
    // A text that matches no entry leaves m_mode as it was.
    for (std::size_t i = 0; i < std::size(kModes); ++i) {
        if (mode == kModes[i].field) {
            m_mode = static_cast<int>(i);
        }
    }
    if (Field(L"DEXCLSDO") != nullptr) {
        m_classCode = ShownText(L"DEXCLSDO");
    }
    m_documentPath = ShownText(L"DEXPALNK");
    // Nothing is fetched when the path is empty or the attachment is to be deleted. Otherwise this
    // call brings the document here and sets m_localCopyPath, which the steps below rely on.
    if (m_documentPath.empty() || m_mode == kModeDelete || ResolveDocument(1) != xfObjectURL::kReady) {
        return;
    }
    LoadDocumentIcon(m_localCopyPath);
    // The local copy's times become now: archiving then tells an edited copy by its modification time.
    std::error_code ec;
    const fs::path local = xfToPath(m_localCopyPath);
    fs::last_write_time(local, std::chrono::file_clock::from_sys(xfNow()), ec);
    // Read back rather than taken from the value written, as a file system may store times more
    // coarsely. Comparing with the written value could make an untouched copy look edited.
    const fs::file_time_type modified = fs::last_write_time(local, ec);
    if (!ec) {
        m_modifiedAtOpen = modified;
        m_hasStatusAtOpen = true;
    }
}

// ---------------------------------------------------------------------------
// Initialisation and modes

bool xfRlkm02Dialog::OnInitDialog() {
    za400EnvironmentControl* environment = xfGetEnvironment();
    // Noted before the channel is switched off, because the destructor switches it on again only
    // if it was wanted at this point.
    m_notificationWasOn = environment->GetNotificationWanted() != 0;
    environment->EnableNotificationChannel(0);
    m_notificationOff = true;

    xfResourceString caption;
    caption.Load(kCaptionString, L"Kestrav400 - Gestione Allegati");
    SetCaptionText(caption);
    xfBaseDialog::OnInitDialog();

    // The bare numbers, such as 7355, are the ids BuildControls gave to group boxes and labels; a
    // number changed in one place has to change in the other.
    const struct {
        int id;
        unsigned stringId;
        const wchar_t* text;
    } texts[] = {
        {7355, 58139, L"Estremi Allegato"},
        {7233, 58083, L"Titolo"},
        {7356, 58143, L"Revisione"},
        {7359, 58146, L"Classe Documento"},
        {7171, 58147, L"Keywords"},
        {7330, 58070, L"Descrizione"},
        {7360, 58148, L"Chiavi di ricerca"},
        {7361, 58149, L"Ordinamento"},
        {kPrivateCheck, 58140, L"Privato"},
        {7125, 58096, L"Estremi Manutenzione"},
        {7238, 58074, L"Utente Inserimento"},
        {7325, 58095, L"Data/Ora  Immiss."},
        {7239, 58075, L"Utente Aggiornamento"},
        {7326, 58098, L"Data/Ora Modifica"},
        {7358, 58145, L"Archiviato"},
        {7357, 58144, L"Da Archiviare"},
        {kAlignGroup, 58176, L"Allineamento"},
        {kAlignCheck, 58177, L"Allinea tutti i legami"},
        {kOptionsGroup, 58037, L"Opzioni"},
        {kRefreshSourcesCheck, 58150, L"Aggiorna Fonti Dati"},
        {7211, 58058, L"Operazioni"},
        {kNewButton, 58129, L"&Nuovo"},
        {kBrowseButton, 58132, L"&Sfoglia"},
        {kSpoolButton, 58192, L"Stampe"},
        {kScanButton, 58178, L"Acquisisci"},
        {kPasteButton, 58133, L"&Incolla"},
        {kEditButton, 58130, L"&Modifica"},
        {kViewButton, 58131, L"&Visualizza"},
        {kSaveAsButton, 58134, L"&Salva con Nome"},
        {kSendToButton, 58141, L"Invia a"},
        {kExitButton, 58136, L"&Esci / Archivia"},
    };
    for (const auto& text : texts) {
        SetItemText(text.id, text.stringId, text.text);
    }
    // The order counts. LoadDocumentClasses selects the record's class, which ApplyMode needs for
    // the archive path and for a supplied file. ExchangeData fills the edits before ApplyMode,
    // because BuildDocumentPath reads title and revision from the controls.
    LoadDocumentClasses();
    ExchangeData(true);
    ApplyMode();

    std::wstring title = windowTitle().toStdWString() + L" : ";
    // kModes has no entry for kModeNone, so that value must not be used as an index; the title
    // then ends with the separator.
    if (m_mode != kModeNone) {
        const ModeText& mode = kModes[m_mode];
        title += xfLoadString(mode.stringId, mode.caption);
    }
    setWindowTitle(QString::fromStdWString(title));

    // The texts came after the first layout: the dialog takes the size they need.
    if (layout() != nullptr) {
        layout()->invalidate();
        layout()->activate();
    }
    // The dialog only grows here: expandedTo takes the larger of wanted and present size in each
    // direction.
    resize(sizeHint().expandedTo(size()));

    m_timer.stop();
    m_timer.start(kTimerPeriodMs, this);
    DrawDocumentIcon();
    // Set once the controls are filled; from now on typing in the title or the revision rebuilds
    // the path.
    m_initialised = true;
    if (m_unattended) {
        // Stored and answered once the dialog is up, without waiting for the user.
        QMetaObject::invokeMethod(
            this, [this] { ArchiveDocument(); }, Qt::QueuedConnection);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Document classes and templates

std::wstring xfRlkm02Dialog::JobKey() const {
    // Goes into the names of the files that host programs write under /kestrav400/temp/, which
    // keeps the files of different jobs apart.
    return m_model->GetHeader().jobKey;
}

// Runs a CL command on the host and optionally brings back the file it wrote. Without an answer
// file, as in RequestDataSourceDocuments, the argument after the path becomes 0 instead of 1. A
// result below 1 counts as failure.
bool xfRlkm02Dialog::RunHostProgram(const std::wstring& command, const std::filesystem::path& answerFile) {
    return m_job.RunHostFileCommand(*m_model, command, answerFile, answerFile.empty() ? 0 : 1, L"EXECSCMD") >=
           1;
}

// Callers hold an empty path when no temporary name could be made, and nothing is sent then. They
// read the result file only after true, but delete it in either case.
bool xfRlkm02Dialog::RunHostQuery(const std::wstring& statement, const std::filesystem::path& resultFile) {
    return !resultFile.empty() && m_job.RunSqlRequest(*m_model, statement, resultFile, nullptr) > 0;
}

// Combo entry i has to stand for element i of m_classes, as OnSelectClass and LoadDocumentClasses
// use one index for both. The argument is therefore the list's size before reading: with 3 classes
// present and 2 read, elements 3 and 4 are added. Signals are blocked because adding the first
// entry changes the combo's current index.
void xfRlkm02Dialog::AddClassesToCombo(std::size_t from) {
    auto* combo = qobject_cast<QComboBox*>(GetDlgItem(kClassCombo));
    const QSignalBlocker block(combo);
    for (std::size_t i = from; i < m_classes.GetSize(); ++i) {
        combo->addItem(QString::fromStdWString(m_classes.GetAt(i)->m_classDescription));
    }
}

// Fills the class list, from the host program first and from the table when that gave no readable
// answer, and then selects the class of the record. Both ways out return 1, so the result says
// nothing about whether a class was found.
int xfRlkm02Dialog::LoadDocumentClasses() {
    if (m_record == nullptr) {
        // Nothing to choose a class for: the dialog closes without an answer.
        return 1;
    }
    if (LoadClassesFromProgram() == 0) {
        LoadClassesFromTable();
    }
    auto* combo = qobject_cast<QComboBox*>(GetDlgItem(kClassCombo));
    if (!m_classes.IsEmpty()) {
        const QSignalBlocker block(combo);
        bool found = false;
        if (!m_classCode.empty()) {
            // The first two characters of the record's code name the class, so a code "AB1" looks
            // for class "AB". A shorter code is compared whole.
            const std::wstring wanted = m_classCode.substr(0, 2);
            for (int i = 0; i < combo->count() && static_cast<std::size_t>(i) < m_classes.GetSize(); ++i) {
                xfLinkClass* linkClass = m_classes.GetAt(static_cast<std::size_t>(i));
                if (linkClass->m_classCode != wanted) {
                    continue;
                }
                found = true;
                // Set before LoadTemplates, which fills the templates of the current class and
                // does nothing without one.
                m_currentClass = linkClass;
                combo->setCurrentIndex(i);
                m_classCodeText = linkClass->m_classCode;
                // Remembered so that OnSelectClass can put the combo back in the modes where the
                // class may not change.
                m_classIndex = i;
                LoadTemplates(linkClass->m_classCode);
                // The template can be found only after LoadTemplates has filled the class. Its
                // values then take the place of the class's own.
                if (Field(L"DEXCLSMO") != nullptr && !ShownText(L"DEXCLSMO").empty()) {
                    SelectTemplateByCode(ShownText(L"DEXCLSMO"));
                }
                break;
            }
        }
        if (!found) {
            // No class of the record's: the first is shown and is the current one; the class code stays
            // empty, so archiving asks for a class.
            combo->setCurrentIndex(0);
            m_currentClass = m_classes.GetAt(0);
        }
    }
    ExchangeData(true);
    return 1;
}

// The host program writes its XML to a path made from the job key, and the answer lands in a
// temporary file that is deleted here whatever happened. 1 is returned only for an answer that
// could be read; 0 sends LoadDocumentClasses to the table.
int xfRlkm02Dialog::LoadClassesFromProgram() {
    const fs::path answer = xfGetTempFileName(L"@KV");
    xfKestrav400Session* session = m_job.GetSession();
    const std::wstring user = session != nullptr ? session->GetUserName() : std::wstring();
    const std::wstring command = L"CALL PGM(RLKR86) PARM(" + xfClString(user) + L" " +
                                 xfClString(L"/kestrav400/temp/" + JobKey() + L".xml") + L")";
    int result = 0;
    if (!answer.empty() && RunHostProgram(command, answer)) {
        const std::size_t before = m_classes.GetSize();
        if (xfReadLinkClassesAnswer(answer, m_classes)) {
            result = 1;
            AddClassesToCombo(before);
        }
    }
    if (!answer.empty()) {
        xfDeleteFile(answer);
    }
    return result;
}

// Gets the class list by an SQL query instead of the host program. The size is taken before
// reading so that just the new classes reach the combo. If the query fails too, the list gains
// nothing and no class is selected.
void xfRlkm02Dialog::LoadClassesFromTable() {
    const fs::path result = xfGetTempFileName(L"@XF");
    if (RunHostQuery(std::wstring(kLinkClassesStatement), result)) {
        const std::size_t before = m_classes.GetSize();
        xfReadLinkClassesQuery(result, m_classes);
        AddClassesToCombo(before);
    }
    if (!result.empty()) {
        xfDeleteFile(result);
    }
}

// Takes effect in add mode only. There the class, its templates, the class code, the buttons and
// the path are renewed in that order; the templates come before the buttons because they help
// decide whether a new document can be made.
void xfRlkm02Dialog::OnSelectClass() {
    xfWaitCursor wait;
    auto* combo = qobject_cast<QComboBox*>(GetDlgItem(kClassCombo));
    if (m_mode != kModeAdd) {
        // The class of an existing attachment stays.
        const QSignalBlocker block(combo);
        combo->setCurrentIndex(m_classIndex);
    } else {
        // Takes in what the user has typed so far; the ExchangeData at the end would otherwise
        // show the old field values over it.
        ExchangeData(false);
        const int index = combo->currentIndex();
        xfLinkClass* linkClass = index >= 0 ? m_classes.GetAt(static_cast<std::size_t>(index)) : nullptr;
        if (linkClass == nullptr) {
            return;
        }
        m_currentClass = linkClass;
        m_classIndex = index;
        LoadTemplates(linkClass->m_classCode);
        if (xfKestrav400Session* session = m_job.GetSession()) {
            for (const std::wstring* folder : {&linkClass->m_documentFolder, &linkClass->m_secondFolder}) {
                // A folder that does not begin with a slash is passed over. Trailing slashes are
                // cut from a copy, so "/docs/" leads to "/docs/Rev" and not to "/docs//Rev".
                if (folder->starts_with(L"/")) {
                    std::wstring path = *folder;
                    while (path.ends_with(L"/")) {
                        path.pop_back();
                    }
                    session->CheckIfsPath(path + L"/Rev");
                }
            }
        }
        m_classCodeText = linkClass->m_classCode;
        // The code goes into the field as well as the member. ExchangeData shows the member first
        // and the bound field after it in the same edit, so a field left with the old code would
        // win.
        if (xfFieldModel* field = Field(L"DEXCLSDO")) {
            field->SetValue(linkClass->m_classCode, false);
            field->SetChanged(true);
        }
        // A new document starts from a model, the class's own or a template's. Without either the
        // user can still attach an existing file.
        if (linkClass->HasOwnModel() || !linkClass->m_templates.IsEmpty()) {
            Enable(kNewButton, true);
            SetItemText(kNewButton, 0, L"Nuovo");
            SetItemText(kBrowseButton, 0, L"Sfoglia");
        } else {
            Enable(kNewButton, false);
        }
        // RefreshDataSources reads this box. ApplyMode hides it, so for a class with data sources
        // it is checked here and not by the user.
        if (linkClass->HasSourceCode()) {
            if (auto* refresh = qobject_cast<QCheckBox*>(GetDlgItem(kRefreshSourcesCheck))) {
                refresh->setChecked(true);
            }
        }
    }
    BuildDocumentPath();
    ExchangeData(true);
}

// RemoveAll comes before the query, so choosing a class twice does not pile up its templates.
// m_templatesUnavailable is set when the query ran but its result could not be read;
// RequestDataSourceDocuments then leaves the template code out of its parameters.
int xfRlkm02Dialog::LoadTemplates(const std::wstring& classCode) {
    if (m_currentClass == nullptr) {
        return 1;
    }
    xfWaitCursor wait;
    const fs::path result = xfGetTempFileName(L"@XF");
    m_currentClass->RemoveAll();
    if (RunHostQuery(xfLinkTemplatesStatement(classCode), result) &&
        !xfReadLinkTemplatesQuery(result, *m_currentClass)) {
        m_templatesUnavailable = true;
    }
    if (!result.empty()) {
        xfDeleteFile(result);
    }
    return 1;
}

// Puts the template's model, source codes and template code into the current class, after keeping
// the replaced values in m_savedClassValues for OnNew to bring back. Later code can read
// m_currentClass alone and need not know whether a template is in use.
void xfRlkm02Dialog::ApplyTemplate(const xfLinkTemplatesClass& linkTemplate) {
    if (m_currentClass == nullptr) {
        return;
    }
    m_savedClassValues.m_model = m_currentClass->m_model;
    m_savedClassValues.m_sourceCodes = m_currentClass->m_sourceCodes;
    m_savedClassValues.m_templateCode = m_currentClass->m_templateCode;
    m_currentClass->m_model = linkTemplate.m_model;
    m_currentClass->m_sourceCodes = linkTemplate.m_sourceCodes;
    m_currentClass->m_templateCode = linkTemplate.m_templateCode;
    // LoadDocumentClasses reads this field to pick the template again when the attachment is
    // opened.
    if (xfFieldModel* field = Field(L"DEXCLSMO")) {
        field->SetValue(linkTemplate.m_templateCode, false);
        field->SetChanged(true);
    }
}

// The first template with the code is applied. A code that no template has changes nothing, and
// the result is 1 all the same.
int xfRlkm02Dialog::SelectTemplateByCode(const std::wstring& code) {
    if (m_currentClass != nullptr) {
        for (std::size_t i = 0; i < m_currentClass->m_templates.GetSize(); ++i) {
            if (m_currentClass->m_templates.GetAt(i)->m_templateCode == code) {
                // A copy: applying replaces the class's values, not the template's.
                const xfLinkTemplatesClass chosen = *m_currentClass->m_templates.GetAt(i);
                ApplyTemplate(chosen);
                break;
            }
        }
    }
    return 1;
}

// The index counts m_templates, not the models OnNew offers; OnNew translates between the two. The
// sign is tested before the cast, because -1 as a size_t would be a huge number. An index outside
// the list is ignored.
int xfRlkm02Dialog::SelectTemplateAt(int index) {
    if (m_currentClass != nullptr && index >= 0 &&
        static_cast<std::size_t>(index) < m_currentClass->m_templates.GetSize()) {
        const xfLinkTemplatesClass chosen =
            *m_currentClass->m_templates.GetAt(static_cast<std::size_t>(index));
        ApplyTemplate(chosen);
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Data sources

namespace {

// The companion programs the dialog starts by id.
constexpr int kComponentActiveDocuments = 7;

// A companion the dialog waits for is looked at every half second until it ends; after a minute the
// dialog goes on whether or not it has.
void WaitForCompanion(pid_t pid) {
    // RunDataSourcesHelper passes on the id it got from the start without looking at it, so a
    // start that gave no process ends here.
    if (pid <= 0) {
        return;
    }
    xfProcessLauncher& launcher = xfGetProcessLauncher();
    for (int look = 0; look < xfRlkm02Dialog::kCompanionLooks; ++look) {
        if (launcher.GetExitCode(pid) != xfProcessLauncher::kStillActive) {
            return;
        }
        xfPause(std::chrono::milliseconds(xfRlkm02Dialog::kCompanionLookMs));
    }
}

// The folder of the data documents and files: that of the temporary files (the name made to find it
// is not kept).
fs::path DataSourceFolder() {
    const fs::path probe = xfGetTempFileName(L"@DA");
    if (probe.empty()) {
        return {};
    }
    xfDeleteFile(probe);
    return probe.parent_path();
}

} // namespace

// Runs the outside program that works the fetched data into the local document, and waits for it.
// It has to come after both download steps of RefreshDataSources, as its arguments name the files
// they fetched. EnsureComponent answers 0 when the program can be used and puts its path into
// program.
void xfRlkm02Dialog::RunDataSourcesHelper() {
    std::wstring program;
    if (xfGetEnvironment()->EnsureComponent(kComponentActiveDocuments, program) != 0) {
        xfStringMessageBox(kMsgMergeMissing, L"Gestore documenti attivi non installato.", xfMsgIcon::Warning);
        return;
    }
    xfObjectURL reference(m_documentPath, m_model->GetHeader().displayFileLibrary);
    std::wstring local;
    // Worked out from m_documentPath in the same way as in OpenDocument, so the merge handles the
    // file that is opened afterwards.
    reference.FormatLocalCachePath(m_documentPath, local);
    xfProcessRequest request;
    request.argv.push_back(program);
    for (std::wstring& argument : xfDataSourceArguments(local, m_dataSources)) {
        request.argv.push_back(std::move(argument));
    }
    WaitForCompanion(xfStartProcess(request));
}

// Each step needs the one before: the list of sources, the data documents the host makes for them,
// the files to download, and last the merge that reads both. With an empty list the document is
// left as it is.
void xfRlkm02Dialog::RefreshDataSources() {
    auto* refresh = qobject_cast<QCheckBox*>(GetDlgItem(kRefreshSourcesCheck));
    if (refresh == nullptr || !refresh->isChecked()) {
        return;
    }
    xfWaitCursor wait;
    LoadDataSourcesIfAny();
    if (!m_dataSources.IsEmpty()) {
        xfWaitMessage box;
        box.SetMessage(xfLoadString(57442, L"Caricamento Fonti Dati..."));
        RequestDataSourceDocuments();
        DownloadDataSourceFiles();
        box.SetMessage(xfLoadString(57438, L"Creazione Documento..."));
        RunDataSourcesHelper();
        box.Close();
    }
}

void xfRlkm02Dialog::LoadDataSourcesIfAny() {
    if (m_currentClass != nullptr && m_currentClass->HasSourceCode()) {
        LoadDataSources();
    }
}

// Starts from an empty list, so sources loaded for an earlier class do not reach the merge. When
// the class's codes give no statement, no query goes out and the list stays empty.
void xfRlkm02Dialog::LoadDataSources() {
    m_dataSources.RemoveAndDeleteAll();
    if (m_currentClass == nullptr) {
        return;
    }
    const std::wstring statement = xfLinkDataSourcesStatement(m_currentClass->m_sourceCodes);
    const fs::path result = xfGetTempFileName(L"@XF");
    if (!statement.empty() && RunHostQuery(statement, result)) {
        xfReadLinkDataSourcesQuery(result, m_dataSources);
    }
    if (!result.empty()) {
        xfDeleteFile(result);
    }
}

// Calls the host program that prepares the data documents and then fetches them one by one into
// the temporary folder. The list of sources must have been loaded before. When the call fails
// nothing is fetched, since there would be no new documents to read.
void xfRlkm02Dialog::RequestDataSourceDocuments() {
    if (m_record == nullptr || m_currentClass == nullptr) {
        return;
    }
    const fs::path folder = DataSourceFolder();
    // The parameters count by position: 15 with the template code and 14 without it, including
    // P0XFLNAM, the ten P0XFLK fields and an empty last one.
    std::vector<std::wstring> values{JobKey(), m_currentClass->m_classCode};
    if (!m_templatesUnavailable) {
        values.push_back(m_currentClass->m_templateCode);
    }
    values.push_back(ShownText(L"P0XFLNAM"));
    for (int i = 1; i <= 10; ++i) {
        // The field names carry two digits: 1 gives P0XFLK01 and 10 gives P0XFLK10.
        const std::wstring name = (i < 10 ? L"P0XFLK0" : L"P0XFLK") + std::to_wstring(i);
        values.push_back(ShownText(name.c_str()));
    }
    values.emplace_back();
    std::wstring command = L"CALL PGM(RLKR11) PARM(";
    for (std::size_t i = 0; i < values.size(); ++i) {
        command += (i == 0 ? L"" : L" ") + xfClString(values[i]);
    }
    command += L")";
    if (!RunHostProgram(command, {})) {
        return;
    }
    xfKestrav400Session* session = m_job.GetSession();
    for (std::size_t i = 0; i < m_dataSources.GetSize() && session != nullptr; ++i) {
        xfLinkDataSourceClass& source = *m_dataSources.GetAt(i);
        if (source.m_noDocument != 0) {
            continue;
        }
        // The host names the data document after the job and the code: the code is confined to one
        // file name before it joins the local folder.
        const std::wstring name = xfConfineName(JobKey() + source.m_code + L".xml");
        if (name.empty()) {
            continue;
        }
        source.m_dataDocument = xfFromPath(folder / xfToPath(name));
        // The host is asked for its own name unchanged; the confined name serves the local file
        // alone.
        session->GetIfsObject(L"/kestrav400/temp/" + JobKey() + source.m_code + L".xml",
                              xfToPath(source.m_dataDocument), true, true, false);
    }
}

// Fetches the source files marked for download under the last part of their host path, so
// "/data/list.csv" arrives as "list.csv" in the temporary folder. A path without a slash is
// skipped.
void xfRlkm02Dialog::DownloadDataSourceFiles() {
    const fs::path folder = DataSourceFolder();
    xfKestrav400Session* session = m_job.GetSession();
    for (std::size_t i = 0; i < m_dataSources.GetSize() && session != nullptr; ++i) {
        xfLinkDataSourceClass& source = *m_dataSources.GetAt(i);
        const std::size_t slash = source.m_sourceFile.rfind(L'/');
        if (source.m_download != 1 || slash == std::wstring::npos) {
            continue;
        }
        const std::wstring name = xfConfineName(source.m_sourceFile.substr(slash + 1));
        if (name.empty()) {
            continue;
        }
        // Only a file that arrived is handed to the merge: a switch naming a file that is not there would
        // make the merge read nothing, or an older file of that name.
        const std::wstring local = xfFromPath(folder / xfToPath(name));
        if (session->GetIfsObject(source.m_sourceFile, xfToPath(local), false, false, false) != 0) {
            source.m_dataFile = local;
        } else {
            source.m_dataFile.clear();
        }
    }
}

// ---------------------------------------------------------------------------
// Revisions

void xfRlkm02Dialog::ReadLastRevision() {
    // Without a path there is no document to ask about. Here and after a failed host call
    // m_lastRevision keeps its earlier value, which ProposeNextRevision counts on from and
    // CheckRevisionNumber compares with.
    if (m_documentPath.empty()) {
        return;
    }
    xfWaitCursor wait;
    const fs::path answer = xfGetTempFileName(L"@KV");
    const std::wstring command = L"CALL PGM(KVRLKR92) PARM(" +
                                 xfClString(L"/kestrav400/temp/" + JobKey() + L".xml") + L" " +
                                 xfClString(m_documentPath) + L")";
    if (!answer.empty() && RunHostProgram(command, answer)) {
        m_lastRevision = xfReadLastRevisionAnswer(answer);
    }
    if (!answer.empty()) {
        xfDeleteFile(answer);
    }
}

// Puts the revision that follows the host's last one into the record and the edit. The edit is set
// directly because BuildDocumentPath, which ApplyMode calls next, reads the revision from the
// control and not from the field.
void xfRlkm02Dialog::ProposeNextRevision() {
    ExchangeData(false);
    ReadLastRevision();
    if (xfFieldModel* revision = Field(L"DEXLIVME")) {
        revision->SetValue(xfNextRevision(m_lastRevision), false);
        revision->SetChanged(true);
        if (QLineEdit* edit = Edit(kRevisionEdit)) {
            edit->setText(QString::fromStdWString(revision->GetShownText()));
        }
    }
}

// 0 refuses the revision and 1 accepts it; outside the new revision mode nothing is tested. The
// number has to be above the last one, so with 1.02 stored, entering 1.02 again is refused. After
// acceptance the archive path is rebuilt with it.
int xfRlkm02Dialog::CheckRevisionNumber() {
    if (m_mode != kModeRevision) {
        return 1;
    }
    if (xfRevisionNumber(ShownText(L"DEXLIVME")) <= xfRevisionNumber(m_lastRevision)) {
        return 0;
    }
    BuildDocumentPath();
    return 1;
}

// Starts from a common state, with options and alignment hidden and the new, scan and spool
// buttons off, and lets each mode switch on or lock what it needs. A supplied file is taken inside
// the mode's case, before the path is built at the end, because in add mode it gives the path its
// extension.
void xfRlkm02Dialog::ApplyMode() {
    for (const int id : {kRefreshSourcesCheck, kOptionsGroup, kAlignCheck, kAlignGroup}) {
        Show(id, false);
    }
    Enable(kNewButton, false);
    // The placeholder stands until OnSelectClass finds a class with a model and names the button
    // "Nuovo".
    if (auto* button = qobject_cast<QPushButton*>(GetDlgItem(kNewButton))) {
        button->setText(QStringLiteral("..."));
    }
    Enable(kScanButton, false);
    Enable(kSpoolButton, false);
    // With N the dialog works without the user: OnInitDialog queues the storing, and
    // ArchiveDocument uploads the copy in edit mode even if its time has not changed.
    m_unattended = ShownText(L"XXXOPTVI") == L"N";

    switch (m_mode) {
    case kModeEdit:
        // These three name the stored document, so they stay fixed. Browsing and pasting are off
        // as well, since they would put another file in its place.
        for (const int id : {kRevisionEdit, kDocumentPathEdit, kTitleEdit}) {
            SetReadOnly(id);
        }
        Enable(kBrowseButton, false);
        Enable(kPasteButton, false);
        TakeSuppliedFile();
        break;
    case kModeAdd:
        // There is no document yet to edit or view. Attaching a file by browsing or pasting, or
        // making a new one, enables the edit button later.
        Enable(kEditButton, false);
        Enable(kViewButton, false);
        Enable(kScanButton, true);
        Enable(kSpoolButton, true);
        Enable(kBrowseButton, true);
        SetItemText(kBrowseButton, 0, L"Crea/&Sfoglia");
        // A new attachment starts at 1.00, whatever the record held.
        if (xfFieldModel* revision = Field(L"DEXLIVME")) {
            revision->SetValue(L"1.00", false);
            revision->SetChanged(true);
            // The archive path below is named after the revision the edit shows: it shows it first.
            if (QLineEdit* edit = Edit(kRevisionEdit)) {
                edit->setText(QString::fromStdWString(revision->GetShownText()));
            }
        }
        TakeSuppliedFile();
        break;
    case kModeRevision:
        // The revision edit stays open in this mode: the user may change the proposed number, and
        // CheckRevisionNumber tests it when the work is stored.
        SetReadOnly(kDocumentPathEdit);
        SetReadOnly(kTitleEdit);
        Enable(kPasteButton, false);
        Enable(kBrowseButton, true);
        Show(kAlignCheck, true);
        Show(kAlignGroup, true);
        TakeSuppliedFile();
        ProposeNextRevision();
        break;
    case kModeDelete:
        for (const int id : {kRevisionEdit, kDocumentPathEdit, kTitleEdit}) {
            SetReadOnly(id);
        }
        // Whatever would open, replace or copy the document is off; the exit button is what
        // remains, and its text names the deletion.
        for (const int id :
             {kViewButton, kBrowseButton, kPasteButton, kEditButton, kSaveAsButton, kSendToButton}) {
            Enable(id, false);
        }
        SetItemText(kExitButton, 0, L"&Elimina");
        break;
    default:
        break;
    }
    BuildDocumentPath();
    if (m_mode == kModeRevision) {
        // The local copy was fetched under the old revision. It takes the new one here, so that
        // steps which derive the local path from m_documentPath find the file.
        RenameForRevision();
    }
    ExchangeData(true);
}

// Takes over a file the host names in DEXDSMDI, much as if the user had attached it. Without a
// class code in the record just the two paths are kept, since AdoptSuppliedFile needs the code to
// find the class and with it the archive folder.
void xfRlkm02Dialog::TakeSuppliedFile() {
    const std::wstring supplied = ShownText(L"DEXDSMDI");
    if (supplied.empty()) {
        return;
    }
    // The host names a file of this computer that is then uploaded unasked: only a file of the service
    // files' folder is taken, never one a link leads out of it to.
    if (!xfIsWithinFolder(ServiceFilesFolder(), supplied)) {
        xfTraceFormat(L"xfRlkm02Dialog: the supplied file %s is outside the service files; not taken",
                      supplied);
        xfStringMessageBox(kMsgFileNotFound, L"File non trovato.", xfMsgIcon::Error);
        return;
    }
    m_fileToArchive = supplied;
    m_localCopyPath = supplied;
    // In new revision mode the number comes from ProposeNextRevision instead, so the edit is left
    // alone here.
    if (m_mode == kModeEdit || m_mode == kModeAdd) {
        if (QLineEdit* revision = Edit(kRevisionEdit)) {
            revision->setText(QStringLiteral("1.00"));
        }
    }
    if (!m_classCode.empty() && AdoptSuppliedFile() == 0) {
        xfStringMessageBox(kMsgFileNotFound, L"File non trovato.", xfMsgIcon::Error);
    }
}

// ---------------------------------------------------------------------------
// Data exchange

void xfRlkm02Dialog::ExchangeData(bool toControls) {
    // One table of bindings serves both directions, so a control and its field are paired in a
    // single place. The four controls backed by members are exchanged even without a record. Class
    // code, private and revision check have a binding too, which runs after the member: the
    // private box is first set from m_private and then from DEXLKPVT.
    QLineEdit* classCode = Edit(kClassCodeEdit);
    auto* privateCheck = qobject_cast<QCheckBox*>(GetDlgItem(kPrivateCheck));
    auto* revisionCheck = qobject_cast<QCheckBox*>(GetDlgItem(kRevisionCheck));
    QLineEdit* fileToArchive = Edit(kFileToArchiveEdit);
    if (toControls) {
        classCode->setText(QString::fromStdWString(m_classCodeText));
        privateCheck->setChecked(m_private);
        revisionCheck->setChecked(m_revisionInProgress);
        fileToArchive->setText(QString::fromStdWString(m_fileToArchive));
    } else {
        m_classCodeText = classCode->text().toStdWString();
        m_private = privateCheck->isChecked();
        m_revisionInProgress = revisionCheck->isChecked();
        m_fileToArchive = fileToArchive->text().toStdWString();
    }
    if (m_record == nullptr) {
        return;
    }
    for (const Binding& binding : kBindings) {
        xfFieldModel* field = Field(binding.field);
        QWidget* control = GetDlgItem(binding.control);
        if (field == nullptr || control == nullptr) {
            continue;
        }
        // The field is marked as changed on each store, whether or not the text differs from the
        // one before.
        const auto store = [field](const std::wstring& value) {
            field->SetValue(value, false);
            field->SetChanged(true);
        };
        switch (binding.kind) {
        case Exchange::Text: {
            auto* edit = qobject_cast<QLineEdit*>(control);
            if (toControls) {
                edit->setText(QString::fromStdWString(field->GetShownText()));
            } else {
                store(edit->text().toStdWString());
            }
            break;
        }
        case Exchange::YesNo:
        case Exchange::OneZero: {
            const bool yesNo = binding.kind == Exchange::YesNo;
            auto* check = qobject_cast<QCheckBox*>(control);
            if (toControls) {
                // Anything but the exact S or 1, an empty field included, shows as unchecked.
                check->setChecked(field->GetShownText() == (yesNo ? L"S" : L"1"));
            } else {
                store(check->isChecked() ? (yesNo ? L"S" : L"1") : (yesNo ? L"N" : L"0"));
            }
            break;
        }
        case Exchange::Masked: {
            auto* edit = qobject_cast<QLineEdit*>(control);
            // "0" is the host's empty value of these fields: neither shown nor sent back.
            if (field->GetShownText() == L"0") {
                break;
            }
            if (toControls) {
                std::wstring text = field->GetShownText();
                // Padding would count as characters below: " 91500" becomes "91500", which is five
                // long and gets back the zero a number loses in front. A six-digit date and a
                // revision such as 1.00 do not have that length and pass unchanged.
                std::erase(text, L' ');
                if (text.size() == 5) {
                    text.insert(0, 1, L'0'); // 91500 is 09:15:00
                }
                edit->setText(QString::fromStdWString(text));
            } else {
                const std::wstring text = edit->text().toStdWString();
                // An edit without a digit holds only the mask's separators: the field keeps its value.
                if (std::any_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; })) {
                    store(text);
                }
            }
            break;
        }
        }
    }
}

// ---------------------------------------------------------------------------
// Exit, archiving and the answer

void xfRlkm02Dialog::reject() {
    // Escape and the close box arrive in reject, so they lead to the same question as the exit
    // button.
    OnCancel();
}

// Calls the base class's reject by name, because the override would ask the question again.
void xfRlkm02Dialog::EndDialog() {
    m_ended = true;
    QDialog::reject();
}

// Asks what to do and carries it out. Going back, closing the question (-1) and confirming without
// a choice (0) all reach the default case: nothing is sent and the dialog stays. Storing can leave
// it open too, when ArchiveDocument refuses or the host shows the attachment again.
void xfRlkm02Dialog::OnCancel() {
    // While the document is open in its program, leaving would store or delete a copy that may
    // still be written to.
    if (IsEditingProcessRunning()) {
        return;
    }
    // Without the record there is nothing to answer with: the dialog closes and the host's screen stays.
    if (m_record == nullptr) {
        EndDialog();
        return;
    }
    xfRlkm02ConfirmDialog confirm(this);
    confirm.exec();
    {
        xfWaitCursor wait;
        switch (confirm.GetChoice()) {
        case xfRlkm02ConfirmDialog::kSaveId:
            ArchiveDocument();
            break;
        case xfRlkm02ConfirmDialog::kAbandonId:
            // Indicator K05 goes with abandoned work; the paths that store or delete set K01
            // instead.
            m_record->ApplyIndicatorAssignment(L"K05=1");
            SendAnswer();
            // Called without a path, so the copy's place is worked out from m_documentPath.
            DeleteLocalCopy();
            break;
        default:
            break;
        }
    }
    // Needed when the dialog stays open: the controls show the record again, and the path follows
    // the revision in the edit.
    ExchangeData(true);
    BuildDocumentPath();
}

// The common start of storing in each mode, also called without the user from OnInitDialog. It
// takes in the controls' values and refuses while the document is being edited, without a class,
// or with a revision that is not higher. Each refusal returns before anything is uploaded or
// answered, so the user can correct the entry and try again.
void xfRlkm02Dialog::ArchiveDocument() {
    ExchangeData(false);
    xfWaitCursor wait;
    if (IsEditingProcessRunning()) {
        xfStringMessageBox(kMsgCloseDocumentFirst, L"Chiudere il documento prima di salvarlo.",
                           xfMsgIcon::Warning);
        return;
    }
    if (m_record == nullptr) {
        return;
    }
    if (m_classCodeText.empty()) {
        xfStringMessageBox(kMsgChooseClass, L"Specificare la classe del documento.", xfMsgIcon::Warning);
        return;
    }
    if (CheckRevisionNumber() == 0) {
        xfStringMessageBox(kMsgRevisionTooLow, L"La revisione deve essere maggiore di %s.",
                           xfMsgIcon::Warning, xfMsgButtons::Ok, {xfTraceArg(m_lastRevision)});
        return;
    }
    ExchangeData(true);
    xfObjectURL reference(m_documentPath, m_model->GetHeader().displayFileLibrary);
    switch (m_mode) {
    case kModeEdit: {
        // The file to compare is the one OpenDocument opened, so its path is worked out in the
        // same way.
        reference.FormatLocalCachePath(m_documentPath, m_localCopyPath);
        std::error_code ec;
        const fs::file_time_type modified = fs::last_write_time(xfToPath(m_localCopyPath), ec);
        // A copy whose time cannot be read, a missing one for example, counts as untouched.
        // Without a time noted at the opening, a copy that is there counts as edited; otherwise a
        // difference in either direction does.
        const bool touched = !ec && (!m_hasStatusAtOpen || modified != m_modifiedAtOpen);
        if (touched || m_unattended) {
            if (reference.UploadToHost(m_documentPath, m_localCopyPath) != xfObjectURL::kReady) {
                xfStringMessageBox(kMsgSaveFailed, L"Errore durante il salvataggio dell'oggetto.",
                                   xfMsgIcon::Error);
                return;
            }
        }
        // The answer goes out even when nothing was uploaded, because description, keywords and
        // the other fields may have changed.
        m_record->ApplyIndicatorAssignment(L"K01=1");
        SendAnswer();
        DeleteLocalCopy(&m_localCopyPath);
        break;
    }
    case kModeDelete:
        // Two host programs frame the answer: RLKR90 is called before the host receives it and
        // RLKR89 afterwards.
        RunBeforeDeleteProgram();
        DeleteLocalCopy(&m_localCopyPath);
        m_record->ApplyIndicatorAssignment(L"K01=1");
        SendAnswer();
        RunAfterDeleteProgram();
        break;
    case kModeAdd:
        ArchiveNewDocument();
        break;
    case kModeRevision:
        ArchiveNewRevision();
        break;
    default:
        break;
    }
}

// Posts the record and decides from the reply how the dialog goes on. A reply that cannot be used
// is reported and closes it. A reply showing the attachments' display file again refreshes it with
// the new values. Another reply closes it and stays in m_response for the caller, with m_newAnswer
// set to tell that there is something to handle.
void xfRlkm02Dialog::SendAnswer() {
    xfWaitCursor wait;
    xfKestrav400Request request;
    std::string body;
    if (request.BuildFormatRequest(m_model.get(), L"PROCEED", body) > 0) {
        xfKestrav400Session* session = m_job.GetSession();
        const long size = session != nullptr ? session->Post(body) : 0;
        bool loaded = false;
        // A reply counts when it has content, a status below 400 and a document that could be
        // loaded from it; failing one of the three makes the request a failed one.
        if (size > 0 && session->GetStatus() < 400) {
            m_response.LoadBuffer(session->GetAnswer());
            loaded = m_response.GetDocument() != nullptr;
        }
        if (!loaded) {
            // The host never had the answer: the user is told as for any failed request. The caller's
            // response keeps what it had, which this dialog has shown already (when the host showed the
            // attachment again): nothing new is left to handle.
            m_newAnswer = false;
            if (session != nullptr) {
                // True tells the report that the host did reply and that the reply could not be
                // read; false stands for no content or an error status.
                const bool answered = size > 0 && session->GetStatus() < 400;
                xfReportFailedRequest(*session, answered);
            }
            EndDialog();
        } else {
            m_newAnswer = true;
            if (m_response.GetDisplayFileName() == kAttachmentsFile &&
                !m_response.GetDisplayFileLibrary().empty()) {
                // The host shows the attachment again: the dialog stays with the new data.
                m_model->ApplyResponse(m_response);
                ExchangeData(true);
            } else {
                EndDialog();
            }
            // Reached after each reply that could be read, the closing one included, since
            // EndDialog closes the window but does not end this method.
            RunAfterAnswerProgram();
        }
    }
    m_timer.stop();
}

// Other timers of the dialog arrive here too, so only the own id is handled and the rest goes to
// the base class.
void xfRlkm02Dialog::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_timer.timerId()) {
        OnTimer();
        return;
    }
    xfBaseDialog::timerEvent(event);
}

// Keeps the host job alive while the user takes their time. The timer ticks every kTimerPeriodMs,
// but a call goes out only when more than kKeepAliveSeconds have passed since the last.
// m_timerBusy turns away a tick that arrives while an earlier one is still being handled.
void xfRlkm02Dialog::OnTimer() {
    if (m_timerBusy) {
        return;
    }
    m_timerBusy = true;
    const long long now = xfNowTime();
    if (now - m_lastKeepAlive > kKeepAliveSeconds) {
        if (xfKestrav400Session* session = m_job.GetSession()) {
            const xfFormatHeader& header = m_model->GetHeader();
            session->Alive(m_job.GetJobName(), header.jobKey, header.programKey);
        }
        m_lastKeepAlive = now;
    }
    m_timerBusy = false;
}

// ---------------------------------------------------------------------------
// The document

int xfRlkm02Dialog::ResolveDocument(int flag) {
    // Brings the document to this computer and returns the state that xfObjectURL reports.
    // m_localCopyPath changes only for kReady with a path, so after a failure it keeps its earlier
    // value.
    xfWaitMessage wait;
    xfResourceString text;
    text.Load(kMsgResolvingUrl, L"Risoluzione URL...");
    wait.SetMessage(text);
    xfObjectURL reference(m_documentPath, m_response.GetDisplayFileLibrary());
    reference.SetDirect(flag);
    std::wstring local;
    int kind = 0;
    const int state = reference.Resolve(m_documentPath, local, kind);
    if (state == xfObjectURL::kReady && !local.empty()) {
        m_localCopyPath = local;
    }
    wait.Close();
    return state;
}

// Derives the copy's place from m_documentPath, which has to be up to date. The last non-empty
// result is also kept in m_computedLocalCopyPath, because m_localCopyPath can point to the user's
// own file after AttachFile. ArchiveNewDocument and PrepareLocalCopy read it to tell whether a
// copy was ever planned.
void xfRlkm02Dialog::ComputeLocalCopyPath() {
    xfObjectURL reference(m_documentPath, m_model->GetHeader().displayFileLibrary);
    reference.SetRenameGif(0);
    reference.FormatLocalCachePath(m_documentPath, m_localCopyPath);
    if (!m_localCopyPath.empty()) {
        m_computedLocalCopyPath = m_localCopyPath;
    }
}

// Without a path the copy's place is worked out first, which also changes m_localCopyPath. A
// missing file is no error. Deleting is confined to the objects cache and the service files'
// folder, because m_localCopyPath may name a file the user picked, and that one must stay.
void xfRlkm02Dialog::DeleteLocalCopy(const std::wstring* path) {
    if (path == nullptr) {
        ComputeLocalCopyPath();
        path = &m_localCopyPath;
    }
    const std::wstring target = *path;
    if (target.empty()) {
        return;
    }
    std::error_code ec;
    if (!fs::exists(xfToPath(target), ec)) {
        return;
    }
    if (!xfIsWithinFolder(xfGetEnvironment()->GetObjectsCacheDirectory(), target) &&
        !xfIsWithinFolder(ServiceFilesFolder(), target)) {
        xfTraceFormat(L"xfRlkm02Dialog: %s is no local copy; not deleted", target);
        return;
    }
    xfDeleteFile(xfToPath(target));
}

void xfRlkm02Dialog::LoadDocumentIcon(const std::wstring& path) {
    m_icon = xfDrawingAndFormatting::GetAssociatedIcon(path);
    DrawDocumentIcon();
}

void xfRlkm02Dialog::DrawDocumentIcon() {
    // Without a new icon the box keeps the one it shows.
    if (!m_icon.isNull() && m_iconBox != nullptr) {
        m_iconBox->setPixmap(m_icon.pixmap(32, 32));
    }
}

// ---------------------------------------------------------------------------
// Host programs

void xfRlkm02Dialog::RunDocumentProgram(const wchar_t* program, const std::wstring& argument) {
    // Shared by the three programs that accompany an answer or a deletion. No file comes back and
    // the result is not looked at, so a program that fails does not stop the steps after it.
    xfWaitCursor wait;
    const std::wstring command =
        L"CALL PGM(" + std::wstring(program) + L") PARM(" + xfClString(argument) + L")";
    m_job.RunHostFileCommand(*m_model, command, {}, 0, L"EXECSCMD");
}

// Called by SendAnswer after storing and abandoning alike. Without a path there is no document to
// name to the program.
void xfRlkm02Dialog::RunAfterAnswerProgram() {
    if (!m_documentPath.empty()) {
        RunDocumentProgram(L"RLKR91", m_documentPath);
    }
}

void xfRlkm02Dialog::RunBeforeDeleteProgram() {
    if (m_record != nullptr) {
        // The record's own path is passed, where m_documentPath has been rebuilt with the revision
        // from the edit.
        RunDocumentProgram(L"RLKR90", ShownText(L"DEXPALNK"));
    }
}

void xfRlkm02Dialog::RunAfterDeleteProgram() {
    if (m_record != nullptr) {
        RunDocumentProgram(L"RLKR89", ShownText(L"DEXPALNK"));
    }
}

// ---------------------------------------------------------------------------
// Document paths and attached files

namespace {

xfRlkm02Dialog::FileChooser& Chooser() {
    static xfRlkm02Dialog::FileChooser chooser;
    return chooser;
}

// The part of a local path after its last separator.
std::wstring FileNameOf(const std::wstring& path) {
    // Both separators count, so "C:\docs\a.txt" and "/docs/a.txt" both give "a.txt". A path ending
    // in a separator gives an empty name.
    const std::size_t slash = path.find_last_of(L"/\\");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// The first local file a drop or the clipboard names.
std::wstring FirstLocalFile(const QMimeData* data) {
    // Web addresses and other links that are no local files are passed over, and files after the
    // first are ignored. An empty result tells the callers that there is nothing to attach.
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

// Passing an empty function brings the normal file dialog back.
void xfRlkm02Dialog::SetFileChooser(FileChooser chooser) {
    Chooser() = std::move(chooser);
}

// Works out the archive path and the path of its link. Add mode composes both from class folder,
// title, revision and extension and writes the document path to the record and its control.
// Revision and delete mode exchange the revision inside the record's path. Edit mode matches
// neither branch and keeps the path the host gave.
void xfRlkm02Dialog::BuildDocumentPath() {
    QLineEdit* revisionEdit = Edit(kRevisionEdit);
    const std::wstring revision =
        revisionEdit != nullptr ? revisionEdit->text().toStdWString() : std::wstring();
    if (m_mode == kModeAdd) {
        // Without a class there is no folder to build under, and both paths stay as they were.
        if (m_currentClass == nullptr) {
            return;
        }
        const std::wstring title = Edit(kTitleEdit)->text().toStdWString();
        const std::wstring name = xfMakeTitleOrFileName(title, m_fileTitle, kAccentedLetterTable);
        // Replaced only by an extension that is not empty. OnNew clears the local path and then
        // sets the model's extension, which has to survive the second build.
        if (const std::wstring extension = xfUpperExtension(m_localCopyPath); !extension.empty()) {
            m_extension = extension;
        }
        // The slashes are cut from the class itself, so "/docs/" and "/docs" lead to the same
        // path, and the next call finds nothing left to cut.
        while (m_currentClass->m_documentFolder.ends_with(L'/')) {
            m_currentClass->m_documentFolder.pop_back();
        }
        // The time stamp is made anew on each call, so the path can differ from the one before.
        // The local copy path has to be computed after this step, as AttachFile and OnNew do.
        const xfRevisionPaths paths = xfNewDocumentPaths(m_currentClass->m_documentFolder, name,
                                                         xfMakeDocumentTimeStamp(), revision, m_extension);
        m_documentPath = paths.document;
        m_linkPath = paths.link;
        if (xfFieldModel* field = Field(L"DEXPALNK")) {
            field->SetValue(m_documentPath, false);
            field->SetChanged(true);
        }
        if (QLineEdit* path = Edit(kDocumentPathEdit)) {
            path->setText(QString::fromStdWString(m_documentPath));
        }
    } else if (m_mode == kModeRevision || m_mode == kModeDelete) {
        // Taken from the record each time, so folder and name stay those of the stored document
        // and the revision alone is exchanged.
        m_documentPath = xfReplacePathRevision(ShownText(L"DEXPALNK"), revision);
        // The link of a revision names its document without the revision, so that it follows the newest.
        m_linkPath = xfRevisionLinkPath(m_documentPath);
    }
}

// Brings the local copy in step with the revision in the edit: the file is renamed and the
// record's path follows. ComputeLocalCopyPath overwrites m_localCopyPath, so previous holds the
// file's real name and each return after that puts it back.
void xfRlkm02Dialog::RenameForRevision() {
    if (m_localCopyPath.empty()) {
        return;
    }
    const std::wstring previous = m_localCopyPath;
    ComputeLocalCopyPath();
    QLineEdit* revisionEdit = Edit(kRevisionEdit);
    const std::wstring revision =
        revisionEdit != nullptr ? revisionEdit->text().toStdWString() : std::wstring();
    const std::wstring renamed = xfReplacePathRevision(m_localCopyPath, revision);
    // There is nothing to do when the name is already right or when the computed path has no
    // "-Rev(" part to exchange.
    if (renamed == previous || m_localCopyPath.find(L"-Rev(") == std::wstring::npos) {
        m_localCopyPath = previous;
        return;
    }
    // Only the dialog's own copy in the objects cache is ever renamed, never a file the user chose.
    if (!xfIsWithinFolder(xfGetEnvironment()->GetObjectsCacheDirectory(), previous)) {
        m_localCopyPath = previous;
        return;
    }
    std::error_code ec;
    // A rename does not create folders, and the target's may not exist yet.
    fs::create_directories(xfToPath(renamed).parent_path(), ec);
    if (!xfRenameFile(xfToPath(previous), xfToPath(renamed))) {
        m_localCopyPath = previous;
        return;
    }
    m_localCopyPath = renamed;
    m_computedLocalCopyPath = renamed;
    // Done after the file has moved, so a failed rename leaves the record's path alone as well.
    if (xfFieldModel* field = Field(L"DEXPALNK")) {
        field->SetValue(xfReplacePathRevision(ShownText(L"DEXPALNK"), revision), false);
        field->SetChanged(true);
    }
}

// Copies the attached file to the cache place of m_documentPath, so that editing works on the copy
// and not on the user's file. m_documentPath has to be built by now, and m_localCopyPath must
// still name the source, as its extension is read before ComputeLocalCopyPath overwrites it.
void xfRlkm02Dialog::CopyFileToCache() {
    if (m_fileToArchive.empty()) {
        return;
    }
    // What follows the last point is taken: "report.v2.pdf" gives "pdf".
    if (const std::size_t dot = m_localCopyPath.rfind(L'.'); dot != std::wstring::npos) {
        m_extension = m_localCopyPath.substr(dot + 1);
    }
    ComputeLocalCopyPath();
    if (!m_localCopyPath.empty()) {
        std::error_code ec;
        fs::create_directories(xfToPath(m_localCopyPath).parent_path(), ec);
        xfCopyFileIfExists(xfToPath(m_fileToArchive), xfToPath(m_localCopyPath));
    }
    ExchangeData(true);
}

// The precondition for attaching a file and for making a new one, as class and title go into the
// archive path. A title of blanks counts as empty. The message is shown here and the controls are
// refreshed, so callers simply return on false.
bool xfRlkm02Dialog::HasClassAndTitle() {
    if (m_currentClass != nullptr && !Trimmed(Edit(kTitleEdit)->text().toStdWString()).empty()) {
        return true;
    }
    xfStringMessageBox(kMsgClassAndTitle, L"Specificare descrizione e classe del documento.",
                       xfMsgIcon::Warning);
    ExchangeData(true);
    return false;
}

// Browsing, pasting and dropping all end here. The archive path is built before the file is
// copied, because the copy is named after it; the copy in turn moves m_localCopyPath from the
// user's file to the cache. False means that the user has been told why and no file was taken
// over.
bool xfRlkm02Dialog::AttachFile(const std::wstring& path) {
    ExchangeData(false);
    if (!HasClassAndTitle()) {
        return false;
    }
    // A new revision keeps the name of its document, so a .pdf cannot follow a .docx. Both
    // extensions are compared in upper case, and "a.PDF" fits "a.pdf".
    if (m_mode == kModeRevision && xfUpperExtension(path) != xfUpperExtension(m_documentPath)) {
        xfStringMessageBox(kMsgSameExtension, L"Il nuovo file deve avere la stessa estensione dell'originale",
                           xfMsgIcon::Warning);
        ExchangeData(true);
        return false;
    }
    m_fileToArchive = path;
    m_localCopyPath = path;
    LoadDocumentIcon(m_fileToArchive);
    m_fileAttached = true;
    // Taken while m_localCopyPath still names the user's file; after CopyFileToCache it would give
    // the cache name.
    m_fileTitle = FileNameOf(m_localCopyPath);
    BuildDocumentPath();
    CopyFileToCache();
    ExchangeData(true);
    return true;
}

// An empty result, from the dialog or from the chooser put in its place, means cancelled and
// leaves the attachment alone.
void xfRlkm02Dialog::BrowseForFile() {
    const QString chosen =
        Chooser() ? Chooser()(this)
                  : QFileDialog::getOpenFileName(this, QStringLiteral("Seleziona File Da Allegare"),
                                                 QString(), QStringLiteral("Tutti i files (*)"));
    if (chosen.isEmpty()) {
        return;
    }
    // Shown first, since AttachFile begins by reading this edit into m_fileToArchive. If it then
    // refuses for want of a title, the chosen path stays in view.
    if (QLineEdit* shown = Edit(kFileToArchiveEdit)) {
        shown->setText(chosen);
    }
    if (AttachFile(chosen.toStdWString())) {
        Enable(kEditButton, true);
    }
}

// The button and the paste key both lead here. A clipboard with text or a picture but no local
// file does nothing.
void xfRlkm02Dialog::OnPaste() {
    const std::wstring file = FirstLocalFile(QApplication::clipboard()->mimeData());
    if (file.empty()) {
        return;
    }
    xfWaitMessage wait;
    wait.SetMessage(xfLoadString(kMsgAcquiring, L"Acquisizione allegato..."));
    if (AttachFile(file)) {
        Enable(kEditButton, true);
    }
    wait.Close();
    xfPause(std::chrono::seconds(1));
}

// Qt delivers the drop only after the enter has been accepted, so a drag without a local file is
// turned away by leaving it unaccepted.
void xfRlkm02Dialog::dragEnterEvent(QDragEnterEvent* event) {
    if (!FirstLocalFile(event->mimeData()).empty()) {
        event->acceptProposedAction();
    }
}

// A dropped file takes the same way as a pasted one, with AttachFile explaining a refusal to the
// user.
void xfRlkm02Dialog::dropEvent(QDropEvent* event) {
    const std::wstring file = FirstLocalFile(event->mimeData());
    if (file.empty()) {
        return;
    }
    event->acceptProposedAction();
    xfWaitMessage wait;
    wait.SetMessage(xfLoadString(kMsgAcquiring, L"Acquisizione allegato..."));
    AttachFile(file);
    wait.Close();
    xfPause(std::chrono::seconds(1));
}

// Does for a file named by the host what AttachFile does for one of the user's: the class comes
// from the record and no title is demanded. 0 means that a name without an extension could not be
// matched to a file; then no path is built and nothing is copied.
int xfRlkm02Dialog::AdoptSuppliedFile() {
    LoadDocumentIcon(m_fileToArchive);
    m_fileAttached = true;
    auto* combo = qobject_cast<QComboBox*>(GetDlgItem(kClassCombo));
    const std::wstring wanted = m_classCode.substr(0, 2);
    for (std::size_t i = 0; i < m_classes.GetSize(); ++i) {
        if (m_classes.GetAt(i)->m_classCode == wanted) {
            const QSignalBlocker block(combo);
            combo->setCurrentIndex(static_cast<int>(i));
            m_currentClass = m_classes.GetAt(i);
            m_classCodeText = m_currentClass->m_classCode;
            if (xfFieldModel* field = Field(L"DEXCLSDO")) {
                field->SetValue(m_currentClass->m_classCode, false);
                field->SetChanged(true);
            }
            m_classIndex = static_cast<int>(i);
            break;
        }
    }
    m_fileTitle = FileNameOf(m_localCopyPath);
    int result = 1;
    // The host may name the file without its extension, and FindFileByTitle then completes the
    // name.
    if (xfUpperExtension(m_localCopyPath).empty()) {
        result = FindFileByTitle();
    }
    if (result == 1) {
        BuildDocumentPath();
        CopyFileToCache();
    }
    Enable(kEditButton, true);
    return result;
}

// Searches the named file's folder for a regular file whose name without extension equals the
// given one, so "A12" finds "A12.pdf". The first match the folder lists is taken and replaces both
// paths; with 0 they stay as they were. A path without a folder or a file name cannot be searched
// for.
int xfRlkm02Dialog::FindFileByTitle() {
    const fs::path local = xfToPath(m_localCopyPath);
    if (!local.has_parent_path() || !local.has_filename()) {
        return 0;
    }
    const std::wstring title = xfFromPath(local.filename());
    std::error_code ec;
    // With the error code a missing folder does not throw; the loop simply has no entries to run
    // through.
    for (const fs::directory_entry& entry : fs::directory_iterator(local.parent_path(), ec)) {
        if (!entry.is_regular_file(ec) || xfFromPath(entry.path().stem()) != title) {
            continue;
        }
        // The file found stays under the folder rule of the file the host named.
        const std::wstring found = xfFromPath(entry.path());
        if (!xfIsWithinFolder(ServiceFilesFolder(), found)) {
            return 0;
        }
        m_localCopyPath = found;
        m_fileToArchive = found;
        return 1;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Storing new documents and revisions

void xfRlkm02Dialog::ReportSaveFailed() {
    xfStringMessageBox(kMsgSaveFailed, L"Errore durante il salvataggio dell'oggetto.", xfMsgIcon::Error);
}

// Stores a new attachment in a fixed order: make sure the name is free, upload, set the link, put
// the path into the record, answer, and delete the local copy. A name already taken or a failed
// upload returns before the answer, so the dialog stays open for another try.
void xfRlkm02Dialog::ArchiveNewDocument() {
    if (!m_fileAttached && m_fileToArchive.empty() && m_computedLocalCopyPath.empty()) {
        return;
    }
    // A document made by OnNew has no source file; its copy in the cache is the one to store.
    if (m_fileToArchive.empty()) {
        m_localCopyPath = m_computedLocalCopyPath;
    }
    // The extension comes from the file that is uploaded, and the path is built with it before the
    // host is asked about the name.
    m_extension = xfUpperExtension(m_localCopyPath);
    BuildDocumentPath();
    xfKestrav400Session* session = m_job.GetSession();
    if (session == nullptr) {
        return;
    }
    // The new name must be free on the host: only the host's word that no such object exists says so; a
    // request that failed says nothing, and storing then could overwrite a document.
    const fs::path probe = xfGetTempFileName(L"@KV");
    // Existence is tested by fetching the object: a non-zero result means that it is there. The
    // fetched content is not used, and the probe file is deleted below.
    const int found = session->GetIfsObject(m_documentPath, probe, false, false, false);
    const bool free = found == 0 && session->WasNoEntry();
    if (!probe.empty()) {
        xfDeleteFile(probe);
    }
    if (found != 0) {
        xfStringMessageBox(kMsgNameTaken,
                           L"L'oggetto è già presente in archivio.\nImpostare un nome diverso.",
                           xfMsgIcon::Error);
        return;
    }
    if (!free) {
        ReportSaveFailed();
        return;
    }
    xfObjectURL reference(m_documentPath, m_model->GetHeader().displayFileLibrary);
    if (reference.UploadToHost(m_documentPath, m_localCopyPath) != xfObjectURL::kReady) {
        ReportSaveFailed();
        return;
    }
    // The link is set after the upload, when the document it names is there.
    session->LinkFile(m_documentPath, m_linkPath);
    if (xfFieldModel* field = Field(L"DEXPALNK"); field != nullptr && !m_documentPath.empty()) {
        field->SetValue(m_documentPath, false);
        field->SetChanged(true);
    }
    ExchangeData(true);
    m_record->ApplyIndicatorAssignment(L"K01=1");
    SendAnswer();
    DeleteLocalCopy(&m_localCopyPath);
}

// ArchiveDocument has accepted the revision by now, so the path carries a number above the last
// one and the upload goes beside the earlier revision, not over it. Without a local copy there is
// nothing to upload, which is reported as a failed save.
void xfRlkm02Dialog::ArchiveNewRevision() {
    BuildDocumentPath();
    xfObjectURL reference(m_documentPath, m_model->GetHeader().displayFileLibrary);
    if (m_localCopyPath.empty() ||
        reference.UploadToHost(m_documentPath, m_localCopyPath) != xfObjectURL::kReady) {
        ReportSaveFailed();
        return;
    }
    DeleteLocalCopy(&m_localCopyPath);
    if (xfKestrav400Session* session = m_job.GetSession(); session != nullptr && !m_linkPath.empty()) {
        // The link's name carries no revision and is the same each time. The one to the earlier
        // document has to go before the same name can be set on the new one.
        session->UnlinkFile(m_linkPath);
        session->LinkFile(m_documentPath, m_linkPath);
    }
    m_record->ApplyIndicatorAssignment(L"K01=1");
    SendAnswer();
}

// ---------------------------------------------------------------------------
// New documents, editing and the local copy

namespace {

// Works for the save dialog as Chooser does for opening: one for the whole program, and empty
// until SetSaveChooser fills it.
xfRlkm02Dialog::SaveChooser& SaveChooserHook() {
    static xfRlkm02Dialog::SaveChooser chooser;
    return chooser;
}

// Null when the environment is of another type, so each caller tests the result before it starts a
// program.
za400UIEnvironmentControl* UserInterfaceEnvironment() {
    return dynamic_cast<za400UIEnvironmentControl*>(xfGetEnvironment());
}

} // namespace

void xfRlkm02Dialog::SetSaveChooser(SaveChooser chooser) {
    SaveChooserHook() = std::move(chooser);
}

// Fills two lists that run in step: the models to choose from, and for each the index of its
// template, or -1 for the class's own model. With a class model and models in templates 0 and 2,
// templateOf is -1, 0, 2. Templates without a model are left out, so a position in the list is no
// template index.
std::vector<std::wstring> xfRlkm02Dialog::NewDocumentModels(std::vector<int>& templateOf) const {
    std::vector<std::wstring> models;
    templateOf.clear();
    if (m_currentClass == nullptr) {
        return models;
    }
    if (m_currentClass->HasOwnModel()) {
        models.push_back(m_currentClass->m_model);
        templateOf.push_back(-1);
    }
    for (std::size_t i = 0; i < m_currentClass->m_templates.GetSize(); ++i) {
        if (const std::wstring& model = m_currentClass->m_templates.GetAt(i)->m_model; !model.empty()) {
            models.push_back(model);
            templateOf.push_back(static_cast<int>(i));
        }
    }
    return models;
}

// Makes a document from a model of the class: choose the model, build the names, fetch the model
// as the local copy, merge the data sources and open the result. A single model is taken without
// asking. Cancelling the choice returns before the names of an attached file are cleared.
void xfRlkm02Dialog::OnNew() {
    ExchangeData(false);
    if (!HasClassAndTitle()) {
        return;
    }
    xfWaitCursor wait;
    // The class's own values come back before the choice, so that its own model is among the models.
    if (!m_savedClassValues.m_model.empty()) {
        m_currentClass->m_model = m_savedClassValues.m_model;
        m_currentClass->m_sourceCodes = m_savedClassValues.m_sourceCodes;
        m_currentClass->m_templateCode = m_savedClassValues.m_templateCode;
    }
    std::vector<int> templateOf;
    const std::vector<std::wstring> models = NewDocumentModels(templateOf);
    int chosen = models.empty() ? -1 : 0;
    if (models.size() > 1) {
        xfHlpTmplLst list(this);
        list.SetTemplates(&models);
        list.exec();
        chosen = list.GetAnswer();
        if (chosen < 0 || static_cast<std::size_t>(chosen) >= models.size()) {
            // Cancelled: the attachment stays as it was, a file already attached included.
            ExchangeData(true);
            return;
        }
        // The class's own model was chosen, so the record must not keep the code of a template
        // used earlier.
        if (templateOf[static_cast<std::size_t>(chosen)] < 0) {
            if (xfFieldModel* field = Field(L"DEXCLSMO")) {
                field->SetValue(L"", false);
                field->SetChanged(true);
            }
        }
    }
    if (chosen >= 0 && templateOf[static_cast<std::size_t>(chosen)] >= 0) {
        SelectTemplateAt(templateOf[static_cast<std::size_t>(chosen)]);
    }

    // What is left of a file attached earlier goes, so that its name and extension do not enter
    // the new path.
    m_extension.clear();
    m_fileTitle.clear();
    m_localCopyPath.clear();
    BuildDocumentPath();
    // With no extension the composed path ends in its point, and that is the sign that one is
    // still to be found.
    if (m_documentPath.ends_with(L'.')) {
        // No file yet to take the extension from: the model's gives it (a template's its document's).
        m_extension = xfNewDocumentExtension(m_currentClass->m_model);
        BuildDocumentPath();
    }
    m_fileAttached = true;
    ComputeLocalCopyPath();
    Enable(kEditButton, true);
    // Emptied so that PrepareLocalCopy and ArchiveNewDocument work with the computed copy and not
    // with a file attached before.
    m_fileToArchive.clear();

    xfWaitMessage box;
    box.SetMessage(xfLoadString(57443, L"Caricamento Documento..."));
    xfKestrav400Session* session = m_job.GetSession();
    bool fetched = false;
    if (session != nullptr && !m_localCopyPath.empty() && !m_currentClass->m_model.empty()) {
        std::error_code ec;
        fs::create_directories(xfToPath(m_localCopyPath).parent_path(), ec);
        // The model is fetched straight under the copy's name, so what the user edits is a copy
        // and the model on the host stays as it is.
        fetched = session->GetIfsObject(m_currentClass->m_model, xfToPath(m_localCopyPath), false, false,
                                        false) != 0;
    }
    if (fetched) {
        // The data is merged before the document is opened, as otherwise the merge and the editing
        // program would work on the same file at once.
        RefreshDataSources();
        OpenDocument();
    } else {
        xfStringMessageBox(kMsgModelUnavailable, L"Modello selezionato non disponibile.", xfMsgIcon::Error);
    }
    box.Close();
    ExchangeData(true);
}

// Sets up m_localCopyPath for editing and viewing. With neither a computed copy nor an attached
// file the path is worked out from m_documentPath. With a computed copy alone, as after OnNew,
// nothing changes. An attached file is copied to the cache if its copy is not there.
void xfRlkm02Dialog::PrepareLocalCopy() {
    if (m_computedLocalCopyPath.empty() && m_fileToArchive.empty()) {
        ComputeLocalCopyPath();
        return;
    }
    if (m_fileToArchive.empty()) {
        return;
    }
    // The attached file is copied only while the copy is not there: once it is, it may hold the user's
    // edits, which copying the file again would throw away.
    const std::wstring attachedCopy = m_localCopyPath;
    ComputeLocalCopyPath();
    std::error_code ec;
    if (m_localCopyPath.empty() || !fs::exists(xfToPath(m_localCopyPath), ec)) {
        // CopyFileToCache reads the extension from m_localCopyPath, so the value from before the
        // computation has to come back first.
        m_localCopyPath = attachedCopy;
        CopyFileToCache();
    }
}

void xfRlkm02Dialog::EditDocument() {
    if (m_mode != kModeEdit && m_mode != kModeAdd && m_mode != kModeRevision) {
        return;
    }
    // The document is open already: neither copied nor merged again under the program that edits it.
    if (IsEditingProcessRunning()) {
        return;
    }
    // The merge works on the local copy, so the copy has to be there first, and the document is
    // opened last.
    PrepareLocalCopy();
    RefreshDataSources();
    OpenDocument();
}

// Opens the local copy of m_documentPath and keeps the process id for IsEditingProcessRunning.
// EditDocument and OnNew call it after the copy has been prepared and merged.
void xfRlkm02Dialog::OpenDocument() {
    if (IsEditingProcessRunning()) {
        return;
    }
    xfWaitMessage box;
    box.SetMessage(xfLoadString(57437, L"Caricamento oggetto..."));
    xfObjectURL reference(m_documentPath, m_model->GetHeader().displayFileLibrary);
    reference.FormatLocalCachePath(m_documentPath, m_localCopyPath);
    const std::wstring extension = xfUpperExtension(m_localCopyPath);
    // The extension is in upper case, so "letter.doc" matches. These two kinds alone pass through
    // the converter; a DOCX is opened as it is.
    if (extension == L"DOC" || extension == L"DOT") {
        ConvertDocument(m_localCopyPath);
    }
    xfObjectLaunch launch = reference.GetLaunch();
    launch.object = m_localCopyPath;
    pid_t process = 0;
    za400UIEnvironmentControl* environment = UserInterfaceEnvironment();
    // The object program opens the copy for editing (its switch "/R"); the dialog does not wait for it,
    // but refuses to store, open or leave while it runs.
    if (environment != nullptr && environment->StartEmbeddedObjectProgram(launch, true, process) == 1) {
        // Without a positive id there is no process to watch, and the document then counts as
        // closed.
        m_editingProcess = process > 0 ? process : 0;
        xfPause(std::chrono::milliseconds(kObjectProgramPauseMs));
    }
    box.Close();
}

// While this is true, storing, leaving, editing and opening are all refused. With no id kept,
// because nothing was started or the end was already seen, the answer is false without asking the
// launcher.
bool xfRlkm02Dialog::IsEditingProcessRunning() const {
    if (m_editingProcess <= 0) {
        return false;
    }
    if (xfGetProcessLauncher().GetExitCode(m_editingProcess) == xfProcessLauncher::kStillActive) {
        return true;
    }
    // Ended: its exit code has been read, and the process id may belong to another program from now on.
    m_editingProcess = 0;
    return false;
}

// Hands the file to the converter and waits until it has ended or the waiting time is up. There is
// no result: when the converter or a temporary name is not to be had, OpenDocument goes on with
// the file as it is.
void xfRlkm02Dialog::ConvertDocument(const std::wstring& path) {
    xfWaitMessage box;
    box.SetMessage(xfLoadString(57437, L"Caricamento oggetto..."));
    std::wstring program;
    if (xfGetEnvironment()->EnsureComponent(kComponentConverter, program) != 0) {
        return;
    }
    // The flags are named after a new temporary name; the file itself is not needed.
    const fs::path temporary = xfGetTempFileName(L"@HL");
    if (temporary.empty()) {
        return;
    }
    xfDeleteFile(temporary);
    const std::wstring title = xfFromPath(temporary.stem());
    const std::wstring ready = title + L"rdy";
    const std::wstring error = title + L"err";
    xfProcessRequest request;
    // Each switch is joined to its value without a blank: /F to the document's path, /R and /E to
    // the names of the two flags.
    request.argv = {program, L"/F" + path, L"/R" + ready, L"/E" + error, L"/C0"};
    const pid_t pid = xfStartProcess(request);
    if (pid <= 0) {
        return;
    }
    WaitForCompanion(pid);
    // The flags are looked for beside the document under the bare names passed above. Removing one
    // that is not there is no error.
    const fs::path folder = xfToPath(path).parent_path();
    std::error_code ec;
    for (const std::wstring& flag : {ready, error}) {
        fs::remove_all(folder / xfToPath(flag), ec);
    }
}

// Viewing uses the same copy as editing, but no process id is kept, so an open viewer does not
// hold back storing or leaving.
void xfRlkm02Dialog::OnView() {
    PrepareLocalCopy();
    if (za400UIEnvironmentControl* environment = UserInterfaceEnvironment();
        environment != nullptr && !m_localCopyPath.empty()) {
        environment->ShellExecuteWithMessage(L"open", m_localCopyPath, L"", L"", 1);
    }
}

void xfRlkm02Dialog::OnSaveAs() {
    ExchangeData(false);
    std::wstring title = Edit(kTitleEdit)->text().toStdWString();
    // Leading blanks and tabs go. A title of nothing else gives npos, and erasing that many
    // characters from the start empties it, so it is refused below.
    title.erase(0, title.find_first_not_of(L" \t"));
    if (m_currentClass == nullptr || title.empty() || m_localCopyPath.empty()) {
        xfStringMessageBox(kMsgNothingSelected, L"Nessun file selezionato.", xfMsgIcon::Warning);
        return;
    }
    const QString suggested = QString::fromStdWString(FileNameOf(m_localCopyPath));
    QString target;
    if (SaveChooserHook()) {
        target = SaveChooserHook()(this, suggested);
    } else {
        QFileDialog save(this, QStringLiteral("Salva Con Nome"), QDir::home().filePath(suggested),
                         QStringLiteral("Tutti i files (*)"));
        save.setAcceptMode(QFileDialog::AcceptSave);
        // An existing file is asked about once, by the copy.
        save.setOption(QFileDialog::DontConfirmOverwrite);
        // A name typed without an extension gets that of the copy in lower case, so "report" is
        // saved as "report.pdf" for a PDF.
        save.setDefaultSuffix(QString::fromStdWString(xfUpperExtension(m_localCopyPath)).toLower());
        if (save.exec() == QDialog::Accepted && !save.selectedFiles().isEmpty()) {
            target = save.selectedFiles().constFirst();
        }
    }
    if (!target.isEmpty()) {
        xfSaveCopyAs(xfToPath(m_localCopyPath), xfToPath(target.toStdWString()));
    }
    ExchangeData(true);
}

// Offers the document to the mail agent through a temporary file that holds its path in UTF-8, and
// turns to xdg-email when that fails. Once the agent has been started it still has to read that
// file, so it is deleted here only after a failed start.
void xfRlkm02Dialog::OnSendTo() {
    ExchangeData(false);
    if (m_localCopyPath.empty()) {
        xfStringMessageBox(kMsgNothingSelected, L"Nessun file selezionato.", xfMsgIcon::Information);
        return;
    }
    // The mail agent reads the file to send from a file of its own.
    const fs::path order = xfGetTempFileName(L"@MA");
    bool handed = false;
    if (!order.empty()) {
        {
            // The inner block closes the stream, which writes the path out before the agent is
            // started to read it.
            std::ofstream out(order, std::ios::binary | std::ios::trunc);
            out << xfToUtf8(m_localCopyPath);
        }
        za400UIEnvironmentControl* environment = UserInterfaceEnvironment();
        handed = environment != nullptr && environment->StartSiblingProgram(xfFromPath(order), L"") == 1;
        if (!handed) {
            xfDeleteFile(order);
        }
    }
    if (!handed) {
        // Without the mail agent the desktop's mail program gets the file.
        xfProcessRequest request;
        // The path is an argument of its own, so blanks in it need no quoting.
        request.argv = {L"xdg-email", L"--attach", m_localCopyPath};
        xfStartProcess(request);
    }
}

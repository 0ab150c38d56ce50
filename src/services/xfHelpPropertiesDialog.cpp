/*
 * Builds a modal window around a help topics tree and lets the user add, change or delete the help
 * documents of one subject. The setters in the header give the subject before the dialog runs.
 * OnInitDialog then settles the format, library and root kind, and loads the tree from them. The
 * button handlers read those same members, so they depend on OnInitDialog having run. Adding
 * stores new attributes in the model and reloads the tree, while deleting marks the existing
 * descriptor and changes its icon in place.
 */
#include "xfHelpPropertiesDialog.h"

#include "xfDocumentNames.h"
#include "xfFieldModel.h"
#include "xfFormatModel.h"
#include "xfHelpEditDialog.h"
#include "xfKestrav400Session.h"
#include "xfResourceString.h"
#include "za400UIEnvironmentControl.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace {

constexpr unsigned kCaptionText = 59023;
constexpr int kWindowRecord = 6;

// The button has no text here; OnInitDialog sets it through the control id. With auto-default off,
// Enter in the dialog does not press whichever button happens to come first.
QPushButton* MakeButton(QWidget* parent, int controlId) {
    auto* button = new QPushButton(parent);
    button->setProperty("controlId", controlId);
    button->setAutoDefault(false);
    return button;
}

// The result points into the environment's own configuration and is not owned here. It is nullptr
// when there is no environment, so callers have to test it before use.
const xfSessionConfig* Config() {
    const za400UIEnvironmentControl* environment = xfGetUIEnvironment();
    return environment != nullptr ? &environment->GetSessionConfig() : nullptr;
}

} // namespace

xfHelpPropertiesDialog::xfHelpPropertiesDialog(QWidget* parent)
    : xfBaseDialog(kTemplateId, parent), m_tree(new xfHelpTreeView(this)), m_add(MakeButton(this, kAddId)),
      m_modify(MakeButton(this, kModifyId)), m_delete(MakeButton(this, kDeleteId)) {
    setModal(true);
    SetCaptionText(xfLoadString(kCaptionText, L"Gestione Help"));
    m_tree->setProperty("controlId", kTreeId);
    m_tree->setMinimumSize(300, 260);
    QPushButton* cancel = MakeButton(this, kCancelId);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {m_add, m_modify, m_delete}) {
        buttons->addWidget(button);
    }
    buttons->addStretch();
    buttons->addWidget(cancel);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_tree, 1);
    layout->addLayout(buttons);
    connect(m_add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(m_modify, &QPushButton::clicked, this, [this] { OnModify(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

xfHelpPropertiesDialog::~xfHelpPropertiesDialog() = default;

bool xfHelpPropertiesDialog::OnInitDialog() {
    xfBaseDialog::OnInitDialog();
    setWindowTitle(QString::fromStdWString(xfLoadString(kCaptionText, L"Gestione Help")));
    SetItemText(kAddId, 58138, L"Aggiungi");
    SetItemText(kModifyId, 58066, L"Modifica");
    SetItemText(kDeleteId, 58068, L"Elimina");
    SetItemText(kCancelId, 58028, L"Annulla");
    if (m_model == nullptr) {
        // Nothing to show help for: nothing to add, change or delete either.
        for (QPushButton* button : {m_add, m_modify, m_delete}) {
            button->setEnabled(false);
        }
        return true;
    }
    m_subjectKind = static_cast<int>(m_model->GetKind());
    auto* field = dynamic_cast<xfFieldModel*>(m_model);
    // For a field the format is the field's owner; otherwise the model itself is tried. The cast
    // leaves m_format null when the subject is neither, and the branches below rely on that.
    m_format = dynamic_cast<xfFormatModel*>(field != nullptr ? field->GetOwner() : m_model);
    const xfSessionConfig* config = Config();
    if (m_format != nullptr) {
        // The display file name comes from the parent format's header when there is a parent, but
        // the library comes from the format itself.
        const xfFormatModel* root =
            m_format->GetParentModel() != nullptr ? m_format->GetParentModel() : m_format;
        m_library = m_format->GetDisplayFileLibrary();
        m_displayFile = root->GetHeader().displayFileName;
    } else if (!m_menuFunction.empty()) {
        // A menu entry carries its library in m_menuName. Without a format or a menu function, as
        // for an option or a function key, the configured KVADLIB is used.
        m_library = m_menuName;
    } else if (config != nullptr) {
        m_library = config->KVADLIB;
    }
    // A window shows the help of the format it opened over.
    if (field == nullptr && m_format != nullptr && m_format->GetRecordType() == kWindowRecord &&
        m_format->GetOwnerModel() != nullptr) {
        // Both members move to the owner together, so the tree, the help keys and the attributes
        // added later all refer to the same format. The library, display file and subject kind
        // were taken before this step and still come from the window record. A field subject does
        // not get here.
        m_format = m_format->GetOwnerModel();
        m_model = m_format;
    }
    m_tree->SetFormatUnderMouse(m_formatUnderMouse);
    // Only the three maintenance buttons are switched off. The tree is still loaded, so the
    // documents can be looked at without the right to change them.
    if (config == nullptr || config->KVADDHLP == 0) {
        for (QPushButton* button : {m_add, m_modify, m_delete}) {
            button->setEnabled(false);
        }
    }
    // This needs m_library in its final form, so it has to follow the library choice above. Its
    // outcome is not reported, and the tree is loaded either way.
    PrepareHostFolder();

    m_tree->SetLibrary(m_library);
    if (m_format != nullptr) {
        m_tree->SetDisplayFile(m_displayFile);
    }
    // The first subject that matches wins: format, field, menu function, option, then function
    // key. A format given together with an option is therefore shown as a format. If none matches,
    // m_rootKind keeps its initial kRootField.
    if (field == nullptr && m_format != nullptr) {
        m_rootKind = xfHelpTreeView::kRootFormat;
        m_tree->SetFormatName(m_format->GetName());
    } else if (field != nullptr) {
        m_rootKind = xfHelpTreeView::kRootField;
        m_tree->SetFieldName(field->GetName());
        if (m_format != nullptr) {
            m_tree->SetFormatName(m_format->GetName());
        }
    } else if (!m_menuFunction.empty()) {
        m_rootKind = xfHelpTreeView::kRootMenuFunction;
        m_tree->SetMenuFunction(m_menuFunction);
    } else if (!m_option.empty()) {
        m_rootKind = xfHelpTreeView::kRootOption;
        m_tree->SetOption(m_option);
    } else if (!m_functionKey.empty()) {
        m_rootKind = xfHelpTreeView::kRootFunctionKey;
        m_tree->SetFunctionKey(m_functionKey);
    }
    m_tree->SetRootKind(m_rootKind);
    m_tree->SetModel(m_model);
    // Loading comes last, after the tree has received its library, names, root kind and model.
    m_tree->LoadTopics();
    return true;
}

// Opens a separate session with the environment's URL and user, and checks the path formed by
// "/KVH" followed directly by the folder name of the library. A missing environment, a refused URL
// or a failed connection ends it silently.
void xfHelpPropertiesDialog::PrepareHostFolder() {
    za400UIEnvironmentControl* environment = xfGetUIEnvironment();
    if (environment == nullptr) {
        return;
    }
    // A session of its own: the help folder is the library's, not the screen's job's.
    xfKestrav400Session session(xfKestrav400Session::kAgentName);
    if (session.SetURL(environment->GetCgiUrl())) {
        session.SetUserName(environment->GetUser());
        session.SetPassword(environment->GetPassword());
        if (session.Connect()) {
            (void)session.CheckIfsPath(L"/KVH" + MakeFolderName(m_library));
        }
    }
    session.Close();
}

xfHelpSubject xfHelpPropertiesDialog::Subject() const {
    xfHelpSubject subject;
    subject.model = m_model;
    subject.formatUnderMouse = m_formatUnderMouse;
    subject.menuFunction = m_menuFunction;
    subject.menuName = m_menuName;
    subject.option = m_option;
    subject.functionKey = m_functionKey;
    return subject;
}

int xfHelpPropertiesDialog::EditorSubjectKind() const {
    // The editor names its subjects as the tree names its root.
    return m_rootKind;
}

// Zero stands for a subject without a record format. After a window record was replaced in
// OnInitDialog, the CCSID is that of the owner format.
int xfHelpPropertiesDialog::SubjectCcsid() const {
    return m_format != nullptr ? m_format->GetDisplayFileCcsid() : 0;
}

xfKVHDC* xfHelpPropertiesDialog::MaintainableSelection() {
    QTreeWidgetItem* item = m_tree->currentItem();
    const int image = xfHelpTreeView::GetImage(item);
    if (image != xfHelpTreeView::kImageDocument && image != xfHelpTreeView::kImageCustomDocument) {
        return nullptr;
    }
    // The item stores its descriptor as an untyped pointer, so the cast is made only after the
    // image has shown that the item is a document. Changes made through the returned pointer reach
    // the tree's own entry.
    auto* descriptor = static_cast<xfKVHDC*>(item->data(0, xfHelpTreeView::kObjectRole).value<void*>());
    const xfSessionConfig* config = Config();
    if (descriptor == nullptr || config == nullptr) {
        return nullptr;
    }
    // Zero means the change is allowed; any other value is the number of the message to show. The
    // sequence of the rule decides which kind of help it is.
    if (const unsigned refused = CheckHelpRuleMaintenance(descriptor->m_attribute.sequence, *config);
        refused != 0) {
        xfStringMessageBox(refused, kTextHelpMaintenanceRefused, xfMsgIcon::Error);
        return nullptr;
    }
    return descriptor;
}

void xfHelpPropertiesDialog::OnAdd() {
    const xfSessionConfig* config = Config();
    if (m_model == nullptr || config == nullptr) {
        return;
    }
    xfHelpEditDialog editor(this);
    editor.SetMode(xfHelpEditDialog::kModeNew);
    // There is no existing attribute to build the key from when adding, hence the nullptr.
    // RunEditor passes the selected descriptor's attribute instead.
    editor.SetKey(MakeHelpEntryKey(Subject(), xfHelpEntryAction::Add, nullptr, *config));
    editor.SetSubjectKind(EditorSubjectKind());
    editor.SetModel(m_model);
    editor.SetDisplayFileCcsid(SubjectCcsid());
    (void)editor.DoModal();
    // The outcome is read from GetResult, not from the return value of DoModal. A stored document
    // adds one attribute, while linking adds one per rule: three linked rules give three
    // attributes and a single reload. With any other result the model and the tree stay as they
    // are.
    if (editor.GetResult() == xfHelpEditDialog::kResultStored) {
        (void)m_model->AddAttribute(std::make_unique<xfAttribute>(editor.GetDescriptor().m_attribute));
        m_tree->LoadTopics();
    } else if (editor.GetResult() == xfHelpEditDialog::kResultLinked) {
        const xfAttributeList& linked = editor.GetLinkedRules();
        for (std::size_t i = 0; i < linked.GetSize(); ++i) {
            (void)m_model->AddAttribute(std::make_unique<xfAttribute>(*linked.GetAt(i)));
        }
        m_tree->LoadTopics();
    }
}

// Serves both changing and deleting: the mode picks the key's action, and any mode other than
// kModeDelete counts as a modification. Without a configuration no editor opens and kResultNothing
// is returned, which OnDelete treats as not deleted.
int xfHelpPropertiesDialog::RunEditor(int mode, xfKVHDC& descriptor) {
    const xfSessionConfig* config = Config();
    if (config == nullptr) {
        return xfHelpEditDialog::kResultNothing;
    }
    const xfHelpEntryAction action =
        mode == xfHelpEditDialog::kModeDelete ? xfHelpEntryAction::Delete : xfHelpEntryAction::Modify;
    xfHelpEditDialog editor(this);
    editor.SetMode(mode);
    editor.SetKey(MakeHelpEntryKey(Subject(), action, &descriptor.m_attribute, *config));
    editor.SetSubjectKind(EditorSubjectKind());
    editor.SetModel(m_model);
    editor.SetDisplayFileCcsid(SubjectCcsid());
    xfKVHDC copy;
    copy.Copy(descriptor);
    editor.SetDescriptor(copy);
    (void)editor.DoModal();
    return editor.GetResult();
}

void xfHelpPropertiesDialog::OnModify() {
    if (xfKVHDC* descriptor = MaintainableSelection()) {
        (void)RunEditor(xfHelpEditDialog::kModeChanged, *descriptor);
    }
}

void xfHelpPropertiesDialog::OnDelete() {
    xfKVHDC* descriptor = MaintainableSelection();
    if (descriptor == nullptr) {
        return;
    }
    // Only a deletion the host took marks the entry.
    if (RunEditor(xfHelpEditDialog::kModeDelete, *descriptor) != xfHelpEditDialog::kResultStored) {
        return;
    }
    // The entry stays in the tree, marked as deleted. Its new image is neither of the two that
    // MaintainableSelection accepts, so it cannot be changed or deleted a second time.
    descriptor->m_deleted = true;
    if (auto* item = static_cast<QTreeWidgetItem*>(descriptor->m_treeItem)) {
        const bool standard = IsStandardHelpRule(descriptor->m_attribute.sequence);
        const int image =
            standard ? xfHelpTreeView::kImageDeletedDocument : xfHelpTreeView::kImageDeletedCustomDocument;
        // The image number is stored first because the icon on the next line is chosen from what
        // GetImage reports for the item.
        item->setData(0, xfHelpTreeView::kImageRole, image);
        item->setIcon(0, xfHelpTreeView::GetImageIcon(xfHelpTreeView::GetImage(item)));
    }
}

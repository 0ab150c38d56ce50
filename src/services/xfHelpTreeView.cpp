/*
 * Builds a tree of help topics from two sources, the class list fetched from the host and the
 * document descriptors held by the model, and opens the chosen document. LoadTopics drops the old
 * items, fetches the classes, sorts the descriptors by class and lets InsertClassItems create the
 * items. The image index stored on an item doubles as its type: below kImageDocument it is a
 * folder, from there on a document whose pointer leads to a descriptor. Items and descriptors
 * point at each other, so the links back are cut before items are deleted. A double click runs
 * OpenSelectedDocument, which ends in SendToHelpAgent.
 */
#include "xfHelpTreeView.h"

#include "xfBaseModel.h"
#include "xfFormatModel.h"
#include "xfHelpDocumentWindow.h"
#include "xfHelpKeys.h"
#include "xfKestrav400Session.h"
#include "xfResourceString.h"
#include "xfWaitMessage.h"
#include "za400UIEnvironmentControl.h"

#include <QHeaderView>
#include <QMouseEvent>

#include <array>

// The images live in the services library, a static one: its resources are registered by hand, from
// outside any namespace as the registration function is a global one.
static void RegisterHelpTreeImages() {
    Q_INIT_RESOURCE(helptree);
}

namespace {

constexpr unsigned kMsgLoadingTopics = 57441;

// GetImageIcon indexes this array with the Image value, so the order here must follow that enum: 3
// is kImageCustomDocument and gives help-document-custom.xpm. The last two entries, 6 and 7, have
// no name in the enum but count in kImageCount.
const std::array<const char*, xfHelpTreeView::kImageCount> kImageFiles = {
    ":/helptree/help-folder.xpm",           ":/helptree/help-folder-open.xpm",
    ":/helptree/help-document.xpm",         ":/helptree/help-document-custom.xpm",
    ":/helptree/help-document-deleted.xpm", ":/helptree/help-document-custom-deleted.xpm",
    ":/helptree/help-document-other.xpm",   ":/helptree/help-document-other-custom.xpm",
};

} // namespace

// The local static makes the registration run on the first call and no later one. Both the
// constructor and GetImageIcon call this, since the latter is static and can be used without a
// tree.
void xfInitHelpImages() {
    static const bool done = [] {
        RegisterHelpTreeImages();
        return true;
    }();
    (void)done;
}

xfHelpTreeView::xfHelpTreeView(QWidget* parent) : QTreeWidget(parent) {
    xfInitHelpImages();
    setColumnCount(1);
    setHeaderLabels({QStringLiteral("        HELP        ")});
    setIconSize(QSize(16, 16));
    QPalette colours = palette();
    colours.setColor(QPalette::Base, QColor(255, 255, 255));
    colours.setColor(QPalette::Window, QColor(255, 255, 255));
    colours.setColor(QPalette::AlternateBase, QColor(255, 255, 255));
    colours.setColor(QPalette::Text, QColor(0, 0, 255));
    setPalette(colours);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // An open folder's index is the closed one plus 1, so expanding takes 0 to 1 and collapsing
    // takes 1 back to 0. This holds only while the items with children are folders: a document
    // that could be expanded would turn from 2 into 3, a customised one.
    connect(this, &QTreeWidget::itemExpanded, this,
            [](QTreeWidgetItem* item) { SetImage(item, GetImage(item) + 1); });
    connect(this, &QTreeWidget::itemCollapsed, this,
            [](QTreeWidgetItem* item) { SetImage(item, GetImage(item) - 1); });
}

// The walk has to happen in this body, while the items still exist: the base class deletes them
// afterwards. Folder items are passed over because their pointer, where they have one, leads to a
// class and not to a descriptor.
xfHelpTreeView::~xfHelpTreeView() {
    // The descriptors belong to the model, which outlives the tree: they forget their items.
    for (QTreeWidgetItemIterator it(this); *it != nullptr; ++it) {
        if (GetImage(*it) >= kImageDocument) {
            static_cast<xfKVHDC*>((*it)->data(0, kObjectRole).value<void*>())->m_treeItem = nullptr;
        }
    }
}

// Gives -1 for no item, which is below each valid index: callers can pass currentItem() unchecked,
// as it then fails the tests for a document.
int xfHelpTreeView::GetImage(const QTreeWidgetItem* item) {
    return item != nullptr ? item->data(0, kImageRole).toInt() : -1;
}

QIcon xfHelpTreeView::GetImageIcon(int image) {
    xfInitHelpImages();
    if (image < 0 || image >= kImageCount) {
        return {};
    }
    return QIcon(QPixmap(QString::fromLatin1(kImageFiles[static_cast<std::size_t>(image)])));
}

// Index and icon are written together, so what the user sees matches what the other methods test.
void xfHelpTreeView::SetImage(QTreeWidgetItem* item, int image) {
    item->setData(0, kImageRole, image);
    item->setIcon(0, GetImageIcon(image));
}

std::wstring xfHelpTreeView::RootText() const {
    switch (m_rootKind) {
    case kRootField:
        return m_subject.fieldName;
    case kRootFormat:
        return m_subject.formatName;
    case kRootFunctionKey:
        return m_functionKey;
    case kRootMenuFunction:
        return m_menuFunction;
    case kRootOption:
        return m_option;
    default:
        return {};
    }
}

// The address, user and password are set before Connect. Without an environment, or when the
// address is refused, it returns before any credentials are handed to the session.
bool xfHelpTreeView::ConnectSession(xfKestrav400Session& session) {
    za400UIEnvironmentControl* environment = xfGetUIEnvironment();
    if (environment == nullptr || !session.SetURL(environment->GetCgiUrl())) {
        return false;
    }
    session.SetUserName(environment->GetUser());
    session.SetPassword(environment->GetPassword());
    return session.Connect();
}

// Can be called repeatedly. When the connection fails the class list stays empty, and the tree
// then shows the root item alone, whatever documents the model has.
void xfHelpTreeView::LoadTopics() {
    if (m_model == nullptr) {
        return;
    }
    // As in the destructor, the descriptors must let go of their items before clear() deletes
    // them, or m_treeItem would point at freed memory.
    for (QTreeWidgetItemIterator it(this); *it != nullptr; ++it) {
        if (GetImage(*it) >= kImageDocument) {
            static_cast<xfKVHDC*>((*it)->data(0, kObjectRole).value<void*>())->m_treeItem = nullptr;
        }
    }
    // The items go before the classes, since the class items carry pointers into m_classes.
    clear();
    m_rootItem = nullptr;
    m_classes.RemoveAndDeleteAll();

    xfWaitMessage wait;
    xfResourceString text;
    text.Load(kMsgLoadingTopics, L"Caricamento descrizioni...");
    wait.SetMessage(text);
    {
        // The block limits the session's life to the fetch; what follows works on m_classes and
        // the model alone.
        xfKestrav400Session session(xfKestrav400Session::kAgentName);
        za400UIEnvironmentControl* environment = xfGetUIEnvironment();
        if (environment != nullptr && ConnectSession(session)) {
            session.GetHelpClasses(environment->GetSessionConfig().KVADLIB, m_classes);
        }
        session.Close();
    }
    // A format under the mouse takes over only if it has help documents of its own. It replaces
    // m_model itself, not a local copy, because SendToHelpAgent later passes m_model along with
    // the descriptor chosen here.
    if (m_formatUnderMouse != nullptr && m_formatUnderMouse->GetHelpDocuments().GetSize() > 0) {
        m_model = m_formatUnderMouse;
        m_subject.formatName = m_formatUnderMouse->GetName();
    }
    // Each class's documents, in the model's order; entries of a class the library does not have stay out.
    std::vector<std::vector<xfKVHDC*>> documents(m_classes.GetSize());
    xfHelpDocumentList& entries = m_model->GetHelpDocuments();
    for (std::size_t i = 0; i < entries.GetSize(); ++i) {
        xfKVHDC& descriptor = entries.GetAt(i)->document;
        // The first class with the descriptor's id takes it, so a document appears once even if an
        // id were repeated. documents[c] runs parallel to m_classes: the list at 2 belongs to the
        // class at 2.
        for (std::size_t c = 0; c < m_classes.GetSize(); ++c) {
            if (m_classes.GetAt(c)->m_id == descriptor.m_helpClass) {
                documents[c].push_back(&descriptor);
                break;
            }
        }
    }
    wait.Close();

    m_rootItem = new QTreeWidgetItem(this, {QString::fromStdWString(RootText())});
    SetImage(m_rootItem, kImageFolder);
    for (std::size_t c = 0; c < m_classes.GetSize(); ++c) {
        InsertClassItems(m_rootItem, *m_classes.GetAt(c), documents[c]);
    }
    // Expanding comes after the children are in place and raises itemExpanded, which swaps the
    // folder image for the open one.
    m_rootItem->setExpanded(true);
    // A class without documents has nothing to open: it keeps the closed folder.
    for (int i = 0; i < m_rootItem->childCount(); ++i) {
        if (m_rootItem->child(i)->childCount() > 0) {
            m_rootItem->child(i)->setExpanded(true);
        }
    }
}

// Links both ways: the item stores a pointer to its class or descriptor, and that object stores
// the item in m_treeItem. The pointers are not owned, so the class and the descriptors must stay
// where they are as long as the items use them.
QTreeWidgetItem* xfHelpTreeView::InsertClassItems(QTreeWidgetItem* parent, xfKVHCL& helpClass,
                                                  const std::vector<xfKVHDC*>& documents) {
    auto* classItem = new QTreeWidgetItem(parent, {QString::fromStdWString(helpClass.m_code)});
    SetImage(classItem, kImageFolder);
    classItem->setData(0, kObjectRole, QVariant::fromValue<void*>(&helpClass));
    helpClass.m_treeItem = classItem;
    for (xfKVHDC* descriptor : documents) {
        auto* item = new QTreeWidgetItem(classItem, {QString::fromStdWString(descriptor->m_title)});
        int image = descriptor->m_deleted ? kImageDeletedDocument : kImageDocument;
        // The customised image follows its standard one directly, so one step up serves both
        // cases: 2 becomes 3 for a live document, 4 becomes 5 for a deleted one.
        if (descriptor->m_attribute.sequence >= kFirstCustomisedHelpRule) {
            ++image;
        }
        SetImage(item, image);
        // The pointer is stored as a plain void*, without its type. Readers cast it by the image
        // index, so a document image must go with an xfKVHDC here.
        item->setData(0, kObjectRole, QVariant::fromValue<void*>(descriptor));
        descriptor->m_treeItem = item;
    }
    return classItem;
}

void xfHelpTreeView::mouseDoubleClickEvent(QMouseEvent* event) {
    QTreeWidget::mouseDoubleClickEvent(event);
    OpenSelectedDocument();
}

void xfHelpTreeView::OpenSelectedDocument() {
    QTreeWidgetItem* item = currentItem();
    const int image = GetImage(item);
    // Folders, deleted documents and the case of no current item (-1) all stop here.
    if (image != kImageDocument && image != kImageCustomDocument) {
        return;
    }
    auto* descriptor = static_cast<xfKVHDC*>(item->data(0, kObjectRole).value<void*>());
    za400UIEnvironmentControl* environment = xfGetUIEnvironment();
    if (descriptor == nullptr || environment == nullptr) {
        return;
    }
    {
        xfKestrav400Session session(xfKestrav400Session::kAgentName);
        std::wstring path;
        // The descriptor takes the new path only when the host returned a document and named a
        // file. Otherwise it keeps the path it had, and the document is handed over with that one.
        if (ConnectSession(session) &&
            session.GetHelpDocument(environment->GetSessionConfig(), descriptor->m_key, m_subject.library,
                                    path) > 0 &&
            !path.empty()) {
            descriptor->m_path = path;
        }
        session.Close();
    }
    SendToHelpAgent(*descriptor);
}

bool xfHelpTreeView::SendToHelpAgent(const xfKVHDC& descriptor) {
    za400UIEnvironmentControl* environment = xfGetUIEnvironment();
    if (environment == nullptr) {
        return false;
    }
    return xfSendHelpDocument(
        MakeTreeHelpAgentArgs(m_subject, m_model, descriptor, environment->GetSessionConfig()));
}

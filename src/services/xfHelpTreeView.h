#pragma once
// The help topics tree: the help classes of the application's help library, each with the subject's
// help documents of that class, under a root item named after the subject (a field, a record format or
// a menu entry). A double click on a document that is not deleted hands it to the help agent, or shows it
// here when no agent takes it.
#include "xfHelpHandOver.h"
#include "xfKVHCL.h"

#include <QTreeWidget>

#include <string>
#include <vector>

class xfBaseModel;
class xfFormatModel;
class xfKestrav400Session;

// The help images of this library (the tree's and the search grid's), registered once; they are read
// from ":/helptree/<name>".
void xfInitHelpImages();

class xfHelpTreeView : public QTreeWidget {
public:
    // What names the root item.
    enum RootKind {
        kRootField = 0,
        kRootFormat = 1,
        kRootFunctionKey = 2,
        kRootMenuFunction = 3,
        kRootOption = 4
    };
    // Images by index: a folder, the folder opened (an item's image is raised by one while it is
    // expanded), a standard and a customised document, both deleted, and a further pair.
    enum Image {
        kImageFolder = 0,
        kImageFolderOpen = 1,
        kImageDocument = 2,
        kImageCustomDocument = 3,
        kImageDeletedDocument = 4,
        kImageDeletedCustomDocument = 5,
        kImageCount = 8,
    };
    static constexpr int kImageRole = Qt::UserRole;      // the item's image index
    static constexpr int kObjectRole = Qt::UserRole + 1; // the class or the descriptor, as a pointer

    explicit xfHelpTreeView(QWidget* parent = nullptr);
    ~xfHelpTreeView() override;

    // The subject; set before LoadTopics.
    void SetModel(xfBaseModel* model) { m_model = model; }
    void SetRootKind(int kind) { m_rootKind = kind; }
    void SetLibrary(const std::wstring& library) { m_subject.library = library; }
    void SetDisplayFile(const std::wstring& name) { m_subject.displayFile = name; }
    void SetFieldName(const std::wstring& name) { m_subject.fieldName = name; }
    void SetFormatName(const std::wstring& name) { m_subject.formatName = name; }
    void SetOption(const std::wstring& option) { m_option = option; }
    void SetFunctionKey(const std::wstring& key) { m_functionKey = key; }
    void SetMenuFunction(const std::wstring& function) { m_menuFunction = function; }
    void SetFormatUnderMouse(xfFormatModel* format) { m_formatUnderMouse = format; }

    // (Re)fills the tree from the model; nothing without a model.
    void LoadTopics();
    // One class item under the parent, with an item per document of the class.
    QTreeWidgetItem* InsertClassItems(QTreeWidgetItem* parent, xfKVHCL& helpClass,
                                      const std::vector<xfKVHDC*>& documents);
    // The double click: a document not deleted is fetched again from the host and handed over.
    void OpenSelectedDocument();
    // Writes the parameter file and hands it to the help agent; when no agent takes it, the document is
    // shown here. True when the agent took it.
    bool SendToHelpAgent(const xfKVHDC& descriptor);

    [[nodiscard]] QTreeWidgetItem* GetRootItem() const { return m_rootItem; }
    [[nodiscard]] const xfKVHCLList& GetClasses() const { return m_classes; }
    [[nodiscard]] static int GetImage(const QTreeWidgetItem* item);
    [[nodiscard]] static QIcon GetImageIcon(int image);

protected:
    // A session on the environment's gateway with the signed-on user; false when it did not connect.
    bool ConnectSession(xfKestrav400Session& session);
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    static void SetImage(QTreeWidgetItem* item, int image);
    [[nodiscard]] std::wstring RootText() const;

    xfKVHCLList m_classes;
    int m_rootKind = kRootField;
    xfBaseModel* m_model = nullptr;
    xfHelpTreeSubject m_subject;
    std::wstring m_option;
    std::wstring m_functionKey;
    std::wstring m_menuFunction;
    xfFormatModel* m_formatUnderMouse = nullptr;
    QTreeWidgetItem* m_rootItem = nullptr;
};

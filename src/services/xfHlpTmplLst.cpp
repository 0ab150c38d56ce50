/*
 * Shows a list of template files by name and icon and records which one the user double-clicks.
 * OnInitDialog fills the list from the caller's vector through FillList, which uses
 * GetFileTypeName to drop names without a known type. Each item carries its index in that vector,
 * which OnDoubleClick turns into the answer before it accepts the dialog. The vector is only
 * pointed at, so it must outlive the filling of the list.
 */
#include "xfHlpTmplLst.h"

#include "xfDrawingAndFormatting.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QMimeDatabase>
#include <QVBoxLayout>

namespace {

constexpr unsigned kCaptionString = 59019;
constexpr int kIconSize = 32;
// The item's place in the caller's list.
constexpr int kPositionRole = Qt::UserRole + 1;

} // namespace

xfHlpTmplLst::xfHlpTmplLst(QWidget* parent)
    : xfBaseDialog(kTemplateId, parent), m_list(new QListWidget(this)) {
    setModal(true);
    m_list->setProperty("controlId", kListId);
    m_list->setViewMode(QListView::IconMode);
    m_list->setIconSize(QSize(kIconSize, kIconSize));
    m_list->setMovement(QListView::Static);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(m_list, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { OnDoubleClick(item); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    resize(372, 194);
}

std::wstring xfHlpTmplLst::GetFileTypeName(std::wstring_view name) {
    // Shorter names are turned away first, as size() - 4 would wrap around below zero.
    if (name.size() < 4) {
        return {};
    }
    const std::wstring_view type = name.substr(name.size() - 4);
    if (type[0] != L'.') {
        return {};
    }
    // Letters only: ".DOC" passes, ".MP3" gives an empty result because of its digit.
    for (const wchar_t c : type.substr(1)) {
        if (!((c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'))) {
            return {};
        }
    }
    // The lookup uses a made-up name, "x.DOC" for "/LIB/LETTER.DOC", so only the extension decides
    // and the rest of the host path has no influence.
    const QList<QMimeType> types = QMimeDatabase().mimeTypesForFileName(
        QStringLiteral("x") + QString::fromStdWString(std::wstring(type)));
    if (types.isEmpty()) {
        return {};
    }
    return types.front().name().toStdWString();
}

bool xfHlpTmplLst::OnInitDialog() {
    xfResourceString caption;
    caption.Load(kCaptionString, L"");
    SetCaptionText(caption);
    xfBaseDialog::OnInitDialog();
    m_list->clear();
    // Without a vector the dialog still opens, with an empty list.
    if (m_templates == nullptr) {
        return true;
    }
    FillList();
    return true;
}

void xfHlpTmplLst::FillList() {
    for (std::size_t i = 0; i < m_templates->size(); ++i) {
        const std::wstring& name = (*m_templates)[i];
        if (GetFileTypeName(name).empty()) {
            continue;
        }
        const std::size_t slash = name.rfind(L'/');
        const std::wstring shown = slash == std::wstring::npos ? name : name.substr(slash + 1);
        auto* item = new QListWidgetItem(xfDrawingAndFormatting::GetAssociatedIcon(shown),
                                         QString::fromStdWString(shown), m_list);
        // Rows and positions drift apart once a name is skipped. With "A.DOC", "B.123" and "C.DOC"
        // the last one is in row 1, but its stored position, and so the answer, is 2.
        item->setData(kPositionRole, static_cast<int>(i));
    }
}

void xfHlpTmplLst::OnDoubleClick(QListWidgetItem* item) {
    if (item == nullptr || !item->isSelected()) {
        return;
    }
    m_answer = item->data(kPositionRole).toInt();
    accept();
}

void xfHlpTmplLst::keyPressEvent(QKeyEvent* event) {
    // Handled before the base class sees the key; reject() leaves m_answer untouched.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        reject();
        return;
    }
    xfBaseDialog::keyPressEvent(event);
}

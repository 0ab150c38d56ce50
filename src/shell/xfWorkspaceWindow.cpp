#include "xfWorkspaceWindow.h"

#include "xfMainFrame.h"
#include "xfMenuModel.h"

#include <QDockWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

xfMenuView::xfMenuView(za400EnvironmentControl* environment, QWidget* parent)
    : QTreeWidget(parent), m_environment(environment), m_model(std::make_unique<xfMenuModel>()) {}

xfMenuView::~xfMenuView() = default;

void xfMenuView::RebuildTree() {}

int xfMenuView::RunSelectedItem() { return RunItem(currentItem()); }

int xfMenuView::RunItem(QTreeWidgetItem* item) {
    (void)item;
    return 0;
}

QTreeWidgetItem* xfMenuView::ItemOf(const xfMenuNode* node) const {
    const auto found = m_items.find(node);
    return found == m_items.end() ? nullptr : found->second;
}

xfMenuNode* xfMenuView::NodeOf(const QTreeWidgetItem*) { return nullptr; }

int xfMenuView::ImageOf(const QTreeWidgetItem*) { return -1; }

bool xfMenuView::IsRunnable(const QTreeWidgetItem*) { return false; }

void xfMenuView::LoadAndFill(bool) {}

void xfMenuView::AddNode(xfMenuNode&, QTreeWidgetItem*) {}

xfWorkspaceWindow::xfWorkspaceWindow(za400EnvironmentControl* environment, QWidget* parent)
    : QWidget(parent), m_environment(environment) {
    m_tabs = new QTabWidget(this);
    m_tree = new xfMenuView(environment, m_tabs);
    m_tabs->addTab(m_tree, QStringLiteral("Menu"));
    m_searchField = new QLineEdit(this);
    m_searchButton = new QPushButton(this);
}

xfWorkspaceWindow::~xfWorkspaceWindow() = default;

xfWorkspaceWindow* xfWorkspaceWindow::Of(const xfMainFrame& frame) {
    QDockWidget* dock = frame.GetWorkspaceWindow();
    return dock == nullptr ? nullptr : qobject_cast<xfWorkspaceWindow*>(dock->widget());
}

void xfWorkspaceWindow::SetRunCallback(xfMenuRunCallback callback) { m_tree->SetRunCallback(std::move(callback)); }

void xfWorkspaceWindow::RebuildTree() { m_tree->RebuildTree(); }

void xfWorkspaceWindow::Search() {}

void xfWorkspaceWindow::NextResult() {}

void xfWorkspaceWindow::PreviousResult() {}

bool xfWorkspaceWindow::eventFilter(QObject* watched, QEvent* event) { return QWidget::eventFilter(watched, event); }

void xfWorkspaceWindow::resizeEvent(QResizeEvent* event) { QWidget::resizeEvent(event); }

void xfWorkspaceWindow::OnSearchTextChanged() {}

void xfWorkspaceWindow::OnSearchButton() {}

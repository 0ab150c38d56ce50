/*
 * Turns the query fields of a format into a tab widget, one page and one grid per field, and runs
 * a page's query when its tab is selected. xfMakeTabControl drives the build: it adds the
 * container to the view, lets OnInitialUpdate make the pages, places the widget and then selects
 * tab 0. The component list owns the pages, while m_pages holds plain pointers to them in tab
 * order, so both must change together. m_lastStarted stops a tab from running its query twice in a
 * row, and m_selecting mutes the tab signal while code, not the user, changes the current tab.
 */
#include "xf3DTabControl.h"

#include "xfDynamicSQLControl.h"
#include "xfFormatController.h"
#include "xfFormatViewportServices.h"
#include "xfDynamicSQLModel.h"
#include "xfFieldModel.h"
#include "xfFormatModel.h"

#include <QKeyEvent>
#include <QTabBar>
#include <QTimerEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kComponentQuery = 47;
constexpr int kKindTabControl = 7;
constexpr int kKindGroup = 11;

// The tab labels: the active tab semi-bold, the others normal, in the dialogs' sans serif of 13 pixels.
constexpr char kTabFonts[] =
    "QTabBar::tab { font-family: 'MS Sans Serif', sans-serif; font-size: 13px; font-weight: 400; }"
    "QTabBar::tab:selected { font-weight: 600; }";

} // namespace

// ---------------------------------------------------------------------------
// A page

xfTabDialog::xfTabDialog(xfDynamicSQLModel& model, xfFormatViewport& tabs, QWidget* parent)
    : QWidget(parent), m_query(&model) {
    setFont(QFont(QStringLiteral("Lucida Console"), 8));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    SetParentViewport(&tabs);
    // A container without a root is taken as the root itself, so the page always has one.
    SetRootViewport(tabs.GetRootViewport() != nullptr ? tabs.GetRootViewport() : &tabs);
    SetWindow(this);
    SetModel(&model);
}

// The grids are child widgets of the page but owned by its component list. They are destroyed
// here, before QWidget's destructor would delete the children still left.
xfTabDialog::~xfTabDialog() {
    DetachModel();
    DestroyComponents();
}

// Adding to the layout makes the page the grid's parent widget; ownership stays with the
// unique_ptr that CreateDynamicSQLField moves into the components afterwards.
void xfTabDialog::AddGrid(xfDynamicSQLControl& grid) {
    layout()->addWidget(&grid);
}

xfDynamicSQLControl* xfTabDialog::GetGrid() const {
    for (const auto& component : GetComponents()) {
        if (auto* grid = dynamic_cast<xfDynamicSQLControl*>(component.get())) {
            return grid;
        }
    }
    return nullptr;
}

bool xfTabDialog::PreTranslateMessage(QEvent* event) {
    xfFormatController* controller = nullptr;
    // The walk starts at the page itself and stops at the first controller, so the nearest one
    // wins.
    for (xfBaseViewport* view = this; view != nullptr && controller == nullptr; view = view->GetParentViewport()) {
        controller = dynamic_cast<xfFormatController*>(view->GetController());
    }
    if (event == nullptr || controller == nullptr) {
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // A zero answer ends here as not taken: Enter is not offered to the controller's
            // PreTranslateMessage as well.
            return controller->KeyboardEventHandler(key, this) != 0;
        }
    }
    return controller->PreTranslateMessage(event, this) != 0;
}

bool xfTabDialog::event(QEvent* event) {
    // A key none of the page's controls took reaches the page.
    if (event->type() == QEvent::KeyPress && PreTranslateMessage(event)) {
        // An accepted key is not passed on by Qt to the parent widget, so the tab widget doesn't
        // act on it a second time.
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void xfTabDialog::timerEvent(QTimerEvent* event) {
    // A nonzero answer means the tick was used; other timer ids are left to QWidget.
    if (FireTimerEvents(event->timerId()) != 0) {
        return;
    }
    QWidget::timerEvent(event);
}

// ---------------------------------------------------------------------------
// The container

xf3DTabControl::xf3DTabControl(xfFormatModel& format, xfFormatViewport& creator)
    : QTabWidget(creator.GetWindow()) {
    setObjectName(QString::fromStdWString(format.GetName()));
    setFocusPolicy(Qt::TabFocus);
    SetParentViewport(&creator);
    SetWindow(this);
    SetModel(&format);
}

xf3DTabControl::~xf3DTabControl() {
    // The pages and their grids go before the tab widget that shows them.
    DetachModel();
    // The list still has entries here only if RemoveDynamicSqlFormats refused. Its pointers are
    // dropped before DestroyComponents frees the pages behind them.
    m_pages.clear();
    DestroyComponents();
}

// Stops at the first page that answers 0, so later pages are not asked. A container without pages
// is valid.
int xf3DTabControl::ValidateInput() {
    for (const auto& page : m_pages) {
        if (page->ValidateInput() == 0) {
            return 0;
        }
    }
    return 1;
}

void xf3DTabControl::DetachModel() {
    // The removal reads GetFormat(), so it comes before the base class detaches the model.
    RemoveDynamicSqlFormats();
    xfFormatViewport::DetachModel();
}

int xf3DTabControl::RemoveDynamicSqlFormats() {
    // A query field shown by the container itself keeps every query format.
    const xfComponentList& components = GetComponents();
    for (auto it = components.rbegin(); it != components.rend(); ++it) {
        const xfBaseModel* model = (*it)->GetModel();
        if (model != nullptr && model->GetKind() == xfModelKind::Field &&
            static_cast<const xfFieldModel*>(model)->GetComponentKind() == kComponentQuery) {
            return 1;
        }
    }
    xfFormatModel* format = GetFormat();
    // The tabs that move up while pages go are not chosen by the user: nothing starts.
    const bool selecting = m_selecting;
    m_selecting = true;
    while (!m_pages.empty()) {
        xfTabDialog* last = m_pages.back();
        // The pointer leaves m_pages before the page is destroyed. Working from the back keeps the
        // indexes of the remaining tabs unchanged.
        m_pages.pop_back();
        std::unique_ptr<xfBaseViewport> page = TakeComponent(last);
        // The page is still alive through the local unique_ptr, so reading its query model is fine
        // until page.reset().
        xfDynamicSQLModel* query = last->GetQueryModel();
        std::unique_ptr<xfBaseModel> owned;
        if (query != nullptr) {
            query->SetCreated(0);
            xfFormatModel* holder = query->GetOwnerModel() != nullptr ? query->GetOwnerModel() : format;
            owned = holder != nullptr ? holder->RemoveContainedModel(query) : nullptr;
        }
        // The page (and its grid) first, then the model they show; the field finds none at the next build.
        page.reset();
        owned.reset();
    }
    m_selecting = selecting;
    // No tab has index -1, so the next selection starts its query even if it has the same index as
    // before.
    m_lastStarted = -1;
    return 0;
}

void xf3DTabControl::OnInitialUpdate() {
    xfFormatModel* format = GetFormat();
    if (format == nullptr) {
        return;
    }
    xfPixelRect rect;
    // The far corner is position plus size: a column of 5 and a width of 20 give a right edge at
    // 25.
    GridToPixels({format->GetPosX(), format->GetPosY(), format->GetPosX() + format->GetSizeX(),
                  format->GetPosY() + format->GetSizeY()},
                 rect, kGridToPixels);
    format->SetPixelRect(rect);
    CreateTabs();
    // A tab chosen by the user starts its query; tabs added while the pages were made started nothing.
    QObject::connect(this, &QTabWidget::currentChanged, this, [this](int index) {
        if (!m_selecting) {
            OnTabSelected(index);
        }
    });
}

// Returns the number of contained models not yet marked as created, whether or not they became
// tabs; 0 without a format or for a record type not listed below.
int xf3DTabControl::CreateTabs() {
    xfFormatModel* format = GetFormat();
    if (format == nullptr) {
        return 0;
    }
    if (auto* root = dynamic_cast<xfFormatViewport*>(GetRootViewport()); root != nullptr && root != this) {
        // The root's cell size keeps the tabs on the same grid as the rest of the screen. Without
        // another format view as root, the container measures its own.
        SetCellSize(root->GetCellWidth(), root->GetCellHeight());
    } else {
        MeasureCellSize();
    }
    switch (format->GetRecordType()) {
    case kRecordTypePlain:
    case kRecordTypeSubfileControl:
    case kRecordTypeWindow:
    case kKindTabControl:
    case kKindGroup:
        break;
    default:
        return 0;
    }
    int count = 0;
    // The query models join the same list while the tabs are made: stay on indexes.
    const xfBaseModelList& contained = format->GetContainedModels();
    for (std::size_t i = 0; i < contained.GetSize(); ++i) {
        xfBaseModel* model = contained[i];
        // Query models added during this loop are marked created by CreateDynamicSQLField, so they
        // are passed over if the index reaches them.
        if (model->IsCreated() != 0) {
            continue;
        }
        if (model->GetKind() == xfModelKind::Field) {
            auto* field = static_cast<xfFieldModel*>(model);
            if (field->GetComponentKind() == kComponentQuery && field->GetHiddenFlag() == 0) {
                CreateDynamicSQLField(*field);
            }
        }
        ++count;
    }
    return count;
}

// Makes the query model, its page and its grid, in that order, and returns the grid; the page is
// reached through m_pages.
xfBaseViewport* xf3DTabControl::CreateDynamicSQLField(xfFieldModel& field) {
    xfFormatModel* format = GetFormat();
    if (format == nullptr) {
        return nullptr;
    }
    xfPixelRect rect;
    GridToPixels({field.GetPosX(), field.GetPosY(), field.GetPosX() + field.GetSizeX(),
                  field.GetPosY() + field.GetSizeY()},
                 rect, kGridToPixels | kGridNoMargin);
    rect.right -= 15;
    rect.bottom -= 2;

    xfFormatModel* parentFormat = format->GetParentModel() != nullptr ? format->GetParentModel() : format;
    parentFormat->SetSubfileFlag(1);
    xfDynamicSQLModel* query = &xfFieldQueryModel(*format, field, *parentFormat);
    // The start moves back by one and the size grows by one, so the far edge stays: a field at 5
    // with size 20 ends at 25, and so does its query at 4 with size 21.
    query->SetPosX(field.GetPosX() - 1);
    query->SetPosY(field.GetPosY() - 1);
    query->SetSizeX(field.GetSizeX() + 1);
    query->SetSizeY(field.GetSizeY() + 1);
    // The pixel rectangle comes from the field's own position, trimmed above, not from the widened
    // grid position.
    query->SetPixelRect(rect);
    query->SetDisplayed(field.IsDisplayed());

    auto page = std::make_unique<xfTabDialog>(*query, *this, this);
    xfTabDialog* shown = page.get();
    // Pushed in the same order as addTab, so m_pages[i] is the page of tab i.
    m_pages.push_back(shown);
    AddComponent(std::move(page));
    addTab(shown, QString::fromStdWString(field.GetDescription()));

    auto grid = std::make_unique<xfDynamicSQLControl>();
    xfDynamicSQLControl* made = grid.get();
    made->SetShownOnTab(true);
    // The page's activation runs the query, never an exchange.
    made->SetDeferred(true);
    made->CreateDynamicSQLWindow(*query, *shown);
    shown->AddGrid(*made);
    query->SetCreated(1);
    shown->AddComponent(std::move(grid));
    return made;
}

// Reached from the tab signal, from xfMakeTabControl and from a load. An index outside the tabs is
// ignored, which covers a container with no tabs.
int xf3DTabControl::OnTabSelected(int index) {
    if (index < 0 || index >= count()) {
        return 0;
    }
    if (!m_fontsMade) {
        m_fontsMade = true;
        tabBar()->setStyleSheet(QString::fromLatin1(kTabFonts));
    }
    // setCurrentIndex signals at once; m_selecting keeps that signal from calling this method
    // again. When the user chose the tab, the index is already current and this step is skipped.
    if (currentIndex() != index) {
        m_selecting = true;
        setCurrentIndex(index);
        m_selecting = false;
    }
    // If tab 0 ran last, choosing 2 starts 2, choosing 2 again starts nothing, and going back to 0
    // starts 0 again.
    if (index != m_lastStarted) {
        m_lastStarted = index;
        if (xfDynamicSQLControl* grid = GetQueryGrid(index)) {
            grid->StartQuery();
        }
    }
    return 0;
}

int xf3DTabControl::DoDataExchange(int save) {
    if (save == 1) {
        // Forgetting the last started tab is what lets the next load run the visible query again;
        // a load with no save before it finds the same index and starts nothing.
        m_lastStarted = -1;
    }
    for (const auto& page : m_pages) {
        // A page that answers 0 ends the exchange for the pages after it.
        if (page->DoDataExchange(save) == 0) {
            break;
        }
    }
    // After the data were saved the visible tab's query runs again, while the tabs are on the screen.
    const xfFormatModel* format = GetFormat();
    const xfFormatModel* owner = format != nullptr ? format->GetOwnerModel() : nullptr;
    if (save == 0 && currentIndex() >= 0 && owner != nullptr && owner->IsFormatActive(format->GetName())) {
        OnTabSelected(currentIndex());
    }
    return 1;
}

int xf3DTabControl::UpdateState() {
    xfFormatModel* format = GetFormat();
    xfFormatModel* owner = format != nullptr ? format->GetOwnerModel() : nullptr;
    if (owner != nullptr && owner->IsFormatActive(format->GetName())) {
        show();
        for (xfTabDialog* page : m_pages) {
            // The query shows while its field does (an answer may have changed that).
            xfDynamicSQLModel* query = page->GetQueryModel();
            // A query without a field keeps the display flag it had.
            if (query != nullptr && query->GetQueryField() != nullptr) {
                query->SetDisplayed(query->GetQueryField()->IsDisplayed());
            }
        }
        // The pages are components: the format view's update reaches each of them.
        xfFormatViewport::UpdateState();
    } else {
        hide();
    }
    return 1;
}

void xf3DTabControl::RequeryIfReferenced(const std::wstring& name) {
    // Only the visible tab is looked at; with no tabs the current index is -1 and no grid is
    // found.
    xfDynamicSQLControl* grid = GetQueryGrid(currentIndex());
    if (grid == nullptr || name.empty()) {
        return;
    }
    const xfDynamicSQLModel* query = grid->GetQueryModel();
    xfFieldModel* field = query != nullptr ? query->GetQueryField() : nullptr;
    if (field == nullptr) {
        return;
    }
    const std::wstring text = field->GetShownText();
    // "KVCUSTNO" names the field CUSTNO of the screen too.
    const bool referred = text.find(L"&" + name + L".") != std::wstring::npos ||
                          (name.size() > 2 && text.find(L"&" + name.substr(2) + L".") != std::wstring::npos);
    if (referred) {
        // Started directly, not through OnTabSelected, which would skip a tab that was the last
        // one started.
        grid->StartQuery();
    }
}

xfDynamicSQLControl* xf3DTabControl::GetQueryGrid(int index) const {
    const auto* page = index >= 0 ? dynamic_cast<const xfTabDialog*>(widget(index)) : nullptr;
    return page != nullptr ? page->GetGrid() : nullptr;
}

std::vector<xfDynamicSQLControl*> xf3DTabControl::GetQueryGrids() const {
    std::vector<xfDynamicSQLControl*> grids;
    for (int i = 0; i < count(); ++i) {
        // A tab without a grid adds a nullptr, so positions in the result match tab indexes.
        grids.push_back(GetQueryGrid(i));
    }
    return grids;
}

xfBaseViewport* xfMakeTabControl(xfFormatModel& format, xfFormatViewport& view) {
    if (view.GetWindow() == nullptr) {
        return nullptr;
    }
    auto made = std::make_unique<xf3DTabControl>(format, view);
    xf3DTabControl* tabs = made.get();
    view.AddComponent(std::move(made));
    tabs->OnInitialUpdate();
    // Read after OnInitialUpdate, which sets the format's pixel rectangle. This is a copy, so the
    // format changes only through SetPixelRect below.
    xfPixelRect rect = format.GetPixelRect();
    if (view.IsNested() != 0 && view.GetFormat() != nullptr) {
        // A nested view's window is its container's: the rectangle moves by the container's origin.
        const xfPixelRect& origin = view.GetFormat()->GetPixelRect();
        rect.left += origin.left;
        rect.top += origin.top;
        // With an origin at 200, a rectangle from 10 to 110 becomes 210 to 309: the far edges move
        // one pixel less than the near ones.
        rect.right += origin.left - 1;
        rect.bottom += origin.top - 1;
        format.SetPixelRect(rect);
    }
    // Negative sizes become 0, and 30 pixels are added for the tabs: top 40 and bottom 240 give a
    // height of 230.
    tabs->setGeometry(rect.left, rect.top, std::max(0, rect.right - rect.left),
                      std::max(0, rect.bottom - rect.top) + 30);
    tabs->show();
    // The first tab became current before the signal was connected, so its query has to be started
    // here.
    tabs->OnTabSelected(0);
    return tabs;
}

bool xfRequeryTabContainer(xfBaseViewport& component, const std::wstring& name) {
    auto* tabs = dynamic_cast<xf3DTabControl*>(&component);
    if (tabs == nullptr) {
        // A query field's nested view: its grid runs again when its query names the subfile.
        auto* nested = dynamic_cast<xfFormatViewport*>(&component);
        // Only a nested view whose format is a query model counts; other components answer false.
        if (nested == nullptr || dynamic_cast<xfDynamicSQLModel*>(nested->GetFormat()) == nullptr) {
            return false;
        }
        for (const auto& inner : nested->GetComponents()) {
            if (auto* grid = dynamic_cast<xfDynamicSQLControl*>(inner.get())) {
                (void)grid->RequeryIfReferenced(name);
            }
        }
        // True says the component was handled here, even if no grid had to run again.
        return true;
    }
    if (tabs->GetTabCount() > 0) {
        tabs->RequeryIfReferenced(name);
    }
    return true;
}

void xfRequeryTabQueries(xfFormatViewport& view, const std::wstring& name) {
    // The handler is registered before the walk, so RequeryDependentQueries can pass tab
    // containers to it.
    xfSetTabRequery(&xfRequeryTabContainer);
    view.RequeryDependentQueries(name);
}

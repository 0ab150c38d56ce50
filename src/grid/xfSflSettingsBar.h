#pragma once
// The subfile settings bar: a floating bar of the main frame with seven list buttons (grouping, sorting and
// the totals count, average, maximum, minimum and total) and a list editor. Headings of a grid dragged onto
// a list button join that list; every change of a list is applied to the bound grid's model at once, as
// settings rules (603 grouping, 602 sorting, 607 summaries), and the grid reloads with its folders and
// summary rows. Save keeps the rules on the host as a named setting (standard, or customised for a
// company, language, group and user); delete removes the current one there.
//
// There is one bar per process, owned by the main frame, which makes it on first use and floats it beside
// a grid (xfGetSflSettingsBar answers it; none while no frame offers one).
#include "xfBarButton.h"
#include "xfCommandValues.h"

#include <QDockWidget>
#include <QPointer>
#include <QRect>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QGroupBox;
class QListWidget;
class QToolButton;
class xfSflSetting;
class xfSflSettingsBar;
class xfSubfileControl;
class xfSubfileModelEx;

// One entry of the bar's lists: field name, caption (the column heading) and data-type letter. Equal when
// name and caption are.
struct xfSflSettingsInfo {
    std::wstring name;
    std::wstring caption;
    std::wstring type;
    bool operator==(const xfSflSettingsInfo& other) const {
        return name == other.name && caption == other.caption;
    }
};

// The settings rules of the lists. Grouping: each name and ";", then "C:n;" with n the number of entries,
// at most 9. Sorting: each name and ";". Summaries (the five totals lists, in the page order count,
// average, maximum, minimum, total): "NAME<F1,F2>;" once per field in the order of its first appearance,
// its functions in the order SUM, AVG, MIN, MAX, COUNT.
[[nodiscard]] std::wstring xfBuildGroupingRule(const std::vector<xfSflSettingsInfo>& grouping);
[[nodiscard]] std::wstring xfBuildSortingRule(const std::vector<xfSflSettingsInfo>& sorting);
[[nodiscard]] std::wstring xfBuildSummaryRule(const std::array<const std::vector<xfSflSettingsInfo>*, 5>& totals);
// The drop text of a heading drag, "{NAME;type;caption}" groups, appended to the entries: how many were.
int xfParseSettingsDropText(std::wstring_view text, std::vector<xfSflSettingsInfo>& entries);

// One list button of the bar (or one of its save, delete and exit buttons). A page button takes the
// headings this program's grids drag onto it.
class xfSflSettingsBtn : public xfBarButton {
public:
    xfSflSettingsBtn(xfSflSettingsBar& bar, int id, int kind, const std::wstring& caption,
                     const std::wstring& function, QWidget* parent);

    [[nodiscard]] int GetId() const { return m_id; }
    // 1 to 7 for the pages, -1 for the action buttons.
    [[nodiscard]] int GetKind() const { return m_kind; }
    // The summary function of a totals page ("COUNT", "AVG", "MAX", "MIN", "SUM"), else empty.
    [[nodiscard]] const std::wstring& GetFunction() const { return m_function; }
    [[nodiscard]] std::vector<xfSflSettingsInfo>& GetItems() { return m_items; }
    [[nodiscard]] const std::vector<xfSflSettingsInfo>& GetItems() const { return m_items; }
    [[nodiscard]] const std::wstring& GetCaptionText() const { return m_caption; }

    // The dropped headings appended (nothing without a bound grid and model); 1 when some were and the
    // page was applied.
    int OwnDrop(const QMimeData& data) override;
    // The items rebuilt from the list's lines: a copy of the first item of that caption for each line,
    // lines without one dropped.
    void SyncItemsWithList(const std::vector<std::wstring>& lines);

private:
    xfSflSettingsBar& m_bar;
    int m_id;
    int m_kind;
    std::wstring m_caption;
    std::wstring m_function;
    std::vector<xfSflSettingsInfo> m_items;
};

// The list editor of the bar: a strip with delete, move-up and move-down over the list of the page shown.
// The bar says what may be edited; after an edit the page's items follow the list.
class xfSflSettingsList : public QWidget {
public:
    static constexpr int kListId = 7415;
    static constexpr int kStripHeight = 24;
    static constexpr int kStripButton = 24;

    xfSflSettingsList(xfSflSettingsBar& bar, QWidget* parent);

    enum Edit { Delete, MoveUp, MoveDown };
    // Whether the edit may touch the selected line: moves need two lines and a grouping or sorting list;
    // on the sorting list the leading grouping entries stay put.
    [[nodiscard]] bool CanEdit(Edit edit) const;
    void DeleteItem();
    void MoveItemUp();
    void MoveItemDown();
    // The strip over the top of the area, the list two borders below it down to the area's bottom; the
    // strip hidden when the area is narrower than its buttons.
    void PlaceInDialog(const QRect& area);

    [[nodiscard]] QListWidget* GetList() const { return m_list; }
    [[nodiscard]] QWidget* GetStrip() const { return m_strip; }
    [[nodiscard]] QToolButton* GetButton(Edit edit) const { return m_buttons[edit]; }

private:
    void OnListChanged();

    xfSflSettingsBar& m_bar;
    QWidget* m_strip = nullptr;
    std::array<QToolButton*, 3> m_buttons{};
    QListWidget* m_list = nullptr;
};

class xfSflSettingsBar : public QDockWidget {
public:
    static constexpr int kTemplateId = 7423;
    static constexpr int kGroupBoxId = 7413;
    static constexpr int kFirstPageId = 5000;
    static constexpr int kSaveId = 5100;
    static constexpr int kDeleteId = 5101;
    static constexpr int kExitId = 5102;
    static constexpr int kPages = 7;
    enum Page { Grouping = 1, Sorting = 2, Count = 3, Average = 4, Maximum = 5, Minimum = 6, Total = 7 };
    static constexpr unsigned kMsgConfirmDelete = 57375;
    static constexpr unsigned kMsgNotDone = 57380;
    // The template's inside.
    static constexpr int kWidth = 380;
    static constexpr int kHeight = 330;

    explicit xfSflSettingsBar(QWidget* parent = nullptr);
    ~xfSflSettingsBar() override;

    // What the grid and the main frame call.
    void CreateButtons();
    // Makes the setting current (it must be one of the bound model's) and fills the customisation key.
    void SelectSetting(const xfSflSetting* setting);
    void ShowFirstPage();
    // Every list emptied, each page shown once in turn (page 7 current afterwards).
    virtual void RefreshLists();
    virtual void AddGroupingItem(const xfSflSettingsInfo& item);
    virtual void AddSortingItem(const xfSflSettingsInfo& item);
    // The list of a summary function: "COUNT", "AVG", "MAX", "MIN" or "TOTAL"; any other adds nothing.
    virtual void AddTotalItem(const xfSflSettingsInfo& item, const std::wstring& function);
    // Binds the grid, makes the setting current (or none), shows page 1 and floats the bar beside the
    // grid's screen rectangle.
    virtual void ShowBeside(QWidget& grid, const QRect& screenRect, const xfSflSetting* current);
    void Bind(xfSubfileControl* grid);
    [[nodiscard]] xfSubfileControl* GetGrid() const;
    // Where the bar floats beside a grid of that screen rectangle, for a bar of that height on a screen of
    // that height: its bottom 70 above the grid; when its top would be 5 or less, 10 below the grid if it
    // fits, else at 20.
    [[nodiscard]] static QPoint FloatingPoint(const QRect& grid, int barHeight, int screenHeight);

    // The lists as the grid filled them: grouping, sorting, and the totals as (function, entry) in the
    // order TOTAL, AVG, MIN, MAX, COUNT.
    [[nodiscard]] const std::vector<xfSflSettingsInfo>& GetGrouping() const;
    [[nodiscard]] const std::vector<xfSflSettingsInfo>& GetSorting() const;
    [[nodiscard]] std::vector<std::pair<std::wstring, xfSflSettingsInfo>> GetTotals() const;

    // The rules of the pages, and the three together.
    [[nodiscard]] std::wstring GetGroupingRule() const;
    [[nodiscard]] std::wstring GetSortingRule() const;
    [[nodiscard]] std::wstring GetSummaryRule() const;
    [[nodiscard]] std::wstring GetSettingText() const;

    // Commands.
    void OnPageCommand(int id);
    void OnActionCommand(int id);
    void OnSave();
    void OnDelete();
    // The page's items into the list box; the page becomes current.
    void FillList(int page);
    // The page's rule applied to the bound model, the grid reloaded; with refill the list shows the page.
    void ApplyPage(int page, bool refill);
    // The grouping entries lead the sorting list, in grouping order.
    void PutGroupsFirst();

    // The host.
    // 1 when the host answered the new setting's id; the setting is in the model then.
    int SaveSettingsOnHost(bool standard, const std::wstring& company, const std::wstring& language,
                           const std::wstring& group, const std::wstring& user, const std::wstring& name,
                           const std::filesystem::path& settingsFile, bool isDefault);
    void DeleteCurrentSetting();
    // The current setting with its subfile, session and screen format, as both deletions need them.
    struct HostSide;
    void DeleteSettingsOnHost(const HostSide& side);
    void DeleteSettingDefaults(const HostSide& side);

    // State.
    [[nodiscard]] xfSflSettingsBtn* GetPageButton(int page) const;
    [[nodiscard]] xfSflSettingsBtn* GetActionButton(int id) const;
    [[nodiscard]] xfSflSettingsList* GetListEditor() const { return m_editor; }
    [[nodiscard]] QGroupBox* GetGroupBox() const { return m_group; }
    [[nodiscard]] int GetCurrentPage() const { return m_page; }
    [[nodiscard]] int GetListKind() const { return m_listKind; }
    [[nodiscard]] const xfCustomKeys& GetKey() const { return m_key; }
    [[nodiscard]] xfCustomKeys& GetKey() { return m_key; }
    // The current setting while the bound model still holds it, else none.
    [[nodiscard]] const xfSflSetting* GetCurrentSetting() const;
    [[nodiscard]] xfSubfileModelEx* GetModel() const;
    // Set by the main frame when it hid the bar for another session; its show brings it back.
    void SetHiddenByFrame(bool hidden) { m_hiddenByFrame = hidden; }
    [[nodiscard]] bool IsHiddenByFrame() const { return m_hiddenByFrame; }

    // Lays the buttons and the list editor out over the bar's inside.
    void OnSize();

private:
    [[nodiscard]] std::vector<xfSflSettingsInfo>& Items(int page) const;
    // The model's rule application with the user-setting flags as the grid applies a user's setting.
    void ApplyRules(const std::vector<std::wstring>& rules);
    void Refresh();

    QWidget* m_body = nullptr;
    QGroupBox* m_group = nullptr;
    xfSflSettingsList* m_editor = nullptr;
    std::vector<std::unique_ptr<xfSflSettingsBtn>> m_pages;
    std::vector<std::unique_ptr<xfSflSettingsBtn>> m_actions;
    QPointer<xfSubfileControl> m_grid;
    const xfSflSetting* m_current = nullptr;
    xfCustomKeys m_key;
    int m_page = 1;
    int m_listKind = 1;
    bool m_hiddenByFrame = false;
};

// The main frame's settings bar (made on first use); none while no frame offers one.
[[nodiscard]] xfSflSettingsBar* xfGetSflSettingsBar();
// Hides the settings bar when there is one.
void xfHideSflSettingsBar();
// Where the bar comes from; empty restores the default, which answers none.
void xfSetSflSettingsBarSource(std::function<xfSflSettingsBar*()> source);

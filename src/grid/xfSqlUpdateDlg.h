#pragma once
// The record dialog of a query result: one row of the result shown field by field; where the query names
// the host files and fields that may be updated, those fields are edited and the changed rows sent to the
// host program that applies them.
//
// The query declares the updatable files in its option block 650: "650(LIB/FILE:F1, F2;FILE2:F3;)". Save
// writes every changed row of the result as an "UPDATE" of the document "SQLDOC" (per file the changed
// fields it lists as "SET", every column's value before the change as "WHERE"), uploads it to
// "/KESTRAV400/temp/<KPGM18>UPD.xml", has "CALL PGM(JXSQLUPD)" apply it and shows the messages of its
// reply "SQLUPDDOC" meant for the user (those beginning with "*").
#include "xfBaseDialog.h"

#include <QGroupBox>
#include <QPixmap>
#include <QTableWidget>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class QPushButton;
class QToolButton;
class xfDynamicSQLModel;
class xfFieldModel;
class xfSubfileRow;

// Messages of the dialog.
inline constexpr unsigned kMsgSqlUpdateDone = 57364;
inline constexpr unsigned kMsgSqlUpdateNothingChanged = 57365;
inline constexpr const wchar_t* kTextSqlUpdateDone = L"Aggiornamento eseguito con successo.";
inline constexpr const wchar_t* kTextSqlUpdateNothingChanged = L"Nessun record modificato.";
// Nothing reached the host (no session, keys or job, no file, a failed upload or command): the changes
// stay marked for another Save.
inline constexpr const wchar_t* kTextSqlUpdateNotSent =
    L"Aggiornamento non inviato al sistema: le modifiche restano da salvare.";
// What is read of the host program's reply.
inline constexpr std::uintmax_t kSqlUpdateReplyBytes = 1024 * 1024;
inline constexpr int kSqlUpdateReplyMessages = 100;
inline constexpr std::size_t kSqlUpdateMessageChars = 1024;
// A column takes part in the update document only with a name of at most this many characters.
inline constexpr std::size_t kSqlUpdateNameLength = 10;

// One update definition: a host file, its library ("*LIBL" unless named) and the fields of it that may be
// updated, in the order written.
class xfSqlUpdateParm {
public:
    std::wstring fileName;
    std::wstring library = L"*LIBL";
    std::vector<std::wstring> fields;
    [[nodiscard]] int GetFieldCount() const { return static_cast<int>(fields.size()); }
    [[nodiscard]] bool Lists(std::wstring_view field) const;
};

// The definitions of an option text of codes 650 to 679: after the code and the first "(" (without one,
// from the fifth character), entries each ended by ";" of a file ("LIB/FILE" or "FILE"), ":" and field
// names separated by ",", blanks trimmed; reading stops where no ";" follows. An entry whose file or
// library is no host object name, and a field that is no plain name, are left out (traced): the host
// program puts them into its statements.
[[nodiscard]] std::vector<xfSqlUpdateParm> xfParseSqlUpdateDefinitions(std::wstring_view optionText);

// Whether a job key or program key may name a host path: only letters and digits.
[[nodiscard]] bool xfIsPathKey(std::wstring_view key);

// The reply of the update program: the texts of its "MSG" elements that begin with "*", every "*"
// removed, each followed by "\n". The file is read bounded (kSqlUpdateReplyBytes, at most
// kSqlUpdateReplyMessages messages of kSqlUpdateMessageChars characters) and parsed without entities;
// empty when it cannot be read or is no "SQLUPDDOC".
[[nodiscard]] std::wstring xfReadSqlUpdateReply(const std::filesystem::path& file);

// A group box whose title is blue on the button face.
class xfGenericGroupbox : public QGroupBox {
public:
    explicit xfGenericGroupbox(QWidget* parent = nullptr);
};

// The record grid: one row pair per column of the result (the label and the value, then a thin
// separator), the values of updatable fields editable.
class xfSqlUpdateGrid : public QTableWidget {
public:
    static constexpr int kLabelColumn = 0;
    static constexpr int kValueColumn = 2;
    static constexpr int kFieldRowHeight = 20;
    static constexpr int kSeparatorHeight = 3;

    explicit xfSqlUpdateGrid(QWidget* parent = nullptr);
    // Changes not saved are put back with the grid.
    ~xfSqlUpdateGrid() override;

    void SetModel(xfDynamicSQLModel* model) { m_model = model; }
    void SetRecordIndex(int record) { m_record = record; }
    void SetDefinitions(const std::vector<xfSqlUpdateParm>* definitions) { m_definitions = definitions; }
    [[nodiscard]] int GetRecordIndex() const { return m_record; }

    void SetupGrid();
    // The labels and values of the shown record; widths and cell kinds are worked out at the first fill.
    void FillGrid();
    void FocusFirstEditable();
    // The value cell of the model's column i became text.
    void OnCellEdited(int row, int column);
    // Sends every changed row of the result to the host and tells the user the outcome.
    void SendUpdates();
    void ClearChangeMarks();
    // Every change not saved is put back: the cells hold what the host sent again, their marks as they
    // were, and the shown record's cells show it.
    void RevertEdits();
    void SetCellText(int row, int column, const QString& text);

    // The update document of the changed rows ("SQLDOC", serialised in the session's encoding); the number
    // of "UPDATE" elements, 0 when no row is changed.
    int BuildUpdateDocument(std::string& out);
    // The grid row of the model's column i, and back.
    [[nodiscard]] static int RowOfColumn(int column) { return 2 * column; }
    [[nodiscard]] bool IsEditCell(int row) const;
    [[nodiscard]] int GetLabelWidth() const { return m_labelWidth; }
    [[nodiscard]] int GetValueWidth() const { return m_valueWidth; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    // Tab and Shift+Tab between the edit cells; past the last (or before the first) the focus leaves.
    void OnGridKeyDown(bool backwards);
    [[nodiscard]] bool IsUpdatable(const xfFieldModel& column) const;
    [[nodiscard]] QString LabelOf(xfFieldModel& column) const;

    // A cell the user changed: its text, value and change mark before the first change. The result's
    // loader marks every cell it fills as changed, so the user's changes are told apart here.
    struct Edited {
        std::wstring before;
        std::wstring value;
        bool wasChanged = false;
    };
    [[nodiscard]] const Edited* FindEdited(const xfSubfileRow* row, int column) const;

    xfDynamicSQLModel* m_model = nullptr;
    int m_record = -1;
    const std::vector<xfSqlUpdateParm>* m_definitions = nullptr;
    std::map<std::pair<const xfSubfileRow*, int>, Edited> m_edited;
    int m_rowCount = 0;
    bool m_firstFill = true;
    bool m_filling = false;
    int m_labelWidth = 0;
    int m_valueWidth = 0;
};

class xfSqlUpdateDlg : public xfBaseDialog {
public:
    static constexpr unsigned kTemplateId = 2232;
    static constexpr int kGridId = 7272;
    static constexpr int kBackId = 7184;
    static constexpr int kForwardId = 7276;
    static constexpr int kBackIconId = 7273;
    static constexpr int kForwardIconId = 7274;
    static constexpr int kGroupId = 7275;

    explicit xfSqlUpdateDlg(QWidget* parent = nullptr);

    void SetModel(xfDynamicSQLModel* model) { m_model = model; }
    void SetRecordIndex(int record) { m_record = record; }
    [[nodiscard]] int GetRecordIndex() const { return m_record; }
    [[nodiscard]] xfSqlUpdateGrid& GetGrid() const { return *m_grid; }
    [[nodiscard]] const std::vector<xfSqlUpdateParm>& GetDefinitions() const { return m_definitions; }

    // The definitions of the model's option text; true when there are any.
    bool ParseUpdateDefinitions();
    void UpdateNavigation();
    void OnPrevious();
    void OnNext();
    // Save: the changed rows sent; the dialog stays open.
    void OnSave();
    void DeleteParms() { m_definitions.clear(); }
    // Exit, Esc and the window's close: what was changed and not saved is put back, the definitions go,
    // then the dialog ends.
    void reject() override;

protected:
    bool OnInitDialog() override;

private:
    void LoadArrow(const wchar_t* name, QToolButton* icon, QPushButton* button, QPixmap& shown,
                   QPixmap& disabled);
    void Move(int step);

    xfDynamicSQLModel* m_model = nullptr;
    int m_record = -1;
    std::vector<xfSqlUpdateParm> m_definitions;
    xfSqlUpdateGrid* m_grid;
    xfGenericGroupbox* m_group;
    QPushButton* m_back;
    QPushButton* m_forward;
    QPushButton* m_save;
    QPushButton* m_exit;
    QToolButton* m_backIcon;
    QToolButton* m_forwardIcon;
    QPixmap m_backPixmap;
    QPixmap m_backDisabled;
    QPixmap m_forwardPixmap;
    QPixmap m_forwardDisabled;
};

// Runs the dialog modally over `parent` on the result's record `record`; the dialog's result code.
int xfRunSqlUpdateDialog(QWidget* parent, xfDynamicSQLModel& model, int record);

#pragma once
// The host job as the record formats of its display file see it. The job model (host layer) implements
// it beside its model base and is every format's job link; the formats forward to it what the display
// layer keeps per job: the cursor, focus and selection field names, two work lists, the master, current
// and window formats, the cursor line and record, two state values, the worker threads and the job's
// image texts.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class xfFieldModel;
class xfFormatModel;
class xfWorkerThread;

// A catalogue command made ready for a field by a lookup or a commands menu: what it runs and the values
// the screen gave its parameters. The job keeps those of the last lookup or menu; the menu commands and
// the default command of a field run from them.
struct xfFieldCommand {
    std::wstring key;
    std::wstring command;
    std::wstring pre;
    std::wstring post;
    std::wstring caption;
    std::wstring icon;
    std::wstring category;
    std::wstring afterKey; // the key pressed after running
    int id = 0;            // the menu command id (15000 upward)
    int startMode = 0;     // 0 runs the command as a job of its own, 1 in the running job
    std::wstring displayFile;
    std::wstring format;
    std::wstring field;
    std::wstring library;
    // Per parameter: the value found (empty when none), its type ("A", "N") and length (-1 for none).
    std::vector<std::wstring> values;
    std::vector<std::wstring> types;
    std::vector<int> lengths;
    // Reads the parameter values again as the screen shows them when the user picks the command (a field's
    // typed text before its stored value): the values found when the command was made may be stale by
    // then. Answers false when the screen no longer gives the command what it needs. Empty for a command
    // whose values nothing on the screen can change.
    std::function<bool(std::vector<std::wstring>& values)> screenValues;
};

// The marks the format-data decoder leaves on the job when an answer's field or subfile control record
// carries an error-message keyword in force: flag 0 and text 0 for 2052, flag 1 for 2053, flag 2 and
// text 1 for 2145, flag 3 for 2146. The format model turns them into the job's messages; the
// interaction controller resets them before every format request.
struct xfErrorMessageMarks {
    int flags[4] = {0, 0, 0, 0};
    std::wstring texts[2];

    void Reset() { *this = xfErrorMessageMarks{}; }
};

class xfFormatJob {
public:
    // The host job name of the last answer (sent with the QUIT).
    [[nodiscard]] virtual std::wstring GetJobName() const = 0;

    // Three field names the display layer keeps (cursor, focus, selection).
    virtual void SetCursorFieldName(const std::wstring& name) = 0;
    [[nodiscard]] virtual std::wstring GetCursorFieldName() const = 0;
    virtual void SetFocusFieldName(const std::wstring& name) = 0;
    [[nodiscard]] virtual std::wstring GetFocusFieldName() const = 0;
    virtual void SetSelectionFieldName(const std::wstring& name) = 0;
    [[nodiscard]] virtual std::wstring GetSelectionFieldName() const = 0;

    // The two work lists (not owning): the fields of the screen on display that carry keyword 3002 (the
    // first) and keyword 3004 (the second); the interaction controller empties and refills them at each
    // answer, and the status bar lists the ones that need the user's attention.
    virtual void AddFieldReference(xfFieldModel* field) = 0;
    [[nodiscard]] virtual const std::vector<xfFieldModel*>& GetFieldReferences() const = 0;
    virtual void AddSecondFieldReference(xfFieldModel* field) = 0;
    [[nodiscard]] virtual const std::vector<xfFieldModel*>& GetSecondFieldReferences() const = 0;
    virtual void ClearWorkLists() = 0;
    // The texts of the function keys of the active formats, joined.
    [[nodiscard]] virtual std::wstring BuildFunctionKeyText() = 0;

    // The master format: the outermost format the job owns for its whole life, where names are looked
    // up. The format the last answer named is kept apart from it (it decides which formats are
    // protected), so naming a format can never replace the one the job owns.
    [[nodiscard]] virtual xfFormatModel* GetMasterFormat() const = 0;
    [[nodiscard]] virtual xfFormatModel* GetNamedMasterFormat() const = 0;
    virtual void SetNamedMasterFormat(xfFormatModel* format) = 0;
    // The current format and the window format.
    [[nodiscard]] virtual xfFormatModel* GetCurrentFormat() const = 0;
    virtual void SetCurrentFormat(xfFormatModel* format) = 0;
    [[nodiscard]] virtual xfFormatModel* GetWindowFormat() const = 0;
    virtual void SetWindowFormat(xfFormatModel* format) = 0;

    // Two integers the display layer keeps with the job.
    virtual void SetState(int state) = 0;
    [[nodiscard]] virtual int GetState() const = 0;
    virtual void SetMode(int mode) = 0;
    [[nodiscard]] virtual int GetMode() const = 0;

    // The cursor: the screen line, and the subfile record with its second value.
    virtual void SetCursorLine(int line) = 0;
    [[nodiscard]] virtual int GetCursorLine() const = 0;
    virtual void SetCursorRecord(int recordNumber, int distance) = 0;

    // Takes a worker thread into the job's list; the number of threads listed afterwards.
    virtual int AddThread(std::unique_ptr<xfWorkerThread> thread) = 0;
    // Ends the job's worker threads.
    virtual void TerminateThreads() = 0;
    // The error-message marks of the last answer.
    [[nodiscard]] virtual xfErrorMessageMarks& GetErrorMessageMarks() = 0;
    // The job's message list, which every applied answer fills again: emptied (its messages deleted),
    // and one message appended (the number listed afterwards).
    virtual void ClearMessages() = 0;
    virtual int AddMessage(int type, int severity, const std::wstring& text) = 0;
    // The job's own image text for the name; false when it has none.
    [[nodiscard]] virtual bool LookupImageText(std::wstring_view name, std::wstring& text) const = 0;

    // The commands of the last field lookup or commands menu (user-interface thread only).
    [[nodiscard]] std::vector<xfFieldCommand>& GetPendingCommands() { return m_pendingCommands; }
    void ClearPendingCommands() { m_pendingCommands.clear(); }
    // The pending command with that menu id; nullptr when none has it.
    [[nodiscard]] const xfFieldCommand* FindPendingCommand(int id) const {
        for (const xfFieldCommand& command : m_pendingCommands) {
            if (command.id == id) {
                return &command;
            }
        }
        return nullptr;
    }

protected:
    ~xfFormatJob() = default;

private:
    std::vector<xfFieldCommand> m_pendingCommands;
};

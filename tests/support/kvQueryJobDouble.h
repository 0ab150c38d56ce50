/*
 * Answers the calls of a host job without a host. Apart from the texts for the job name, display
 * file and library, the getters give empty text, zero, -1 or null, and the setters drop what they
 * are given, so a value set here is not read back later. What does last is the list of started
 * commands, which a test reads directly, and the error message marks, which callers get by
 * reference.
 */
#pragma once
// The host job of a form with a query field, for the query grid's tests and benchmarks: its name, and the
// host commands it is asked to start.
#include "xfBaseModel.h"
#include "xfFormatJob.h"
#include "za400UIEnvironmentControl.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kvtest {

class QueryJob final : public xfBaseModel, public xfFormatJob, public xfActiveJob {
public:
    QueryJob() : xfBaseModel(xfModelKind::Job) {}
    [[nodiscard]] std::wstring GetJobName() const override { return L"123456/DEMO/QPADEV0001"; }
    void SetCursorFieldName(const std::wstring&) override {}
    [[nodiscard]] std::wstring GetCursorFieldName() const override { return {}; }
    void SetFocusFieldName(const std::wstring&) override {}
    [[nodiscard]] std::wstring GetFocusFieldName() const override { return {}; }
    void SetSelectionFieldName(const std::wstring&) override {}
    [[nodiscard]] std::wstring GetSelectionFieldName() const override { return {}; }
    void AddFieldReference(xfFieldModel*) override {}
    // Both reference getters return the same vector, which stays empty because the two Add methods
    // ignore their argument. It is a member because callers receive a reference to it.
    [[nodiscard]] const std::vector<xfFieldModel*>& GetFieldReferences() const override { return m_refs; }
    void AddSecondFieldReference(xfFieldModel*) override {}
    [[nodiscard]] const std::vector<xfFieldModel*>& GetSecondFieldReferences() const override {
        return m_refs;
    }
    void ClearWorkLists() override {}
    [[nodiscard]] std::wstring BuildFunctionKeyText() override { return {}; }
    // This and the other format getters give null even after a matching setter call, so code run
    // against this job must cope with having no format.
    [[nodiscard]] xfFormatModel* GetMasterFormat() const override { return nullptr; }
    [[nodiscard]] xfFormatModel* GetNamedMasterFormat() const override { return nullptr; }
    void SetNamedMasterFormat(xfFormatModel*) override {}
    [[nodiscard]] xfFormatModel* GetCurrentFormat() const override { return nullptr; }
    void SetCurrentFormat(xfFormatModel*) override {}
    [[nodiscard]] xfFormatModel* GetWindowFormat() const override { return nullptr; }
    void SetWindowFormat(xfFormatModel*) override {}
    void SetState(int) override {}
    [[nodiscard]] int GetState() const override { return 0; }
    void SetMode(int) override {}
    [[nodiscard]] int GetMode() const override { return 0; }
    void SetCursorLine(int) override {}
    // Unlike the other numeric getters this answers -1, whatever SetCursorLine was given.
    [[nodiscard]] int GetCursorLine() const override { return -1; }
    void SetCursorRecord(int, int) override {}
    // The thread object is taken over and not kept: it is destroyed once the call is done, so the
    // caller must not use a pointer to it afterwards.
    int AddThread(std::unique_ptr<xfWorkerThread>) override { return 0; }
    void TerminateThreads() override {}
    [[nodiscard]] xfErrorMessageMarks& GetErrorMessageMarks() override { return m_marks; }
    void ClearMessages() override {}
    int AddMessage(int, int, const std::wstring&) override { return 0; }
    // Reports no text found and leaves the caller's output string as it was.
    [[nodiscard]] bool LookupImageText(std::wstring_view, std::wstring&) const override { return false; }
    // Nothing is run. Commands are appended in call order and repeats are kept, so a test can
    // check both order and count.
    void SubmitStartCommand(const std::wstring& command) override { started.push_back(command); }
    [[nodiscard]] std::wstring GetDisplayFileName() const override { return L"ENTRYDSPF"; }
    [[nodiscard]] std::wstring GetDisplayFileLibrary() const override { return L"KVLIB"; }
    [[nodiscard]] std::wstring GetFunctionKeyText() const override { return {}; }
    [[nodiscard]] xfBaseModel* GetSubfileMessageTarget() override { return nullptr; }

    std::vector<std::wstring> started;

private:
    std::vector<xfFieldModel*> m_refs;
    xfErrorMessageMarks m_marks;
};

} // namespace kvtest

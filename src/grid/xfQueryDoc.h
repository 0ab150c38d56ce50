#pragma once
// The query window's document: no host job and no display file. It builds, in memory, the one screen the
// window shows: "RQUERY" holding the record "QUERYCTL" with the query's grid ("QUERYSFL", which runs the
// statement), the statement's text ("QUERYTEXT", filled from the result) and the buttons "Grafico" and
// "Esci". A command "@job@K18@KPGM18@statement" runs the statement for the host job that asked.
#include "xfDoc.h"

#include <memory>
#include <string>
#include <string_view>

// What a query window's command says: the job name and keys of the host job the query runs for, and the
// statement.
struct xfQueryCommand {
    std::wstring jobName;
    std::wstring jobKey;     // K18
    std::wstring programKey; // KPGM18
    std::wstring statement;
};
// A command beginning with "@" is "@" job "@" K18 "@" KPGM18 "@" statement: the statement is everything
// after the fourth "@" (an "@" of its own kept). With fewer "@" the parts present are taken and the
// statement is empty. Any other command is the statement as a whole.
[[nodiscard]] xfQueryCommand xfParseQueryCommand(std::wstring_view command);

class xfQueryDoc : public xfDoc {
    Q_OBJECT
public:
    static constexpr const wchar_t* kQueryTitle = L"KESTRAV400 Query Session";
    // Names of the screen it builds.
    static constexpr const wchar_t* kMasterName = L"RQUERY";
    static constexpr const wchar_t* kFormatName = L"QUERYCTL";
    static constexpr const wchar_t* kGridField = L"QUERYSFL";
    static constexpr const wchar_t* kTextField = L"QUERYTEXT";
    static constexpr const wchar_t* kChartButton = L"GRAPHRUN";
    static constexpr const wchar_t* kExitButton = L"EXIT";

    xfQueryDoc() = default;

    // Builds the screen for the command; always true (nothing is built without a master format).
    bool OnOpenDocument(const std::wstring& command) override;
    // The title is the query window's whatever is proposed.
    void SetTitle(const std::wstring& ignored = {}) override;
    // The window closes at any time: the screen's observers are released and the job is no longer the
    // active one.
    bool CanCloseFrame(xfChildFrame* frame) override;

    // The query template's document factory.
    [[nodiscard]] static std::unique_ptr<xfDoc> Create() { return std::make_unique<xfQueryDoc>(); }
};

#pragma once
// The user's menu: a short header from the host (GETMNUINF) names the menu's library, name, company and
// the date and time the host last changed it; the menu itself (GETUMNU, root XFMDOC with a tree of
// XFMNODE elements) is cached as "<Xml>/Menu/<library>/<name>.xml" and fetched again only when the cached
// file's modification time differs from the header's date and time. The model holds the loaded tree.
#include "xfBaseModel.h"
#include "xfXml.h"

#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class xfKestrav400Session;
class xfSessionConfig;
class xfMenuNode;

// Owning list of nodes: the model's list holds the top level, each node its children.
using xfMenuNodeList = std::vector<std::unique_ptr<xfMenuNode>>;

class xfMenuNode {
public:
    xfMenuNode() = default;
    virtual ~xfMenuNode() = default;
    xfMenuNode(const xfMenuNode&) = delete;
    xfMenuNode& operator=(const xfMenuNode&) = delete;

    std::wstring text; // not set by the loader
    std::wstring TEXT;
    std::wstring KEY;
    std::wstring content;
    std::wstring SRTCT;
    std::wstring LIB;
    std::wstring TYPE; // "D": the node starts a program directly
    int value1 = 0;
    std::unique_ptr<xfBaseModel> attributes;
    int value2 = 0;
    xfMenuNodeList children;
};

class xfMenuModel : public xfBaseModel {
public:
    xfMenuModel(std::wstring_view menuLibrary = {}, std::wstring_view menuName = {});
    ~xfMenuModel() override;

    // Reads the GETMNUINF answer in the session's buffer; 0 when it does not parse as an XFMDOC.
    int ReadMenuHeader(const xfKestrav400Session& session);
    // The same from the answer's bytes: a header that parses replaces all six values.
    int ParseMenuHeader(std::string_view answer);
    // Builds the cache-file path from MNULIB and MNUNAME (when MNUNAME is not empty; the folders are made
    // and the path becomes the environment's current menu file) and tells whether the cached file's
    // modification time is the header's date and time. `hostTime` is that time (0 when the header holds no
    // usable date and time, and such a cache is never current), `now` the injected clock's time.
    bool IsCacheCurrent(std::time_t& hostTime, std::time_t& now);

    // The menu of the user profile: header, COMPID (when the header names one) as the environment's
    // company id, a download when the cache is not current, then the cached file is loaded. LoadFile's
    // result.
    int LoadProfileMenu(xfKestrav400Session& session, const xfSessionConfig& config);
    // The same for the configuration's application library (KVADLIB), without the company step.
    int LoadMenu(xfKestrav400Session& session, const xfSessionConfig& config);
    // The same through a session of its own for a company; `force` downloads even a current menu.
    int LoadMenuWithNewSession(std::wstring_view companyId, const xfSessionConfig& config, bool force);
    // "<Xml>/Menu/menu.xml": -1 with `pathOnly` set, else LoadFile's result.
    int LoadLocalMenu(bool pathOnly);
    // Parses a menu file into the model (the tree it held before is dropped): 1 when it parsed, 0 for an
    // empty path or a file that does not parse (the tree is then left as it was).
    int LoadFile(const std::wstring& path);
    // The same from bytes (the fuzz target's entry).
    int LoadBytes(std::string_view bytes);

    // With exactly one top-level node: the single node of TYPE "D" below it (a "D" node ends the search
    // down its branch, so a "D" below another "D" is never seen). Null for none, two or more, or a model
    // without exactly one top-level node.
    xfMenuNode* GetSingleDirectNode();

    [[nodiscard]] const std::wstring& GetMenuLibrary() const { return m_menuLibrary; }
    [[nodiscard]] const std::wstring& GetMenuName() const { return m_menuName; }
    [[nodiscard]] const std::wstring& GetCacheFile() const { return m_cacheFile; }
    [[nodiscard]] const std::wstring& GetMNULIB() const { return MNULIB; }
    [[nodiscard]] const std::wstring& GetMNUNAME() const { return MNUNAME; }
    [[nodiscard]] const std::wstring& GetCOMPID() const { return COMPID; }
    [[nodiscard]] const std::wstring& GetMNUFDATE() const { return MNUFDATE; }
    [[nodiscard]] const std::wstring& GetMNUFTIME() const { return MNUFTIME; }
    [[nodiscard]] int GetUseTree() const { return m_useTree; }
    [[nodiscard]] const xfMenuNodeList& GetNodes() const { return m_nodes; }

    // The header's date (yymmdd) and time (hhmmss) as local time; 0 when either is not six digits or not
    // a date and time of the calendar.
    [[nodiscard]] static std::time_t HeaderTime(std::wstring_view date, std::wstring_view time);

private:
    // Header request, then a download when not current (or forced), then the load.
    int Refresh(xfKestrav400Session& session, const xfSessionConfig& config, std::wstring_view companyId,
                bool force, bool takeCompany);
    void SearchDirectNode(xfMenuNode& node);

    std::wstring m_menuLibrary;
    std::wstring m_menuName;
    std::wstring m_cacheFile;
    xfMenuNode* m_foundNode = nullptr;
    int m_moreThanOne = 0;
    std::wstring MNULIB;
    std::wstring MNUNAME;
    std::wstring COMPID;
    std::wstring MNUFDATE;
    std::wstring MNUFTIME;
    int m_useTree = 1;
    xfMenuNodeList m_nodes;
};

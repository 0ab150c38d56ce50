#pragma once
// One record format of a display file as the running client holds it: the description (xfFormat) joined
// with the model base, the field models and nested formats it owns, its indicators, the values of the
// last host answer, the session link, the layout of the formats that share the screen and the lookups the
// controller, the views and the request builder use.
//
// Formats nest. The job owns one outermost format, whose contained models are the display file's
// formats; those contain their fields and, for windows and subfile controls, further formats. Every
// contained model is linked to the job, to its owner (the format that directly contains it) and to the
// master (the outermost format); the outermost format has no master.
#include "xfBaseModel.h"
#include "xfDescribedModel.h"
#include "xfFieldModel.h"
#include "xfFormat.h"
#include "xfFormatJob.h"
#include "xfFormatSessionLink.h"
#include "xfImgText.h"
#include "xfInd99Model.h"
#include "xfObjectArray.h"
#include "xfThreadsManager.h"

#include <array>
#include <filesystem>
#include <libxml/tree.h>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class xfFormatResponse;
class xfScreenLineMap;
class ZXMLWriter;
struct xfCommandRule;

// What a catalogue command asks of the fields of a screen: each field offered may fill parameters whose
// rules it meets. The host layer, which knows the commands, implements it.
class xfCommandValueCollector {
public:
    // Offers one field; true when it filled at least one parameter.
    virtual bool Offer(xfFieldModel& field) = 0;
    // True once every parameter of the command has a value.
    [[nodiscard]] virtual bool AllFound() const = 0;

protected:
    ~xfCommandValueCollector() = default;
};

using xfBaseModelList = xfObjectArray<xfBaseModel>;
using xfFieldModelList = xfObjectArray<xfFieldModel>;
// Image texts by image name.

// Format-level keyword ids the format model takes itself.
inline constexpr int kKeyword605 = 605;
inline constexpr int kKeywordCursorPair = 2034;
inline constexpr int kKeyword2105 = 2105;
inline constexpr int kKeyword2123 = 2123; // the same as 2105
inline constexpr int kKeyword2106 = 2106;
inline constexpr int kKeyword2122 = 2122; // the same as 2106
inline constexpr int kKeywordRelatedFormat = 2133;
inline constexpr int kKeyword2138 = 2138;
// Keyword ids the format model reads from filed entries.
inline constexpr int kKeywordProtectOthers = 2109;   // on the master format: protect the other formats
inline constexpr int kKeywordLinkedField2179 = 2179; // subfile field: "FORMAT.FIELD:..." gets kind 40
inline constexpr int kKeywordLinkedField2183 = 2183; // the same, kind 41
inline constexpr int kKeywordRemovableField = 2182;  // a field the layout hides
inline constexpr int kKeywordGeneratedField = 810;   // fields-list entries deleted before the others

// Sequence numbers of contained models start after this one; it is also the outermost format's own.
inline constexpr int kSequenceBase = 0x9000;

// The header values of the last host answer.
struct xfFormatHeader {
    std::wstring serverDate;         // "SVRDATE"
    std::wstring serverTime;         // "SVRTIME"
    std::wstring serverSystemName;   // "SVRSYSNAME"
    std::wstring serverUser;         // "SVRUSER"
    std::wstring action;             // "ACTION"
    std::wstring jobKey;             // "K18"
    std::wstring programKey;         // "KPGM18"
    std::wstring displayFileName;    // "DSPFNAME"
    std::wstring displayFileLibrary; // "KVDSPFLIB"
    std::wstring masterFormatName;   // "MSTFMTN"
};

// Where a subfile stands, as the host's format data gives it.
struct xfSubfilePosition {
    std::wstring spare;
    int topRrn = 1;         // "SFLTOPRRN"
    int lastRrn = 1;        // "SFLLASTRRN"
    int lastRecordSent = 1; // "SFLLASTRSNT"
    int rollTop = 1;        // "SFLROLLTOP"
    int page = 0;           // "SFLPAG"
    int firstLine = 0;      // "SFLFLINE"
    int lastRecord = 1;     // "SFLLASTREC"
    int endOfSubfile = 0;   // the host said "<format>EOF" = "Y"; stays until cleared
};

// The per-user settings files of a format (paths and keys).
struct xfFormatSettingsFiles {
    std::wstring navigationBarFile;
    std::wstring navigationBarKey;
    std::wstring fontFile;
    std::wstring fontKey;
};

// A keyword value with the indicator condition under which it applies; -1 when the keyword is absent.
struct xfConditionedValue {
    int value = -1;
    std::wstring condition;
};

class xfFormatModel : public xfDescribedModel<xfFormat>, public xfFieldOwner {
public:
    xfFormatModel();
    // Sends the QUIT the format owes (Close without force), then deletes the contained models and the
    // session it owns.
    ~xfFormatModel() override;
    xfFormatModel(const xfFormatModel&) = delete;
    xfFormatModel& operator=(const xfFormatModel&) = delete;

    // Reads the tags of a format element of the display-file description (its properties): "XFFMTN" the
    // name, "XFFMTT" the tag name, "XFFMTE" the alternative name, "XFDESC", "XFTYPE", "XFHIDD" (a "Y"
    // first), "XFBSTY", "XFXSTY", the sizes and positions, "XFC", "XFL", "XFU", "XFG" and the design
    // positions. A missing tag leaves its default; a number without digits reads as 0.
    void ReadDescription(xmlNodePtr element);

    // Construction state; the model base's links are kept, the lists are not touched. An owned session is
    // let go (deleted) without a QUIT.
    void Reset() override;
    // For a display file loaded again: deletes the help documents and every contained model and resets
    // what a new load fills again. The session, the job link and the known overlays stay.
    virtual void ResetFormat();

    // Format-level keyword entries: 605, 2034, 2105/2123, 2106/2122, 2133 and 2138 are taken here (the
    // entry is deleted); every other id goes to the model base. An empty "XFF" qualifier (or "N") becomes
    // the owner's name, an empty "XFO" this format's name. nullptr is refused with false.
    bool AddAttribute(std::unique_ptr<xfAttribute> entry) override;

    // Geometry (xfDescribedModel): the model base's current value when it is not 0, else the description's.

    // Shows or hides the format: ignored for a hidden format; on a contained format the flag goes on to
    // the fields that are not hidden, to formats of type 7, and to the other formats that are not hidden
    // and either active or being hidden.
    void SetDisplayed(int displayed) override;

    // Containment. The format owns what it is given; nullptr is refused with false.
    // Links the model to this format's job, to this format as owner and to the master, gives it the next
    // sequence number and appends it to the contained models.
    bool AddContainedModel(std::unique_ptr<xfBaseModel> model);
    // The same for the fields list (format-level fields); the job link is left as it is.
    bool AddField(std::unique_ptr<xfFieldModel> field);
    // Take the model out of the list and hand it back; nullptr when it is not there.
    std::unique_ptr<xfBaseModel> RemoveContainedModel(const xfBaseModel* model);
    std::unique_ptr<xfFieldModel> RemoveField(const xfFieldModel* field);
    // A field of kind 803 or 804 goes to the fields list; any other grows the format to hold it and is
    // contained. Subfile records decide for themselves which fields become columns.
    virtual bool AddFieldModel(std::unique_ptr<xfFieldModel> field);
    // Grows the format to hold the child, then contains it.
    bool AddFormatModel(std::unique_ptr<xfFormatModel> format);
    // Contains the format before the contained model at `index` (past the end: appends), linked as
    // AddContainedModel links; the format does not grow for it.
    bool InsertFormatModel(std::size_t index, std::unique_ptr<xfFormatModel> format);
    // The next sequence number of the display file (counted on the outermost format; the first is 0x9001).
    int NextSequence();
    [[nodiscard]] const xfBaseModelList& GetContainedModels() const { return m_contained; }
    [[nodiscard]] const xfFieldModelList& GetFields() const { return m_fields; }
    // Deletes the keyword-810 fields first, then every contained model and fields-list entry, last first.
    virtual void DeleteContainedModels();
    [[nodiscard]] bool HasFieldOfKind803() const;
    void DeleteKeyword810Fields();
    // The outermost format, and the format that directly contains this one; nullptr for none.
    [[nodiscard]] xfFormatModel* GetParentModel() const;
    [[nodiscard]] xfFormatModel* GetOwnerModel() const;

    // Active formats: a contained format asks its owner; the outermost format looks in its list.
    [[nodiscard]] bool IsFormatActive(std::wstring_view name) const;
    // With a master other than itself: the master. Otherwise `list` receives the active contained formats
    // sorted by line, then height, and the result is nullptr.
    xfFormatModel* GetOwnerFormat(std::vector<xfFormatModel*>& list);
    // On the outermost format: the contained models in order of line, then height (stable).
    void SortContainedModels();

    // Lookups (names compared case-sensitively); nullptr when nothing matches.
    // This format when its name is the name; else the first contained format, depth first, that matches.
    [[nodiscard]] xfFormatModel* FindFormat(std::wstring_view name);
    // The first contained field that matches; with searchFormats, contained formats are asked in turn
    // (fields and formats in the order they were added).
    [[nodiscard]] xfFieldModel* FindField(std::wstring_view name, bool searchFormats) const;
    [[nodiscard]] xfFieldModel* FindFormatField(std::wstring_view formatName, std::wstring_view fieldName);
    // The contained format, depth first, whose related-format name (keyword 2133) is the name.
    [[nodiscard]] xfFormatModel* FindFormatNaming(std::wstring_view name) const;
    // The first fields-list entry that matches.
    [[nodiscard]] xfFieldModel* FindFieldByOriginalName(std::wstring_view name) const;
    // Depth first over the contained formats.
    [[nodiscard]] xfFormatModel* FindContainedModel(std::wstring_view name) const;
    // A field of a format that matches the format name, searched through the contained formats; with
    // displayedOnly the field must be displayed or its "D" condition satisfied.
    [[nodiscard]] xfFieldModel* FindFieldAt(std::wstring_view formatName, std::wstring_view fieldName,
                                            bool displayedOnly) const;
    // The first contained field of kind 805 at the design position that is displayed or whose "D"
    // condition is satisfied.
    [[nodiscard]] xfFieldModel* FindFieldAtCell(int designColumn, int designLine) const;

    // Session link.
    // Makes a session from the host layer's factory when none is held; the format owns it.
    void CreateSession(std::wstring_view agentName);
    // Deletes an owned session; the format holds none afterwards.
    void ReleaseSession();
    // Holds a session the format does not own (an owned one that is replaced is deleted first). Given the
    // very session it owns, the format keeps owning it: nobody else could delete it.
    void SetSession(xfFormatSessionLink* session);
    // The format's own session, else its owner's, else nullptr.
    [[nodiscard]] xfFormatSessionLink* GetSession() const;
    [[nodiscard]] bool OwnsSession() const { return m_ownedSession != nullptr; }
    // Ends the host job when the format holds a session, has a job key and the started flag, and owns the
    // session or force is given: QUIT with the job key, the program key and the job's name; the started
    // flag is cleared afterwards, so the QUIT goes once. The environment's shared-job values are left
    // alone: they serve the final QUIT of single-job mode.
    void Close(bool force);
    // Forwarded to the job; nothing (and 0 threads) without one.
    int AddThread(std::unique_ptr<xfWorkerThread> thread);
    void TerminateThreads();

    // The job (through the job link), and what the formats keep in it. The setters do nothing without a
    // job; the getters give empty values.
    [[nodiscard]] xfFormatJob* GetJob() const;
    void SetJobCursorName(const xfFieldModel& field);
    void SetJobFocusName(const xfFieldModel& field);
    void SetJobSelectionName(const xfFieldModel& field);
    // The stored name looked up (with formats) in the job's master format.
    [[nodiscard]] xfFieldModel* FindJobCursorField() const;
    [[nodiscard]] xfFieldModel* FindJobFocusField() const;
    [[nodiscard]] xfFieldModel* FindJobSelectionField() const;
    void AddJobFieldReference(xfFieldModel* field);
    void AddJobSecondFieldReference(xfFieldModel* field);
    [[nodiscard]] std::vector<xfFieldModel*> GetJobFieldReferences() const;
    [[nodiscard]] std::vector<xfFieldModel*> GetJobSecondFieldReferences() const;
    [[nodiscard]] std::wstring BuildJobFunctionKeyText() const;
    [[nodiscard]] xfFormatModel* GetJobCurrentFormat() const;
    void SetJobCurrentFormat(xfFormatModel* format);
    // A null window format also clears the current format.
    void SetJobWindowFormat(xfFormatModel* format);
    // The job's window format, else its master format.
    [[nodiscard]] xfFormatModel* GetCurrentFormat() const;
    void SetJobState(int state);
    [[nodiscard]] int GetJobState() const;
    void SetJobMode(int mode);
    [[nodiscard]] int GetJobMode() const;
    // The job's cursor line for a subfile record: the format's line (or "SFLFLINE"), plus the record's
    // place in its page; inside a window the line stays. The record and the second value go to the job.
    void SetCursorForRecord(int recordNumber, int column);
    void AddAlias(const std::wstring& name);
    [[nodiscard]] const std::wstring& GetAliasText() const { return m_aliasText; }
    [[nodiscard]] const std::vector<std::wstring>& GetAliases() const { return m_aliases; }
    // The item row limit the grid reads: a subfile record keeps it (the column headings built from
    // other fields lower it); any other format has none, answers -1 and lets a new value go.
    [[nodiscard]] virtual int GetItemRowLimit() const { return -1; }
    virtual void SetItemRowLimit(int /*limit*/) {}
    // After the host's data reached a subfile record: every cell chooses the field it shows again. Nothing
    // for other formats.
    virtual void RechooseCellFields() {}
    // Every row value of a subfile record emptied; other formats have no rows.
    virtual void BlankRowValues() {}
    // Offers the fields that hold the screen's values to a command: the job's window format (else its
    // master format) first, then the other active formats, until one has every parameter found; a subfile
    // record offers its current row. The answer of the last format asked (1 all found); 0 without a job
    // that has a window or master format.
    virtual int CollectCommandValues(xfCommandValueCollector& collector);
    // A grouped subfile writes its rows, groups and totals into an open writer; other formats write
    // nothing.
    virtual void ExportGroupedRows(ZXMLWriter& /*writer*/) {}

    // Data exchange with the host and the user's files (xfFormatData.cpp, xfFormatValuesFile.cpp).
    // Applies an answer to the formats of the display file (on the outermost format): header values,
    // the data of each format element, "*FKEY:" legends (keyword 2172), the master format, the displayed
    // flags of the active formats and the job's messages (the environment's observers get an
    // xfErrorMessage with code 2, then code 1 for each message moved, carrying its place in the job's
    // list, its type and severity). The format's observers are told in every case; an answer without its
    // header or "KVFMTS" data element changes nothing else. The number of format elements matched to
    // formats.
    int ApplyResponse(xfFormatResponse& response);
    // The header values of the answer, the active formats and the window stack, then the layout pass.
    // Nothing without the answer's header.
    void SetData(const xfFormatResponse& response);
    // The same values taken from another format, the protect-others flag included, without the layout.
    void CopyFieldValues(const xfFormatModel& other);
    // Command-key indicators 01 to 24 ("KVIND24"); other numbers are off and change nothing.
    [[nodiscard]] bool IsIndicator24On(int n) const;
    // The master's first (when there is one), then this format's.
    void SetIndicator24(int n, bool on);
    // Indicators 01 to 99 marked for the request: kept on the outermost format.
    void MarkIndicator(int n, bool on);
    // "K03=1;I45=0": each piece an assignment; the empty text is true; otherwise true when any piece set
    // an indicator.
    bool ApplyIndicatorText(std::wstring_view text);
    // "Knn=v" (command-key indicator 01 to 24) or "Inn=v" (indicator 01 to 99), v '0' or '1'; true when an
    // indicator was set.
    bool ApplyIndicatorAssignment(std::wstring_view text);
    // The attention code of the key (Windows virtual-key codes): Enter 0xF1, Escape 0xF3, Page Up 0xF4,
    // Page Down 0xF5, F1-F12 0x31-0x3C, with shift F13-F24 0xB1-0xBC; 0 for any other key.
    void SetAidKey(int virtualKey, bool shift);
    // Sets the indicator keyword 2016 of the format names; nothing without the keyword.
    void SetChangeIndicator(bool on);
    // A settings text ("2041=T();R(X);E();605=3"): each entry filed as a keyword of this format; a subfile
    // control record hands the whole text to its subfile record (keyword 2133).
    void ApplySettings(const std::wstring& settings) override;
    // Replaces each reference "&FORMAT.FIELD" in the text by the shown value of that field (the values go
    // in as they stand: a caller that builds a host command or a query from the result quotes it).
    // `isSubfile` and `row` tell whether, and which, subfile row served. False, with what was replaced so
    // far kept, when a reference does not resolve.
    bool ExpandFieldReferences(std::wstring& text, int& isSubfile, int& row);
    // Command parameters from the screen's values: each field is offered to the collector, active formats
    // that are not subfile records searched in turn, until every parameter is found (returned).
    bool FillCommandParameters(xfCommandValueCollector& collector);
    // The same walk with MatchCommandParameters; 0.
    int CollectFieldValues(const xfCommandRule& command, std::vector<int>& filled,
                           std::vector<std::wstring>& values);
    // The field's values for the command's parameters (only on a format with a master); true when it
    // filled one.
    bool MatchCommandParameters(xfFieldModel& field, const xfCommandRule& command, std::vector<int>& filled,
                                std::vector<std::wstring>& values);
    // Writes this format's shown values, and those of its contained formats, into an open writer (only
    // when the job has a master format); the caller writes the root "KVDOC".
    void SaveFieldValues(ZXMLWriter& writer);
    void WriteFieldValue(ZXMLWriter& writer, std::wstring_view elementName, std::wstring_view fieldName,
                         std::wstring_view value);
    // Writes this format's structure into an open writer: an element named with the format's XML-safe
    // name, "O" its name, holding its contained formats' structures and one empty element per named field
    // (XML-safe name, "O" the field's name), in the order they are contained.
    void WriteStructure(ZXMLWriter& writer) const;
    // Loads a file SaveFieldValues wrote into the active formats it names; the fields loaded are marked
    // changed. A file that does not parse, or has no root "KVDOC", changes nothing.
    void LoadFieldValuesFromFile(const std::filesystem::path& path);
    // The user's font size for this format, else the drawing style's of the display file's library.
    int GetFontSize();
    void SetFontSize(int size);
    // Whether the user wants the navigation bar for this display file (false until set).
    bool GetNavigationBarVisible();
    void SetNavigationBarVisible(bool visible);

    // Master format and protection. Stores the format the answer named; its outermost format protects the
    // other formats while the master carries keyword 2109 with a condition that holds (or none). The job
    // learns the named master; the outermost format it owns stays its master format.
    void SetMasterFormat(xfFormatModel* format);
    [[nodiscard]] xfFormatModel* GetMasterFormat() const { return m_masterFormat; }
    // Whether the input fields of this format are protected because another format is the master.
    [[nodiscard]] bool GetProtectOthersFlag() const;
    [[nodiscard]] int GetProtectOthers() const { return m_protectOthers; }

    // Values of contained fields (recursively): emptied and marked changed; ClearInputValues leaves
    // output-only and format-level kinds alone.
    void ClearValues();
    void ClearInputValues();

    // Subfile fields that name a field of another format ("FORMAT.FIELD:...", keywords 2179 and 2183)
    // give that field kind 40 or 41.
    void MarkLinkedSubfileFields();
    void MarkKeyword2179Fields();
    void MarkKeyword2183Fields();
    // The two fields keyword 2034 names, found once; 1 when both are known.
    int ResolveCursorFields();

    // Image texts: this format's; with a master, then the master's, the job's and the environment's. True
    // and the text on a hit.
    bool LookupImageText(std::wstring_view name, std::wstring& text) const;
    [[nodiscard]] xfImgTextMap& GetImageTexts() { return m_imageTexts; }

    // Colours (0x00BBGGRR): the background override when it was set; else the owner's background; else
    // the drawing style's colour for the record type. The text colour is the second auxiliary value.
    [[nodiscard]] int GetBackgroundColour(const xfFieldColourSource& styles) const;
    [[nodiscard]] int GetTextColour() const { return GetAuxY(); }

    // Screen layout (ScreenLayout.cpp).
    // Lays the active formats out once per combination of active formats: removable lines taken out,
    // 24 or 27 lines for the screen, short subfile records grown with what lies below moved down. 1 when
    // the outermost format already knew the combination (nothing changed), else 0.
    int UpdateOverlay();
    // Takes every 'O' line out of the map, moving what lies below up; the height follows.
    void CompressOverlayLines(xfScreenLineMap& map);
    // The height becomes the length plus the leading minus the trailing blank lines.
    void BalanceBlankLines(const xfScreenLineMap& map);
    // The names of the active formats, sorted, joined without separators.
    [[nodiscard]] std::wstring BuildActiveFormatsKey() const;
    [[nodiscard]] bool IsOverlayKnown() const;
    void RememberOverlay();
    // Rescales the columns and widths of the contained fields (and formats) from oldWidth to newWidth
    // columns when the format is oldWidth wide; returns the width the format has afterwards.
    int RescaleWidth(int oldWidth, int oldHeight, int newWidth, int newHeight);
    // A stacked window whose record is this format and whose flag is Y: its window record's owner
    // becomes a plain active container and the entry's flag N. 1 when it was promoted; 0 otherwise,
    // also for an empty stack or an entry that does not parse.
    int PromoteStackedWindow();

    // The field-owner side for the field models.
    [[nodiscard]] std::wstring GetOwnerFormatName() const override { return GetName(); }
    // The library of the display file (the outermost format's header value).
    [[nodiscard]] std::wstring GetDisplayFileLibrary() const override;
    void AddServiceField(int keywordId, xfFieldModel& field) override;
    [[nodiscard]] xfFieldModel* FindReferencedField(std::wstring_view name, int row) const override;

    // The model-base owner side: the format's indicators and the value of a contained field.
    [[nodiscard]] const xfConditionIndicators* GetConditionIndicators() const override {
        return &m_indicators;
    }
    [[nodiscard]] std::optional<std::wstring> FindFieldValue(std::wstring_view fieldName) const override;

    // State the host's answers and the display layer fill.
    [[nodiscard]] xfFormatHeader& GetHeader() { return m_header; }
    [[nodiscard]] const xfFormatHeader& GetHeader() const { return m_header; }
    [[nodiscard]] xfInd99Model& GetIndicators() { return m_indicators; }
    [[nodiscard]] std::vector<std::wstring>& GetActiveFormats() { return m_activeFormats; }
    [[nodiscard]] const std::vector<std::wstring>& GetKnownOverlays() const { return m_knownOverlays; }
    [[nodiscard]] std::vector<std::wstring>& GetWindowStack() { return m_windowStack; }
    [[nodiscard]] xfSubfilePosition& GetSubfilePosition() { return m_subfile; }
    [[nodiscard]] const xfSubfilePosition& GetSubfilePosition() const { return m_subfile; }
    [[nodiscard]] xfFormatSettingsFiles& GetSettingsFiles() { return m_settingsFiles; }
    [[nodiscard]] const xfQualifierTexts& GetQualifierTexts() const { return m_qualifiers; }
    void SetQualifierTexts(xfQualifierTexts texts) { m_qualifiers = std::move(texts); }
    [[nodiscard]] int IsWindow() const { return m_isWindow; }
    void SetWindowFlag(int flag) { m_isWindow = flag; }
    [[nodiscard]] int HasSubfile() const { return m_hasSubfile; }
    void SetSubfileFlag(int flag) { m_hasSubfile = flag; }
    // Indicators 01 to 24 of "KVIND24" and the marked indicators 01 to 99, "0"/"1" each.
    [[nodiscard]] std::wstring& GetCommandKeyIndicators() { return m_commandKeyIndicators; }
    [[nodiscard]] std::wstring& GetMarkedIndicators() { return m_markedIndicators; }
    [[nodiscard]] int IsStarted() const { return m_started; }
    void SetStarted(int started) { m_started = started; }
    [[nodiscard]] int IsLaidOut() const { return m_laidOut; }
    void SetLaidOut(int laidOut) { m_laidOut = laidOut; }
    [[nodiscard]] int GetAidCode() const { return m_aid; }
    void SetAidCode(int aid) { m_aid = aid; }
    [[nodiscard]] int GetDisplayFileCcsid() const { return m_ccsid; }
    void SetDisplayFileCcsid(int ccsid) { m_ccsid = ccsid; }
    [[nodiscard]] int GetFontSizeCache() const { return m_fontSize; }
    void SetFontSizeCache(int size) { m_fontSize = size; }
    // Whether the user may work in the format; contained formats follow.
    void SetEnabled(int enabled);
    [[nodiscard]] int IsEnabled() const { return m_enabled; }
    // Whether a subfile record is stretched down to what the screen holds.
    void SetFitToScreen(int fit) { m_fitToScreen = fit; }
    [[nodiscard]] int GetFitToScreen() const { return m_fitToScreen; }
    // Where the window that shows a window format stands, in pixels.
    void SetWindowRect(const xfPixelRect& rect) { m_windowRect = rect; }
    [[nodiscard]] const xfPixelRect& GetWindowRect() const { return m_windowRect; }
    // The lowest screen line a contained field reached.
    [[nodiscard]] int GetMaxLine() const { return m_maxLine; }

    // Format-keyword values.
    [[nodiscard]] int GetKeyword605Value() const { return m_keyword605; }
    [[nodiscard]] const xfConditionedValue& GetKeyword2105() const { return m_keyword2105; }
    [[nodiscard]] const xfConditionedValue& GetKeyword2106() const { return m_keyword2106; }
    [[nodiscard]] const std::wstring& GetRelatedFormatName() const { return m_relatedFormatName; }
    [[nodiscard]] int GetKeyword2138Flag() const { return m_keyword2138; }
    [[nodiscard]] int GetCursorPairFlag() const { return m_cursorPairFlag; }
    [[nodiscard]] const std::wstring& GetCursorPairCondition() const { return m_cursorPairCondition; }
    [[nodiscard]] const std::wstring& GetCursorPairName(int i) const { return m_cursorPairNames.at(i); }
    [[nodiscard]] xfFieldModel* GetCursorPairField(int i) const { return m_cursorPairFields.at(i); }

    // Service fields (keywords 3000 to 3004 of the fields): three name slots (3000, 3002, 3003), the
    // service-field names (3001) and two field lists (3002, 3004), which do not own their fields.
    [[nodiscard]] const std::wstring& GetServiceName(int slot) const { return m_serviceNames.at(slot); }
    [[nodiscard]] const std::wstring& GetServiceFieldName() const { return m_serviceFieldName; }
    [[nodiscard]] const std::vector<std::wstring>& GetServiceFieldNames() const {
        return m_serviceFieldNames;
    }
    [[nodiscard]] const std::vector<xfFieldModel*>& GetServiceFields(int list) const {
        return m_serviceFields.at(list);
    }

    // The format at the top of the master links (this one when it has no master): it holds the header of
    // the last answer.
    [[nodiscard]] xfFormatModel* GetOutermost();
    [[nodiscard]] const xfFormatModel* GetOutermost() const;

private:
    void Link(xfBaseModel& child);
    void GrowToHold(const xfBaseModel& child, bool isFormat);
    [[nodiscard]] xfFieldModel* FindJobField(std::wstring (xfFormatJob::*name)() const) const;
    void MarkLinkedFields(int keywordId, int kind);
    void ClearFieldValues(bool inputOnly);
    void ResetHeaderState();
    // Data exchange steps (xfFormatData.cpp, xfFormatValuesFile.cpp).
    void ApplyKeyLegends();
    void ShowActiveFormats(const std::vector<std::wstring>& received);
    void FillJobMessages(xfFormatResponse& response);
    bool FindSettingsFiles();
    // Layout steps (ScreenLayout.cpp).
    void LayOutContained(xfScreenLineMap& map);
    void MarkContainedFields(xfScreenLineMap& map);
    void GrowSubfileRecords();
    void MoveContainedBelow(int line);

    xfFormatHeader m_header;
    std::wstring m_aliasText;
    std::vector<std::wstring> m_aliases;
    int m_isWindow = 0;
    int m_hasSubfile = 0;
    std::wstring m_commandKeyIndicators;
    std::wstring m_markedIndicators;
    int m_started = 0;
    int m_laidOut = 0;
    xfInd99Model m_indicators;
    std::vector<std::wstring> m_activeFormats;
    std::vector<std::wstring> m_knownOverlays;
    std::vector<std::wstring> m_windowStack;
    xfSubfilePosition m_subfile;

    int m_keyword605 = 0;
    xfConditionedValue m_keyword2105;
    xfConditionedValue m_keyword2106;
    std::wstring m_relatedFormatName;
    int m_keyword2138 = 0;
    int m_aid = 0;
    int m_protectOthers = 0;
    int m_ccsid = 0;
    int m_fontSize = 0;
    int m_enabled = 1;
    int m_fitToScreen = 0;
    xfPixelRect m_windowRect;
    xfImgTextMap m_imageTexts;
    int m_maxLine = 0;

    int m_cursorPairFlag = 0;
    std::wstring m_cursorPairCondition;
    std::array<std::wstring, 2> m_cursorPairNames;
    std::array<xfFieldModel*, 2> m_cursorPairFields{};

    xfBaseModelList m_contained;
    xfFieldModelList m_fields;
    // The session held: owned (m_ownedSession) or someone else's.
    xfFormatSessionLink* m_session = nullptr;
    std::unique_ptr<xfFormatSessionLink> m_ownedSession;
    xfFormatModel* m_masterFormat = nullptr;
    xfFormatSettingsFiles m_settingsFiles;
    int m_sequenceCounter = kSequenceBase;

    xfQualifierTexts m_qualifiers;
    std::array<std::wstring, 3> m_serviceNames;
    std::wstring m_serviceFieldName;
    std::vector<std::wstring> m_serviceFieldNames;
    std::array<std::vector<xfFieldModel*>, 2> m_serviceFields;
};

// The job's two work lists taken again from the screen on display: emptied, then filled with the fields of
// keyword 3002 (first list) and 3004 (second list) of the job's window format, else its master format, at
// the outermost format of either, and of every format it holds.
void xfRefillWorkLists(xfFormatJob& job);

#pragma once
// The base of every model: a subject whose observers (views, bars, the main frame) receive its messages, and
// the keeper of what the display-file description says about a format or a field. Keyword entries are
// either turned at once into display-attribute flags, colours, cursor keywords, function-key entries, help
// entries and saved subfile settings, or filed for the models that know them (FindAttribute,
// CollectAttributes). It also keeps the model's timer events and geometry.
#include "xfAttribute.h"
#include "xfHelpDocument.h"
#include "xfMessages.h"
#include "xfObjectArray.h"
#include "xfTimerEvent.h"

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class xfBaseModel;

// A view of a model. A model refers to its observers and never owns them.
class xfModelObserver {
public:
    // The model tells what happened; the message lives for the call only.
    virtual void OnModelUpdate(xfBaseModel& model, const xfModelMessage& message) = 0;

protected:
    ~xfModelObserver() = default;
};

// The indicators the conditions of a model's keywords are tested against: those of a record format. The
// display-file model's xfInd99Model is the implementation, and its TestCondition the one evaluator.
class xfConditionIndicators {
public:
    // True when the indicator condition holds; an empty condition holds.
    [[nodiscard]] virtual bool TestCondition(std::wstring_view condition) const = 0;

protected:
    ~xfConditionIndicators() = default;
};

enum class xfModelKind : int {
    Plain = 0, // environment, menu, drill-down
    Format = 1,
    Field = 2,
    Job = 4,
};

// Display attributes of a model, by the index of their condition; the flag of each is 1 << index.
enum class xfDisplayAttr : int {
    Blink,            // "BL"
    ColumnSeparators, // "CS"
    HighIntensity,    // "HI"
    NonDisplay,       // "ND"
    PositionCursor,   // "PC"
    ReverseImage,     // "RI"
    Underline,        // "UL"
    SetChangedData,   // "MDT"
    OperatorId,       // "OID"
    Protect,          // "PR"
    LightPen,         // "SP"
    Fit,              // "FIT", read by the field controls
    TN,               // "TN", read by the field controls
    HiddenWhile,      // "D": hidden while its condition holds (a field model reads it as its display
                      // condition: shown only while it holds)
    NotDisplayed,     // keyword 2184
};
inline constexpr int kDisplayAttrCount = 15;
[[nodiscard]] constexpr int xfDisplayFlag(xfDisplayAttr a) {
    return 1 << static_cast<int>(a);
}

// Colours of keyword 2031 and of a referenced attribute byte, by the index of their condition; the bit of
// each is 1 << index.
enum class xfColour : int { Blue, Green, Pink, Red, Turquoise, Yellow };
inline constexpr int kColourCount = 6;
[[nodiscard]] constexpr int xfColourBit(xfColour c) {
    return 1 << static_cast<int>(c);
}

// Cursor keywords: their bit in the cursor-keyword bits, and the slot of their condition.
inline constexpr int kCursorKeyword2052Bit = 1;
inline constexpr int kCursorKeyword2053Bit = 2;
inline constexpr int kCursorKeyword2054Bit = 4;
inline constexpr int kCursorKeywordSlots = 3; // slot 0: 2053, 1: 2052, 2: 2054

// Cursor levels (EvaluateKeywords2052).
inline constexpr int kCursorNone = 0;
inline constexpr int kCursorPositionAttribute = 1; // "PC" in force
inline constexpr int kCursorHostPosition = 2;      // the host's cursor lies on the model (field models)
inline constexpr int kCursorKeyword = 3;           // 2052, 2053 or 2054 in force

// A rectangle in pixels (left, top, right, bottom) in the coordinates of the window that shows the model.
struct xfPixelRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    friend bool operator==(const xfPixelRect&, const xfPixelRect&) = default;
};

using xfAttributeList = xfObjectArray<xfAttribute>;
using xfKeyAttributesList = xfObjectArray<xfKeyAttributes>;
using xfHelpDocumentList = xfObjectArray<xfHelpDocument>;
using xfSflSettingList = xfObjectArray<xfSflSetting>;

class xfBaseModel {
public:
    explicit xfBaseModel(xfModelKind kind);
    virtual ~xfBaseModel();
    xfBaseModel(const xfBaseModel&) = delete;
    xfBaseModel& operator=(const xfBaseModel&) = delete;

    // Observers.
    void AddObserver(xfModelObserver* observer);
    void RemoveObserver(xfModelObserver* observer);
    void ReleaseObservers();
    // Passes the model and the message to every observer but the sender. An observer removed by an earlier
    // one during the call is not called.
    void UpdateAllObservers(xfModelObserver* sender, const xfModelMessage& message);
    [[nodiscard]] const std::vector<xfModelObserver*>& GetObservers() const { return m_observers; }

    // Clears flags, conditions, geometry and links; the lists stay as they are. A derived model's
    // constructor runs its own Reset, which calls this one.
    virtual void Reset();

    // Keyword entries. The model owns the entry from the call on; nullptr is refused with false.
    virtual bool AddAttribute(std::unique_ptr<xfAttribute> entry);
    // Gives the filed entry with the same id the new value text (its parts split again); otherwise files
    // the entry through AddAttribute.
    bool ReplaceAttribute(std::unique_ptr<xfAttribute> entry);
    // The first filed entry with this id, or nullptr. Interpreted keywords are never filed, except the
    // cursor keywords and field references of the display attributes.
    [[nodiscard]] xfAttribute* FindAttribute(int id) const;
    // Appends every filed entry with this id to list (which does not own them); returns the list's size.
    std::size_t CollectAttributes(int id, std::vector<xfAttribute*>& list) const;
    // The first function-key entry with this key id whose key flags, as one byte, equal flags.
    [[nodiscard]] xfKeyAttributes* FindKeyAttributes(int id, unsigned flags) const;
    // Re-derives the display attributes from a field reference ("&" and a field name in the R part): the
    // referenced field's value is a 5250 attribute byte in hexadecimal.
    void UpdateAttributeFlags(const xfAttribute& entry);

    // Evaluations against the owner's indicators.
    // Displayed: the flag SetDisplayed gave, unless keyword 2184, "ND" or "D" is in force now. The flag is
    // left as it is, so the answer follows the indicators both ways.
    [[nodiscard]] virtual int IsDisplayed();
    // "PR" in force; stored in the protected flag.
    [[nodiscard]] virtual int IsProtected();
    // The cursor level (kCursor...), stored.
    virtual int EvaluateKeywords2052();
    // True when the condition is empty or holds with the owner's indicators. A model without an owner has
    // no indicators: only empty conditions hold for it.
    [[nodiscard]] bool ConditionHolds(std::wstring_view condition) const;

    virtual void SetDisplayed(int displayed) { m_displayed = displayed; }
    [[nodiscard]] int GetDisplayedFlag() const { return m_displayed; }
    void SetCursorLevel(int level) { m_cursorLevel = level; }
    [[nodiscard]] int GetCursorLevel() const { return m_cursorLevel; }
    [[nodiscard]] int GetProtectedFlag() const { return m_protected; }
    // Hidden only for a model placed below the first line (position Y above 0).
    void SetHidden(int hidden);
    [[nodiscard]] int IsHidden() const { return m_hidden; }
    [[nodiscard]] int GetStatus() const { return m_status; }
    [[nodiscard]] xfModelKind GetKind() const { return m_kind; }

    // Geometry.
    [[nodiscard]] virtual int GetSizeX() const { return m_sizeX; }
    [[nodiscard]] virtual int GetSizeY() const { return m_sizeY; }
    [[nodiscard]] virtual int GetPosX() const { return m_posX; }
    [[nodiscard]] virtual int GetPosY() const { return m_posY; }
    virtual void SetSizeX(int v) { m_sizeX = v; }
    virtual void SetSizeY(int v) { m_sizeY = v; }
    virtual void SetPosX(int v) { m_posX = v; }
    virtual void SetPosY(int v) { m_posY = v; }
    // Two auxiliary values that remember that they were set (the colour overrides of fields and formats).
    void SetAuxX(int v);
    void SetAuxY(int v);
    [[nodiscard]] int GetAuxX() const { return m_auxX; }
    [[nodiscard]] int GetAuxY() const { return m_auxY; }
    [[nodiscard]] bool IsAuxXSet() const { return m_auxXSet; }
    [[nodiscard]] bool IsAuxYSet() const { return m_auxYSet; }

    // The record format that contains this model; its indicators decide the conditions. Not owned.
    void SetOwner(xfBaseModel* owner) { m_owner = owner; }
    [[nodiscard]] xfBaseModel* GetOwner() const { return m_owner; }
    // The links a record format gives the models it contains: the host job the display file runs in and
    // the outermost format of the display file (none on the outermost format itself). Not owned.
    void SetJobLink(xfBaseModel* job) { m_jobLink = job; }
    [[nodiscard]] xfBaseModel* GetJobLink() const { return m_jobLink; }
    void SetMasterLink(xfBaseModel* master) { m_masterLink = master; }
    [[nodiscard]] xfBaseModel* GetMasterLink() const { return m_masterLink; }
    // The model's number inside the outermost format of its display file.
    void SetSequenceNumber(int number) { m_sequenceNumber = number; }
    [[nodiscard]] int GetSequenceNumber() const { return m_sequenceNumber; }

    // What the views keep on the model: whether a view of it exists, the id of its control and where the
    // view placed it.
    void SetCreated(int created) { m_created = created; }
    [[nodiscard]] int IsCreated() const { return m_created; }
    void SetControlId(int id) { m_controlId = id; }
    [[nodiscard]] int GetControlId() const { return m_controlId; }
    void SetPixelRect(const xfPixelRect& rect) { m_pixelRect = rect; }
    [[nodiscard]] const xfPixelRect& GetPixelRect() const { return m_pixelRect; }

    // Timer events (owned); nullptr is refused with false.
    bool AddTimerEvent(std::unique_ptr<xfTimerEvent> event);
    void DeleteTimerEvents() {
        if (m_records) {
            m_records->timerEvents.RemoveAndDeleteAll();
        }
    }
    [[nodiscard]] xfTimerEventList& GetTimerEvents() { return WritableRecords().timerEvents; }

    // What the interpreted keywords left.
    [[nodiscard]] int GetDisplayFlags() const { return m_displayFlags; }
    [[nodiscard]] bool HasDisplayAttr(xfDisplayAttr a) const {
        return (m_displayFlags & xfDisplayFlag(a)) != 0;
    }
    [[nodiscard]] const std::wstring& GetDisplayCondition(xfDisplayAttr a) const;
    [[nodiscard]] int GetColourBits() const { return m_colourBits; }
    [[nodiscard]] const std::wstring& GetColourCondition(xfColour c) const;
    [[nodiscard]] int GetCursorKeywordBits() const { return m_cursorBits; }
    [[nodiscard]] const std::wstring& GetCursorCondition(int slot) const {
        return Conditions().cursor.at(slot);
    }
    [[nodiscard]] const std::wstring& GetKeyword111() const { return Records().keyword111; }
    [[nodiscard]] const std::wstring& GetKeyword112() const { return Records().keyword112; }
    [[nodiscard]] const xfAttributeList& GetAttributes() const { return Records().attributes; }
    [[nodiscard]] const xfKeyAttributesList& GetKeyAttributes() const { return Records().keyAttributes; }
    // Forgets the recorded function-key entries (a display file about to be read again).
    void DeleteKeyAttributes() {
        if (m_records) {
            m_records->keyAttributes.RemoveAndDeleteAll();
        }
    }
    [[nodiscard]] xfHelpDocumentList& GetHelpDocuments() { return WritableRecords().helpDocuments; }
    [[nodiscard]] xfSflSettingList& GetSflSettings() { return WritableRecords().sflSettings; }
    // Inserts before the first setting whose name sorts after the new one (ordinal), else appends; returns
    // the index.
    std::size_t InsertSflSetting(std::unique_ptr<xfSflSetting> setting);

    // The indicators this model holds for the models it contains: a record format's. None here.
    [[nodiscard]] virtual const xfConditionIndicators* GetConditionIndicators() const { return nullptr; }
    // The current value text of a field this model contains: a record format's field lookup. None here.
    [[nodiscard]] virtual std::optional<std::wstring> FindFieldValue(std::wstring_view /*fieldName*/) const {
        return std::nullopt;
    }

protected:
    void SetStatus(int status) { m_status = status; }
    void SetProtectedFlag(int value) { m_protected = value; }
    // For a derived model's copy (a subfile row works on copies of its fields): takes source's
    // display-attribute flags and cursor-keyword bits without their conditions, which the copy finds
    // empty, and source's number inside the outermost format. Keyword entries, colours, geometry and
    // links stay the copy's own.
    void CopyFlagsOf(const xfBaseModel& source);

private:
    // The condition texts of the interpreted keywords. Most models (and every copy a subfile row makes)
    // have none, so they are kept apart and made on the first condition a keyword gives.
    struct ConditionTexts {
        std::array<std::wstring, kDisplayAttrCount> display;
        std::array<std::wstring, kCursorKeywordSlots> cursor;
        std::array<std::wstring, kColourCount> colour;
    };
    // The model's condition texts, or all empty ones while it has none.
    [[nodiscard]] const ConditionTexts& Conditions() const;
    [[nodiscard]] ConditionTexts& WritableConditions();
    // What the keyword entries leave besides flags and conditions: the filed entries and the records made
    // of them, and the timer events. Kept apart for the same reason, made on first use.
    struct KeywordRecords {
        xfKeyAttributesList keyAttributes;
        xfTimerEventList timerEvents;
        std::wstring keyword111;
        std::wstring keyword112;
        xfHelpDocumentList helpDocuments;
        xfSflSettingList sflSettings;
        xfAttributeList attributes;
    };
    // The model's records, or empty ones while it has none.
    [[nodiscard]] const KeywordRecords& Records() const;
    [[nodiscard]] KeywordRecords& WritableRecords();

    void SetDisplayAttr(xfDisplayAttr a, const std::wstring& condition);
    void SetColour(xfColour c, const std::wstring& condition);
    void ApplyColourKeyword(const xfAttribute& entry);
    void ApplyDisplayAttributes(const xfAttribute& entry);
    void AddCursorKeyword(const xfAttribute& entry);

    std::vector<xfModelObserver*> m_observers;
    const xfModelKind m_kind;
    int m_status = 0;
    int m_displayed = 0;
    int m_cursorLevel = 0;
    int m_protected = 0;
    int m_hidden = 0;

    int m_displayFlags = 0;
    int m_cursorBits = 0;
    int m_colourBits = 0;
    std::unique_ptr<ConditionTexts> m_conditions; // none while every condition is empty

    int m_sizeX = 0;
    int m_sizeY = 0;
    int m_posX = 0;
    int m_posY = 0;
    int m_auxX = 0;
    int m_auxY = 0;
    bool m_auxXSet = false;
    bool m_auxYSet = false;

    xfBaseModel* m_owner = nullptr;
    xfBaseModel* m_jobLink = nullptr;
    xfBaseModel* m_masterLink = nullptr;
    int m_sequenceNumber = 0;
    std::unique_ptr<KeywordRecords> m_records; // none until a keyword entry or a timer event comes
    int m_created = 0;
    int m_controlId = 0;
    xfPixelRect m_pixelRect;
};

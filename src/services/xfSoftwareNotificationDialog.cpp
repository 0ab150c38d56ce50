/*
 * Shows the host's change notes one at a time and answers each of them. A response is applied to a
 * private format model, RefreshTexts copies the model's fields into strings, UpdateData puts three
 * of those into the edits, and OnPaint draws title and body on the dialog surface behind the group
 * box. OnNext goes the other way: it builds a request from the model, posts it, and either reloads
 * everything from the answer or closes. Controls and formats must both exist before the first
 * RefreshTexts, which uses them.
 */
#include "xfSoftwareNotificationDialog.h"

#include "xfDoc.h"
#include "xfFieldModel.h"
#include "xfFormatModel.h"
#include "xfJobModel.h"
#include "xfKestrav400Request.h"
#include "xfKestrav400Response.h"
#include "xfKestrav400Session.h"
#include "xfResourceString.h"
#include "xfSessionTexts.h"
#include "xfSubfileModelEx.h"
#include "xfTrace.h"
#include "xfWaitCursor.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <cwctype>
#include <optional>

namespace {

constexpr const wchar_t* kCaption = L"ZOL SRL - Notifica Modifiche Software";
constexpr const wchar_t* kTitleDefault = L"Devi sapere che ...";
constexpr const wchar_t* kControlFormat = L"KVT1CTL";
constexpr const wchar_t* kLinesFormat = L"KVT1SFL";
constexpr const wchar_t* kDateField = L"VVXDRMOD";
constexpr const wchar_t* kReleaseField = L"VVXNUMOD";
constexpr const wchar_t* kSectorField = L"VVXSCREL";
constexpr const wchar_t* kStatusField = L"VVXSTCON";
constexpr const wchar_t* kLineField = L"REXDSREL";
constexpr const wchar_t* kSeenValue = L"V";
// The template's size in dialog units, in pixels of its 8-point font.
constexpr int kWidth = 532;
constexpr int kHeight = 380;
constexpr int kIconSize = 32;

// Inner blanks stay. For L"  ab " the indexes stop at 2 and 4, giving "ab"; in a text of blanks
// only they meet, and the result is empty.
std::wstring TrimmedBothEnds(const std::wstring& text) {
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && std::iswspace(static_cast<wint_t>(text[first])) != 0) {
        ++first;
    }
    while (last > first && std::iswspace(static_cast<wint_t>(text[last - 1])) != 0) {
        --last;
    }
    return text.substr(first, last - first);
}

// A rectangle given by its edges, the right and bottom edges outside it.
QRect FromEdges(int left, int top, int right, int bottom) {
    // Edges that cross give a size of 0 instead of a negative one: left 20 and right 15 make the
    // width 0.
    return {left, top, std::max(right - left, 0), std::max(bottom - top, 0)};
}

// A font whose lines are the given height, as a character height asks of the window system (the
// letters themselves are smaller).
QFont PanelFont(int lineHeight, QFont::Weight weight) {
    QFont font(QStringLiteral("Comic Sans MS"));
    font.setWeight(weight);
    int pixels = lineHeight;
    font.setPixelSize(pixels);
    // The pixel size starts at the line height and shrinks until the font's whole line, ascent
    // plus descent, fits into it. The bound of 1 ends the loop for a font that never fits, since
    // setPixelSize needs a value above 0.
    while (pixels > 1 && QFontMetrics(font).height() > lineHeight) {
        font.setPixelSize(--pixels);
    }
    return font;
}

// Host text drawn word-wrapped inside its rectangle and nowhere else.
void DrawHostText(QPainter& painter, const QRect& rect, const QFont& font, const std::wstring& text) {
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, QString::fromStdWString(text));
    painter.restore();
}

} // namespace

xfSoftwareNotificationDialog::xfSoftwareNotificationDialog(xfJobModel& job, xfKestrav400Session& session,
                                                           xfKestrav400Response& response, QWidget* parent)
    : QDialog(parent), m_job(job), m_session(session), m_response(response),
      m_model(std::make_unique<xfFormatModel>()) {
    setModal(true);
    setWindowTitle(QString::fromStdWString(kCaption));
    // Stands until a note with at least one line replaces it in RefreshTexts.
    m_title = xfLoadString(kTitleString, kTitleDefault);
    BuildControls();
    BuildFormats();
    m_model->SetJobLink(&m_job);
    m_model->ApplyResponse(m_response);
    if (xfFormatModel* master = m_job.GetMasterFormat()) {
        m_model->SetSession(master->GetSession());
    }
    m_model->SetDisplayed(1);
    // The dialog opens on the note.
    RefreshTexts();
    UpdateData(false);
}

xfSoftwareNotificationDialog::~xfSoftwareNotificationDialog() = default;

void xfSoftwareNotificationDialog::BuildControls() {
    const auto tag = [](QWidget* widget, int id) {
        widget->setProperty("controlId", id);
        return widget;
    };
    const auto edit = [&](int id) {
        auto* line = new QLineEdit(this);
        tag(line, id);
        line->setReadOnly(true);
        return line;
    };
    setFixedSize(kWidth, kHeight);

    // The group box gets no layout and no children: it reserves the space and draws the frame, and
    // GetPanelRect derives the painted area from its geometry.
    m_panel = new QGroupBox(this);
    tag(m_panel, kPanelGroup);
    m_panel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    auto* fields = new QGridLayout;
    m_releaseEdit = edit(kReleaseEdit);
    m_sectorEdit = edit(kSectorEdit);
    m_dateEdit = edit(kDateEdit);
    fields->addWidget(new QLabel(QStringLiteral("Riferimento rilascio"), this), 0, 0);
    fields->addWidget(m_releaseEdit, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("Settore"), this), 0, 2);
    fields->addWidget(m_sectorEdit, 0, 3);
    fields->addWidget(new QLabel(QStringLiteral("Data"), this), 0, 4);
    fields->addWidget(m_dateEdit, 0, 5);
    m_dateEdit->setMinimumWidth(m_dateEdit->fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000")) + 16);
    fields->setColumnStretch(1, 3);
    fields->setColumnStretch(3, 3);
    fields->setColumnStretch(5, 2);

    m_seenBox = new QCheckBox(QStringLiteral("Visto Utente"), this);
    tag(m_seenBox, kSeenCheck);
    m_next = new QPushButton(QStringLiteral("&Successivo"), this);
    tag(m_next, kNextButton);
    m_next->setDefault(true);
    m_help = new QPushButton(QStringLiteral("&Help"), this);
    tag(m_help, kHelpButton);
    // With auto-default off, Enter pressed while this button has the focus still goes to the
    // default button.
    m_help->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_seenBox);
    buttons->addStretch(1);
    buttons->addWidget(m_next);
    buttons->addWidget(m_help);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(m_panel, 1);
    layout->addLayout(buttons);

    connect(m_next, &QPushButton::clicked, this, [this] { OnNext(); });
    connect(m_help, &QPushButton::clicked, this, [this] { OnHelp(); });
    connect(m_seenBox, &QCheckBox::clicked, this, [this] { OnSeenClicked(); });
}

void xfSoftwareNotificationDialog::BuildFormats() {
    auto control = std::make_unique<xfFormatModel>();
    control->SetName(kControlFormat);
    control->SetRecordType(kRecordTypePlain);
    for (const wchar_t* name : {kDateField, kReleaseField, kSectorField, kStatusField}) {
        control->AddFieldModel(std::make_unique<xfFieldModel>(name, L'A'));
    }
    auto lines = std::make_unique<xfSubfileModelEx>();
    lines->SetName(kLinesFormat);
    lines->SetRecordType(kRecordTypeSubfile);
    for (const wchar_t* name : {kLineField, L"XIDENT  ", L"XPARTE  "}) {
        lines->AddFieldModel(std::make_unique<xfFieldModel>(name, L'A'));
    }
    m_model->AddFormatModel(std::move(control));
    m_model->AddFormatModel(std::move(lines));
}

bool xfSoftwareNotificationDialog::Create() {
    // A change of parent hides the widget, so show() has to come last. Modality is also set before
    // it, because a change on a visible window has no effect until the window is hidden and shown
    // again. Afterwards no parent deletes the dialog, so its creator must.
    setParent(nullptr);
    setModal(false);
    show();
    return true;
}

// Searches all descendants for the id that BuildControls stored as a property. A widget without
// the property reads as 0, so ids must not be 0.
QWidget* xfSoftwareNotificationDialog::GetDlgItem(int id) const {
    for (QWidget* child : findChildren<QWidget*>()) {
        if (child->property("controlId").toInt() == id) {
            return child;
        }
    }
    return nullptr;
}

void xfSoftwareNotificationDialog::RefreshTexts() {
    const auto shown = [this](const wchar_t* name) {
        xfFieldModel* field = m_model->FindFormatField(kControlFormat, name);
        return field != nullptr ? field->GetShownText() : std::wstring();
    };
    m_date = shown(kDateField);
    m_releaseReference = shown(kReleaseField);
    m_sector = shown(kSectorField);

    auto* lines = dynamic_cast<xfSubfileModel*>(m_model->FindFormat(kLinesFormat));
    // Row 0 decides whether there is a note to show. Rows "Title", " one " and "two" give the
    // title "Title" and the body "one two ", with the closing blank kept.
    xfFieldModel* first = lines != nullptr ? lines->GetRowFieldByName(0, kLineField) : nullptr;
    if (first != nullptr) {
        m_title = first->GetShownText();
        m_body.clear();
        for (int row = 1; row < lines->GetRowCount(); ++row) {
            if (xfFieldModel* line = lines->GetRowFieldByName(row, kLineField)) {
                m_body += TrimmedBothEnds(line->GetShownText());
                m_body += L' ';
            }
        }
    }
    // The note is painted on the panel: a screen reader reads its title as the panel's name, its text as
    // the panel's description.
    m_panel->setAccessibleName(QString::fromStdWString(m_title));
    m_panel->setAccessibleDescription(QString::fromStdWString(m_body));
    m_seenBox->setChecked(false);
    // Each note starts as not seen. setChecked emits no clicked signal, so OnSeenClicked does not
    // run and the state has to be cleared here.
    m_seen = 0;
}

void xfSoftwareNotificationDialog::OnSeenClicked() {
    m_seen = m_seenBox->isChecked() ? 1 : 0;
}

void xfSoftwareNotificationDialog::OnNext() {
    // Held in an optional so that the wait cursor can be dropped before the failure is reported;
    // on the other paths it lasts until the method returns.
    std::optional<xfWaitCursor> wait(std::in_place);
    // "V" goes with this one answer only: the field is given back what it held once the request is built.
    xfFieldModel* status = m_model->FindFormatField(kControlFormat, kStatusField);
    const bool mark = m_seen == 1 && status != nullptr;
    const std::wstring statusBefore = status != nullptr ? status->GetValue() : std::wstring();
    // The changed flag is saved beside the value. Both go back before any of the exits below, so
    // after a failed build or post the user can untick the box, press again and send the field as
    // it was.
    const bool changedBefore = status != nullptr && status->IsChanged();
    if (mark) {
        status->SetValue(kSeenValue, true);
        status->SetChanged(true);
    }
    xfKestrav400Request request;
    std::string body;
    const long built = request.BuildFormatRequest(m_model.get(), L"PROCEED", body);
    if (mark) {
        status->SetValue(statusBefore, false);
        status->SetChanged(changedBefore);
    }
    if (built <= 0) {
        return;
    }
    const long size = m_session.Post(body);
    // Only a real answer reaches the caller's response: without one, the note it holds stays.
    bool answered = size > 0 && m_session.GetStatus() < 400;
    if (answered) {
        // The answer is parsed in a throwaway response first, because loading it into m_response
        // would replace the note held there. A status of 200 with a body that yields no document
        // therefore counts as no answer.
        xfKestrav400Response probe;
        probe.LoadBuffer(m_session.GetAnswer());
        answered = probe.GetDocument() != nullptr;
    }
    if (!answered) {
        xfTraceFormat(L"xfSoftwareNotificationDialog: the note's answer did not come (status %ld)",
                      m_session.GetStatus());
        wait.reset();
        xfReportHttpFailure(&m_session);
        return;
    }
    m_response.LoadBuffer(m_session.GetAnswer());
    const std::wstring& file = m_response.GetAnswerValue("DSPFNAME");
    // The dialog goes on only when the action is to proceed, the answer names this notes file and
    // the library value is filled. If one of these fails, the dialog closes and the answer waits
    // in m_response.
    if (m_response.GetActionCode() == kActionProceed && !file.empty() && file == kSoftwareNotificationFile &&
        !m_response.GetAnswerValue("KVDSPFLIB").empty()) {
        if (auto* lines = dynamic_cast<xfSubfileModel*>(m_model->FindFormat(kLinesFormat))) {
            // The rows of the note just answered go first, so the next note's lines are applied to
            // an empty subfile and cannot mix with them.
            lines->DeleteAllRows();
        }
        m_model->ApplyResponse(m_response);
        RefreshTexts();
        // The next note has a title of its own as well as a text: the whole note is drawn again.
        update(GetPanelRect());
        UpdateData(false);
    } else {
        reject();
    }
}

// One table of pairs serves both directions, so an edit added to it is loaded and saved alike. The
// check box is not in it: its state moves through OnSeenClicked and RefreshTexts.
void xfSoftwareNotificationDialog::UpdateData(bool saveAndValidate) {
    struct Exchange {
        QLineEdit* edit;
        std::wstring* text;
    };
    for (const Exchange& e : {Exchange{m_releaseEdit, &m_releaseReference}, Exchange{m_sectorEdit, &m_sector},
                              Exchange{m_dateEdit, &m_date}}) {
        if (saveAndValidate) {
            *e.text = e.edit->text().toStdWString();
        } else {
            e.edit->setText(QString::fromStdWString(*e.text));
        }
    }
}

// The margins are 5 pixels at the left, right and bottom and 15 at the top. A group box at (9, 40)
// of 514 by 300 gives edges 14, 55, 518 and 335, so a panel of 504 by 280.
QRect xfSoftwareNotificationDialog::GetPanelRect() const {
    const QRect box = m_panel->geometry();
    const int left = box.x() + 5;
    const int top = box.y() + 10 + 5;
    const int right = box.x() + box.width() - 5;
    const int bottom = box.y() + box.height() - 10 + 5;
    return FromEdges(left, top, right, bottom);
}

void xfSoftwareNotificationDialog::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    QPainter painter(this);
    OnPaint(painter, event->rect());
}

void xfSoftwareNotificationDialog::OnPaint(QPainter& painter, const QRect& updateRect) {
    const QRect panel = GetPanelRect();
    const int left = panel.x();
    const int top = panel.y();
    const int right = panel.x() + panel.width();
    const int bottom = panel.y() + panel.height();
    // The match must be exact. On the first paint m_bodyRect is still empty, and an update of the
    // whole panel is larger than the body, so both take the full branch, which also redraws frame,
    // icon and title.
    if (!m_bodyRect.isEmpty() && updateRect == m_bodyRect) {
        painter.fillRect(m_bodyRect, Qt::white);
    } else {
        painter.fillRect(panel, Qt::white);
        painter.setPen(Qt::black);
        painter.setBrush(Qt::NoBrush);
        // A one-pixel pen draws a rectangle one pixel wider and higher than its size, so it is
        // reduced by one to keep the frame inside the panel.
        painter.drawRect(panel.adjusted(0, 0, -1, -1));
        const QIcon icon = style()->standardIcon(QStyle::SP_MessageBoxInformation, nullptr, this);
        icon.paint(&painter, QRect(left + 10, top + 10, kIconSize, kIconSize));
        // The icon ends at left + 42, so the title starts 8 pixels after it. One title line of 22
        // pixels from top + 26 ends at top + 48, above the body at top + 56.
        DrawHostText(painter, FromEdges(left + 50, top + 26, right - 10, bottom - 10), PanelFont(22, QFont::Bold),
                     m_title);
    }
    m_bodyRect = FromEdges(left + 10, top + 56, right - 10, bottom - 10);
    DrawHostText(painter, m_bodyRect, PanelFont(16, QFont::Normal), m_body);
}

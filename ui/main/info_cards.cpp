/*
 * Turns the guide and change-log documents into card widgets for the information tabs. guide_cards
 * walks a QTextDocument block by block and treats wholly bold paragraphs as section headings.
 * _build_styled_guide_panel then puts one card per section into a scroll column under a banner.
 * parse_change_log works on plain text instead, opening a VersionEntry at each line that starts
 * with kEntryStart. build_version_card renders one entry: expanded for the newest, collapsed
 * behind a toggle for the rest. All labels go through info_font, so each one uses the program's
 * font at a chosen size.
 */
#include "ui/main/info_cards.h"

#include "widgets/mark_room.h"
#include "widgets/widget_style.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// Only lines starting with this text open a change-log entry; matching is on the trimmed line, so
// leading spaces do not prevent it.
const QString kEntryStart = QStringLiteral("Phiên bản v");
// Splits a version heading into label and title; only its first occurrence counts, so a title may
// itself contain the separator.
const QString kTitleSeparator = QStringLiteral(" — ");
const QString kExpand = QStringLiteral("Xem chi tiết  ▾");
const QString kCollapse = QStringLiteral("Thu gọn  ▴");

// Any weight from QFont::Bold up counts, so heavier weights make headings too.
bool is_bold(const QTextCharFormat &format)
{
    return format.fontWeight() >= QFont::Bold;
}

// A heading is bold as a whole: a paragraph that merely starts in bold is body text.
bool is_heading(const QTextBlock &block)
{
    // A block whose own character format is bold is taken as a heading without checking its
    // fragments.
    if (is_bold(block.charFormat()))
        return true;
    bool any_text = false;
    // Blank fragments are skipped so that bold text with plain spaces around it still counts; a
    // block with no visible text is not a heading.
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (fragment.text().trimmed().isEmpty())
            continue;
        if (!is_bold(fragment.charFormat()))
            return false;
        any_text = true;
    }
    return any_text;
}

QString paragraph_text(const QTextBlock &block)
{
    // Example: a paragraph " a<br>b " gives "a\nb": the trim removes the outer spaces, and the
    // line separator that a line break leaves in block text becomes a newline, which the wrapped
    // plain-text labels show as a break.
    QString text = block.text().trimmed();
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

// A white rounded frame with a vertical layout, styled by its object name.
QFrame *make_card(const QString &object_name, const QString &border, const QMargins &margins, int spacing)
{
    auto *card = new QFrame;
    card->setObjectName(object_name);
    // The selector names the object, so the border and rounding apply to this card frame alone and
    // not to QFrame-based widgets placed inside it.
    card->setStyleSheet(QStringLiteral("QFrame#%1 { background-color: #FFFFFF; border: 1px solid %2;"
                                       " border-radius: 10px; }")
                            .arg(object_name, border));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    return card;
}

QLabel *make_badge(const QString &text, double point_size, const QString &colour, const QString &background)
{
    auto *badge = new QLabel(text);
    // Plain text keeps a version label from being read as markup.
    badge->setTextFormat(Qt::PlainText);
    badge->setFont(info_font(point_size, true));
    badge->setStyleSheet(QStringLiteral("color: %1; background-color: %2; border-radius: 6px; padding: 5px 9px;")
                             .arg(colour, background));
    return badge;
}

QWidget *make_changes_box(const QStringList &changes)
{
    auto *box = new QWidget;
    box->setStyleSheet(QStringLiteral("background: transparent;"));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // Each change becomes its own wrapped label with a bullet prefix; an empty list leaves an
    // empty box.
    for (const QString &change : changes)
        layout->addWidget(make_text_label(QStringLiteral("•  ") + change, 11, false, QStringLiteral("#334155")));
    return box;
}

// The link-like button that shows and hides box.
QPushButton *make_toggle_button(QWidget *box)
{
    auto *button = new QPushButton(kExpand);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton, QPushButton:hover, QPushButton:pressed { color: #2563EB; %1"
                                         " background: transparent; border: none; padding: 0px;"
                                         " text-align: left; }")
                              .arg(font_css(10, true)));
    // The box is the connection's context, so the lambda is dropped when the box is destroyed. The
    // state comes from the box itself: an explicitly hidden box is shown and the text switches to
    // kCollapse, and the next click reverses both.
    QObject::connect(button, &QPushButton::clicked, box, [box, button] {
        const bool show = box->isHidden();
        box->setVisible(show);
        button->setText(show ? kCollapse : kExpand);
    });
    return button;
}

// A scroll area that fits its content to itself only while shown: fitting a column of
// wrapped labels to a width is costly, and most columns sit on tabs the user may
// never open. Shown, it fits at once, before its first paint.
class ScrollAreaLaidOutWhenShown : public QScrollArea {
protected:
    // While hidden, layout requests and style changes get only the frame's handling and leave a
    // fit owed. The first Show then replays one layout request to QScrollArea before the show
    // itself is handled, so the content is sized to the current width before painting.
    bool event(QEvent *event) override
    {
        // QScrollArea fits its content on these; the frame's own handling still runs.
        const bool fits = event->type() == QEvent::LayoutRequest || event->type() == QEvent::StyleChange;
        if (fits && postpone())
            return QAbstractScrollArea::event(event);
        if (event->type() == QEvent::Show && pending_) {
            pending_ = false;
            QEvent request(QEvent::LayoutRequest);
            QScrollArea::event(&request);
        }
        return QScrollArea::event(event);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Content resizes while hidden are passed over instead of being handled by QScrollArea,
        // which would refit.
        if (watched == widget() && event->type() == QEvent::Resize && postpone())
            return false;
        return QScrollArea::eventFilter(watched, event);
    }
    void resizeEvent(QResizeEvent *event) override
    {
        // Resizes while hidden are swallowed and only mark the fit as owed.
        if (!postpone())
            QScrollArea::resizeEvent(event);
    }

private:
    // Hidden: note that the fit is owed.
    bool postpone()
    {
        if (isVisible())
            return false;
        pending_ = true;
        return true;
    }
    bool pending_ = false;
};

}  // namespace

QFont info_font(double point_size, bool bold)
{
    QFont font = ui_font();
    font.setPointSizeF(point_size);
    font.setBold(bold);
    return font;
}

std::vector<GuideCard> guide_cards(const QTextDocument &document)
{
    // title_seen makes the document's first heading a title that opens no card. Example: headings
    // T, A, B with "x" after A give card A with bodies [x] and card B with none; a body paragraph
    // between T and A is dropped.
    std::vector<GuideCard> cards;
    bool title_seen = false;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QString text = paragraph_text(block);
        if (text.isEmpty())
            continue;
        if (is_heading(block)) {
            if (title_seen)
                cards.push_back({text, {}});
            title_seen = true;
        } else if (!cards.empty()) {
            cards.back().bodies << text;
        }
    }
    return cards;
}

QString VersionEntry::label() const
{
    // Example: heading "v1 — A" has the separator at 2, so label is "v1" and title is "A" (mid
    // from 2 + 3). Without a separator, both return the whole heading.
    const qsizetype at = heading.indexOf(kTitleSeparator);
    return at < 0 ? heading : heading.left(at);
}

QString VersionEntry::title() const
{
    const qsizetype at = heading.indexOf(kTitleSeparator);
    return at < 0 ? heading : heading.mid(at + kTitleSeparator.size());
}

std::vector<VersionEntry> parse_change_log(const QString &plain_text)
{
    std::vector<VersionEntry> entries;
    // Each line is trimmed; lines before the first entry, such as the log's title, have no entry
    // to join and are dropped.
    for (const QString &raw : plain_text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(kEntryStart))
            entries.push_back({line, {}});
        else if (!line.isEmpty() && !entries.empty())
            entries.back().changes << line;
    }
    return entries;
}

QLabel *make_text_label(const QString &text, double point_size, bool bold, const QString &colour,
                        Qt::TextFormat format)
{
    const QFont font = info_font(point_size, bold);
    // Rich text passes through with_mark_room with the label's own font before it is set; plain
    // text is shown unchanged.
    auto *label = new QLabel(format == Qt::RichText ? with_mark_room(text, font) : text);
    label->setTextFormat(format);
    label->setWordWrap(true);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(colour));
    return label;
}

QFrame *make_banner(const QString &title, const QString &subtitle, double title_size, double subtitle_size)
{
    auto *banner = new QFrame;
    banner->setStyleSheet(QStringLiteral("QFrame { background-color: #173B85; border-radius: 12px; }"));
    auto *layout = new QVBoxLayout(banner);
    layout->setContentsMargins(22, 16, 22, 16);
    layout->addWidget(make_text_label(title, title_size, true, QStringLiteral("#FFFFFF")));
    layout->addWidget(make_text_label(subtitle, subtitle_size, false, QStringLiteral("#FFFFFF")));
    return banner;
}

QScrollArea *make_scroll_column(const QString &background, QVBoxLayout *&column)
{
    // The column sits in ScrollAreaLaidOutWhenShown, so its wrapped labels are fitted only once
    // the tab is shown.
    auto *scroll = new ScrollAreaLaidOutWhenShown;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Resizable content follows the viewport's width, and with no horizontal bar the labels wrap
    // to it rather than widening the column.
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget#qt_scrollarea_viewport,"
                                         " QScrollArea > QWidget#qt_scrollarea_viewport > QWidget"
                                         " { background-color: %1; border: none; }")
                              .arg(background));
    auto *content = new QWidget;
    // column is an out-parameter: callers fill this layout after the call, and it is non-null once
    // the function returns.
    column = new QVBoxLayout(content);
    scroll->setWidget(content);
    return scroll;
}

QWidget *info_cards::_build_styled_guide_panel(const QTextEdit *source_edit, const QString &title, const QString &subtitle)
{
    auto *panel = new QWidget;
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(make_banner(title, subtitle, 17, 10));

    QVBoxLayout *column = nullptr;
    layout->addWidget(make_scroll_column(QStringLiteral("#F5F7FB"), column), 1);
    column->setContentsMargins(8, 12, 14, 18);
    column->setSpacing(12);
    // The document is read here in full and the cards get its texts, so nothing below uses
    // source_edit again.
    for (const GuideCard &section : guide_cards(*source_edit->document())) {
        QFrame *card = make_card(QStringLiteral("guide_section_card"), QStringLiteral("#DCE4EF"),
                                 QMargins(18, 15, 18, 17), 10);
        card->layout()->addWidget(make_text_label(section.heading, 13, true, QStringLiteral("#1D4ED8")));
        for (const QString &body : section.bodies)
            card->layout()->addWidget(make_text_label(body, 12, false, QStringLiteral("#334155")));
        column->addWidget(card);
    }
    // The stretch keeps cards at their natural height, packed at the top, when they fill less than
    // the viewport.
    column->addStretch();
    return panel;
}

QFrame *build_version_card(const VersionEntry &entry, bool newest)
{
    QFrame *card = make_card(QStringLiteral("history_version_card"),
                             newest ? QStringLiteral("#2563EB") : QStringLiteral("#DCE4EF"),
                             QMargins(18, 15, 18, 16), 9);
    // The cast holds because make_card always installs a QVBoxLayout.
    auto *layout = static_cast<QVBoxLayout *>(card->layout());

    auto *badges = new QHBoxLayout;
    badges->setContentsMargins(0, 0, 0, 0);
    if (newest) {
        badges->addWidget(make_badge(entry.label(), 10, QStringLiteral("#1D4ED8"), QStringLiteral("#DBEAFE")));
        badges->addWidget(make_badge(QStringLiteral("MỚI NHẤT"), 9, QStringLiteral("#047857"),
                                     QStringLiteral("#DCFCE7")));
    } else {
        badges->addWidget(make_badge(entry.label(), 10, QStringLiteral("#475569"), QStringLiteral("#EDF2F7")));
    }
    badges->addStretch();
    layout->addLayout(badges);
    layout->addWidget(make_text_label(entry.title(), 13, true, QStringLiteral("#172554")));

    QWidget *changes = make_changes_box(entry.changes);
    layout->addWidget(changes);
    // Only older versions collapse; the newest shows its changes with no toggle.
    if (!newest) {
        changes->setVisible(false);
        QPushButton *toggle = make_toggle_button(changes);
        // Every card has one: a screen reader tells them apart by their version.
        toggle->setAccessibleDescription(entry.label());
        layout->addWidget(toggle, 0, Qt::AlignLeft);
    }
    return card;
}

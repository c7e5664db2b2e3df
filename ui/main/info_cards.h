#pragma once
// Pieces of the guide and history tabs: the document walks and the cards built from them.

#include <QFont>
#include <QString>
#include <QStringList>

#include <vector>

class QFrame;
class QLabel;
class QScrollArea;
class QTextDocument;
class QTextEdit;
class QVBoxLayout;
class QWidget;

// One section of a guide: its heading and its body texts (a text may hold line breaks).
struct GuideCard {
    QString heading;
    QStringList bodies;
};

// Bold paragraphs open cards, the first of them (the title) excepted; other paragraphs
// join the open card, those before the first card are dropped.
std::vector<GuideCard> guide_cards(const QTextDocument &document);

// One version of the change log.
struct VersionEntry {
    QString heading;
    QStringList changes;
    // The heading before the first " — " (all of it when there is none).
    QString label() const;
    // The heading after the first " — " (the label when there is none).
    QString title() const;
};

// Lines starting "Phiên bản v" open entries; other non-empty lines are their changes.
std::vector<VersionEntry> parse_change_log(const QString &plain_text);

// The program's font at a size.
QFont info_font(double point_size, bool bold = false);

// A wrapped plain-text label in the program's font, on a transparent background.
QLabel *make_text_label(const QString &text, double point_size, bool bold, const QString &colour,
                        Qt::TextFormat format = Qt::PlainText);

// The dark-blue header of the guide panels and the history: title above subtitle.
QFrame *make_banner(const QString &title, const QString &subtitle, double title_size, double subtitle_size);

// A frameless scroll area without horizontal bar whose content is a column on background.
QScrollArea *make_scroll_column(const QString &background, QVBoxLayout *&column);

// The guide's header and one guide_section_card per section of source_edit's document.
namespace info_cards {
QWidget *_build_styled_guide_panel(const QTextEdit *source_edit, const QString &title, const QString &subtitle);
}  // namespace info_cards

// A history_version_card; the newest is expanded and tagged, the others collapse behind a button.
QFrame *build_version_card(const VersionEntry &entry, bool newest);

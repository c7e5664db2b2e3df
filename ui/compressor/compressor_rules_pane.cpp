/*
 * Builds the size tool's two rule cards and places them in a FlowLayout that shares the width
 * between them. Each card has a tick box that starts ticked, a verdict badge and a description.
 * Toggling either box emits rules_changed, and rules() reads both boxes at the moment it is
 * called. show_badges is the only way verdicts computed elsewhere reach the badges and the card
 * colours.
 */
#include "ui/compressor/compressor_rules_pane.h"

#include "pdf/sizing/size_engine.h"
#include "ui/compressor/compressor_style.h"
#include "widgets/flow_layout.h"
#include "widgets/widget_style.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

CompressorRulesPane::CompressorRulesPane(QWidget *parent) : QWidget(parent)
{
    // The two cards share the row; where it is too narrow for both, each takes a line of its own.
    setObjectName(QStringLiteral("Plain"));
    auto *layout = new FlowLayout(this, 12);
    layout->share_width();
    card_rule_file = rule_card(
        QStringLiteral("📦"), QStringLiteral("Giảm dung lượng PDF trên %1").arg(FILE_LIMIT_TEXT),
        QStringLiteral("File nào trên %1 sẽ được nén xuống dưới %1. File đã dưới %1 được bỏ qua.").arg(FILE_LIMIT_TEXT),
        lbl_rule_file, chk_rule_file);
    card_rule_page = rule_card(QStringLiteral("📄"), QStringLiteral("Giảm dung lượng trang trên %1").arg(PAGE_LIMIT_TEXT),
                               QStringLiteral("Trang nào trên %1 sẽ được giảm xuống dưới %1. Đạt khi mọi trang trong "
                                              "file đều dưới %1.")
                                   .arg(PAGE_LIMIT_TEXT),
                               lbl_rule_page, chk_rule_page);
    layout->addWidget(card_rule_file);
    layout->addWidget(card_rule_page);
    connect(chk_rule_file, &QCheckBox::toggled, this, &CompressorRulesPane::rules_changed);
    connect(chk_rule_page, &QCheckBox::toggled, this, &CompressorRulesPane::rules_changed);
}

// The file box fills the first field and the page box the second, in the order CompressionRules
// declares them.
CompressionRules CompressorRulesPane::rules() const { return {chk_rule_file->isChecked(), chk_rule_page->isChecked()}; }

void CompressorRulesPane::show_badges(const RuleBadge &file, const RuleBadge &page)
{
    style_rule_state(card_rule_file, lbl_rule_file, file.verdict, file.text);
    style_rule_state(card_rule_page, lbl_rule_page, page.verdict, page.text);
}

// badge and check are output references: the card writes its new label and box into the caller's
// fields, which is how the constructor's members get set.
QFrame *CompressorRulesPane::rule_card(const QString &icon, const QString &check_text, const QString &desc,
                                       QLabel *&badge, QCheckBox *&check)
{
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("Card"));
    auto *layout = new QHBoxLayout(frame);
    layout->setContentsMargins(14, 7, 14, 7);
    layout->setSpacing(12);
    layout->addWidget(styled_label(icon, QStringLiteral("font-size: 20pt;")));

    // The badge beside the tick box, so the description has the card's whole width.
    auto *column = new QVBoxLayout;
    column->setSpacing(3);
    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    check = new QCheckBox(check_text);
    // Ticked from the start, so both rules apply until the user clears one.
    check->setChecked(true);
    check->setCursor(Qt::PointingHandCursor);
    check->setAccessibleName(check_text);
    check->setStyleSheet(QStringLiteral("QCheckBox { font-size: 11pt; font-weight: 800; color: #0F172A; spacing: 8px; }"));
    top->addWidget(check);
    top->addStretch();
    badge = new QLabel;
    badge->setAlignment(Qt::AlignCenter);
    // The badge stays at least 140 px wide whatever its text.
    badge->setMinimumWidth(140);
    top->addWidget(badge, 0, Qt::AlignVCenter);
    column->addLayout(top);
    QLabel *text = styled_label(desc, QStringLiteral("font-size: 8.6pt; color: #64748B; margin-left: 26px;"));
    text->setWordWrap(true);
    column->addWidget(text);
    layout->addLayout(column, 1);
    // The card starts in the no-verdict state (nullopt) with its placeholder text, before any file
    // is listed.
    style_rule_state(frame, badge, std::nullopt, QStringLiteral("Chưa có file"));
    return frame;
}

// Badge text, badge style and card style are set together, so a card's colour always matches its
// badge for the same verdict; nullopt means no verdict yet.
void CompressorRulesPane::style_rule_state(QFrame *frame, QLabel *badge, const std::optional<bool> &ok,
                                           const QString &text)
{
    badge->setText(text);
    badge->setStyleSheet(rule_badge_css(ok));
    frame->setStyleSheet(rule_card_css(ok));
}

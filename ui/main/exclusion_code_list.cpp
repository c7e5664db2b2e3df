/*
 * Provides the shared list of exclusion-code checkboxes: a fixed run of codes from 01 to 104, each
 * labelled from the rule map, with select-all, clear-all and a text filter above a scroll area.
 * Each box keeps its code in a "code" property, which every read, filter and lookup uses instead
 * of the label. A user tick emits ticks_changed once for that box, select-all and clear-all emit
 * it once for the whole list, and set_checked_codes emits nothing, so its caller must refresh
 * itself.
 */
#include "ui/main/exclusion_code_list.h"

#include "widgets/widget_style.h"
#include "widgets/wrapping_check_box.h"

#include <QCheckBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

QStringList build_codes()
{
    QStringList codes;
    // Codes below 100 are padded to two digits: 1 gives "01", 99 gives "99", and 100 gives "100".
    for (int i = 1; i <= 104; ++i)
        codes << (i < 100 ? QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')) : QString::number(i));
    return codes;
}

void name_input(QWidget *w, const QString &name)
{
    w->setObjectName(name);
}

}  // namespace

const QStringList &exclusion_list_codes()
{
    // Built once on first use and shared by every caller for the rest of the run.
    static const QStringList codes = build_codes();
    return codes;
}

QString exclusion_code_label(const RuleMap &rules, const QString &code)
{
    // Underscores become spaces in a copy, leaving the map unchanged: code "86" with a rule
    // "Bang_khen" gives "[86] Bang khen", and a code with no rule, e.g. "103", gives "[103] Mã
    // 103".
    const QString title = rules.contains(code) ? QString(rules.value(code)).replace(u'_', u' ')
                                               : QStringLiteral("Mã %1").arg(code);
    return QStringLiteral("[%1] %2").arg(code, title);
}

void apply_dialog_font(QWidget *widget)
{
    QFont font = widget->font();
    font.setFamilies(ui_font_families());
    widget->setFont(font);
}

ExclusionCodeList::ExclusionCodeList(const RuleMap &rules, const Texts &texts, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("exclusion_code_list"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *tools = new QHBoxLayout;
    btn_select_all_ = new QPushButton(texts.select_all);
    btn_select_all_->setObjectName(QStringLiteral("btn_select_all"));
    btn_clear_all_ = new QPushButton(texts.clear_all);
    btn_clear_all_->setObjectName(QStringLiteral("btn_clear_all"));
    txt_filter_ = new QLineEdit;
    name_input(txt_filter_, QStringLiteral("txt_filter"));
    txt_filter_->setPlaceholderText(texts.filter_placeholder);
    txt_filter_->setFixedWidth(texts.filter_width);
    tools->addWidget(btn_select_all_);
    tools->addWidget(btn_clear_all_);
    tools->addStretch();
    tools->addWidget(new QLabel(QStringLiteral("🔍 Tìm:")));
    tools->addWidget(txt_filter_);
    layout->addLayout(tools);

    scroll_codes_ = new QScrollArea;
    name_input(scroll_codes_, QStringLiteral("scroll_codes"));
    scroll_codes_->setWidgetResizable(true);
    // A long label wraps in the list's width rather than scrolling it sideways.
    scroll_codes_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_codes_->setStyleSheet(QStringLiteral(
        "QScrollArea#scroll_codes { border: 1px solid #CBD5E1; border-radius: 6px; background: #F8FAFC; }"
        "QWidget#codes_container { background: #F8FAFC; }"));
    codes_container_ = new QWidget;
    codes_container_->setObjectName(QStringLiteral("codes_container"));
    auto *column = new QVBoxLayout(codes_container_);
    for (const QString &code : exclusion_list_codes()) {
        auto *box = new WrappingCheckBox(literal_label(exclusion_code_label(rules, code)));
        name_input(box, QStringLiteral("chk_code_") + code);
        // The code is stored on the box itself, so reads never depend on the shown label's
        // wording.
        box->setProperty("code", code);
        connect(box, &QCheckBox::toggled, this, &ExclusionCodeList::ticks_changed);
        column->addWidget(box);
        boxes_ << box;
    }
    column->addStretch();
    scroll_codes_->setWidget(codes_container_);
    layout->addWidget(scroll_codes_, 1);

    connect(btn_select_all_, &QPushButton::clicked, this, [this] { set_all_checked(true); });
    connect(btn_clear_all_, &QPushButton::clicked, this, [this] { set_all_checked(false); });
    connect(txt_filter_, &QLineEdit::textChanged, this, &ExclusionCodeList::apply_filter);
}

void ExclusionCodeList::set_checked_codes(const QSet<QString> &codes)
{
    // Signals are blocked per box, so nothing is emitted; codes not in the list leave every box
    // unticked.
    for (QCheckBox *box : boxes_) {
        const QSignalBlocker block(box);
        box->setChecked(codes.contains(box->property("code").toString()));
    }
}

QStringList ExclusionCodeList::checked_codes() const { return checked_box_codes(boxes_); }

QStringList checked_box_codes(const QList<QCheckBox *> &boxes)
{
    QStringList codes;
    // Order follows the box list, 01 upward, and boxes hidden by the filter are still counted.
    for (const QCheckBox *box : boxes)
        if (box->isChecked())
            codes << box->property("code").toString();
    return codes;
}

int ExclusionCodeList::checked_count() const
{
    int n = 0;
    for (const QCheckBox *box : boxes_)
        n += box->isChecked() ? 1 : 0;
    return n;
}

void ExclusionCodeList::set_all_checked(bool checked)
{
    for (QCheckBox *box : boxes_) {
        // Blocking each box and emitting once afterwards turns 104 toggles into a single
        // ticks_changed, and a single save, for the listener.
        const QSignalBlocker block(box);
        box->setChecked(checked);
    }
    emit ticks_changed();
}

void ExclusionCodeList::apply_filter(const QString &text) { filter_code_boxes(boxes_, text); }

void filter_code_boxes(const QList<QCheckBox *> &boxes, const QString &text)
{
    // E.g. typing " 8 " looks for "8", which shows 08, 18, 28 and so on, 80 to 89, 98, and any box
    // whose label contains 8; an empty or all-space text shows every box. Hidden boxes keep their
    // tick.
    const QString needle = text.trimmed().toLower();
    for (QCheckBox *box : boxes) {
        const QString label = shown_label(box->text());
        const bool shown = needle.isEmpty() || box->property("code").toString().contains(needle) ||
                           label.toLower().contains(needle);
        box->setVisible(shown);
    }
}

QCheckBox *ExclusionCodeList::box_for(const QString &code) const
{
    // Linear search over all boxes; returns null for a code not in the list.
    for (QCheckBox *box : boxes_)
        if (box->property("code").toString() == code)
            return box;
    return nullptr;
}

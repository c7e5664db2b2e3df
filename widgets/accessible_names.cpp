#include "widgets/accessible_names.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTabWidget>
#include <QTextDocumentFragment>
#include <QTextEdit>

#include <vector>

namespace {

const char *const kGivenName = "accessible_names_given";
// A label longer than this is a description, not a name.
constexpr int kLongestLabel = 80;

bool has_word(const QString &text)
{
    for (const QChar c : text)
        if (c.isLetterOrNumber())
            return true;
    return false;
}

// The text as read aloud: plain, without mnemonics, on one line, no closing colon.
QString spoken(const QString &text)
{
    QString plain = Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
    QString out;
    out.reserve(plain.size());
    for (qsizetype i = 0; i < plain.size(); ++i) {
        if (plain[i] == QLatin1Char('&') && i + 1 < plain.size())
            ++i;   // "&&" reads as "&", "&x" as "x"
        out += plain[i];
    }
    out = out.simplified();
    while (out.endsWith(QLatin1Char(':')))
        out.chop(1);
    while (out.startsWith(QLatin1Char('|')))   // a separator drawn before a caption
        out.remove(0, 1);
    return out.trimmed();
}

bool is_qt_part(const QObject *object) { return object && object->objectName().startsWith(QLatin1String("qt_")); }

// Where widget sits: the layouts from its parent's own down to the one holding
// it, each with the index of the item that leads to it.
using LayoutPath = std::vector<std::pair<QLayout *, int>>;

bool find_in(QLayout *layout, const QWidget *widget, LayoutPath &path)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        path.emplace_back(layout, i);
        if (item->widget() == widget || (item->layout() && find_in(item->layout(), widget, path)))
            return true;
        path.pop_back();
    }
    return false;
}

// What stands before item index of layout (read in its own order): 1 a label,
// 0 nothing, -1 another widget. A line above a control (above) names it only
// when it says so ("...:"); others tell a state.
int before_in(QLayout *layout, int index, bool above, QLabel *&label)
{
    for (int i = index - 1; i >= 0; --i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->spacerItem())
            continue;
        auto *text = qobject_cast<QLabel *>(item->widget());
        if (!text || text->text().isEmpty() || !text->isVisibleTo(text->parentWidget()))
            return -1;
        if (above && !text->text().trimmed().endsWith(QLatin1Char(':')))
            return -1;
        label = text;
        return 1;
    }
    return 0;
}

bool stacks(const QBoxLayout *box)
{
    return box->direction() == QBoxLayout::TopToBottom || box->direction() == QBoxLayout::BottomToTop;
}

int before_in_grid(QGridLayout *grid, int index, QLabel *&label)
{
    int row = 0, column = 0, row_span = 0, column_span = 0;
    grid->getItemPosition(index, &row, &column, &row_span, &column_span);
    for (const auto &[r, c] : {std::pair{row, column - 1}, std::pair{row - 1, column}}) {
        QLayoutItem *item = r >= 0 && c >= 0 ? grid->itemAtPosition(r, c) : nullptr;
        if (auto *text = item ? qobject_cast<QLabel *>(item->widget()) : nullptr; text && !text->text().isEmpty()) {
            label = text;
            return 1;
        }
    }
    return -1;
}

// The label just before widget in its layout, or before the row that holds it,
// when it reads as a name.
QLabel *label_beside(const QWidget *widget)
{
    const QWidget *parent = widget->parentWidget();
    LayoutPath path;
    if (!parent || !parent->layout() || !find_in(parent->layout(), widget, path))
        return nullptr;
    for (auto level = path.rbegin(); level != path.rend(); ++level) {
        QLabel *label = nullptr;
        int found = -1;
        if (auto *grid = qobject_cast<QGridLayout *>(level->first))
            found = before_in_grid(grid, level->second, label);
        else {
            auto *box = qobject_cast<QBoxLayout *>(level->first);
            found = before_in(level->first, level->second, box && stacks(box), label);
        }
        if (found > 0) {
            const QString name = spoken(label->text());
            return name.size() <= kLongestLabel && has_word(name) ? label : nullptr;
        }
        if (found < 0)
            return nullptr;
    }
    return nullptr;
}

QString placeholder_of(const QWidget *widget)
{
    if (auto *edit = qobject_cast<const QLineEdit *>(widget))
        return edit->placeholderText();
    if (auto *edit = qobject_cast<const QTextEdit *>(widget))
        return edit->placeholderText();
    if (auto *edit = qobject_cast<const QPlainTextEdit *>(widget))
        return edit->placeholderText();
    if (auto *combo = qobject_cast<const QComboBox *>(widget))
        return combo->lineEdit() ? combo->lineEdit()->placeholderText() : combo->placeholderText();
    return {};
}

// The title of the group box, tab page or window around widget, nearest first;
// a control that is itself a tab page reads as its tab.
QString section_title(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *group = qobject_cast<const QGroupBox *>(w); w != widget && group && has_word(group->title()))
            return spoken(group->title());
        const QWidget *stack = w->parentWidget();
        if (auto *tabs = stack ? qobject_cast<const QTabWidget *>(stack->parentWidget()) : nullptr)
            if (const int i = tabs->indexOf(const_cast<QWidget *>(w)); i >= 0 && has_word(tabs->tabText(i)))
                return spoken(tabs->tabText(i));
        if (w != widget && w->isWindow())
            return spoken(w->windowTitle());
    }
    return {};
}

// The name a person reads for a control Qt reads no word for.
QString given_name(const QWidget *widget, const QLabel *label)
{
    for (const QString &candidate : {label ? spoken(label->text()) : QString(), spoken(placeholder_of(widget)),
                                     spoken(widget->toolTip()), section_title(widget)})
        if (has_word(candidate))
            return candidate;
    return {};
}

// What Qt reads for widget by itself, when that is a name: a button's own text.
// A field's is the title of a group box it sits in directly, a combo box's its
// current value: the label beside them names them better.
QString own_name(QWidget *widget)
{
    if (!qobject_cast<QAbstractButton *>(widget))
        return {};
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    const QString name = face ? face->text(QAccessible::Name) : QString();
    return has_word(name) && name != widget->objectName() ? name : QString();
}

}  // namespace

bool is_named_control(const QWidget *widget)
{
    if (!widget || is_qt_part(widget) || widget->window()->windowType() == Qt::Popup)
        return false;
    const QWidget *parent = widget->parentWidget();
    // Scroll bars of a scroll area and Qt's other inner parts; a tab page sits in
    // the tab widget's own stack, a scroll area's content in its viewport.
    if (is_qt_part(parent) && !parent->objectName().endsWith(QLatin1String("viewport")) &&
        !qobject_cast<const QTabWidget *>(parent->parentWidget()))
        return false;
    // Parts of another control: a combo box's or spin box's field, a field's
    // clear button, a view's header and corner button.
    if (qobject_cast<const QComboBox *>(parent) || qobject_cast<const QAbstractSpinBox *>(parent) ||
        qobject_cast<const QLineEdit *>(parent) || qobject_cast<const QAbstractItemView *>(parent))
        return false;
    return qobject_cast<const QAbstractButton *>(widget) || qobject_cast<const QLineEdit *>(widget) ||
           qobject_cast<const QComboBox *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget) ||
           qobject_cast<const QAbstractSlider *>(widget) || qobject_cast<const QAbstractItemView *>(widget) ||
           qobject_cast<const QTextEdit *>(widget) || qobject_cast<const QPlainTextEdit *>(widget) ||
           qobject_cast<const QProgressBar *>(widget);
}

void AccessibleNames::install(QApplication &app)
{
    if (!app.findChild<AccessibleNames *>(QString(), Qt::FindDirectChildrenOnly))
        app.installEventFilter(new AccessibleNames(&app));
}

void AccessibleNames::name(QWidget *widget)
{
    if (!is_named_control(widget))
        return;
    const QString given = widget->property(kGivenName).toString();
    const QString current = widget->accessibleName();
    // A name the code chose stays; one given here earlier is worked out again.
    if (!current.isEmpty() && current != given && current != widget->objectName())
        return;
    if (!current.isEmpty())
        widget->setAccessibleName(QString());
    QLabel *label = own_name(widget).isEmpty() ? label_beside(widget) : nullptr;
    // On Linux Qt reads a combo box's value as its name, and its label through
    // the label's buddy (AT-SPI's "labelled by").
    if (label && !label->buddy() && qobject_cast<QComboBox *>(widget))
        make_buddy(label, widget);
    const QString name = own_name(widget).isEmpty() ? given_name(widget, label) : QString();
    if (!name.isEmpty())
        widget->setAccessibleName(name);
    widget->setProperty(kGivenName, name);
}

void AccessibleNames::make_buddy(QLabel *label, QWidget *widget)
{
    // A plain label with a buddy reads "&" as a mnemonic: its "&" is doubled so it shows as written.
    const QString text = label->text();
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    if (!rich && text.contains(QLatin1Char('&')))
        label->setText(QString(text).replace(QLatin1Char('&'), QLatin1String("&&")));
    label->setBuddy(widget);
}

bool AccessibleNames::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::Polish || type == QEvent::Show) && watched->isWidgetType())
        name(static_cast<QWidget *>(watched));
    return false;
}

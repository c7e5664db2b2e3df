/*
 * Routes every message box, file dialog and open-with-the-desktop call either to the functions of
 * an installed Handler or to real Qt dialogs. make_box turns a Message into a QMessageBox, adds
 * its standard or custom buttons, then widens the button row for the title and moves an overlong
 * plain text into a scrolling list, in that order. run_box executes the box modally and turns the
 * clicked button into an Answer. The file helpers all pass through choose_files and reduce a
 * cancelled dialog to an empty result, and save_file_with_suffix repeats its dialog until a path
 * is settled.
 */
#include "ui/services/prompts.h"

#include "base/file_safety.h"
#include "base/native_names.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>

namespace prompts {
namespace {

// Not owned: whoever calls set_handler must keep the Handler alive until it is replaced or reset
// with nullptr.
const Handler *g_handler = nullptr;

// Which of a message's buttons a button of its box is.
constexpr const char *kButtonIndex = "prompt_button";

// Room the window manager takes around a box: its title bar and borders.
constexpr int kWindowFrame = 48;
// What a title bar shows beside its title: the window's icon and buttons.
constexpr int kTitleBarRoom = 150;
// Around a box's text: its buttons, margins and spacing.
constexpr int kBoxChrome = 110;
// A list line: a file name and what came of it.
constexpr int kListWidth = 620;
// A list is never shorter than this many lines, even when the screen leaves less room.
constexpr int kListLinesAtLeast = 4;

int text_height(const QFontMetrics &metrics, int width, const QString &text)
{
    // The 1 << 20 height leaves the width as the only bound; max(1, width) keeps the rectangle
    // valid when an area is narrower than the margins taken from it.
    return metrics.boundingRect(QRect(0, 0, std::max(1, width), 1 << 20), Qt::TextWordWrap, text).height();
}

// The title bar cuts a title wider than the box: the buttons' row keeps the box as wide as the title.
void keep_room_for_title(QMessageBox &box, const QRect &area)
{
    // Measured in bold, so the estimate errs on the wide side.
    QFont title_font = box.font();
    title_font.setBold(true);
    const int wanted = QFontMetrics(title_font).horizontalAdvance(box.windowTitle()) + kTitleBarRoom;
    // Example: a 400-pixel title wants 550; on a 1366-wide area the cap is 683, so the row gets
    // 550. A box with no button box is left as it is.
    if (auto *buttons = box.findChild<QDialogButtonBox *>())
        buttons->setMinimumWidth(std::min(wanted, area.width() / 2));
}

// A text taller than area keeps its first line in the box; the rest goes into a
// scrolling list under it, as tall as area leaves room for.
void list_long_text(QMessageBox &box, const Message &m, const QRect &area)
{
    // The label is found by Qt's internal object name; if it or the grid layout is missing, the
    // box stays unchanged.
    auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (m.text_format != Qt::PlainText || !label || !grid)
        return;
    // Example: on a 1366 by 768 area the list is min(620, 1168) = 620 wide, and the text moves
    // only when it needs more than 768 - 48 - 110 = 610 pixels at that width.
    const int list_width = std::min(kListWidth, area.width() - kWindowFrame - kTitleBarRoom);
    const QFontMetrics metrics(label->font());
    if (text_height(metrics, list_width, m.text) <= area.height() - kWindowFrame - kBoxChrome)
        return;
    int row = 0, column = 0, rows = 0, columns = 0;
    grid->getItemPosition(grid->indexOf(label), &row, &column, &rows, &columns);
    if (grid->itemAtPosition(row + 1, column))
        return;   // an informative text is there
    // With no newline the head is empty and the whole text goes into the list; otherwise the first
    // line stays in the label and blank lines after it are dropped, so "A\n\nB" keeps "A" and
    // lists "B".
    const qsizetype line_end = m.text.indexOf(u'\n');
    const QString head = line_end < 0 ? QString() : m.text.left(line_end);
    QString rest = line_end < 0 ? m.text : m.text.mid(line_end + 1);
    while (rest.startsWith(u'\n'))
        rest.remove(0, 1);

    auto *list = new QPlainTextEdit(&box);
    list->setObjectName(QStringLiteral("msgbox_list"));
    // The head names the list for assistive tools, or the title when there is no head.
    list->setAccessibleName(head.isEmpty() ? box.windowTitle() : head);
    list->setReadOnly(true);
    list->setPlainText(rest);
    list->setMinimumWidth(list_width);
    const QFontMetrics list_metrics(list->font());
    const int frame = 2 * (list->frameWidth() + static_cast<int>(list->document()->documentMargin()));
    // The wrap width leaves room for the frame on both sides and a vertical scrollbar, so the
    // measured height holds even when the list scrolls.
    const int wrap_width = list_width - frame - list->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int needed = text_height(list_metrics, wrap_width, rest) + frame;
    const int room = area.height() - kWindowFrame - kBoxChrome - text_height(metrics, list_width, head);
    // The height is the text's need capped by the room left under the head, but never under four
    // lines, so even a small room gives a usable list.
    list->setFixedHeight(std::max(std::min(needed, room), kListLinesAtLeast * list_metrics.lineSpacing() + frame));
    box.setText(head);
    // Placed in the empty cell under the label.
    grid->addWidget(list, row + 1, column);
}

Answer run_box(QWidget *parent, const Message &m)
{
    // The box is fitted to its parent's screen, or to the primary screen without a parent; a fixed
    // rectangle is used when neither exists.
    const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const std::unique_ptr<QMessageBox> box =
        make_box(parent, m, screen ? screen->availableGeometry() : QRect(0, 0, 1366, 768));
    // Modal; the unique_ptr deletes the box when this function returns.
    box->exec();
    Answer answer;
    QAbstractButton *clicked = box->clickedButton();
    // Standard buttons map to Answer.standard and custom ones to the index stored on them; closing
    // without a button leaves NoButton or -1.
    if (m.buttons.isEmpty())
        answer.standard = clicked ? box->standardButton(clicked) : QMessageBox::NoButton;
    else if (clicked)
        answer.button = clicked->property(kButtonIndex).toInt();
    return answer;
}

QStringList run_file_dialog(QWidget *parent, const FileRequest &r)
{
    switch (r.kind) {
    case FileDialogKind::OpenFile: {
        const QString f = QFileDialog::getOpenFileName(parent, r.caption, r.directory, r.filter);
        // An empty name from Qt means cancelled and becomes an empty list, so callers test one
        // thing.
        return f.isEmpty() ? QStringList{} : QStringList{f};
    }
    case FileDialogKind::OpenFiles:
        return QFileDialog::getOpenFileNames(parent, r.caption, r.directory, r.filter);
    case FileDialogKind::SaveFile: {
        const QFileDialog::Options options =
            r.confirm_overwrite ? QFileDialog::Options{} : QFileDialog::DontConfirmOverwrite;
        const QString f = QFileDialog::getSaveFileName(parent, r.caption, r.directory, r.filter, nullptr, options);
        return f.isEmpty() ? QStringList{} : QStringList{f};
    }
    case FileDialogKind::Directory: {
        const QString d = QFileDialog::getExistingDirectory(parent, r.caption, r.directory);
        return d.isEmpty() ? QStringList{} : QStringList{d};
    }
    }
    // Reached only for a kind value outside the enum.
    return {};
}

Message simple(QMessageBox::Icon icon, const QString &title, const QString &text)
{
    // Every other field keeps its default: plain text and a single Ok button.
    Message m;
    m.icon = icon;
    m.title = title;
    m.text = text;
    return m;
}

QString first(const QStringList &list) { return list.isEmpty() ? QString() : list.first(); }

}  // namespace

void set_handler(const Handler *handler) { g_handler = handler; }

std::unique_ptr<QMessageBox> make_box(QWidget *parent, const Message &m, const QRect &area)
{
    // Created with NoButton so only the buttons added below appear.
    auto box = std::make_unique<QMessageBox>(m.icon, m.title, m.text, QMessageBox::NoButton, parent);
    box->setTextFormat(m.text_format);
    if (!m.informative_text.isEmpty())
        box->setInformativeText(m.informative_text);
    if (!m.detailed_text.isEmpty())
        box->setDetailedText(m.detailed_text);
    if (m.buttons.isEmpty()) {
        box->setStandardButtons(m.standard_buttons);
        if (m.default_standard != QMessageBox::NoButton)
            box->setDefaultButton(m.default_standard);
    } else {
        // Each custom button carries its index for run_box to read back; a default_button of -1
        // matches no index, so no custom default is set.
        for (int i = 0; i < m.buttons.size(); ++i) {
            QPushButton *button = box->addButton(m.buttons[i].text, m.buttons[i].role);
            button->setProperty(kButtonIndex, i);
            if (i == m.default_button)
                box->setDefaultButton(button);
        }
    }
    // Polished first so the measurements below use the fonts and style the box will show.
    box->ensurePolished();
    keep_room_for_title(*box, area);
    list_long_text(*box, m, area);
    return box;
}

Answer show(QWidget *parent, const Message &message)
{
    // A handler whose message function is empty falls back to the real box.
    if (g_handler && g_handler->message)
        return g_handler->message(message);
    return run_box(parent, message);
}

void information(QWidget *parent, const QString &title, const QString &text)
{
    show(parent, simple(QMessageBox::Information, title, text));
}

void warning(QWidget *parent, const QString &title, const QString &text)
{
    show(parent, simple(QMessageBox::Warning, title, text));
}

void name_files(QWidget *parent, const QString &title, const QString &lead, const QStringList &paths)
{
    constexpr int kNamedInText = 8;
    constexpr int kLongestShownName = 70;
    QStringList lines{lead};
    // Example: 12 paths name the first 8 and end with a line counting the other 4; a 100-character
    // name shows its first 35 characters, "…", and its last 35.
    for (const QString &path : paths.mid(0, kNamedInText)) {
        QString name = QFileInfo(path).fileName();
        if (name.size() > kLongestShownName)
            name = name.left(kLongestShownName / 2) + QStringLiteral("…") + name.right(kLongestShownName / 2);
        lines << QStringLiteral("• ") + name;
    }
    if (paths.size() > kNamedInText)
        lines << QStringLiteral("... và %1 file khác.").arg(paths.size() - kNamedInText);
    Message m = simple(QMessageBox::Warning, title, lines.join(u'\n'));
    QStringList shown;
    // The detail area lists every path, not only the 8 named above.
    for (const QString &path : paths)
        shown << native::shown(path);
    m.detailed_text = shown.join(u'\n');
    show(parent, m);
}

void critical(QWidget *parent, const QString &title, const QString &text)
{
    show(parent, simple(QMessageBox::Critical, title, text));
}

QMessageBox::StandardButton question(QWidget *parent, const QString &title, const QString &text,
                                     QMessageBox::StandardButtons buttons,
                                     QMessageBox::StandardButton default_button)
{
    Message m = simple(QMessageBox::Question, title, text);
    m.standard_buttons = buttons;
    m.default_standard = default_button;
    // Only the standard field counts here, including in an Answer from the handler.
    return show(parent, m).standard;
}

QStringList choose_files(QWidget *parent, const FileRequest &request)
{
    if (g_handler && g_handler->files)
        return g_handler->files(request);
    return run_file_dialog(parent, request);
}

QString open_file(QWidget *parent, const QString &caption, const QString &directory, const QString &filter)
{
    return first(choose_files(parent, {FileDialogKind::OpenFile, caption, directory, filter}));
}

QStringList open_files(QWidget *parent, const QString &caption, const QString &directory, const QString &filter)
{
    return choose_files(parent, {FileDialogKind::OpenFiles, caption, directory, filter});
}

QString save_file(QWidget *parent, const QString &caption, const QString &directory, const QString &filter,
                  bool confirm_overwrite)
{
    return first(choose_files(parent, {FileDialogKind::SaveFile, caption, directory, filter, confirm_overwrite}));
}

QString existing_directory(QWidget *parent, const QString &caption, const QString &directory)
{
    return first(choose_files(parent, {FileDialogKind::Directory, caption, directory, {}}));
}

QString with_default_suffix(const QString &chosen, const QString &suffix, const QStringList &also_kept)
{
    for (const QString &kept : also_kept)
        if (chosen.endsWith('.' + kept, Qt::CaseInsensitive))
            return chosen;
    const QString ending = '.' + suffix;
    return chosen.endsWith(ending, Qt::CaseInsensitive) ? chosen : chosen + ending;
}

QString save_file_with_suffix(QWidget *parent, const QString &caption, const QString &directory,
                              const QString &filter, const QString &suffix, const QStringList &also_kept)
{
    QString start = directory;
    for (;;) {
        // false turns off the dialog's own overwrite question, which would ask about the name
        // before the suffix is added.
        const QString chosen = save_file(parent, caption, start, filter, false);
        if (chosen.isEmpty())
            return {};
        const QString path = with_default_suffix(chosen, suffix, also_kept);
        if (!fsafe::entry_exists(path))
            return path;
        const QString text = QStringLiteral("Tệp '%1' đã tồn tại.\nBạn có muốn thay thế tệp này không?")
                                 .arg(QFileInfo(path).fileName());
        if (question(parent, QStringLiteral("Xác nhận thay thế tệp"), text, QMessageBox::Yes | QMessageBox::No,
                     QMessageBox::No) == QMessageBox::Yes)
            return path;
        // After a No the dialog reopens on the suffixed path; the loop ends only on cancel, a free
        // path or a Yes.
        start = path;
    }
}

QString folder_of(const QString &file)
{
    const QString folder = file.isEmpty() ? QString() : QFileInfo(file).absolutePath();
    // Falls back to home both for an empty file and for a parent path that is not an existing
    // directory.
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

bool open_path(const QString &path)
{
    // A handler whose open_path is empty falls back to the desktop call.
    if (g_handler && g_handler->open_path)
        return g_handler->open_path(path);
    if (native::has_raw_bytes(path))   // a name that is not UTF-8 goes as its own bytes
        return QDesktopServices::openUrl(QUrl::fromEncoded("file://" + native::encode(path).toPercentEncoding("/")));
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

}  // namespace prompts

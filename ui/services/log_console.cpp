/*
 * Keeps every log entry of the run in GLOBAL_LOGGER, hands each one to registered listeners and
 * shows them in one console window that is made on first demand. The window registers a listener
 * when it is built, so new entries are appended live, and it rebuilds its view from the logger's
 * history on every show. Each entry becomes one text block: a grey time, a coloured level tag,
 * then the message. The window is a parentless top-level, and closing it only hides it, so the
 * instance and its listener live until the destructor clears both.
 */
#include "ui/services/log_console.h"

#include "ui/services/prompts.h"
#include "ui/services/theme.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTime>
#include <QVBoxLayout>

void GlobalLogger::log(const QString &message, const QString &level)
{
    const QString time = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
    // The entry is stored before any listener runs, so a listener that reads history already sees
    // it.
    history.push_back({time, message, level});
    // Iterates a copy, so a listener that adds or removes listeners during the call cannot change
    // the vector under the loop.
    const auto listeners = listeners_;
    for (const auto &[id, listener] : listeners) {
        try {
            listener(time, message, level);
        } catch (...) {
        }
    }
}

int GlobalLogger::add_listener(Listener listener)
{
    // Ids start at 1 and rise by one on each call, so removing one listener never touches
    // another's id.
    listeners_.emplace_back(next_id_, std::move(listener));
    return next_id_++;
}

void GlobalLogger::remove_listener(int id)
{
    // Removes every pair with that id; an unknown or already removed id changes nothing.
    std::erase_if(listeners_, [id](const auto &p) { return p.first == id; });
}

// The match is exact and case-sensitive: "ERROR" gets the red tag, but "error" or "DEBUG" fall
// through to the INFO look.
LevelLook level_look(const QString &level)
{
    if (level == QLatin1String("SUCCESS"))
        return {QStringLiteral("✅ SUCCESS"), QStringLiteral("#4ADE80")};
    if (level == QLatin1String("WARNING"))
        return {QStringLiteral("⚠️ WARNING"), QStringLiteral("#FACC15")};
    if (level == QLatin1String("ERROR"))
        return {QStringLiteral("❌ ERROR"), QStringLiteral("#F87171")};
    return {QStringLiteral("ℹ️ INFO"), QStringLiteral("#38BDF8")};
}

namespace {

// The single console instance; ensure_log_dialog sets it and the dialog's destructor resets it to
// nullptr.
LogViewerDialog *GLOBAL_LOG_DIALOG = nullptr;

const QString kTitle = QStringLiteral("📜 NHẬT KÝ THAO TÁC & LOG HỆ THỐNG TOÀN PHẦN MỀM");
const QString kHeader = QStringLiteral("💻 SYSTEM CONSOLE LOGS - TOÀN BỘ HOẠT ĐỘNG PHẦN MỀM VELMORAN");
const QString kClearedLine = QStringLiteral("🧹 Đã dọn sạch nhật ký thao tác toàn phần mềm.");
const QString kCopiedText = QStringLiteral("📋 Đã sao chép toàn bộ Logs vào Bộ nhớ tạm (Clipboard)!");

const QString kButtonBase = QStringLiteral("font-weight: bold; font-size: 8.5pt; padding: 4px 12px;");

const char *kLogViewStyle = R"(
QTextEdit {
    background-color: #0F172A;
    color: #38BDF8;
    font-family: Consolas, "Courier New", "DejaVu Sans Mono", "Noto Color Emoji", monospace;
    font-size: 9.5pt;
    padding: 8px;
    border: 1px solid #334155;
    border-radius: 6px;
}
)";

const char *kMinimizeStyle = R"(
QPushButton {
    background-color: #334155;
    color: #F8FAFC;
    font-weight: bold;
    font-size: 8.5pt;
    padding: 4px 12px;
    border-radius: 4px;
    border: none;
}
QPushButton:hover {
    background-color: #475569;
}
)";

const char *kClearStyle = R"(
QPushButton {
    background-color: #FEF2F2;
    color: #DC2626;
    font-weight: bold;
    font-size: 8.5pt;
    padding: 4px 12px;
    border: 1px solid #FCA5A5;
    border-radius: 4px;
}
QPushButton:hover {
    background-color: #FEE2E2;
}
QPushButton:pressed {
    background-color: #FECACA;
}
)";

QPushButton *make_button(const QString &text, const QString &name, const QString &style)
{
    auto *button = new QPushButton(text);
    button->setObjectName(name);
    button->setStyleSheet(style);
    return button;
}

// Text inserted as plain characters, so markup in a message is shown as written.
void insert_run(QTextCursor &cursor, const QString &text, const QString &colour, bool bold)
{
    // A fresh format for each run, so one run's colour or weight never carries into the next.
    QTextCharFormat format;
    format.setForeground(QColor(colour));
    format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    cursor.insertText(text, format);
}

// Line breaks of a message stay inside the entry's block.
QString message_lines(const QString &message)
{
    QString text = message;
    // Order matters: "a\r\nb\rc" first becomes "a\nb\rc", then "a\nb\nc"; replacing lone \r first
    // would turn each \r\n into two breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return text;
}

// One block per entry: "[time]", the level tag in its colour, the message.
void insert_entry(QTextCursor &cursor, const QString &time, const QString &message, const QString &level)
{
    QTextBlockFormat block;
    block.setBottomMargin(2);
    // A new document already holds one empty block; reusing it avoids a blank first line, while
    // each later entry opens a new block.
    if (cursor.document()->isEmpty())
        cursor.setBlockFormat(block);
    else
        cursor.insertBlock(block);

    const LevelLook look = level_look(level);
    insert_run(cursor, QStringLiteral("[%1]").arg(time), QStringLiteral("#64748B"), false);
    insert_run(cursor, QStringLiteral(" "), QStringLiteral("#F8FAFC"), false);
    insert_run(cursor, look.tag, look.colour, true);
    insert_run(cursor, QStringLiteral(" "), QStringLiteral("#F8FAFC"), false);
    insert_run(cursor, message_lines(message), QStringLiteral("#F8FAFC"), false);
}

LogViewerDialog *ensure_log_dialog()
{
    // Created with no parent, so it is not deleted with any caller's window.
    if (!GLOBAL_LOG_DIALOG)
        GLOBAL_LOG_DIALOG = new LogViewerDialog;
    return GLOBAL_LOG_DIALOG;
}

}  // namespace

LogViewerDialog::LogViewerDialog() : QWidget(nullptr)
{
    // Qt::Window with no parent makes a separate top-level window that stays above the
    // application's other windows.
    setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setWindowTitle(kTitle);
    resize(880, 580);
    setStyleSheet(STYLE_SHEET());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);
    layout->addWidget(build_header());

    txt_log = new QTextEdit;
    txt_log->setObjectName(QStringLiteral("txt_log"));
    txt_log->setReadOnly(true);
    // With undo off, thousands of appended entries build up no undo history.
    txt_log->setUndoRedoEnabled(false);
    txt_log->setStyleSheet(QString::fromUtf8(kLogViewStyle));
    layout->addWidget(txt_log, 1);

    // The history itself is rendered on every show.
    listener_id = GLOBAL_LOGGER.add_listener(
        [this](const QString &time, const QString &message, const QString &level) {
            // Captures this, so the destructor must remove the listener before the dialog goes
            // away; entries appended while hidden are replaced by the rebuild on the next show.
            append_entry(time, message, level);
        });

    // A shortcut parented to the dialog with the default window context fires only while this
    // window is active.
    shortcut_f3 = new QShortcut(QKeySequence(Qt::Key_F3), this);
    connect(shortcut_f3, &QShortcut::activated, this, &QWidget::hide);
}

LogViewerDialog::~LogViewerDialog()
{
    // Unregisters first so no log call reaches a dialog being destroyed; the pointer is cleared
    // only if it still names this instance.
    GLOBAL_LOGGER.remove_listener(listener_id);
    if (GLOBAL_LOG_DIALOG == this)
        GLOBAL_LOG_DIALOG = nullptr;
}

QWidget *LogViewerDialog::build_header()
{
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);

    auto *label = new QLabel(kHeader);
    label->setObjectName(QStringLiteral("lbl_header"));
    label->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 9.5pt; color: #0EA5E9;"));
    // Wraps, so the row fits the window's 880 pixels beside its buttons.
    label->setWordWrap(true);
    row->addWidget(label, 1);

    btn_minimize = make_button(QStringLiteral("🗕 Tạm Ẩn Xuống Khay"), QStringLiteral("btn_minimize"),
                               QString::fromUtf8(kMinimizeStyle));
    btn_minimize->setToolTip(QStringLiteral("Thu nhỏ tạm ẩn cửa sổ log xuống khay Taskbar"));
    // A minimised window stays visible, so handle_global_f3_shortcut brings it back instead of
    // hiding it.
    connect(btn_minimize, &QPushButton::clicked, this, &QWidget::showMinimized);

    btn_copy_logs = make_button(QStringLiteral("📋 Sao Chép All Logs"), QStringLiteral("btn_copy_logs"), kButtonBase);
    connect(btn_copy_logs, &QPushButton::clicked, this, &LogViewerDialog::copy_all_logs);

    // Its red text on a light red ground: on the sheet's blue it could hardly be read.
    btn_clear_logs = make_button(QStringLiteral("🗑️ Dọn Trắng Logs"), QStringLiteral("btn_clear_logs"),
                                 QString::fromUtf8(kClearStyle));
    connect(btn_clear_logs, &QPushButton::clicked, this, &LogViewerDialog::clear_logs);

    row->addWidget(btn_minimize);
    row->addWidget(btn_copy_logs);
    row->addWidget(btn_clear_logs);
    return header;
}

void LogViewerDialog::append_entry(const QString &time, const QString &message, const QString &level)
{
    QScrollBar *bar = txt_log->verticalScrollBar();
    // Measured before inserting, because the new text raises the maximum: at value 500 of maximum
    // 500 the view follows to the new bottom; at 300 of 500 the reader's place is kept.
    const bool following = bar->value() == bar->maximum();
    QTextCursor cursor(txt_log->document());
    cursor.movePosition(QTextCursor::End);
    insert_entry(cursor, time, message, level);
    if (following)
        bar->setValue(bar->maximum());
}

void LogViewerDialog::render_history()
{
    // Clearing first prevents duplicates of entries the listener already appended.
    txt_log->clear();
    QTextCursor cursor(txt_log->document());
    // The whole rebuild is one edit block, so the many insertions form a single document change.
    cursor.beginEditBlock();
    for (const LogEntry &entry : GLOBAL_LOGGER.history)
        insert_entry(cursor, entry.time, entry.message, entry.level);
    cursor.endEditBlock();
    // A rebuild always ends at the newest entry, whatever the scroll position was before.
    txt_log->verticalScrollBar()->setValue(txt_log->verticalScrollBar()->maximum());
}

void LogViewerDialog::copy_all_logs()
{
    // Copies the view's text, times and level tags included.
    QGuiApplication::clipboard()->setText(txt_log->toPlainText());
    prompts::information(this, QStringLiteral("Thông báo"), kCopiedText);
}

void LogViewerDialog::clear_logs()
{
    // History is emptied before the log call, so afterwards it holds only the cleared-line entry,
    // which the listener also appends to the emptied view.
    GLOBAL_LOGGER.history.clear();
    txt_log->clear();
    GLOBAL_LOGGER.log(kClearedLine, QStringLiteral("INFO"));
}

void LogViewerDialog::showEvent(QShowEvent *event)
{
    // Rebuilt before the base handler runs, so the window appears with current content.
    render_history();
    QWidget::showEvent(event);
}

void LogViewerDialog::closeEvent(QCloseEvent *event)
{
    // Ignoring the close keeps the widget, its listener and the single-instance pointer alive;
    // only the destructor ends them.
    event->ignore();
    hide();
}

// Unlike show_log_console, this never creates the console.
LogViewerDialog *global_log_dialog() { return GLOBAL_LOG_DIALOG; }

void show_log_console()
{
    LogViewerDialog *dialog = ensure_log_dialog();
    // show() alone would leave a minimised window minimised, so only that flag is cleared and
    // other state bits, such as maximised, stay.
    if (dialog->isMinimized())
        dialog->setWindowState(dialog->windowState() & ~Qt::WindowMinimized);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void handle_global_f3_shortcut(QWidget *)
{
    LogViewerDialog *dialog = ensure_log_dialog();
    // A visible but minimised console counts as not shown here, so F3 restores it.
    if (dialog->isVisible() && !dialog->isMinimized())
        dialog->hide();
    else
        show_log_console();
}

#pragma once
// Every message box, file dialog and "open with the system" call goes through here,
// so tests can script the answers and read what was asked.

#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QRect;
class QWidget;

namespace prompts {

// One button of a message box: its text and role.
struct Button {
    QString text;
    QMessageBox::ButtonRole role = QMessageBox::AcceptRole;
};

struct Message {
    QMessageBox::Icon icon = QMessageBox::Information;
    QString title;
    QString text;
    QString informative_text;
    QString detailed_text;
    // Plain by default, so a file name is never read as markup.
    Qt::TextFormat text_format = Qt::PlainText;
    // Standard buttons, used when `buttons` is empty.
    QMessageBox::StandardButtons standard_buttons = QMessageBox::Ok;
    QMessageBox::StandardButton default_standard = QMessageBox::NoButton;
    QList<Button> buttons;
    int default_button = -1;
};

// What a message box answered: the standard button, or the index into `buttons`
// (-1 when the box was closed without a button).
struct Answer {
    QMessageBox::StandardButton standard = QMessageBox::NoButton;
    int button = -1;
};

enum class FileDialogKind { OpenFile, OpenFiles, SaveFile, Directory };

struct FileRequest {
    FileDialogKind kind = FileDialogKind::OpenFile;
    QString caption;
    QString directory;
    QString filter;
    bool confirm_overwrite = true;
};

// Shows the box (or asks the installed handler).
Answer show(QWidget *parent, const Message &message);

// The box show() runs for message, made to fit area (a screen's available
// area, the window manager's frame included): a text too tall for it keeps its
// first line, the rest scrolls in a list under it; the box is wide enough for
// the title bar to show its title.
std::unique_ptr<QMessageBox> make_box(QWidget *parent, const Message &message, const QRect &area);

// Short forms for the usual boxes.
void information(QWidget *parent, const QString &title, const QString &text);
void warning(QWidget *parent, const QString &title, const QString &text);
void critical(QWidget *parent, const QString &title, const QString &text);
QMessageBox::StandardButton question(QWidget *parent, const QString &title, const QString &text,
                                     QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::StandardButton default_button = QMessageBox::NoButton);

// A warning that names files: the lead line, then each file's name (a long one
// cut in its middle); a long list, and every full path, in the box's detail
// area, so the box fits the screen.
void name_files(QWidget *parent, const QString &title, const QString &lead, const QStringList &paths);

// File dialogs; an empty result (or list) means cancelled.
QStringList choose_files(QWidget *parent, const FileRequest &request);
QString open_file(QWidget *parent, const QString &caption, const QString &directory, const QString &filter);
QStringList open_files(QWidget *parent, const QString &caption, const QString &directory, const QString &filter);
QString save_file(QWidget *parent, const QString &caption, const QString &directory, const QString &filter,
                  bool confirm_overwrite = true);
QString existing_directory(QWidget *parent, const QString &caption, const QString &directory);

// Where a file dialog about the user's file starts: the folder holding it, or
// the home folder when there is no such file or folder.
QString folder_of(const QString &file);

// The path a save dialog with a default suffix writes: chosen as it is when it
// ends in "." + suffix or "." + one of also_kept (any letter case), else with
// "." + suffix appended.
QString with_default_suffix(const QString &chosen, const QString &suffix, const QStringList &also_kept = {});

// A save dialog that adds suffix to the chosen name before it asks whether an
// existing file may be replaced, so the question names the file that will
// really be written; a No opens the dialog again on that name. Returns the
// final path, or an empty text when cancelled.
QString save_file_with_suffix(QWidget *parent, const QString &caption, const QString &directory,
                              const QString &filter, const QString &suffix, const QStringList &also_kept = {});

// Opens a file or folder with the desktop's associated application.
bool open_path(const QString &path);

// Test seam: while installed, these answer instead of real dialogs.
struct Handler {
    std::function<Answer(const Message &)> message;
    std::function<QStringList(const FileRequest &)> files;
    std::function<bool(const QString &)> open_path;
};
void set_handler(const Handler *handler);  // nullptr restores the real dialogs

}  // namespace prompts

#include "ui/services/prompts.h"

#include "base/file_safety.h"
#include "base/native_names.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QUrl>

namespace prompts {
namespace {

const Handler *g_handler = nullptr;

Answer run_box(QWidget *parent, const Message &m)
{
    QMessageBox box(m.icon, m.title, m.text, QMessageBox::NoButton, parent);
    box.setTextFormat(m.text_format);
    if (!m.informative_text.isEmpty())
        box.setInformativeText(m.informative_text);
    if (!m.detailed_text.isEmpty())
        box.setDetailedText(m.detailed_text);
    QList<QAbstractButton *> made;
    if (m.buttons.isEmpty()) {
        box.setStandardButtons(m.standard_buttons);
        if (m.default_standard != QMessageBox::NoButton)
            box.setDefaultButton(m.default_standard);
    } else {
        for (const Button &b : m.buttons)
            made << box.addButton(b.text, b.role);
        if (m.default_button >= 0 && m.default_button < made.size())
            box.setDefaultButton(qobject_cast<QPushButton *>(made[m.default_button]));
    }
    box.exec();
    Answer answer;
    QAbstractButton *clicked = box.clickedButton();
    if (m.buttons.isEmpty())
        answer.standard = clicked ? box.standardButton(clicked) : QMessageBox::NoButton;
    else
        answer.button = made.indexOf(clicked);
    return answer;
}

QStringList run_file_dialog(QWidget *parent, const FileRequest &r)
{
    switch (r.kind) {
    case FileDialogKind::OpenFile: {
        const QString f = QFileDialog::getOpenFileName(parent, r.caption, r.directory, r.filter);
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
    return {};
}

Message simple(QMessageBox::Icon icon, const QString &title, const QString &text)
{
    Message m;
    m.icon = icon;
    m.title = title;
    m.text = text;
    return m;
}

QString first(const QStringList &list) { return list.isEmpty() ? QString() : list.first(); }

}  // namespace

void set_handler(const Handler *handler) { g_handler = handler; }

Answer show(QWidget *parent, const Message &message)
{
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
        start = path;
    }
}

QString folder_of(const QString &file)
{
    const QString folder = file.isEmpty() ? QString() : QFileInfo(file).absolutePath();
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

bool open_path(const QString &path)
{
    if (g_handler && g_handler->open_path)
        return g_handler->open_path(path);
    if (native::has_raw_bytes(path))   // a name that is not UTF-8 goes as its own bytes
        return QDesktopServices::openUrl(QUrl::fromEncoded("file://" + native::encode(path).toPercentEncoding("/")));
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

}  // namespace prompts

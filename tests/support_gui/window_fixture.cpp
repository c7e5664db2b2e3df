/*
 * Gives each test a fresh main window and helpers that build a folder of files, point the rename
 * tab at it, wait for the tab's workers, and read back its table columns, log lines and preview
 * items. SetUp creates the window and TearDown destroys it, so it goes before the fixture's own
 * members in the destructor.
 */
#include "support_gui/window_fixture.h"

#include <QDir>
#include <QLineEdit>
#include <QTableWidget>
#include <QPlainTextEdit>

namespace guitest {

void WindowTest::SetUp() { w = std::make_unique<MainWindow>(); }

void WindowTest::TearDown() { w.reset(); }

QString WindowTest::make_folder(const QStringList &names, const QString &sub)
{
    // mkpath makes sub and any missing parents; its result is not checked, and an existing folder
    // is reused.
    const QString folder = root.filePath(sub);
    QDir().mkpath(folder);
    for (const QString &name : names)
        testutil::write_file(QDir(folder).filePath(name), name.toUtf8());
    return folder;
}

void WindowTest::set_folder(const QString &folder) { find<QLineEdit>("txt_folder")->setText(folder); }

void WindowTest::scan(const QString &folder)
{
    set_folder(folder);
    tab().update_preview();
    // A failed ASSERT here returns only from scan, not from the calling test.
    ASSERT_TRUE(wait_idle());
}

bool WindowTest::wait_idle(int timeout_ms)
{
    return wait_until([this] { return !tab().is_scanning() && !tab().is_renaming(); }, timeout_ms);
}

QStringList WindowTest::column(const QTableWidget *table, int col) const
{
    QStringList out;
    for (int row = 0; row < table->rowCount(); ++row)
        out << (table->item(row, col) ? table->item(row, col)->text() : QString());
    return out;
}

QStringList WindowTest::log_lines() const
{
    return find<QPlainTextEdit>("txt_log")->toPlainText().split(u'\n', Qt::SkipEmptyParts);
}

const PreviewItem *WindowTest::item_named(const QString &name) const
{
    for (const PreviewItem &item : items())
        if (item.original_name == name)
            return &item;
    return nullptr;
}

}  // namespace guitest

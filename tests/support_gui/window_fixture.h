#pragma once
// A main window on a temporary HOME with scripted prompts, and a folder of
// scanned-file names to point it at. Widgets are found by their object names.

#include "support_gui/gui_helpers.h"
#include "ui/main/main_window.h"
#include "ui/main/rename_tab.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

class QTableWidget;

namespace guitest {

// The widget of type T named name under root; a missing one fails the test.
template <class T>
T *named(const QObject *root, const QString &name)
{
    T *found = root->findChild<T *>(name);
    if (!found)
        throw std::runtime_error("no widget named " + name.toStdString());
    return found;
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    template <class T>
    T *find(const QString &name) const
    {
        return named<T>(w.get(), name);
    }
    RenameTab &tab() const { return w->rename_tab(); }
    const std::vector<PreviewItem> &items() const { return tab().preview_items(); }

    // Files whose content is their own name, so a loss or a swap shows.
    QString make_folder(const QStringList &names, const QString &sub = QStringLiteral("d"));
    // Points the rename tab at folder and waits for the scan to end.
    void scan(const QString &folder);
    // Waits until no worker of the window runs.
    bool wait_idle(int timeout_ms = 10000);
    void set_folder(const QString &folder);

    QStringList column(const QTableWidget *table, int col) const;
    QStringList log_lines() const;
    // The preview item whose original name is name, or nullptr.
    const PreviewItem *item_named(const QString &name) const;

    TempHome home;
    ScriptedPrompts prompts;
    QTemporaryDir root;
    std::unique_ptr<MainWindow> w;
};

}  // namespace guitest

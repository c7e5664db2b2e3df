#pragma once
// Page manager tests: source files made in the test, the dialog loaded with
// them, and short readings of its list, toasts and modal dialogs.

#include "support_gui/gui_helpers.h"
#include "ui/booklet/pdf_page_manager_dialog.h"

#include <QColor>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

class QListWidgetItem;

namespace guitest {

class PageManagerTest : public ::testing::Test {
protected:
    // A PDF with one page per label (the label drawn as text).
    QString make_pdf(const QString &name, const std::vector<std::string> &labels, int rotate = 0);
    // A w x h picture file (format from the name) filled with colour.
    QString make_image(const QString &name, int w, int h, const QColor &colour = Qt::darkCyan);
    // The dialog with these paths loaded as at opening.
    std::unique_ptr<PdfPageManagerDialog> open(const QStringList &paths);

    // "name:page" of each item, page 1-based ("name" alone for image items).
    static QStringList items(const PdfPageManagerDialog &dialog);
    static QStringList labels(const PdfPageManagerDialog &dialog);
    static std::vector<int> selected_rows(const PdfPageManagerDialog &dialog);
    static void select_rows(PdfPageManagerDialog &dialog, const std::vector<int> &rows);
    static PageItemData record(const PdfPageManagerDialog &dialog, int row);
    // Texts of the toasts shown on the dialog, oldest first.
    static QStringList toasts(const QWidget &dialog);

    // Runs act on the next modal dialog of type T once it is up (polled from
    // the event loop, so the dialog may be run with exec() after this call).
    template <typename T>
    static void when_modal(std::function<void(T *)> act)
    {
        when_modal_widget([act](QWidget *w) {
            if (auto *t = qobject_cast<T *>(w)) {
                act(t);
                return true;
            }
            return false;
        });
    }
    static void when_modal_widget(std::function<bool(QWidget *)> act);

    // A key press as the window system delivers it: window shortcuts first,
    // then the focus widget (auto_repeat: a held key's repeats).
    static void press_key(QWidget *focus, int key, Qt::KeyboardModifiers mods = Qt::NoModifier,
                          bool auto_repeat = false);

    TempHome home;
    ScriptedPrompts prompts;
    QTemporaryDir dir;
};

}  // namespace guitest

// What a screen reader reads in every tool window: no control reads as its
// object name, and none a person operates reads as nothing.
#include "support/booklet_fixtures.h"
#include "support_gui/window_fixture.h"
#include "ui/booklet/booklet_preview_dialog.h"
#include "ui/booklet/page_selection_dialog.h"
#include "ui/booklet/scanner_setup_guide_dialog.h"
#include "ui/main/batch_rename_confirm_dialog.h"
#include "ui/main/naming_exclusions.h"
#include "ui/services/trash_dialogs.h"
#include "widgets/accessible_names.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTextEdit>
#include <QTabWidget>
#include <QTimer>

using namespace guitest;

namespace {

// Asks Qt's accessibility layer for the name a screen reader would announce, and returns an empty
// string when the widget has no accessible interface.
QString accessible_name(QWidget *widget)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QString();
}

// Walks the widgets Qt reports as this widget's labels through the Label relation. It is true only
// when the given label object is among them.
bool labelled_by(QWidget *widget, const QWidget *label)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    for (const auto &[other, relation] : face->relations(QAccessible::Label))
        if (other->object() == label)
            return true;
    return false;
}

// Class name plus object name, so a failure message points at the exact widget that broke the
// rule.
QString describe(const QWidget *widget)
{
    return QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ') + widget->objectName();
}

// Every widget of the window, shown as the user sees it, with each tab visited.
// What a label shows: with a buddy, "&&" shows as "&".
QString shown_text(const QLabel *label)
{
    return label->buddy() ? QString(label->text()).replace(QStringLiteral("&&"), QStringLiteral("&")) : label->text();
}

// Drops every "&" and collapses whitespace, so mnemonic markers and spacing do not spoil the
// containment test; "&Chi  bộ" becomes "Chi bộ".
QString without_ampersands(QString text) { return text.remove(u'&').simplified(); }

// Every widget of the window, shown as the user sees it, with each tab visited. Tabs are walked
// from last to first, so each page has been shown and the first one ends up current. processEvents
// lets the show and the tab switches take effect before any widget is inspected.
void expect_readable(QWidget *window, const QString &where)
{
    if (!window->isVisible())
        window->show();
    for (QTabWidget *tabs : window->findChildren<QTabWidget *>())
        for (int i = tabs->count() - 1; i >= 0; --i)
            tabs->setCurrentIndex(i);
    QApplication::processEvents();
    int controls = 0;
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (widget->window() != window)
            continue;   // popups and other windows
        const QString name = accessible_name(widget);
        // This applies to any widget with an object name, control or not: its internal name must
        // never be what is announced.
        if (!widget->objectName().isEmpty())
            EXPECT_NE(name, widget->objectName()) << where.toStdString() << ": " << describe(widget).toStdString();
        // Only widgets that is_named_control accepts count as controls. Only those must have a
        // non-empty name and are checked for the combo-box label relation.
        if (!is_named_control(widget))
            continue;
        ++controls;
        EXPECT_FALSE(name.trimmed().isEmpty()) << where.toStdString() << ": " << describe(widget).toStdString();
        // An accessible name set to text beginning with "|" fails here, because a separator
        // character would be read aloud.
        EXPECT_FALSE(widget->accessibleName().startsWith(u'|')) << "a separator is not read: " << describe(widget).toStdString();
        // A combo box reads its value as its name (on Linux): the label beside it is read through the relation.
        if (qobject_cast<QComboBox *>(widget) && !widget->accessibleName().isEmpty())
            for (const QLabel *label : widget->parentWidget()->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
                if (label->isVisible() && without_ampersands(shown_text(label)).contains(without_ampersands(widget->accessibleName())))
                    EXPECT_TRUE(labelled_by(widget, label)) << where.toStdString() << ": " << describe(widget).toStdString();
    }
    // At least one control must be found, so a window that yields no controls fails instead of
    // passing with nothing checked.
    EXPECT_GT(controls, 0) << where.toStdString();
    // A label given a buddy reads a lone "&" as a mnemonic: each "&" it shows is written "&&".
    for (const QLabel *label : window->findChildren<QLabel *>())
        if (label->buddy())
            EXPECT_FALSE(QString(label->text()).remove(QStringLiteral("&&")).contains(u'&'))
                << where.toStdString() << ": " << label->text().toStdString();
}

// Clicks button and checks the dialog it opens (then closes it); also runs on it first.
void expect_opens_readable(QAbstractButton *button, const QString &where,
                           const std::function<void(QDialog *)> &also = {})
{
    // Records whether a dialog other than the button's own window appeared during the click.
    bool seen = false;
    QWidget *from = button->window();
    // The handler is registered before the click so it is in place when the dialog opens. It
    // passes over non-dialogs and the window the button lives in, and returns true only after it
    // has checked a new dialog.
    when_modal_widget([&, from](QWidget *modal) {
        auto *dialog = qobject_cast<QDialog *>(modal);
        if (!dialog || dialog == from)
            return false;
        seen = true;
        expect_readable(dialog, where);
        if (also)
            also(dialog);
        // Closes the checked dialog so it does not stay open over the steps that follow.
        dialog->reject();
        return true;
    });
    button->click();
    EXPECT_TRUE(seen) << where.toStdString();
}

class ScreenReaderNames : public WindowTest {
protected:
    void expect_tool_readable(const QString &button, const QString &where,
                              const std::function<void(QDialog *)> &also = {})
    {
        // Looks up the main window's button by object name and checks the dialog it opens.
        expect_opens_readable(find<QPushButton>(button), where, also);
    }

    // Writes a three-page scan PDF into the test folder and returns its path. Every call rewrites
    // the same file.
    QString booklet_pdf()
    {
        const QString path = root.filePath("so_ly_lich.pdf");
        testutil::write_file(path, testutil::make_scans_pdf(testutil::booklet_scans(3, true)));
        return path;
    }
};

}  // namespace

TEST_F(ScreenReaderNames, EveryToolWindowReadsWhatAPersonReads)
{
    w->show();
    expect_readable(w.get(), "main window");

    // The page manager and the booklet dialog both ask for a file, so the PDF must exist before
    // they are opened.
    const QString pdf = booklet_pdf();
    mark_scanner_guide_shown();   // the guide would open over the booklet dialog, once
    expect_tool_readable("btn_audit_overview", "audit centre");
    expect_tool_readable("btn_compress_pdf", "size tool");
    expect_tool_readable("btn_img_to_pdf", "converter");
    expect_tool_readable("btn_activity_log", "activity log");
    expect_tool_readable("btn_trash", "trash");
    expect_tool_readable("btn_temp_recovery", "recovery");
    // The 3x4 tool has its own batch button. That nested dialog is checked while the outer one is
    // still open.
    expect_tool_readable("btn_passport_photo", "3x4 tool", [](QDialog *dialog) {
        expect_opens_readable(named<QPushButton>(dialog, "btn_batch"), "batch 3x4 tool");
    });
    // Queues the file the page manager's prompt receives. The booklet dialog gets its own entry
    // below, because each queued entry serves one prompt.
    prompts.files.push_back({pdf});
    expect_tool_readable("btn_pdf_mgr", "page manager");
    prompts.files.push_back({pdf});
    expect_tool_readable("btn_booklet", "booklet dialog", [&](QDialog *dialog) {
        // The page picker is built from the open booklet dialog's input path and processing
        // options, with that dialog as parent, so it is checked alongside it.
        const auto *booklet = qobject_cast<BookletPreviewDialog *>(dialog);
        PageSelectionDialog picker(root.filePath("_selection.pdf"), root.filePath("chon.pdf"),
                                   {booklet->input_path(), booklet->build_processing_options(), booklet->keeps_first_intact()},
                                   dialog);
        expect_readable(&picker, "page picker");
    });

    // These two dialogs are built directly rather than through a main-window button; a single rule
    // gives the exclusion dialog content to show.
    NamingExclusionDialog exclusions(std::make_shared<RuleMap>(RuleMap{{"01", "01.Ly_lich"}}));
    expect_readable(&exclusions, "naming exclusions");
    BatchRenameConfirmDialog confirm({});
    expect_readable(&confirm, "batch rename settings");
}

// The rename tab's bar and log, the guide's note and the invalid-name list's
// ticks, each heard with what it is (not its placeholder, nor nothing).
TEST_F(ScreenReaderNames, RenameTabGuideAndInvalidNamesReadWhatEachIs)
{
    // "anh the.pdf" does not follow the naming pattern, so after the scan it lands in the
    // invalid-names dialog opened below.
    const QString folder = make_folder({"anh the.pdf", "01 a.pdf"});
    scan(folder);
    w->show();
    expect_readable(w.get(), "main window");   // every tab visited, as a user would
    // Finds the guide's note by its tab title. It stays null if no tab has that title, and the
    // assertion then stops the test.
    QTextEdit *note = nullptr;
    for (QTabWidget *tabs : w->findChildren<QTabWidget *>())
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == "LƯU Ý TỪ NHÀ PHÁT TRIỂN")
                note = qobject_cast<QTextEdit *>(tabs->widget(i));
    ASSERT_NE(note, nullptr);
    const struct {
        const char *what;
        QWidget *widget;
        QString name;
        QAccessible::Role role;
    } cases[] = {
        {"progress bar", find<QProgressBar>("progress_bar"), "Tiến độ phân tích và đổi tên", QAccessible::ProgressBar},
        {"log pane", find<QPlainTextEdit>("txt_log"), "Nhật ký thao tác", QAccessible::EditableText},
        {"guide's note", note, "LƯU Ý TỪ NHÀ PHÁT TRIỂN", QAccessible::EditableText},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(accessible_name(c.widget), c.name);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(c.widget)->role(), c.role);
    }

    bool seen = false;
    when_modal<InvalidSyntaxFilesDialog>([&](InvalidSyntaxFilesDialog *dialog) {
        auto *table = dialog->findChild<QTableWidget *>("table_invalid_files");
        // Column 1 of row 0 is the tick for the first invalid file. It must read "Chọn: " plus the
        // file name and report itself as a checkable, checked box.
        QAccessibleInterface *tick = QAccessible::queryAccessibleInterface(table)->tableInterface()->cellAt(0, 1);
        EXPECT_EQ(tick->text(QAccessible::Name), "Chọn: anh the.pdf");
        EXPECT_TRUE(tick->state().checkable);
        EXPECT_TRUE(tick->state().checked);
        seen = true;
        dialog->reject();
    });
    // The handler registered above checks the dialog this click opens.
    find<QPushButton>("btn_auto_delete_invalid")->click();
    EXPECT_TRUE(seen);
}

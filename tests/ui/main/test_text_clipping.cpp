// No window draws a glyph cut: stacked Vietnamese marks, button and box labels
// keep all their ink inside what shows of them, at every size the window takes.

#include "support/booklet_fixtures.h"
#include "support_gui/text_clipping.h"
#include "support_gui/window_fixture.h"
#include "ui/booklet/scanner_setup_guide_dialog.h"
#include "ui/main/file_table_actions.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSet>
#include <QTableWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <memory>

using namespace guitest;

// Checks that no text in the window, its dialogs and menus is drawn cut, and that none shows an
// ampersand which Qt turned into a mnemonic. The first tests prove the checkers find_clipped_text
// and texts_hiding_ampersands on hand-built widgets. Here, a 19-point bold label exactly one font
// height tall and a 60-pixel button must be flagged, while the same label with 16 extra pixels
// must not. WindowTextClipping then walks every page at four window sizes, and the last test
// collects hidden ampersands from every tab, the context menu, the guide and each tool's modal
// windows.
TEST(TextClippingCheck, FindsMarksCutAtTheTopAndTextWiderThanItsButton)
{
    QWidget window;
    window.resize(600, 300);
    auto *tight = new QLabel(QStringLiteral("HƯỚNG DẪN SỬ DỤNG PHẦN MỀM"), &window);
    QFont font = tight->font();
    font.setPointSize(19);
    font.setBold(true);
    tight->setFont(font);
    tight->setObjectName(QStringLiteral("tight"));
    tight->setGeometry(0, 0, 580, QFontMetrics(font).height());
    auto *roomy = new QLabel(tight->text(), &window);
    roomy->setFont(font);
    roomy->setObjectName(QStringLiteral("roomy"));
    roomy->setGeometry(0, 100, 580, QFontMetrics(font).height() + 16);
    auto *narrow = new QPushButton(QStringLiteral("Quét tất cả thư mục con"), &window);
    narrow->setObjectName(QStringLiteral("narrow"));
    narrow->setGeometry(0, 200, 60, 30);
    window.show();

    QStringList widgets;
    for (const ClippedText &c : find_clipped_text(&window))
        widgets << c.widget;
    // One widget can report several cut runs, so duplicates are removed before comparing.
    widgets.removeDuplicates();
    widgets.sort();
    EXPECT_EQ(widgets, QStringList({"QLabel#tight", "QPushButton#narrow"}));
}

// A wrapped label shorter than its lines: the lines below its bottom are cut,
// whether partly or wholly out of sight (those draw nothing); given its height
// for its width, none is.
TEST(TextClippingCheck, FindsTheLinesOfAWrappedLabelCutAtItsBottom)
{
    QWidget window;
    window.resize(600, 400);
    const QString text = QStringLiteral("Đang rà soát dung lượng các tệp tin của hồ sơ Đảng viên, hãy chờ trong giây lát");
    const auto wrapped = [&](const char *name, int y) {
        auto *label = new QLabel(text, &window);
        label->setObjectName(QLatin1String(name));
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->move(0, y);
        label->ensurePolished();   // with the room it keeps for marks
        return label;
    };
    const int line = QFontMetrics(window.font()).lineSpacing();
    QLabel *whole = wrapped("whole", 0);
    whole->resize(200, whole->heightForWidth(200));
    // Guards the setup: with a single line, no label could be cut at its bottom.
    ASSERT_GE(whole->height(), 2 * line) << "the text takes two lines at least";
    QLabel *half = wrapped("half", 150);
    // One and a half lines, so the second line is partly out of sight.
    half->resize(200, line + line / 2);
    QLabel *one = wrapped("one_line", 250);   // its first line whole, the rest out of sight
    // Exactly the top margin, one line and the bottom margin, so every later line lies wholly
    // below; the label must still be flagged.
    one->resize(200, one->contentsMargins().top() + line + one->contentsMargins().bottom());
    window.show();

    QStringList widgets;
    for (const ClippedText &c : find_clipped_text(&window))
        widgets << c.widget;
    widgets.removeDuplicates();
    widgets.sort();
    // Only the label sized by heightForWidth passes.
    EXPECT_EQ(widgets, QStringList({"QLabel#half", "QLabel#one_line"}));
}

TEST(AmpersandCheck, FindsTheTextsWhoseAmpersandQtHides)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    const auto add = [&](QWidget *w, const char *name) {
        w->setObjectName(QLatin1String(name));
        layout->addWidget(w);
    };
    add(new QPushButton(QStringLiteral("CẮT & GHÉP")), "hidden");
    // A doubled "&&" shows one literal ampersand, so this button is not reported.
    add(new QPushButton(QStringLiteral("Cắt && Ghép")), "doubled");
    add(new QCheckBox(QStringLiteral("A & B")), "box");
    // Group boxes written with "&&" must not be reported either.
    add(new QGroupBox(QStringLiteral("1 && 2")), "group");
    auto *tabs = new QTabWidget;
    tabs->addTab(new QWidget, QStringLiteral("XEM TRƯỚC & ĐỔI TÊN"));
    add(tabs, "tabs");
    // An action added to the window is reported under the window itself, here an unnamed QWidget.
    window.addAction(QStringLiteral("Xoay & Lật"));
    add(new QLabel(QStringLiteral("Nhãn & chữ")), "label");   // no buddy: shown as written

    QStringList found = texts_hiding_ampersands(&window);
    found.sort();
    // Tab texts are reported on the QTabBar inside the QTabWidget, under Qt's own object name for
    // it.
    EXPECT_EQ(found, QStringList({"QCheckBox#box: A & B", "QPushButton#hidden: CẮT & GHÉP",
                                  "QTabBar#qt_tabwidget_tabbar: XEM TRƯỚC & ĐỔI TÊN", "QWidget#: Xoay & Lật"}));
}

namespace {

// Opens what open() opens and, as each modal window shows (one it opens in
// turn too), lists its texts that hide an "&" and closes it.
QStringList hidden_in_modal_windows(const std::function<void()> &open)
{
    QStringList hidden;
    // seen keeps a modal that is slow to close from being scanned and rejected twice.
    QSet<QWidget *> seen;
    QTimer poll;
    poll.setInterval(10);
    // The timer fires inside the nested event loop that a modal runs, which is how the modal is
    // reached while open() is still blocked.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || seen.contains(modal))
            return;
        seen.insert(modal);
        hidden += texts_hiding_ampersands(modal);
        // Rejecting ends that modal's loop; a modal opened from within another becomes active on a
        // later tick and is handled the same way.
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
    });
    poll.start();
    open();
    poll.stop();
    return hidden;
}

// Every page of the window in turn (the guide's inner pages too), with the
// history's cards open.
QString clipped_on_every_page(MainWindow &w)
{
    QString report;
    auto *tabs = named<QTabWidget>(&w, "tab_widget");
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        // Clicking each "Xem chi tiết" button opens the history's cards, so their texts are
        // checked too.
        for (QPushButton *toggle : tabs->widget(i)->findChildren<QPushButton *>())
            if (toggle->text().startsWith(QStringLiteral("Xem chi tiết")))
                toggle->click();
        const auto inner = tabs->widget(i)->findChildren<QTabWidget *>();
        // A tab with no inner tab widget counts as one page; otherwise each page of the first
        // inner tab widget is shown in turn.
        const int pages = inner.isEmpty() ? 1 : inner.front()->count();
        for (int page = 0; page < pages; ++page) {
            if (!inner.isEmpty())
                inner.front()->setCurrentIndex(page);
            pump();
            // Appends each page's findings, so an empty report means nothing was cut on any page
            // visited.
            report += describe(find_clipped_text(&w));
        }
    }
    return report;
}

}  // namespace

class WindowTextClipping : public WindowTest, public ::testing::WithParamInterface<QSize> {};

TEST_P(WindowTextClipping, NoGlyphIsCut)
{
    // showNormal comes first, since a maximized window would not take the requested size.
    w->showNormal();
    w->resize(GetParam());
    pump();
    // The caption under the picture wraps the catalogue's long standard name.
    const QString standard = QStringLiteral("61.Ban_tu_kiem_diem_hang_nam_3_nam_gan_nhat_va_khi_chuyen_sinh_hoat_dang.pdf");
    scan(make_folder({"01 Ly lich nguoi xin vao Dang.pdf", "37 Don xin vao Dang.pdf", "anh the.pdf", standard}));
    auto *table = find<QTableWidget>("table_preview");
    // Selects the row of the file with the long name, so the caption under the picture has to wrap
    // it.
    for (int row = 0; row < table->rowCount(); ++row)
        if (items()[static_cast<size_t>(row)].original_name == standard)
            table->selectRow(row);
    ASSERT_EQ(find<QLabel>("lbl_pdf_info")->text(), standard);
    EXPECT_EQ(clipped_on_every_page(*w), QString());
}

TEST_F(WindowTest, ProposedNameEditorShowsItsUnderscores)
{
    w->showNormal();
    w->resize(1366, 705);
    scan(make_folder({"03 Phieu dang vien ban goc.pdf"}));
    auto *table = find<QTableWidget>("table_preview");
    // Column 4 holds the proposed name; underscores sit below the baseline, so the open editor is
    // checked for cutting them.
    table->editItem(table->item(0, 4));
    pump();
    // The open editor is a QLineEdit inside the table's viewport.
    auto *editor = table->viewport()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "03.Phieu_dang_vien_ban_goc.pdf");
    EXPECT_EQ(describe(find_clipped_text(w.get())), QString());
}

TEST_F(WindowTest, NoButtonTabOrMenuTextHidesAnAmpersand)
{
    // The folder mixes a PNG, a PDF without a code and a real two-page booklet PDF, so the tools
    // have files to act on.
    const QString folder = make_folder({"02 anh.png", "anh the.pdf"});
    const QString pdf = QDir(folder).filePath("01 so ly lich.pdf");
    testutil::write_file(pdf, testutil::make_scans_pdf(testutil::booklet_scans(2, true)));
    // The "*" extension filter lists every file type.
    find<QLineEdit>("txt_extensions")->setText(QStringLiteral("*"));
    scan(folder);
    auto *table = find<QTableWidget>("table_preview");
    const auto select_pdf = [&] {   // the tools take the selected PDF; a rescan clears the selection
        for (int row = 0; row < table->rowCount(); ++row)
            if (items()[static_cast<size_t>(row)].original_path == pdf)
                table->selectRow(row);
    };
    select_pdf();
    ASSERT_EQ(table->selectionModel()->selectedRows().size(), 1);

    QStringList hidden;
    auto *tabs = find<QTabWidget>("tab_widget");
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        hidden += texts_hiding_ampersands(w.get());
    }
    tabs->setCurrentIndex(0);
    // The context menu is built directly from the table actions and checked as a widget.
    hidden += texts_hiding_ampersands(tab().table_actions().build_table_context_menu().get());
    const ScannerSetupGuideDialog guide;
    hidden += texts_hiding_ampersands(&guide);
    // Each tool button must be enabled with the PDF selected, so its modal windows are opened and
    // checked rather than skipped.
    for (const char *name : {"btn_audit_overview", "btn_a3_merge", "btn_booklet", "btn_pdf_mgr", "btn_compress_pdf",
                             "btn_img_to_pdf", "btn_trash", "btn_activity_log", "btn_auto_delete_invalid",
                             "btn_temp_recovery"}) {
        auto *button = find<QPushButton>(QLatin1String(name));
        ASSERT_TRUE(button->isEnabled()) << name;
        hidden += hidden_in_modal_windows([&] { button->click(); });
        // A tool may trigger a rescan, so the test waits for idle and then selects the PDF again.
        ASSERT_TRUE(wait_idle());
        select_pdf();
    }
    EXPECT_EQ(hidden, QStringList());
}

// Four sizes, from the smallest at 980 by 560 up to 1920 by 1017.
INSTANTIATE_TEST_SUITE_P(Sizes, WindowTextClipping,
                         ::testing::Values(QSize(980, 560), QSize(1200, 700), QSize(1366, 705), QSize(1920, 1017)));

/*
 * Tests the activity journal dialog and its two free helpers: activity_type_name, which turns an
 * event code into a display name, and activity_stats_html, which builds the totals line. The
 * fixture gives each test a temporary home, scripted prompts and a logger seeded with five
 * records, newest first; helpers find the table and search box by object name. The tests show that
 * the totals are computed once when the dialog opens, while the table refills from logger.logs
 * whenever the search text changes. They also show that the search is trimmed and case-insensitive
 * and renumbers rows from 1, that the dialog never writes the journal file, and that its recovery
 * button opens the recovery tool over it.
 */
#include "ui/services/activity_log_dialog.h"

#include "ui/services/temp_recovery_tool.h"
#include "ui/services/theme.h"
#include "services/user_prefs_activity.h"
#include "support_gui/gui_helpers.h"
#include "support_gui/text_clipping.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTextDocument>
#include <QTimer>

using guitest::ScriptedPrompts;
using guitest::TempHome;

namespace {

// Column indices in the order of the table's headers: number, time, type, description, count.
enum { COL_NO, COL_TIME, COL_TYPE, COL_DESCRIPTION, COL_COUNT };

// The id copies the time, so records stay distinct as long as their times differ; the type goes
// through set_event_code and the count defaults to 1.
ActivityRecord record(const QString &time, const QString &type, const QString &description, int count = 1)
{
    ActivityRecord r;
    r.id = time;
    r.time = time;
    r.user = QStringLiteral("system");
    r.set_event_code(type);
    r.description = description;
    r.count = count;
    return r;
}

// The text a rich text shows (the frame that gives a label's marks their room adds a line break).
QString plain(const QString &html)
{
    // Rendering through QTextDocument turns the label's HTML into the text a user reads, so
    // entities such as &lt; compare as "<".
    QTextDocument doc;
    doc.setHtml(html);
    return doc.toPlainText().trimmed();
}

class ActivityLogDialogTest : public ::testing::Test {
protected:
    // A fresh home per test makes the journal-file check in NeverWritesTheJournal meaningful.
    TempHome home;
    ScriptedPrompts prompts;
    UserActivityLogger logger{QStringLiteral("system")};

    void SetUp() override
    {
        // Times run strictly downward, and the table rows are expected in this same order. The
        // batch photo record has count 1 but says 12 in its description, and the booklet
        // description contains markup.
        logger.logs = {
            record("2024-05-03 10:00:00", "BATCH_PASSPORT_PHOTO", "Cắt hàng loạt 12 tệp ảnh thẻ"),
            record("2024-05-02 09:30:00", "BATCH_COMPRESS_PDF", "Nén 4 file PDF trong D:/ho_so", 4),
            record("2024-05-01 08:15:00", "RENAME", "Đổi tên 25 file trong thư mục chi_bo_1", 25),
            record("2024-04-30 16:45:00", "BOOKLET", "Tách sổ <b>bold</b> & hàng loạt.pdf", 2),
            record("2024-04-29 07:00:00", "RENAME", "Đổi tên 3 file trong chi_bo_2", 3),
        };
    }

    QTableWidget *table(ActivityLogDialog &dialog)
    {
        // EXPECT rather than ASSERT lets the helper return a pointer; a missing table would then
        // fail again at first use.
        auto *t = dialog.findChild<QTableWidget *>(QStringLiteral("table_logs"));
        EXPECT_NE(t, nullptr);
        return t;
    }
    QLineEdit *search(ActivityLogDialog &dialog)
    {
        auto *e = dialog.findChild<QLineEdit *>(QStringLiteral("txt_search"));
        EXPECT_NE(e, nullptr);
        return e;
    }
    QStringList column(QTableWidget *t, int col)
    {
        QStringList out;
        for (int r = 0; r < t->rowCount(); ++r)
            out << t->item(r, col)->text();
        return out;
    }
};

}  // namespace

TEST(ActivityTypeName, KnownTypesReadableOthersAsCode)
{
    // Matching is exact and case-sensitive: lowercase "rename" and the compression codes have no
    // name and come back as their raw code. Both passport photo codes share one name.
    const std::vector<std::pair<QString, QString>> cases{
        {"RENAME", "🏷️ Đổi tên hàng loạt"},
        {"BOOKLET", "✂ Cắt & Ghép Sổ"},
        {"A3_MERGE", "📰 Ghép Hồ sơ A3"},
        {"PAGE_MGR", "📄 Quản lý trang PDF"},
        {"IMG_TO_PDF", "📷 Ảnh <-> PDF"},
        {"PASSPORT_PHOTO", "📸 Cắt Ảnh Thẻ 3x4"},
        {"BATCH_PASSPORT_PHOTO", "📸 Cắt Ảnh Thẻ 3x4"},
        {"DELETE", "🗑️ Xóa file rác"},
        {"BATCH_COMPRESS_PDF", "BATCH_COMPRESS_PDF"},
        {"BRANCH_COPY_COMPRESS", "BRANCH_COPY_COMPRESS"},
        {"rename", "rename"},
    };
    for (const auto &[type, name] : cases)
        EXPECT_EQ(activity_type_name(record({}, type, {})), name) << type.toStdString();
}

TEST(ActivityStatsHtml, SixSegmentsWithLiteralCaptions)
{
    // Seven totals go in but only six segments come out: total_actions is never shown, and the
    // image/PDF total is printed last regardless of input order.
    const std::vector<std::pair<QString, long long>> stats{
        {"total_renamed", 28}, {"total_booklets", 2},        {"total_a3", 5},      {"total_page_mgr", 7},
        {"total_img_pdf", 3},  {"total_passport_photos", 12}, {"total_actions", 99},
    };
    const QString html = activity_stats_html(stats);
    EXPECT_EQ(plain(html), QStringLiteral("📊 THỐNG KÊ TỔNG QUAN: 🏷️ Chuẩn hóa: 28 file | ✂️ Sổ Lý Lịch: 2 lượt | "
                                          "📰 Ghép A3: 5 bộ | 📄 Quản lý trang: 7 lượt | 📸 Ảnh thẻ 3x4: 12 tấm | "
                                          "📷 Ảnh <-> PDF: 3 bộ"));
    // In the raw HTML the "<->" of the caption is escaped, so it cannot be read as a tag.
    EXPECT_TRUE(html.contains(QStringLiteral("📷 Ảnh &lt;-&gt; PDF:")));
    EXPECT_FALSE(html.contains("99"));
    // Each of the six segments carries its own colour.
    for (const char *colour : {"#10B981", "#7C3AED", "#0891B2", "#D97706", "#E11D48", "#2563EB"})
        EXPECT_TRUE(html.contains(QLatin1String(colour))) << colour;
}

TEST_F(ActivityLogDialogTest, WindowTitleSizeAndParts)
{
    ActivityLogDialog dialog(logger);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("📜 NHẬT KÝ THAO TÁC HỆ THỐNG — VELMORAN"));
    EXPECT_TRUE(dialog.isModal());
    EXPECT_EQ(dialog.minimumSize(), QSize(1180, 480));
    EXPECT_GE(dialog.width(), 1240);
    EXPECT_LE(dialog.width(), 1380);
    EXPECT_GE(dialog.height(), 560);
    EXPECT_LE(dialog.height(), 760);
    // The dialog sets no style sheet of its own, so it takes its look from its parent, as the last
    // test arranges.
    EXPECT_TRUE(dialog.styleSheet().isEmpty());
    EXPECT_EQ(search(dialog)->placeholderText(),
              QStringLiteral("Gõ tên file, đường dẫn thư mục hoặc loại thao tác..."));
    EXPECT_EQ(search(dialog)->objectName(), QStringLiteral("txt_search"));
    QTableWidget *t = table(dialog);
    EXPECT_EQ(t->objectName(), QStringLiteral("table_logs"));
    QStringList headers;
    for (int c = 0; c < t->columnCount(); ++c)
        headers << t->horizontalHeaderItem(c)->text();
    EXPECT_EQ(headers, (QStringList{"STT", "Thời Gian", "Loại Thao Tác", "Mô Tả Chi Tiết Thao Tác", "Số Lượng"}));
}

TEST_F(ActivityLogDialogTest, StatisticsLineIsTakenOnceAtOpening)
{
    ActivityLogDialog dialog(logger);
    auto *label = dialog.findChild<QLabel *>(QStringLiteral("lbl_stats"));
    ASSERT_NE(label, nullptr);
    // Compression adds to no total; the batch photo record counts 12 from its description.
    const QString text = plain(label->text());
    // 28 is the two RENAME counts, 25 + 3; the booklet total 2 is that record's count. The photo
    // total is 12, taken from the description rather than the count of 1; no image/PDF record
    // means 0.
    EXPECT_TRUE(text.contains(QStringLiteral("🏷️ Chuẩn hóa: 28 file"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("✂️ Sổ Lý Lịch: 2 lượt")));
    EXPECT_TRUE(text.contains(QStringLiteral("📸 Ảnh thẻ 3x4: 12 tấm")));
    EXPECT_TRUE(text.contains(QStringLiteral("📷 Ảnh <-> PDF: 0 bộ")));

    // A record added after opening, then a search set and cleared, forces a table refill while the
    // totals label stays as it was.
    logger.logs.push_back(record("2024-04-01 00:00:00", "RENAME", "later", 100));
    search(dialog)->setText(QStringLiteral("x"));
    search(dialog)->clear();
    EXPECT_EQ(plain(label->text()), text);
    EXPECT_EQ(table(dialog)->rowCount(), 6);  // the table follows the journal at each refill
}

TEST_F(ActivityLogDialogTest, RowsShowNamesAndCorrectedCounts)
{
    ActivityLogDialog dialog(logger);
    QTableWidget *t = table(dialog);
    EXPECT_EQ(column(t, COL_NO), (QStringList{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(column(t, COL_TIME).first(), QStringLiteral("2024-05-03 10:00:00"));
    EXPECT_EQ(column(t, COL_TYPE), (QStringList{"📸 Cắt Ảnh Thẻ 3x4", "BATCH_COMPRESS_PDF", "🏷️ Đổi tên hàng loạt",
                                                "✂ Cắt & Ghép Sổ", "🏷️ Đổi tên hàng loạt"}));
    // The first row shows 12, not its stored count of 1, so the count column uses the same
    // correction as the totals.
    EXPECT_EQ(column(t, COL_COUNT), (QStringList{"12", "4", "25", "2", "3"}));
    // Markup in a description is shown as it is written.
    EXPECT_EQ(t->item(3, COL_DESCRIPTION)->text(), QStringLiteral("Tách sổ <b>bold</b> & hàng loạt.pdf"));
    EXPECT_TRUE(t->item(0, COL_COUNT)->font().bold());
    EXPECT_TRUE(t->item(0, COL_TYPE)->font().bold());
    EXPECT_EQ(t->item(0, COL_COUNT)->font().pointSize(), 9);
    EXPECT_EQ(t->item(0, COL_NO)->textAlignment(), int(Qt::AlignCenter));
    // Descriptions can be read but not edited in place.
    EXPECT_FALSE(t->item(0, COL_DESCRIPTION)->flags() & Qt::ItemIsEditable);
}

TEST_F(ActivityLogDialogTest, SearchFiltersAndRenumbers)
{
    struct Case {
        const char *text;
        QStringList times;
    };
    // The description and time match too. "hàng loạt" finds the photo and booklet descriptions,
    // and its upper-case form finds the same, so case folding covers Vietnamese letters. A display
    // name such as "đổi tên hàng loạt" finds nothing, and empty text brings back all five.
    const std::vector<Case> cases{
        {"rename", {"2024-05-01 08:15:00", "2024-04-29 07:00:00"}},  // the type code is searched
        {"  RENAME ", {"2024-05-01 08:15:00", "2024-04-29 07:00:00"}},
        {"hàng loạt", {"2024-05-03 10:00:00", "2024-04-30 16:45:00"}},  // not the display names
        {"HÀNG LOẠT", {"2024-05-03 10:00:00", "2024-04-30 16:45:00"}},
        {"d:/ho_so", {"2024-05-02 09:30:00"}},
        {"2024-04", {"2024-04-30 16:45:00", "2024-04-29 07:00:00"}},
        {"<b>", {"2024-04-30 16:45:00"}},
        {"đổi tên hàng loạt", {}},
        {"", {"2024-05-03 10:00:00", "2024-05-02 09:30:00", "2024-05-01 08:15:00", "2024-04-30 16:45:00",
              "2024-04-29 07:00:00"}},
    };
    ActivityLogDialog dialog(logger);
    QTableWidget *t = table(dialog);
    // Each setText replaces the previous filter instead of narrowing it further.
    for (const Case &c : cases) {
        search(dialog)->setText(QString::fromUtf8(c.text));
        EXPECT_EQ(column(t, COL_TIME), c.times) << c.text;
        QStringList numbers;
        for (int i = 1; i <= c.times.size(); ++i)
            numbers << QString::number(i);
        // Row numbers restart at 1 for every filtered result rather than keeping the record's
        // original position.
        EXPECT_EQ(column(t, COL_NO), numbers) << c.text;
    }
}

TEST_F(ActivityLogDialogTest, EmptyJournalShowsZerosAndNoRows)
{
    // With no records at all, the table is empty and every segment of the totals line reads 0.
    logger.logs.clear();
    ActivityLogDialog dialog(logger);
    EXPECT_EQ(table(dialog)->rowCount(), 0);
    EXPECT_EQ(plain(dialog.findChild<QLabel *>(QStringLiteral("lbl_stats"))->text()),
              QStringLiteral("📊 THỐNG KÊ TỔNG QUAN: 🏷️ Chuẩn hóa: 0 file | ✂️ Sổ Lý Lịch: 0 lượt | "
                             "📰 Ghép A3: 0 bộ | 📄 Quản lý trang: 0 lượt | 📸 Ảnh thẻ 3x4: 0 tấm | "
                             "📷 Ảnh <-> PDF: 0 bộ"));
}

TEST_F(ActivityLogDialogTest, NeverWritesTheJournal)
{
    // The dialog is built, searched and destroyed inside the scope below, so neither its work nor
    // its destructor may create this file.
    const QString journal = QDir::homePath() + "/.velmoran_activity/activity_shared.json";
    {
        ActivityLogDialog dialog(logger);
        search(dialog)->setText(QStringLiteral("rename"));
    }
    EXPECT_FALSE(QFileInfo::exists(journal));
}

TEST_F(ActivityLogDialogTest, RecoveryButtonOpensTheToolWithoutFolderOverTheDialog)
{
    ActivityLogDialog dialog(logger);
    QString seen_folder = QStringLiteral("<not opened>");
    QWidget *seen_parent = nullptr;
    // A repeating timer polls every 10 ms because the recovery tool only opens after the click;
    // ticks that find no recovery dialog as the active modal widget do nothing.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto *tool = qobject_cast<TempRenameRecoveryDialog *>(QApplication::activeModalWidget());
        if (!tool)
            return;
        seen_folder = guitest::child<QLineEdit>(*tool, "txt_folder")->text();
        seen_parent = tool->parentWidget();
        tool->reject();
    });
    closer.start(10);
    auto *button = dialog.findChild<QPushButton *>(QStringLiteral("btn_recovery"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("🚑 Cứu Hộ / Khôi Phục File Tên Tạm (__temp_rename...)"));
    button->click();
    // Stopping the timer before the checks keeps stray ticks from running once the tool has
    // closed.
    closer.stop();
    // An empty folder field shows that the tool was opened without a folder.
    EXPECT_EQ(seen_folder, QString());
    EXPECT_EQ(seen_parent, &dialog);
    // Once the tool closes, no TempRenameRecoveryDialog is left among the dialog's children.
    EXPECT_TRUE(dialog.findChildren<TempRenameRecoveryDialog *>().isEmpty());
}

// Shown as the program shows it, under the main window's style: every text
// whole, every control within the window; "Đóng" closes it.
TEST_F(ActivityLogDialogTest, ShownWholeAndClosedByItsButton)
{
    QWidget main_window;
    main_window.setStyleSheet(STYLE_SHEET());
    // A parent carrying the main style sheet makes the dialog render as it does in the program.
    ActivityLogDialog dialog(logger, &main_window);
    dialog.show();
    // Pumping events lets the layout settle before text clipping and control squeezing are
    // measured.
    guitest::pump(50);
    EXPECT_EQ(clipped_text_after_layout(&dialog), QString());
    EXPECT_EQ(squeezed_widgets(&dialog), QStringList());
    for (const char *name : {"lbl_stats", "txt_search", "table_logs", "btn_recovery", "btn_close"}) {
        auto *control = dialog.findChild<QWidget *>(QString::fromLatin1(name));
        ASSERT_NE(control, nullptr) << name;
        EXPECT_TRUE(control->isVisible()) << name;
        // Controls sit inside nested layouts, so their position is mapped into the dialog's
        // coordinates before the containment check.
        EXPECT_TRUE(dialog.rect().contains(QRect(control->mapTo(&dialog, QPoint(0, 0)), control->size()))) << name;
    }
    auto *button = dialog.findChild<QPushButton *>(QStringLiteral("btn_close"));
    EXPECT_EQ(button->text(), QStringLiteral("Đóng"));
    button->click();
    // Clicking "Đóng" hides the dialog.
    EXPECT_FALSE(dialog.isVisible());
}

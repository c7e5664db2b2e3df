/*
 * Tests two text parsers and the information tabs of the main window, which are built only when
 * first opened. Table-driven cases feed small HTML snippets through a QTextDocument into
 * guide_cards, and plain text into parse_change_log, checking which blocks become headings and
 * which become bodies or changes. The program's own guide and change-log texts then go through the
 * same parsers. A fixture opens tabs 2, 3 and 4 by index, checks that their cards, labels and
 * buttons appear only once a tab is made current, and compares what the widgets show with what the
 * parsers return.
 */
#include "base/version.h"
#include "support_gui/window_fixture.h"
#include "ui/main/guide_documents.h"
#include "ui/main/info_cards.h"
#include "ui/main/main_window.h"

#include <gtest/gtest.h>

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>

using namespace guitest;

namespace {

// Builds a throwaway QTextDocument from the HTML so guide_cards walks the same block structure Qt
// builds from that markup.
std::vector<GuideCard> cards_of(const QString &html)
{
    QTextDocument document;
    document.setHtml(html);
    return guide_cards(document);
}

// Keeps only the headings, in card order, so a whole guide's sections can be compared with one
// EXPECT_EQ against a QStringList.
QStringList headings(const std::vector<GuideCard> &cards)
{
    QStringList out;
    for (const GuideCard &card : cards)
        out << card.heading;
    return out;
}

// One row of the GuideWalk table: name feeds SCOPED_TRACE, and expected holds the headings and
// bodies in order.
struct WalkCase {
    const char *name;
    QString html;
    std::vector<GuideCard> expected;
};

// The texts of the plain labels of a widget, in layout order.
QStringList label_texts(const QWidget *widget)
{
    QStringList out;
    // findChildren searches recursively, so labels inside nested frames and sub-pages are included
    // too.
    for (const QLabel *label : widget->findChildren<QLabel *>())
        out << label->text();
    return out;
}

// Change lines are told apart from a card's other labels only by the bullet and two spaces at the
// start of their text; a label without that exact prefix is not counted.
QList<QLabel *> change_labels(const QFrame *card)
{
    QList<QLabel *> out;
    for (QLabel *label : card->findChildren<QLabel *>())
        if (label->text().startsWith(QStringLiteral("•  ")))
            out << label;
    return out;
}

}  // namespace

TEST(GuideWalk, CasesTable)
{
    // Each case isolates one rule of the walk. In the bold case there is no h1 or h2: the first
    // bold paragraph is dropped like a title, the second opens card A, and a1 becomes its only
    // body.
    const std::vector<WalkCase> cases = {
        {"title skipped, sections kept",
         "<h1>Title</h1><h2>A</h2><p>a1</p><ul><li>a2</li></ul><h2>B</h2><p>b1</p>",
         {{"A", {"a1", "a2"}}, {"B", {"b1"}}}},
        {"paragraphs before the first card dropped",
         "<h1>Title</h1><p>intro</p><ul><li>intro item</li></ul><h2>A</h2><p>a1</p>",
         {{"A", {"a1"}}}},
        {"a bold paragraph is a heading", "<p><b>Title</b></p><p><b>A</b></p><p>a1</p>", {{"A", {"a1"}}}},
        {"line breaks kept inside one item, blanks trimmed",
         "<h1>T</h1><h2>  A  </h2><ul><li>  one<br>two  </li></ul>",
         {{"A", {"one\ntwo"}}}},
        {"empty paragraphs skipped", "<h1>T</h1><h2>A</h2><p> </p><p></p><p>a1</p>", {{"A", {"a1"}}}},
        {"a list item starting in bold is a body text",
         "<h1>T</h1><h2>A</h2><ul><li><b>Note:</b> text</li></ul>",
         {{"A", {"Note: text"}}}},
        {"only a title gives no card", "<h1>T</h1><p>x</p>", {}},
    };
    for (const WalkCase &c : cases) {
        // Tags every failure inside the loop with the case name, since all cases share one test.
        SCOPED_TRACE(c.name);
        const std::vector<GuideCard> got = cards_of(c.html);
        // ASSERT returns from the whole test, so a size mismatch also skips later cases; it keeps
        // the index loop below from reading past either vector.
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].heading, c.expected[i].heading);
            EXPECT_EQ(got[i].bodies, c.expected[i].bodies);
        }
    }
}

TEST(GuideWalk, UserGuideHasItsTenSections)
{
    const QStringList expected = {
        "🌟 QUY TRÌNH 0: TRUNG TÂM KIỂM TRA & RÀ SOÁT TỔNG QUAN ALL-IN-ONE (1-CLICK TỰ ĐỘNG SỬA LỖI & XUẤT BÁO CÁO)",
        "🔹 QUY TRÌNH 1: ĐỔI TÊN & CHUẨN HÓA HÀNG LOẠT FILE THEO CÔNG VĂN 7402 (NGUYÊN TỬ CHỐNG TREO)",
        "⚡ QUY TRÌNH 2: NÉN & GIẢM DUNG LƯỢNG PDF (CHUẨN CSDL 4.0)",
        "🟢 QUY TRÌNH 3: CẮT & GHÉP CHỈ ĐỊNH SỔ LÝ LỊCH & GHÉP HỒ SƠ A3",
        "📑 QUY TRÌNH 4: QUẢN LÝ & CHỈNH SỬA TRANG PDF (PDF PAGE MANAGER)",
        "🖼️ QUY TRÌNH 5: CHUYỂN ĐỔI HÀNG LOẠT ẢNH THÀNH FILE PDF (IMAGE TO PDF CONVERTER)",
        "📸 QUY TRÌNH 6: CẮT & XỬ LÝ ẢNH THẺ 3x4 CHUẨN HỒ SƠ ĐẢNG VIÊN (AI COMPUTER VISION)",
        "🗑️ QUY TRÌNH 7: QUẢN LÝ THÙNG RÁC & NHẬT KÝ THAO TÁC HỆ THỐNG",
        "🟣 QUY TRÌNH 8: QUẢN LÝ BỘ QUY TẮC TIÊU CHUẨN 104 TIÊU CHÍ",
        "💡 LOGIC NHẬN DIỆN MÃ SỐ & CHUẨN HÓA TÊN FILE",
    };
    const std::vector<GuideCard> cards = cards_of(user_guide_html());
    EXPECT_EQ(headings(cards), expected);
    // A section with no body fails here, and the message names its heading.
    for (const GuideCard &card : cards)
        EXPECT_FALSE(card.bodies.isEmpty()) << card.heading.toStdString();
}

TEST(GuideWalk, ScannerGuideHasItsFourSections)
{
    const QStringList expected = {
        "⚙️ CẤU HÌNH THÔNG SỐ CÀI ĐẶT CHUNG TRÊN PHẦN MỀM SCAN",
        "📌 DÒNG MÁY HP SCANJET PRO 3000 S3, S4:",
        "📌 DÒNG MÁY HP SCANJET PRO 3600 F1:",
        "📌 DÒNG MÁY SCAN RICOH IM 8000:",
    };
    // Only the headings are checked for the scanner guide; its bodies are not.
    EXPECT_EQ(headings(cards_of(scanner_guide_html())), expected);
}

TEST(ChangeLogParse, CasesTable)
{
    struct Case {
        const char *name;
        QString text;
        std::vector<VersionEntry> expected;
    };
    // A heading is a line that starts with the entry prefix; lines before the first heading are
    // dropped, blank lines are skipped, and headings and changes are trimmed. In the first case "
    // b2  " becomes "b2" under entry v2.
    const std::vector<Case> cases = {
        {"lines before the first entry dropped", "Title\nintro\nPhiên bản v2 — B\nb1\n  b2  \nPhiên bản v1 — A\na1",
         {{"Phiên bản v2 — B", {"b1", "b2"}}, {"Phiên bản v1 — A", {"a1"}}}},
        {"blank lines skipped, heading trimmed", "  Phiên bản v3 — C  \n\n   \nc1\n", {{"Phiên bản v3 — C", {"c1"}}}},
        {"an entry without changes", "Phiên bản v4\nPhiên bản v3 — C", {{"Phiên bản v4", {}}, {"Phiên bản v3 — C", {}}}},
        {"a line merely containing the start is a change", "Phiên bản v1 — A\nxem Phiên bản v0",
         {{"Phiên bản v1 — A", {"xem Phiên bản v0"}}}},
        {"no entry at all", "Title\nline", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<VersionEntry> got = parse_change_log(c.text);
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].heading, c.expected[i].heading);
            EXPECT_EQ(got[i].changes, c.expected[i].changes);
        }
    }
}

TEST(ChangeLogParse, HeadingSplitsAtTheFirstDash)
{
    struct Case {
        QString heading, label, title;
    };
    // The label is the text before the first long dash and the title the text after it, so the
    // v5.6 title keeps its second dash. Without a long dash, both are the whole heading; a double
    // hyphen does not count as one.
    const std::vector<Case> cases = {
        {"Phiên bản v5.6 — Đổi tên — an toàn", "Phiên bản v5.6", "Đổi tên — an toàn"},
        {"Phiên bản v1.0", "Phiên bản v1.0", "Phiên bản v1.0"},
        {"Phiên bản v2.0 -- không phải gạch dài", "Phiên bản v2.0 -- không phải gạch dài",
         "Phiên bản v2.0 -- không phải gạch dài"},
    };
    for (const Case &c : cases) {
        // Built with no changes, since label and title depend only on the heading.
        const VersionEntry entry{c.heading, {}};
        EXPECT_EQ(entry.label(), c.label);
        EXPECT_EQ(entry.title(), c.title);
    }
}

// The program's own history as the parse reads it: every heading a version
// label with a title, every entry with its changes, newest first, the first
// the version running.
TEST(ChangeLogParse, ProgramChangeLogEntriesAreWholeAndNewestFirst)
{
    QTextDocument document;
    document.setHtml(change_log_html());
    // The change log is HTML, so it is turned into plain text first; parse_change_log works on
    // lines.
    const std::vector<VersionEntry> entries = parse_change_log(document.toPlainText());
    ASSERT_GE(entries.size(), 2u);
    // The newest entry must name the version the program is built with.
    EXPECT_EQ(entries.front().label(), QStringLiteral("Phiên bản v" VELMORAN_VERSION));

    // The label must be the prefix followed by dotted digits and nothing else; for "v4.8" capture
    // 1 is "4.8".
    const QRegularExpression label_form(QStringLiteral("^Phiên bản v([0-9]+(?:\\.[0-9]+)*)$"));
    std::vector<int> newer;
    for (const VersionEntry &entry : entries) {
        SCOPED_TRACE(entry.heading.toStdString());
        const QRegularExpressionMatch match = label_form.match(entry.label());
        ASSERT_TRUE(match.hasMatch());
        // A title that differs from the label proves the heading has a long dash and a title after
        // it.
        EXPECT_NE(entry.title(), entry.label());
        EXPECT_FALSE(entry.changes.isEmpty());
        std::vector<int> version;
        for (const QString &part : match.captured(1).split(u'.'))
            version.push_back(part.toInt());
        // Padding with zeros makes "4.8" into {4, 8, 0}. std::vector compares lexicographically,
        // so {4, 10, 0} ranks above {4, 9, 0}, which a string comparison would get wrong.
        version.resize(3);
        if (!newer.empty())
            EXPECT_LT(version, newer);
        newer = version;
    }

    // A few entries as written.
    const auto entry = [&](const QString &label) {
        const auto it = std::find_if(entries.begin(), entries.end(),
                                     [&](const VersionEntry &e) { return e.label() == label; });
        // A missing label gives a default VersionEntry, so the checks below fail on empty values
        // instead of dereferencing end().
        return it == entries.end() ? VersionEntry{} : *it;
    };
    const VersionEntry v48 = entry(QStringLiteral("Phiên bản v4.8"));
    EXPECT_EQ(v48.title(), QStringLiteral("Loại trừ mã khi đổi tên"));
    EXPECT_EQ(v48.changes, (QStringList{"Loại trừ mã khi đổi tên hàng loạt.", "Ghi nhớ các cài đặt.",
                                        "Thống nhất kiểu ô đánh dấu."}));
    // The oldest entry comes last.
    EXPECT_EQ(entries.back().heading, QStringLiteral("Phiên bản v1.0 — Phiên bản đầu tiên"));
    EXPECT_EQ(entries.back().changes,
              QStringList{QStringLiteral("Chương trình đổi tên đầu tiên, có xem trước và hoàn tác.")});
}

// home is declared before w, so it is constructed before the window and destroyed after it.
class InfoTabsTest : public ::testing::Test {
protected:
    // The page opened as a user opens it: its tab made current.
    QWidget *page(int index)
    {
        auto *tabs = named<QTabWidget>(&w, "tab_widget");
        // Making the tab current is what builds the page; widget(index) alone returns it still
        // empty, as the next test shows.
        tabs->setCurrentIndex(index);
        return tabs->widget(index);
    }
    TempHome home;
    MainWindow w;
};

// The guide and the history are made when first opened, not with the window.
TEST_F(InfoTabsTest, GuideAndHistoryAreMadeWhenFirstOpened)
{
    auto *tabs = named<QTabWidget>(&w, "tab_widget");
    EXPECT_TRUE(tabs->widget(2)->findChildren<QFrame *>("guide_section_card").isEmpty());
    EXPECT_TRUE(tabs->widget(3)->findChildren<QFrame *>("history_version_card").isEmpty());
    // Opening tab 2 builds only its own page; tab 3 stays empty until it is opened in turn.
    EXPECT_FALSE(page(2)->findChildren<QFrame *>("guide_section_card").isEmpty());
    EXPECT_TRUE(tabs->widget(3)->findChildren<QFrame *>("history_version_card").isEmpty());
    EXPECT_EQ(page(3)->findChildren<QFrame *>("history_version_card").size(), 33);
}

// The information page too; its recovery button is there and connected before.
TEST_F(InfoTabsTest, ContactPageIsMadeWhenFirstOpened)
{
    auto *tabs = named<QTabWidget>(&w, "tab_widget");
    EXPECT_TRUE(tabs->widget(4)->findChildren<QLabel *>().isEmpty());
    // The recovery button is reachable from the window before tab 4 is built, and already enabled.
    auto *recovery = named<QPushButton>(&w, "btn_temp_recovery");
    EXPECT_TRUE(recovery->isEnabled());
    EXPECT_TRUE(label_texts(page(4)).contains(QStringLiteral("🎯 CHỈ ĐẠO:")));
    EXPECT_TRUE(recovery->isVisibleTo(page(4)));
    // After building, the page holds exactly one button, and it is that same object.
    EXPECT_EQ(page(4)->findChildren<QPushButton *>(), QList<QPushButton *>{recovery});
}

TEST_F(InfoTabsTest, GuideTabPagesAndCards)
{
    // The guide tab nests its own QTabWidget with three sub-pages.
    auto *pages = page(2)->findChild<QTabWidget *>();
    ASSERT_NE(pages, nullptr);
    ASSERT_EQ(pages->count(), 3);
    EXPECT_EQ(pages->tabText(0), "📘 HƯỚNG DẪN SỬ DỤNG PHẦN MỀM");
    EXPECT_EQ(pages->tabText(1), "🖨️ HƯỚNG DẪN SETTING MÁY IN / SCAN");
    EXPECT_EQ(pages->tabText(2), "LƯU Ý TỪ NHÀ PHÁT TRIỂN");

    const auto user_cards = pages->widget(0)->findChildren<QFrame *>("guide_section_card");
    ASSERT_EQ(user_cards.size(), 10);
    // Ties the widgets to the parser: the first card's first label is the first heading
    // guide_cards returns for the user guide.
    EXPECT_EQ(label_texts(user_cards[0]).first(), cards_of(user_guide_html()).front().heading);
    EXPECT_TRUE(label_texts(pages->widget(0)).contains("HƯỚNG DẪN SỬ DỤNG PHẦN MỀM"));

    QWidget *scanner = pages->widget(1);
    EXPECT_EQ(scanner->findChildren<QFrame *>("guide_section_card").size(), 4);
    const QStringList scanner_texts = label_texts(scanner);
    EXPECT_TRUE(scanner_texts.contains("Ảnh hướng dẫn máy scan"));
    EXPECT_TRUE(scanner_texts.contains(
        "📍 HP 3000: Bìa úp | HP 3600: Bìa ngửa (chữ vào trước) | RICOH IM 8000: Bìa ngửa (chữ bên phải)"));

    // The third sub-page is a read-only QTextEdit rather than cards.
    auto *note = qobject_cast<QTextEdit *>(pages->widget(2));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isReadOnly());
    EXPECT_EQ(note->document()->documentMargin(), 18);
    const QString text = note->toPlainText();
    // The literals are UTF-8 bytes, so they are converted explicitly before the search.
    for (const char *line : {"Lưu ý từ nhà phát triển", "Quyền riêng tư của bạn", "Sao lưu để yên tâm sử dụng",
                             "Về kết quả xử lý", "Cảm ơn bạn đã tin dùng VELMORAN."})
        EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line;
}

TEST_F(InfoTabsTest, HistoryCardsExpandAndCollapse)
{
    const auto cards = page(3)->findChildren<QFrame *>("history_version_card");
    ASSERT_EQ(cards.size(), 33);

    // The first card is the newest: it has the badge and the accent color, has no toggle button,
    // and shows all its changes.
    const QStringList first = label_texts(cards[0]);
    EXPECT_TRUE(first.contains("MỚI NHẤT"));
    // The newest entry is the version running.
    EXPECT_TRUE(first.contains("Phiên bản v" VELMORAN_VERSION));
    EXPECT_TRUE(cards[0]->styleSheet().contains("#2563EB"));
    EXPECT_TRUE(cards[0]->findChildren<QPushButton *>().isEmpty());
    for (QLabel *change : change_labels(cards[0]))
        EXPECT_TRUE(change->isVisibleTo(cards[0]));

    // Every older card starts collapsed and has one toggle; two clicks bring back both the text
    // and the hidden state. Only the first change label is checked.
    for (int i = 1; i < cards.size(); ++i) {
        SCOPED_TRACE(i);
        QFrame *card = cards[i];
        EXPECT_FALSE(label_texts(card).contains("MỚI NHẤT"));
        EXPECT_FALSE(card->styleSheet().contains("#2563EB"));
        const auto changes = change_labels(card);
        ASSERT_FALSE(changes.isEmpty());
        auto *toggle = card->findChild<QPushButton *>();
        ASSERT_NE(toggle, nullptr);
        EXPECT_EQ(toggle->text(), "Xem chi tiết  ▾");
        // A screen reader tells the cards' buttons apart by their version.
        EXPECT_TRUE(label_texts(card).contains(toggle->accessibleDescription()));
        EXPECT_TRUE(toggle->accessibleDescription().startsWith("Phiên bản v")) << toggle->accessibleDescription().toStdString();
        EXPECT_FALSE(changes[0]->isVisibleTo(card));
        toggle->click();
        EXPECT_EQ(toggle->text(), "Thu gọn  ▴");
        EXPECT_TRUE(changes[0]->isVisibleTo(card));
        toggle->click();
        EXPECT_EQ(toggle->text(), "Xem chi tiết  ▾");
        EXPECT_FALSE(changes[0]->isVisibleTo(card));
    }
}

TEST_F(InfoTabsTest, ContactTabRowsAndRecoveryButton)
{
    const QStringList texts = label_texts(page(4));
    // The version label has two spaces before the "v".
    for (const char *label : {"VELMORAN  v" VELMORAN_VERSION, "🎯 CHỈ ĐẠO:", "🚀 TRIỂN KHAI:", "💻 PHÁT TRIỂN PHẦN MỀM:",
                              "📞 LIÊN HỆ HỖ TRỢ:", "🛡️ BẢO MẬT & AN TOÀN:", "🤝 Ý NGHĨA & CHIA SẺ:",
                              "🛠️ TIỆN ÍCH HỖ TRỢ:",
                              "Giải pháp tự động hóa quy trình số hóa Hồ sơ Đảng viên theo Công văn 7402-CV/BTCTW"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(label))) << label;
    const auto buttons = page(4)->findChildren<QPushButton *>();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons[0]->text(), "🚑 Mở Công Cụ Cứu Hộ Tệp Tên Tạm (__temp_rename...)");
    EXPECT_TRUE(buttons[0]->isEnabled());
}

#include "support_gui/gui_helpers.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>

using namespace guitest;

TEST(Prompts, ScriptedAnswersAndRecords)
{
    ScriptedPrompts script;
    script.answer_standard(QMessageBox::No);
    EXPECT_EQ(prompts::question(nullptr, "T", "Q?"), QMessageBox::No);
    // Empty queue: the box's default.
    EXPECT_EQ(prompts::question(nullptr, "T2", "Q2?", QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes),
              QMessageBox::Yes);
    script.files.push_back({"/tmp/a.pdf", "/tmp/b.pdf"});
    EXPECT_EQ(prompts::open_files(nullptr, "Chọn", "/tmp", "PDF (*.pdf)").size(), 2);
    EXPECT_TRUE(prompts::save_file(nullptr, "Lưu", "/tmp", "").isEmpty());
    EXPECT_TRUE(prompts::open_path("/tmp/x"));
    EXPECT_EQ(script.titles(), (QStringList{"T", "T2"}));
    ASSERT_EQ(script.file_requests.size(), 2);
    EXPECT_EQ(script.file_requests[1].kind, prompts::FileDialogKind::SaveFile);
    EXPECT_EQ(script.opened_paths, QStringList{"/tmp/x"});
}

TEST(Prompts, DefaultSuffixIsAddedOnlyWhenTheNameLacksIt)
{
    const struct {
        const char *chosen;
        const char *expected;
    } cases[] = {
        {"/d/Tep", "/d/Tep.pdf"},
        {"/d/Tep.pdf", "/d/Tep.pdf"},
        {"/d/Tep.PDF", "/d/Tep.PDF"},
        {"/d/Tep.Pdf", "/d/Tep.Pdf"},
        {"/d/bao.cao.v2", "/d/bao.cao.v2.pdf"},
        {"/d/Tep.pdf.txt", "/d/Tep.pdf.txt.pdf"},
        {"/d/pdf", "/d/pdf.pdf"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(prompts::with_default_suffix(QString::fromUtf8(c.chosen), "pdf"), QString::fromUtf8(c.expected))
            << c.chosen;
}

TEST(Prompts, SaveWithSuffixAsksAboutTheFileThatWillBeWritten)
{
    QTemporaryDir dir;
    const QString taken = dir.filePath("Tep.pdf");
    QFile file(taken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ScriptedPrompts script;

    // A new name is taken without a question, with the suffix.
    script.files.push_back({dir.filePath("Moi")});
    EXPECT_EQ(prompts::save_file_with_suffix(nullptr, "Lưu", "Tep.pdf", "PDF Files (*.pdf)", "pdf"),
              dir.filePath("Moi.pdf"));
    EXPECT_TRUE(script.messages.isEmpty());
    ASSERT_EQ(script.file_requests.size(), 1);
    EXPECT_FALSE(script.file_requests[0].confirm_overwrite);   // the dialog itself must not ask about "Moi"

    // "Tep" stands for the existing Tep.pdf: the question names it; No asks again, Yes takes it.
    script.files.push_back({dir.filePath("Tep")});
    script.files.push_back({dir.filePath("Tep")});
    script.answer_standard(QMessageBox::No);
    script.answer_standard(QMessageBox::Yes);
    EXPECT_EQ(prompts::save_file_with_suffix(nullptr, "Lưu", "x.pdf", "PDF Files (*.pdf)", "pdf"), taken);
    ASSERT_EQ(script.messages.size(), 2);
    EXPECT_TRUE(script.messages[0].text.contains("'Tep.pdf'")) << script.messages[0].text.toStdString();
    EXPECT_EQ(script.messages[0].default_standard, QMessageBox::No);
    ASSERT_EQ(script.file_requests.size(), 3);
    EXPECT_EQ(script.file_requests[2].directory, taken);   // asked again on the name in question

    // No, then a cancelled dialog: nothing is chosen.
    script.files.push_back({dir.filePath("Tep")});
    script.answer_standard(QMessageBox::No);
    EXPECT_TRUE(prompts::save_file_with_suffix(nullptr, "Lưu", "x.pdf", "", "pdf").isEmpty());
}

TEST(TempHomeTest, SettingsFollowTheTemporaryHome)
{
    QString first;
    {
        TempHome home;
        QSettings("Velmoran", "Probe").setValue("k", 1);
        first = home.path();
        EXPECT_TRUE(QFile::exists(home.path() + "/.config/Velmoran/Probe.conf"));
    }
    TempHome second;
    EXPECT_NE(second.path(), first);
    EXPECT_FALSE(QSettings("Velmoran", "Probe").contains("k"));
}

namespace {

const QRect kLaptopScreen(0, 0, 1366, 768);
// The window manager's title bar and borders around a box.
constexpr int kTitleBar = 40;

// "• 01.Ly_lich…pdf: …" lines, each about width characters.
QString listed_lines(int count, int width)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i) {
        QString line = QStringLiteral("• %1.Ban_tu_kiem_diem_hang_nam_3_nam_gan_nhat.pdf: đã đổi tên theo chuẩn 7402")
                           .arg(i, 2, 10, QChar(u'0'));
        while (line.size() < width)
            line += QStringLiteral(" (Chi bộ 3 - Trường THCS Nguyễn Du / 079080012345_Lý Văn Phúc)");
        lines << line.left(width);
    }
    return lines.join(u'\n');
}

// What the box shows of its text: its label's, then its list's.
QString shown_text(const QMessageBox &box)
{
    const auto *list = box.findChild<QPlainTextEdit *>(QStringLiteral("msgbox_list"));
    if (!list)
        return box.text();
    return box.text().isEmpty() ? list->toPlainText() : box.text() + u'\n' + list->toPlainText();
}

int bold_width(const QWidget &widget, const QString &text)
{
    QFont font = widget.font();
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(text);
}

}  // namespace

// However long its text, a box fits a 1366 x 768 screen with its buttons in
// view: a text too tall keeps its first line, the rest scrolls in a list under
// it; and a box is wide enough for its title beside the title bar's buttons.
TEST(PromptBoxes, FitALaptopScreenWithTheirWholeTextAndTitle)
{
    const QString head = QStringLiteral("🎉 Đã tự động sửa 200 lỗi cho hồ sơ '079080012345_Lý Văn Phúc':");
    const struct {
        const char *name;
        QString title;
        QString text;
        bool listed;
    } cases[] = {
        {"short", QStringLiteral("Kết quả đổi tên"), QStringLiteral("Đã thực hiện xong!\n- Thành công: 3 file\n- Lỗi/Bỏ qua: 0 file"),
         false},
        {"two hundred lines", QStringLiteral("Sửa Nhanh Thành Công"), head + u'\n' + listed_lines(200, 90), true},
        {"thirty long lines", QStringLiteral("1-Click chưa sửa hết"), head + u'\n' + listed_lines(30, 400), true},
        {"one long line", QStringLiteral("Lỗi"), listed_lines(1, 20000), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        prompts::Message message;
        message.title = c.title;
        message.text = c.text;
        const std::unique_ptr<QMessageBox> box = prompts::make_box(nullptr, message, kLaptopScreen);
        box->show();
        pump();
        EXPECT_LE(box->width(), kLaptopScreen.width());
        EXPECT_LE(box->height() + kTitleBar, kLaptopScreen.height()) << box->height();
        EXPECT_GE(box->width(), bold_width(*box, c.title) + 100);
        const QList<QAbstractButton *> buttons = box->buttons();
        ASSERT_EQ(buttons.size(), 1);
        EXPECT_TRUE(box->rect().contains(QRect(buttons[0]->mapTo(box.get(), QPoint()), buttons[0]->size())));
        EXPECT_EQ(box->findChild<QPlainTextEdit *>(QStringLiteral("msgbox_list")) != nullptr, c.listed);
        EXPECT_EQ(shown_text(*box), c.text);
    }
}

// Shown for real, the box fits the screen it comes up on.
TEST(PromptBoxes, AShownBoxFitsItsScreen)
{
    QSize shown;
    when_modal<QMessageBox>([&](QMessageBox *box) {
        shown = box->frameGeometry().size();
        box->buttons().first()->click();
    });
    prompts::information(nullptr, QStringLiteral("Thành công 1-Click"), listed_lines(120, 200));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_TRUE(shown.isValid());
    EXPECT_LE(shown.height() + kTitleBar, screen.height()) << shown.height();
    EXPECT_LE(shown.width(), screen.width());
}

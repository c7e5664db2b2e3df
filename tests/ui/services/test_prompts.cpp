#include "support_gui/gui_helpers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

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

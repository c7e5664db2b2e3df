#include "support_gui/gui_helpers.h"

#include <gtest/gtest.h>

#include <QSettings>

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

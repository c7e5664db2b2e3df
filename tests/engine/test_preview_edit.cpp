// A name typed over a proposal in the rename preview.

#include "engine/preview_edit.h"
#include "engine/renamer_logic.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// Builds a preview row as a scan would: the original sits under /data/root/<rel_dir>, a fixed
// proposal is shown with its folder prefix, and the status text is a placeholder, so a taken edit
// shows that text being replaced.
PreviewItem scanned(const QString &rel_dir, const QString &original, PreviewStatus status)
{
    PreviewItem item;
    item.original_name = original;
    item.rel_dir = rel_dir;
    item.original_path = QDir(QDir(QStringLiteral("/data/root")).filePath(rel_dir)).filePath(original);
    item.new_name = QStringLiteral("01.Ly_lich.pdf");
    item.new_path = QStringLiteral("/data/root/01.Ly_lich.pdf");
    item.display_new = rel_dir.isEmpty() ? item.new_name : rel_dir + u'/' + item.new_name;
    item.status = status;
    item.status_text = QStringLiteral("engine text");
    return item;
}

}  // namespace

// Typed names are trimmed and stripped of any folder part written with / or \. They get the file's
// .pdf only when they lack it in any letter case: "01.Rieng.jpg" becomes "01.Rieng.jpg.pdf", while
// "01.Rieng.PDF" stays as typed.
TEST(ProposedNameEdit, CasesTable)
{
    // Each row gives the item's folder and status before, what was typed and whether the edit is
    // taken. Taken rows also give the new name, the shown name and the status expected; refused
    // rows leave those at their defaults.
    const struct {
        const char *name;
        QString rel_dir;
        PreviewStatus before;
        QString typed;
        bool taken;
        QString new_name = {};
        QString display_new = {};
        PreviewStatus after = PreviewStatus::READY;
    } cases[] = {
        {"plain name", "", PreviewStatus::READY, "01.Rieng.pdf", true, "01.Rieng.pdf", "01.Rieng.pdf",
         PreviewStatus::READY},
        {"surrounding blanks trimmed", "", PreviewStatus::READY, "  01.Rieng.pdf ", true, "01.Rieng.pdf",
         "01.Rieng.pdf", PreviewStatus::READY},
        {"the original name again", "", PreviewStatus::READY, "01 scan.pdf", true, "01 scan.pdf", "01 scan.pdf",
         PreviewStatus::SAME_NAME},
        {"letter case differs: a rename", "", PreviewStatus::SAME_NAME, "01 SCAN.pdf", true, "01 SCAN.pdf",
         "01 SCAN.pdf", PreviewStatus::READY},
        {"shown relative path dropped", "Chi bo 1/A", PreviewStatus::READY, "Chi bo 1/A/01.Rieng.pdf", true,
         "01.Rieng.pdf", "Chi bo 1/A/01.Rieng.pdf", PreviewStatus::READY},
        {"backslashes too", "", PreviewStatus::READY, "..\\..\\01.Khac.pdf", true, "01.Khac.pdf", "01.Khac.pdf",
         PreviewStatus::READY},
        {"a file without a code joins the batch", "", PreviewStatus::NO_CODE, "99.Anh.pdf", true, "99.Anh.pdf",
         "99.Anh.pdf", PreviewStatus::READY},
        {"a file without a rule too", "", PreviewStatus::NO_RULE, "01 scan.pdf", true, "01 scan.pdf", "01 scan.pdf",
         PreviewStatus::SAME_NAME},
        {"typed without an extension: the file's own is kept", "", PreviewStatus::READY, "02.Ban_sao_ly_lich", true,
         "02.Ban_sao_ly_lich.pdf", "02.Ban_sao_ly_lich.pdf", PreviewStatus::READY},
        {"the original stem alone", "", PreviewStatus::READY, "01 scan", true, "01 scan.pdf", "01 scan.pdf",
         PreviewStatus::SAME_NAME},
        {"the extension in other letters stays as typed", "", PreviewStatus::READY, "01.Rieng.PDF", true,
         "01.Rieng.PDF", "01.Rieng.PDF", PreviewStatus::READY},
        {"another extension gets the file's own after it", "", PreviewStatus::READY, "01.Rieng.jpg", true,
         "01.Rieng.jpg.pdf", "01.Rieng.jpg.pdf", PreviewStatus::READY},
        {"a shown path without an extension", "Chi bo 1/A", PreviewStatus::READY, "Chi bo 1/A/01.Rieng", true,
         "01.Rieng.pdf", "Chi bo 1/A/01.Rieng.pdf", PreviewStatus::READY},
        {"empty", "", PreviewStatus::READY, "", false},
        {"blanks only", "", PreviewStatus::READY, "   ", false},
        {"dot", "", PreviewStatus::READY, ".", false},
        {"dot dot", "", PreviewStatus::READY, "..", false},
        {"ends in a slash", "", PreviewStatus::READY, "sub/", false},
        {"ends in dot dot", "", PreviewStatus::READY, "x\\..", false},
        {"holds NUL", "", PreviewStatus::READY, QStringLiteral("01.A") + QChar(0) + QStringLiteral(".pdf"), false},
        {"an unreadable name stays as it is", "", PreviewStatus::UNREADABLE_NAME, "01.Rieng.pdf", false},
    };
    // Every row starts from the original "01 scan.pdf". Rows that type that name or its stem
    // therefore expect SAME_NAME, while a change in letter case alone expects READY.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const PreviewItem before = scanned(c.rel_dir, QStringLiteral("01 scan.pdf"), c.before);
        PreviewItem item = before;
        // A wrong taken flag ends the whole test, since the checks below depend on it.
        ASSERT_EQ(apply_proposed_name(item, c.typed), c.taken);
        // A refused edit must leave every proposal field and the status as they were.
        if (!c.taken) {
            EXPECT_EQ(item.new_name, before.new_name);
            EXPECT_EQ(item.new_path, before.new_path);
            EXPECT_EQ(item.display_new, before.display_new);
            EXPECT_EQ(item.status, before.status);
            EXPECT_EQ(item.status_text, before.status_text);
            continue;
        }
        EXPECT_EQ(item.new_name, c.new_name);
        // The new path is rebuilt under the item's own folder from the stripped name. Typing "Chi
        // bo 1/A/01.Rieng.pdf" in that folder gives /data/root/Chi bo 1/A/01.Rieng.pdf, and the
        // shown name gets the folder prefix back.
        EXPECT_EQ(item.new_path, QDir(QDir(QStringLiteral("/data/root")).filePath(c.rel_dir)).filePath(c.new_name));
        EXPECT_EQ(item.display_new, c.display_new);
        EXPECT_EQ(item.status, c.after);
        // The placeholder status text is replaced by the word for the new status, and the original
        // fields are left alone.
        EXPECT_EQ(item.status_text, preview_status_word(c.after));
        EXPECT_EQ(item.original_name, before.original_name);
        EXPECT_EQ(item.original_path, before.original_path);
    }
}

// NO_RULE and NO_CODE share one word, and the word for an unreadable name is the same text that
// status_text_for gives.
TEST(ProposedNameEdit, StatusWords)
{
    EXPECT_EQ(preview_status_word(PreviewStatus::SAME_NAME), "Đã đúng tên");
    EXPECT_EQ(preview_status_word(PreviewStatus::READY), "Cần đổi tên");
    EXPECT_EQ(preview_status_word(PreviewStatus::NO_RULE), "Không khớp");
    EXPECT_EQ(preview_status_word(PreviewStatus::NO_CODE), "Không khớp");
    EXPECT_EQ(preview_status_word(PreviewStatus::UNREADABLE_NAME), status_text_for(PreviewStatus::UNREADABLE_NAME));
}

// When the original has no extension, none is added to the typed name.
TEST(ProposedNameEdit, FileWithoutAnExtensionGetsNone)
{
    PreviewItem item;
    item.original_name = QStringLiteral("01 scan");
    item.original_path = QStringLiteral("/data/root/01 scan");
    ASSERT_TRUE(apply_proposed_name(item, QStringLiteral("01.Ly_lich")));
    EXPECT_EQ(item.new_name, "01.Ly_lich");
    EXPECT_EQ(with_own_extension(QStringLiteral("x"), QStringLiteral(".hidden")), "x") << "a leading dot is the name";
}

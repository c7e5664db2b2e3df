#include "support_gui/window_fixture.h"
#include "ui/booklet/pdf_page_manager_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

using namespace guitest;

namespace {

class ToolLaunch : public WindowTest {
protected:
    // Clicks the button and returns the paths the page manager opened on ({} when none opened).
    QStringList page_manager_paths()
    {
        QStringList seen{"(none)"};
        QTimer::singleShot(0, [&] {
            if (auto *d = qobject_cast<PdfPageManagerDialog *>(QApplication::activeModalWidget())) {
                seen = d->initial_pdf_path;
                d->reject();
            }
        });
        QPushButton *button = find<QPushButton>("btn_pdf_mgr");
        EXPECT_TRUE(button->isEnabled());
        button->click();
        return seen;
    }
};

}  // namespace

TEST_F(ToolLaunch, PageManagerOpensOnTheSelectedFilesItTakes)
{
    const QString folder = make_folder({"01 a.pdf", "02 b.PNG", "03 c.txt"});
    find<QLineEdit>("txt_extensions")->setText(QStringLiteral("*"));
    scan(folder);
    QTableWidget *table = find<QTableWidget>("table_preview");
    ASSERT_EQ(table->rowCount(), 3);
    table->selectAll();
    QStringList expected;
    for (const PreviewItem &item : items())
        if (!item.original_name.endsWith(".txt"))
            expected << item.original_path;
    EXPECT_EQ(page_manager_paths(), expected);
    EXPECT_TRUE(prompts.file_requests.isEmpty());

    // Nothing selected: the files come from a dialog starting in the folder.
    table->clearSelection();
    prompts.files.push_back({QDir(folder).filePath("01 a.pdf"), QDir(folder).filePath("gone.pdf")});
    EXPECT_EQ(page_manager_paths(), QStringList({QDir(folder).filePath("01 a.pdf")}));
    ASSERT_EQ(prompts.file_requests.size(), 1);
    EXPECT_EQ(prompts.file_requests[0].caption, "📄 Chọn một hoặc nhiều file PDF/Ảnh cần quản lý trang");
    EXPECT_EQ(prompts.file_requests[0].directory, folder);
    EXPECT_EQ(prompts.file_requests[0].kind, prompts::FileDialogKind::OpenFiles);

    // A cancelled dialog opens nothing.
    EXPECT_EQ(page_manager_paths(), QStringList({"(none)"}));
}

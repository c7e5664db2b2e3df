// Qt's own texts read in Vietnamese: a question box's buttons and the file dialog.
#include "widgets/qt_texts_vi.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeView>

namespace {

QString shown(QString text) { return text.remove(QLatin1Char('&')); }

QString text_of(const QMessageBox &box, QMessageBox::StandardButton which)
{
    return shown(box.button(which)->text());
}

}  // namespace

TEST(QtTextsVi, QuestionBoxButtonsAreVietnamese)
{
    QMessageBox box(QMessageBox::Question, "T", "Q?",
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok | QMessageBox::Cancel);
    box.show();
    EXPECT_EQ(text_of(box, QMessageBox::Yes), "Có");
    EXPECT_EQ(text_of(box, QMessageBox::No), "Không");
    EXPECT_EQ(text_of(box, QMessageBox::Ok), "Đồng ý");
    EXPECT_EQ(text_of(box, QMessageBox::Cancel), "Hủy");
}

TEST(QtTextsVi, FileDialogsReadVietnamese)
{
    const struct {
        QFileDialog::AcceptMode mode;
        QFileDialog::FileMode files;
        const char *accept;
    } cases[] = {
        {QFileDialog::AcceptOpen, QFileDialog::ExistingFile, "Mở"},
        {QFileDialog::AcceptSave, QFileDialog::AnyFile, "Lưu"},
        {QFileDialog::AcceptOpen, QFileDialog::Directory, "Chọn"},
    };
    for (const auto &c : cases) {
        QFileDialog dialog(nullptr, "Chọn", QDir::tempPath(), "PDF (*.pdf)");
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(c.mode);
        dialog.setFileMode(c.files);
        dialog.setViewMode(QFileDialog::Detail);
        dialog.show();
        QApplication::processEvents();
        QStringList labels;
        for (const QLabel *label : dialog.findChildren<QLabel *>())
            if (label->isVisibleTo(&dialog))
                labels << shown(label->text());
        EXPECT_TRUE(labels.contains("Tìm trong:")) << labels.join('|').toStdString();
        EXPECT_TRUE(labels.contains(c.files == QFileDialog::Directory ? "Thư mục:" : "Tên tệp:"))
            << labels.join('|').toStdString();
        EXPECT_TRUE(labels.contains("Loại tệp:")) << labels.join('|').toStdString();
        auto *buttons = dialog.findChild<QDialogButtonBox *>();
        ASSERT_NE(buttons, nullptr);
        QStringList texts;
        for (QAbstractButton *b : buttons->buttons())
            texts << shown(b->text());
        EXPECT_TRUE(texts.contains(QString::fromUtf8(c.accept))) << texts.join('|').toStdString();
        EXPECT_TRUE(texts.contains("Hủy")) << texts.join('|').toStdString();

        // Every column is as wide as its header asks ("Ngày sửa đổi" was cut).
        auto *view = dialog.findChild<QTreeView *>();
        ASSERT_NE(view, nullptr);
        QHeaderView *header = view->header();
        QStringList titles;
        for (int i = 0; i < header->count(); ++i) {
            titles << header->model()->headerData(i, Qt::Horizontal).toString();
            if (!header->isSectionHidden(i) && i + 1 < header->count())
                EXPECT_GE(header->sectionSize(i), header->sectionSizeHint(i)) << titles.last().toStdString();
        }
        EXPECT_EQ(titles, (QStringList{"Tên", "Kích thước", "Loại", "Ngày sửa đổi"}));
    }
}

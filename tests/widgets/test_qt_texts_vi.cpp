// Qt's own texts read in Vietnamese: a question box's buttons and the file dialog.
#include "support_gui/gui_helpers.h"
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
#include <QLineEdit>
#include <QLocale>
#include <QTemporaryDir>
#include <QTreeView>

namespace {

// The text is taken by value so the removal works on a copy; every '&' mnemonic marker is dropped,
// so "&Có" compares equal to "Có".
QString shown(QString text) { return text.remove(QLatin1Char('&')); }

// The caller must pass a button the box was built with, because QMessageBox::button gives a null
// pointer for any other and the call below would dereference it.
QString text_of(const QMessageBox &box, QMessageBox::StandardButton which)
{
    return shown(box.button(which)->text());
}

}  // namespace

TEST(QtTextsVi, QuestionBoxButtonsAreVietnamese)
{
    // All four standard buttons are requested so that each of Qt's translated standard texts is
    // checked in one box.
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
    // Each case pairs an accept mode and a file mode with the accept button text expected for
    // them; an open dialog in Directory mode is expected to read "Chọn" rather than "Mở".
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
        // DontUseNativeDialog forces Qt's widget dialog, whose labels, button box and tree view
        // exist as child widgets that findChild can reach; a native dialog has no such children.
        QFileDialog dialog(nullptr, "Chọn", QDir::tempPath(), "PDF (*.pdf)");
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(c.mode);
        dialog.setFileMode(c.files);
        dialog.setViewMode(QFileDialog::Detail);
        dialog.show();
        // Pending events are processed so the labels and header reflect the modes just set before
        // they are read.
        QApplication::processEvents();
        QStringList labels;
        // Only labels visible in this mode are collected, so a hidden label cannot satisfy a
        // check.
        for (const QLabel *label : dialog.findChildren<QLabel *>())
            if (label->isVisibleTo(&dialog))
                labels << shown(label->text());
        // On failure, every visible label is printed joined with '|' so the message shows what the
        // dialog actually read.
        EXPECT_TRUE(labels.contains("Tìm trong:")) << labels.join('|').toStdString();
        // In Directory mode the file-name label is expected to read "Thư mục:" instead of "Tên
        // tệp:".
        EXPECT_TRUE(labels.contains(c.files == QFileDialog::Directory ? "Thư mục:" : "Tên tệp:"))
            << labels.join('|').toStdString();
        EXPECT_TRUE(labels.contains("Loại tệp:")) << labels.join('|').toStdString();
        auto *buttons = dialog.findChild<QDialogButtonBox *>();
        ASSERT_NE(buttons, nullptr);
        QStringList texts;
        for (QAbstractButton *b : buttons->buttons())
            texts << shown(b->text());
        // The expected text is stored as a UTF-8 char pointer, hence the explicit fromUtf8.
        EXPECT_TRUE(texts.contains(QString::fromUtf8(c.accept))) << texts.join('|').toStdString();
        EXPECT_TRUE(texts.contains("Hủy")) << texts.join('|').toStdString();

        // Every column is as wide as its header asks ("Ngày sửa đổi" was cut).
        auto *view = dialog.findChild<QTreeView *>();
        ASSERT_NE(view, nullptr);
        QHeaderView *header = view->header();
        QStringList titles;
        // Every header title is collected, but widths are checked only for shown sections other
        // than the last, because a tree view's header stretches its last section by default.
        for (int i = 0; i < header->count(); ++i) {
            titles << header->model()->headerData(i, Qt::Horizontal).toString();
            if (!header->isSectionHidden(i) && i + 1 < header->count())
                EXPECT_GE(header->sectionSize(i), header->sectionSizeHint(i)) << titles.last().toStdString();
        }
        // Exactly four columns are expected, in this order.
        EXPECT_EQ(titles, (QStringList{"Tên", "Kích thước", "Loại", "Ngày sửa đổi"}));
    }
}

namespace {

// A widget file dialog on folder, in the detail view, shown.
std::unique_ptr<QFileDialog> detail_dialog(const QString &folder, QFileDialog::AcceptMode mode)
{
    auto dialog = std::make_unique<QFileDialog>(nullptr, "Chọn", folder, "JSON (*.json)");
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(mode);
    dialog->setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog->setViewMode(QFileDialog::Detail);
    dialog->show();
    return dialog;
}

void write_bytes(const QString &path, qsizetype size)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(size, 'a'));
}

}  // namespace

// The dialog's own questions, asked when the chosen name is taken or missing.
TEST(QtTextsVi, FileDialogQuestionsAreVietnamese)
{
    QTemporaryDir dir;
    write_bytes(dir.filePath("export1.json"), 10);
    const struct {
        QFileDialog::AcceptMode mode;
        const char *typed;
        const char *question;
    } cases[] = {
        {QFileDialog::AcceptSave, "export1.json", "export1.json đã tồn tại.\nBạn có muốn thay thế không?"},
        {QFileDialog::AcceptOpen, "khongco.json",
         "khongco.json\nKhông tìm thấy tệp.\nHãy kiểm tra lại tên tệp đã nhập."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        const auto dialog = detail_dialog(dir.path(), c.mode);
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(QString::fromUtf8(c.typed));
        QString asked;
        QStringList buttons;
        guitest::when_modal<QMessageBox>([&](QMessageBox *box) {
            asked = box->text();
            for (QAbstractButton *b : box->buttons())
                buttons << shown(b->text());
            box->reject();
        });
        QMetaObject::invokeMethod(dialog.get(), "accept");
        EXPECT_EQ(asked, QString::fromUtf8(c.question));
        if (c.mode == QFileDialog::AcceptSave) {
            EXPECT_EQ(buttons, (QStringList{"Có", "Không"}));
        }
    }
}

// Sizes and dates follow the program's locale; a type reads as the file's kind.
TEST(QtTextsVi, FileDialogColumnsFollowTheProgramsLocale)
{
    EXPECT_EQ(QLocale().language(), QLocale::Vietnamese);
    QTemporaryDir dir;
    const QString path = dir.filePath("export1.json");
    write_bytes(path, 7076);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2026, 12, 17), QTime(21, 25)), QFileDevice::FileModificationTime));
    file.close();
    write_bytes(dir.filePath("ghi_chu"), 10);

    const auto dialog = detail_dialog(dir.path(), QFileDialog::AcceptOpen);
    dialog->setNameFilter("Tất cả (*)");
    auto *view = dialog->findChild<QTreeView *>();
    ASSERT_NE(view, nullptr);
    const auto row_of = [&](const QString &name) {
        QStringList cells;
        QAbstractItemModel *model = view->model();
        for (int r = 0; r < model->rowCount(view->rootIndex()); ++r) {
            const QModelIndex first = model->index(r, 0, view->rootIndex());
            if (first.data().toString() != name)
                continue;
            for (int c = 0; c < model->columnCount(view->rootIndex()); ++c)
                cells << first.siblingAtColumn(c).data().toString();
        }
        return cells;
    };
    ASSERT_TRUE(guitest::wait_until([&] { return !row_of("export1.json").isEmpty(); }, 3000));
    EXPECT_EQ(row_of("export1.json"), (QStringList{"export1.json", "6,91 KiB", "Tệp JSON", "17/12/2026 21:25"}));
    EXPECT_EQ(row_of("ghi_chu").value(2), "Tệp");
}

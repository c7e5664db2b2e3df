// The page manager's blank-page finder: scan under a progress dialog, review, delete in one undo step.

#include "ui/booklet/page_manager_blank.h"

#include "ui/booklet/page_list_editor.h"

#include "base/diagnostics.h"
#include "pdf/pages/blank_page.h"
#include "ui/booklet/blank_pages_preview_dialog.h"
#include "ui/booklet/page_pictures.h"
#include "ui/booklet/smooth_drag_list_widget.h"
#include "ui/services/prompts.h"
#include "widgets/toast_notification.h"

#include <QCoreApplication>
#include <QListWidgetItem>
#include <QPointer>
#include <QProgressDialog>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// A page with no picture, or one whose judgement throws, counts as not blank. A throw is printed,
// and the scan goes on to the next page. The picture judged is orig_pixmap, made opaque RGB32,
// together with is_image, the path and the page index.
bool judge_blank(pages::BlankPageFinder &finder, const PageItemData &record)
{
    try {
        if (record.orig_pixmap.isNull())
            return false;
        const QImage picture = opaque_rgb32(record.orig_pixmap.toImage());
        return finder.judge({bgrx_view(picture), record.is_image, record.doc_path, record.page_index}).blank;
    } catch (const std::exception &e) {
        print_diagnostic(QStringLiteral("Lỗi kiểm tra trang trắng: %1").arg(QString::fromUtf8(e.what())));
        return false;
    }
}

// The scan's window: a step a page, closed only by the scan.
QProgressDialog *scan_progress(int pages, QWidget *window)
{
    auto *progress = new QProgressDialog(QStringLiteral("Đang quét kiểm tra trang trắng..."), QStringLiteral("Hủy"),
                                         0, pages, window);
    progress->setWindowTitle(QStringLiteral("🔍 Đang phát hiện trang trắng"));
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(0);
    progress->setMinimumWidth(400);
    // With auto close and auto reset off, reaching the maximum neither hides nor resets the
    // dialog. Only dismiss ends it.
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    progress->setValue(0);
    progress->show();
    return progress;
}

// Every page of list judged under a progress window: the blank ones, or
// nothing when the scan is cancelled.
std::optional<std::vector<BlankPageInfo>> find_blank_pages(SmoothDragListWidget *list, QWidget *window)
{
    const int n = list->count();
    // The QPointer becomes null if the dialog is deleted while events run, and every use checks
    // it.
    const QPointer<QProgressDialog> guard(scan_progress(n, window));
    // Hidden and deleted, not closed: closing would count as a cancel.
    const auto dismiss = [&guard] {
        if (guard) {
            guard->hide();
            guard->deleteLater();
        }
    };

    pages::BlankPageFinder finder;
    std::vector<BlankPageInfo> found;
    for (int r = 0; r < n; ++r) {
        // Cancellation is checked before each page. A cancel gives nothing, not the pages found so
        // far.
        if (!guard || guard->wasCanceled()) {
            dismiss();
            return std::nullopt;
        }
        guard->setValue(r);
        guard->setLabelText(QStringLiteral("Đang kiểm tra trang %1 / %2...").arg(r + 1).arg(n));
        // Processing events here lets a click on Cancel register between pages.
        QCoreApplication::processEvents();
        QListWidgetItem *item = list->item(r);
        if (!item)
            continue;
        const std::optional<PageItemData> record = page_record(item);
        if (record && judge_blank(finder, *record))
            found.push_back({item, r, *record, item->text(), item->icon()});
    }
    if (guard)
        guard->setValue(n);
    dismiss();
    return found;
}

// The rows of the confirmed pages still in list, in order, each once.
std::vector<int> rows_of(SmoothDragListWidget *list, const std::vector<BlankPageInfo> &confirmed)
{
    std::vector<int> rows;
    for (const BlankPageInfo &info : confirmed) {
        // A row of -1 means the item is no longer in the list, and it is skipped.
        const int row = list->row(info.item);
        if (row >= 0)
            rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
    // Duplicates are dropped. delete_rows then sorts the rows again from the highest down.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

}  // namespace

bool BlankPageSweep::is_page_blank(const PageItemData &record)
{
    // A fresh finder is made for each call.
    pages::BlankPageFinder finder;
    return judge_blank(finder, record);
}

void BlankPageSweep::delete_blank_pages()
{
    if (pages_.list()->count() == 0) {
        prompts::information(window_, QStringLiteral("Thông báo"),
                             QStringLiteral("Danh sách đang trống, chưa có trang nào để kiểm tra."));
        return;
    }
    const std::optional<std::vector<BlankPageInfo>> found = find_blank_pages(pages_.list(), window_);
    // A cancelled scan ends silently.
    if (!found)
        return;
    if (found->empty()) {
        show_toast(window_, QStringLiteral("🎉 Không tìm thấy trang trắng nào trong tài liệu!"), {}, 2500);
        return;
    }
    BlankPagesPreviewDialog review(*found, window_);
    // Rejecting the review or confirming no page deletes nothing.
    if (review.exec() != QDialog::Accepted || review.confirmed_items().empty())
        return;

    const std::vector<int> rows = rows_of(pages_.list(), review.confirmed_items());
    // All confirmed pages go in one undo step, and the toast reports how many rows were found.
    pages_.delete_rows(rows);
    show_toast(window_,
               QStringLiteral("🗑️ Đã xóa %1 trang trắng thành công! (Nhấn Ctrl+Z để hoàn tác nếu cần)").arg(rows.size()),
               {}, 3000);
}

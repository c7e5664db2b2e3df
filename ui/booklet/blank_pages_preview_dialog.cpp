/*
 * This dialog lets the user review detected blank pages as a grid of checkable cards, all ticked
 * at first, and keep the ticked ones for deletion. Each card's check state is the only record of
 * the selection. Each card also stores its index into blank_items_info_ under Qt::UserRole, so
 * _confirm can copy the matching entries. The counter label and the confirm button's text and
 * enabled state follow every change through itemChanged. Bulk changes block signals and refresh
 * the counter once instead.
 */
#include "ui/booklet/blank_pages_preview_dialog.h"

#include "ui/booklet/page_pictures.h"
#include "widgets/screen_sizing.h"
#include "widgets/widget_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const char *const GRID_QSS =
    "QListWidget { background-color: #FFF1F2; border: 1.5px solid #FECDD3; border-radius: 8px; padding: 8px; }"
    " QListWidget::item { background-color: #FFFFFF; border: 2px solid #FDA4AF; border-radius: 8px; padding: 4px;"
    " color: #9F1239; font-size: 9pt; font-weight: bold; }"
    " QListWidget::item:hover { background-color: #FFE4E6; border-color: #E11D48; }"
    " QListWidget::item:selected { background-color: #FECDD3; border: 2.5px solid #E11D48; color: #881337; }";

const char *const SMALL_BUTTON_QSS =
    "QPushButton { background-color: #E2E8F0; color: #1E293B; font-weight: bold; font-size: 9pt;"
    " padding: 5px 12px; border-radius: 5px; border: none; }"
    " QPushButton:hover { background-color: #CBD5E1; }";

}  // namespace

BlankPagesPreviewDialog::BlankPagesPreviewDialog(std::vector<BlankPageInfo> info, QWidget *parent)
    : QDialog(parent), blank_items_info_(std::move(info))
{
    setWindowTitle(QStringLiteral("🗑️ XÁC NHẬN XÓA TRANG TRẮNG"));
    setFont(ui_font());
    size_to_primary_screen(this, 0.75, 0.75, QSize(850, 520), QSize(1150, 750), QSize(1000, 650));
    // The order matters: _build creates grid_list, lbl_selected_info and btn_confirm_delete, which
    // _fill_cards and _update_counter dereference.
    _build();
    _fill_cards();
    _update_counter();
}

void BlankPagesPreviewDialog::_build()
{
    const int m = static_cast<int>(blank_items_info_.size());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(10);

    auto *header = new QVBoxLayout;
    header->setSpacing(2);
    header->addWidget(styled_label(QStringLiteral("🔍 PHÁT HIỆN %1 TRANG TRẮNG TRONG TÀI LIỆU").arg(m),
                                   font_css(12, true) + QStringLiteral(" color: #BE123C;")));
    header->addWidget(styled_label(QStringLiteral("Vui lòng xem lại danh sách hình thu nhỏ bên dưới. Tích chọn các "
                                                  "trang bạn muốn xóa và ấn 'Xác Nhận Xóa'."),
                                   font_css(9.5, false) + QStringLiteral(" color: #475569;")));
    layout->addLayout(header);

    auto *bar = new QHBoxLayout;
    bar->setSpacing(8);
    auto *tick_all = new QPushButton(QStringLiteral("✅ Chọn Tất Cả"));
    auto *untick_all = new QPushButton(QStringLiteral("❌ Bỏ Chọn Tất Cả"));
    // Push buttons in a QDialog are auto-default, so these two are excluded to keep Enter from
    // ticking or unticking everything.
    for (QPushButton *b : {tick_all, untick_all}) {
        b->setStyleSheet(QLatin1String(SMALL_BUTTON_QSS));
        b->setAutoDefault(false);
        bar->addWidget(b);
    }
    connect(tick_all, &QPushButton::clicked, this, [this] { _set_all(true); });
    connect(untick_all, &QPushButton::clicked, this, [this] { _set_all(false); });
    bar->addStretch();
    lbl_selected_info = styled_label(QString(), font_css(10, true) + QStringLiteral(" color: #BE123C;"));
    name_widget(lbl_selected_info, QStringLiteral("lbl_selected_info"));
    bar->addWidget(lbl_selected_info);
    layout->addLayout(bar);

    grid_list = new QListWidget;
    name_widget(grid_list, QStringLiteral("grid_list"));
    grid_list->setViewMode(QListView::IconMode);
    grid_list->setResizeMode(QListView::Adjust);
    grid_list->setMovement(QListView::Static);
    grid_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid_list->setIconSize(QSize(160, 210));
    grid_list->setGridSize(QSize(190, 260));
    grid_list->setSpacing(10);
    grid_list->setStyleSheet(QLatin1String(GRID_QSS));
    // A click anywhere on a card toggles it once: the cards are not ticked by the view itself.
    connect(grid_list, &QListWidget::itemClicked, this, [](QListWidgetItem *item) {
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    });
    // Every check-state change, including the click toggle above, emits itemChanged and refreshes
    // the counter.
    connect(grid_list, &QListWidget::itemChanged, this, [this] { _update_counter(); });
    layout->addWidget(grid_list, 1);

    auto *bottom = new QHBoxLayout;
    bottom->setSpacing(10);
    bottom->addStretch();
    btn_confirm_delete = new QPushButton;
    name_widget(btn_confirm_delete, QStringLiteral("btn_confirm_delete"));
    btn_confirm_delete->setCursor(Qt::PointingHandCursor);
    btn_confirm_delete->setStyleSheet(
        solid_button_css(QStringLiteral("#E11D48"), QStringLiteral("#BE123C"), 10.5, 9, 22, 6) +
        QStringLiteral(" QPushButton:disabled { background-color: #94A3B8; }"));
    auto *cancel = new QPushButton(QStringLiteral("Hủy Đóng"));
    cancel->setStyleSheet(solid_button_css(QStringLiteral("#64748B"), QStringLiteral("#475569"), 10, 9, 18, 0));
    cancel->setAutoDefault(false);
    connect(btn_confirm_delete, &QPushButton::clicked, this, &BlankPagesPreviewDialog::_confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    bottom->addWidget(btn_confirm_delete);
    bottom->addWidget(cancel);
    layout->addLayout(bottom);
}

void BlankPagesPreviewDialog::_fill_cards()
{
    // Signals stay blocked while cards are added so filling never reaches _update_counter; the
    // constructor refreshes the counter once afterwards.
    const QSignalBlocker quiet(grid_list);
    for (std::size_t i = 0; i < blank_items_info_.size(); ++i) {
        const BlankPageInfo &info = blank_items_info_[i];
        const QString name = info.data.source_name.isEmpty() ? QStringLiteral("PDF") : info.data.source_name;
        // The card shows the scan-time row as a 1-based page number, e.g. row 4 reads "Trang 5",
        // with "PDF" standing in for an empty source name.
        auto *card = new QListWidgetItem(QStringLiteral("Trang %1\n[%2]\n(Trang trắng)").arg(info.row + 1).arg(name));
        const QPixmap shown =
            mirrored_and_turned(info.data.orig_pixmap, info.data.flip_h, info.data.flip_v, info.data.rotation);
        // A page whose turned picture is null gets a card without an icon.
        if (!shown.isNull())
            card->setIcon(QIcon(fit_picture(shown, QSize(150, 200))));
        // Without ItemIsUserCheckable the view never flips the box itself, so the itemClicked
        // handler is the only toggle. A check box is still drawn because a check state is set.
        card->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        card->setCheckState(Qt::Checked);
        // The card's index into blank_items_info_ is what _confirm uses to find the page again.
        card->setData(Qt::UserRole, static_cast<int>(i));
        grid_list->addItem(card);
    }
}

int BlankPagesPreviewDialog::ticked_count() const
{
    int ticked = 0;
    for (int i = 0; i < grid_list->count(); ++i)
        ticked += grid_list->item(i)->checkState() == Qt::Checked;
    return ticked;
}

void BlankPagesPreviewDialog::_set_all(bool ticked)
{
    {
        // The blocker lives in its own block so it is released before the single counter refresh,
        // rather than the counter refreshing once per card.
        const QSignalBlocker quiet(grid_list);
        for (int i = 0; i < grid_list->count(); ++i)
            grid_list->item(i)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    }
    _update_counter();
}

void BlankPagesPreviewDialog::_update_counter()
{
    const int t = ticked_count();
    const int m = static_cast<int>(blank_items_info_.size());
    lbl_selected_info->setText(QStringLiteral("Đã chọn: %1 / %2 trang trắng").arg(t).arg(m));
    btn_confirm_delete->setText(QStringLiteral("🗑️ XÓA %1 TRANG TRẮNG ĐÃ CHỌN").arg(t));
    // With nothing ticked the confirm button is disabled, so a confirmation never yields an empty
    // list.
    btn_confirm_delete->setEnabled(t > 0);
}

void BlankPagesPreviewDialog::_confirm()
{
    // The list is cleared first so a repeated confirm does not append duplicates.
    confirmed_items_.clear();
    for (int i = 0; i < grid_list->count(); ++i)
        if (grid_list->item(i)->checkState() == Qt::Checked)
            confirmed_items_.push_back(blank_items_info_[static_cast<std::size_t>(grid_list->item(i)->data(Qt::UserRole).toInt())]);
    // The dialog is accepted only after confirmed_items_ is filled, so a caller that sees Accepted
    // can read the list at once.
    accept();
}

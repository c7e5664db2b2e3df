#pragma once
// The page picker: every page of the processed booklet as a card; the user
// selects cards (mouse, Ctrl, Shift, arrow keys), may number them from a chosen
// card, enlarges one, and saves the selection to a new PDF, facing halves
// joined again into spreads.

#include "mupdf/mupdf_core.h"
#include "ui/booklet/page_pick_rules.h"

#include <QDialog>
#include <QPixmap>
#include <QPointer>
#include <QString>

#include <map>
#include <vector>

class BookletPreviewDialog;
class QComboBox;
class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class SmoothScrollArea;

class PageSelectionDialog : public QDialog {
    Q_OBJECT
public:
    // Runs the engine into processed_pdf_path with the booklet dialog's options
    // (throws booklet::PdfEngineError when it refuses); the parent defaults to
    // the booklet dialog.
    PageSelectionDialog(const QString &processed_pdf_path, const QString &default_output_path,
                        BookletPreviewDialog *preview_dialog, QWidget *parent = nullptr);
    ~PageSelectionDialog() override;

    void done(int result) override;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class PageSelectionProbe;   // tests

    // One card's widgets.
    struct PageCard {
        QFrame *frame = nullptr;
        QLabel *thumbnail = nullptr;
        QLabel *number = nullptr;
        QPushButton *top_bar = nullptr;
        QPushButton *zoom = nullptr;
        int index = 0;
        QPixmap plain_thumbnail;
    };

    booklet::OutputMode view() const;
    void _reload_pages();
    void _handle_card_click(int i, Qt::KeyboardModifiers modifiers);
    void _select_all();
    void _select_none();
    void _on_top_bar_clicked(int i);
    void _reset_numbering();
    void _update_visuals();
    void _export_selected();
    void _zoom_page(int i);
    void _zoom_current();
    // An arrow key's move by step with the modifiers held.
    void _move_current(int step, Qt::KeyboardModifiers modifiers);

    const QString processed_pdf_path;
    const QString default_output_path;
    QPointer<BookletPreviewDialog> preview_dialog;

    CardSelection selection;
    CardNumbering numbering;
    std::map<int, int> exported_counts;
    std::vector<PageCard> page_widgets;
    int total_pages = 0;

    QLabel *lbl_header;
    QComboBox *cmb_view;
    QPushButton *btn_select_all;
    QPushButton *btn_select_none;
    QPushButton *btn_reset_numbering;
    QLabel *lbl_count;
    SmoothScrollArea *scroll_area;
    QLineEdit *txt_output;
    QPushButton *btn_browse_output;
    QPushButton *btn_export;
    QPushButton *btn_close;

    void _build_ui();
    QWidget *_build_toolbar();
    QWidget *_build_bottom_bar();
    PageCard _build_card(int i);
    void _clear_cards();
    void _show_numbering_menu(int i, const QPoint &global_pos);
    void _choose_output_place();
    // typing: the key goes to a text field, which keeps arrows and Space.
    bool _handle_key(QKeyEvent *event, bool typing);
    void _end_key_handling();

    mu::Document document_;
    QWidget *grid_host_ = nullptr;
    QGridLayout *grid_ = nullptr;
    bool keys_taken_ = false;
};

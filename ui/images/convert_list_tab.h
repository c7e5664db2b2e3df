#pragma once
// One tab of the converter: a list of entries (pictures, or pages of PDFs)
// with its buttons, a preview of the chosen entry and the tab's options. The
// tab moves, turns, crops and removes its entries; what adds them and what
// runs on them is the dialog's, reached through add_requested and
// run_requested.

#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class ElidedLabel;
class QPushButton;
class QTableWidget;
class QVBoxLayout;
class ScaledImageThumbLabel;

// One entry of a list: a picture file, or one page of a PDF.
struct ConvertEntry {
    QString path;           // the picture file, or the PDF
    int page = -1;          // the PDF's page, from 0; -1 for a picture file
    QString name;           // as listed: the file name, or "{pdf_name} - Trang {page + 1}"
    QStringList details;    // the two cells between the name and the turn
    QString size_str;       // the size shown after the name under the preview
    int angle = 0;          // clockwise: 0, 90, 180 or 270
    QPixmap cropped_pm;     // null until a crop is confirmed
};

// What a picture is wanted for: it is drawn finer for the crop.
enum class PictureUse { Preview, Crop };

// What makes a tab the pictures tab or the pages tab: its texts and how an
// entry's picture is made.
// An entry's picture, or (null) why it cannot be made.
struct EntryPicture {
    QPixmap pixmap;
    QString why;
};

struct ConvertTabKind {
    QString object_name;
    QString title;
    QString add_text;
    QString list_title;
    QStringList headers;
    QString run_text;
    QString table_name;
    QString nothing_chosen;        // under the preview while no entry is chosen
    QString crop_title;            // %1: the entry's name
    QString crop_nothing_chosen;   // toast: crop pressed without a chosen entry
    QString crop_unreadable;       // toast: the entry's picture cannot be made
    QString cropped;               // toast after a crop; %1: the entry's name
    // Under the preview when the picture cannot be made (%1: why); empty: the
    // entry's own line stands over an empty preview.
    QString preview_failed;
    // The entry as it stands in its file, upright; a null picture says why.
    std::function<EntryPicture(const ConvertEntry &entry, PictureUse use)> picture;
};

class ConvertListTab : public QWidget {
    Q_OBJECT
public:
    explicit ConvertListTab(ConvertTabKind kind, QWidget *parent = nullptr);

    // Puts an option row under the preview, above the run button.
    void add_option(QWidget *option);
    // Appends entries; the list is shown again with its first row chosen.
    void append_entries(std::vector<ConvertEntry> entries);
    const std::vector<ConvertEntry> &entries() const { return entries_; }

signals:
    void add_requested();
    void run_requested();

private:
    void build_list(QVBoxLayout *layout);
    QWidget *build_side();
    void connect_buttons();

    // The table filled again, row chosen (-1: the first), the preview refreshed.
    void show_entries(int row = -1);
    void update_preview();
    void move_selected(int step);
    void turn_selected(int angle);
    void crop_selected();
    void remove_selected();
    void clear_entries();
    // The index of the chosen entry, or -1.
    int chosen_row() const;

    const ConvertTabKind kind_;
    std::vector<ConvertEntry> entries_;
    QTableWidget *table_ = nullptr;
    ScaledImageThumbLabel *preview_ = nullptr;
    ElidedLabel *info_ = nullptr;
    QVBoxLayout *options_ = nullptr;
    QPushButton *btn_add_ = nullptr;
    QPushButton *btn_up_ = nullptr;
    QPushButton *btn_down_ = nullptr;
    QPushButton *btn_rotate_ = nullptr;
    QPushButton *btn_crop_ = nullptr;
    QPushButton *btn_delete_ = nullptr;
    QPushButton *btn_clear_ = nullptr;
    QPushButton *btn_run_ = nullptr;
};

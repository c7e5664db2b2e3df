#pragma once
// Cells of a wrapping table whose names and findings hold long runs without
// blanks ("19.QD_phat_the_dang_vien_…"): they break after each '_' and '.', so
// they wrap instead of ending in "…".

#include "widgets/breakable_text.h"

#include <QFont>
#include <QHash>
#include <QSize>
#include <QString>
#include <QStyledItemDelegate>

class BreakableTextDelegate : public QStyledItemDelegate {
public:
    // view: the table it draws (its style and font changes drop the sizes kept).
    explicit BreakableTextDelegate(QWidget *view);

    // The sizes of plain text cells are kept: the cells that repeat from row to
    // row (a cell's name, the badges, a status) are measured once, however
    // often the rows are fitted and the columns sized to their contents.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Everything a plain text cell's size follows from.
    struct SizeKey {
        QString text;
        QFont font;
        int width = 0;
        int features = 0;
        int state = 0;
        int alignment = 0;
        int direction = 0;
        int position = 0;
        bool operator==(const SizeKey &other) const = default;
        friend size_t qHash(const SizeKey &key, size_t seed = 0)
        {
            return qHashMulti(seed, key.text, key.font, key.width, key.features, key.state, key.alignment,
                              key.direction, key.position);
        }
    };

    QWidget *const view_;
    mutable QHash<SizeKey, QSize> sizes_;
};

#pragma once
// Cells of paths and names cut short with "…" so that what they name stays
// readable: the last part (a file name, after the last separator) stays whole
// with, beside it, the end of what holds it (a member folder "CCCD_Name" keeps
// its name); a last part too wide for that is cut as `alone` says: in its
// middle (a file name keeps its start and its extension) or at its start (a
// member folder keeps its name). With keep_folder_name, the name of the folder
// that holds it ("Name" of "CCCD_Name") stays whole beside the cut last part
// while it takes at most two thirds of the width.

#include <QString>
#include <QStyledItemDelegate>

class QFontMetrics;

// text cut to width pixels as above; whole when it fits.
QString elide_keeping_end(const QFontMetrics &metrics, const QString &text, int width,
                          const QString &separator = QStringLiteral("/"), Qt::TextElideMode alone = Qt::ElideMiddle,
                          bool keep_folder_name = false);

class NameElideDelegate : public QStyledItemDelegate {
public:
    explicit NameElideDelegate(QObject *parent, QString separator = QStringLiteral("/"),
                               Qt::TextElideMode alone = Qt::ElideMiddle, bool keep_folder_name = false);

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    QString separator_;
    Qt::TextElideMode alone_;
    bool keep_folder_name_;
};

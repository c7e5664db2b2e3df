#pragma once
// The recovery tool's preview panel: page 1 of the selected stuck file, to
// compare with the name proposed for it.

#include "engine/temp_name_detection.h"

#include <QFrame>

class QLabel;

class RecoveryPreviewPanel : public QFrame {
    Q_OBJECT
public:
    explicit RecoveryPreviewPanel(QWidget *parent = nullptr);

    // Shows page 1 of the record's file, or why it cannot be shown.
    void show_record(const TempRenameRecord &record);

private:
    QLabel *image_ = nullptr;
    QLabel *info_ = nullptr;
};

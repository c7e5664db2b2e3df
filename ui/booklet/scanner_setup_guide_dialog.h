#pragma once
// How to set up the scanner and lay the unstapled booklet in its tray; shown
// once per user before the first cut, and on request.

#include <QDialog>
#include <QString>

class QPushButton;
class QTextBrowser;
class ScaledImageLabel;

// The settings key that records that the guide was shown.
inline const QString SCANNER_GUIDE_SHOWN_KEY = QStringLiteral("scanner_guide_v35_shown");

class ScannerSetupGuideDialog : public QDialog {
    Q_OBJECT
public:
    explicit ScannerSetupGuideDialog(QWidget *parent = nullptr);

private:
    QTextBrowser *txt_guide = nullptr;
    ScaledImageLabel *lbl_picture = nullptr;
    QPushButton *btn_ok = nullptr;
};

// The guide's four boxes as rich text.
QString scanner_setup_guide_html();

// Whether the guide was already shown to this user (settings "Velmoran"/"BookletSplitter").
bool scanner_guide_was_shown();
void mark_scanner_guide_shown();

#pragma once
// Qt's own texts in Vietnamese: the standard buttons of every question box and
// button box, the widget file dialog (its questions, and its columns' sizes,
// dates and types), and the context menus of fields. Qt ships no Vietnamese
// translation of them, so the program carries its own word table.

#include <QTranslator>

class QApplication;
class QFileDialog;

class QtTextsVi : public QTranslator {
    Q_OBJECT
public:
    explicit QtTextsVi(QObject *parent = nullptr) : QTranslator(parent) {}

    // The Vietnamese text for Qt's (context, source), or an empty text when the
    // table has none (Qt then keeps its own).
    QString translate(const char *context, const char *source_text, const char *disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }

    // Installs the translator, the file dialogs' columns and the Vietnamese default locale, once.
    static void install(QApplication &app);
};

// A file's type as the file dialog names it: "Tệp JSON", "Tệp PDF"; "Tệp" without an extension.
QString file_type_text(const QString &file_name);

// Widens each column of the file dialog's detail view to its header text, which
// Qt sizes to a sample value ("Date Modified" showed as "Date Modifie").
void fit_file_dialog_headers(QFileDialog &dialog);

#pragma once
// The size tool's two rule cards: a tick box for the file limit and one for
// the page limit, each with the badge that tells how the listed files meet it.

#include "ui/compressor/compressor_view.h"

#include <QWidget>

#include <optional>

class QCheckBox;
class QFrame;
class QLabel;

class CompressorRulesPane : public QWidget {
    Q_OBJECT
public:
    explicit CompressorRulesPane(QWidget *parent = nullptr);

    CompressionRules rules() const;
    void show_badges(const RuleBadge &file, const RuleBadge &page);

signals:
    void rules_changed();

private:
    friend class CompressorDialogProbe;   // tests

    QFrame *rule_card(const QString &icon, const QString &check_text, const QString &desc, QLabel *&badge,
                      QCheckBox *&check);
    static void style_rule_state(QFrame *frame, QLabel *badge, const std::optional<bool> &ok, const QString &text);

    QCheckBox *chk_rule_file = nullptr;
    QCheckBox *chk_rule_page = nullptr;
    QLabel *lbl_rule_file = nullptr;
    QLabel *lbl_rule_page = nullptr;
    QFrame *card_rule_file = nullptr;
    QFrame *card_rule_page = nullptr;
};

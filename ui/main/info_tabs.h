#pragma once
// The read-only tabs: the guide (user guide, scanner guide, developer's note),
// the version history and the information page.

#include <QWidget>

class QAbstractButton;

class GuideTab : public QWidget {
    Q_OBJECT
public:
    explicit GuideTab(QWidget *parent = nullptr);
};

class HistoryTab : public QWidget {
    Q_OBJECT
public:
    explicit HistoryTab(QWidget *parent = nullptr);
};

class ContactTab : public QWidget {
    Q_OBJECT
public:
    // Its recovery button (btn_temp_recovery) stays disabled until its launcher is connected.
    explicit ContactTab(QWidget *parent = nullptr);

    QAbstractButton *recovery_button() const { return recovery_button_; }

private:
    QAbstractButton *recovery_button_ = nullptr;
};

#pragma once
// The read-only tabs: the guide (user guide, scanner guide, developer's note),
// the version history and the information page.

#include <QWidget>

class QAbstractButton;
class QPushButton;

// A page whose content is made the first time it is opened (shown, or made
// its tab widget's current page): the window's start does not pay for pages
// nobody opens.
class LazyTab : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    void build_once();

protected:
    virtual void build() = 0;
    void showEvent(QShowEvent *event) override;

private:
    bool built_ = false;
};

class GuideTab : public LazyTab {
    Q_OBJECT
public:
    using LazyTab::LazyTab;

protected:
    void build() override;
};

class HistoryTab : public LazyTab {
    Q_OBJECT
public:
    using LazyTab::LazyTab;

protected:
    void build() override;
};

// The information page. Its recovery button is made with the tab, so its launcher
// can be connected before the page is first opened.
class ContactTab : public LazyTab {
    Q_OBJECT
public:
    // Its recovery button (btn_temp_recovery) stays disabled until its launcher is connected.
    explicit ContactTab(QWidget *parent = nullptr);

    QAbstractButton *recovery_button() const;

protected:
    void build() override;

private:
    QPushButton *recovery_button_ = nullptr;
};

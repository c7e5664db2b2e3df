// Row buttons that look alike share one measure, and each keeps the hint a push
// button of the same text, name, sheet and history would have.
#include "support_gui/gui_helpers.h"
#include "widgets/shared_size_button.h"
#include "widgets/widget_style.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace {

const QString kName = QStringLiteral("btn_row");

// A table-like holder whose sheet styles its buttons, with a 1 px border while disabled.
std::unique_ptr<QWidget> holder()
{
    auto w = std::make_unique<QWidget>();
    w->setStyleSheet(button_sheet(QStringLiteral("QPushButton#btn_row"), palette::BLUE, 8.5, {3, 8, 4}));
    w->show();
    return w;
}

template <class Button>
Button *add(QWidget *parent, Button *b)
{
    b->setObjectName(kName);
    b->setParent(parent);
    return b;
}

}  // namespace

TEST(SharedSizeButton, AlikeButtonsAreMeasuredOnceAndSizedAsPushButtons)
{
    const auto parent = holder();
    auto *sizes = new ButtonSizes(parent.get());
    const QStringList texts{QStringLiteral("📂 Mở"), QStringLiteral("⚡ Sửa Nhanh (9)"),
                            QStringLiteral("⚡ Sửa Nhanh (12)"), QString()};
    for (const QString &text : texts) {
        QPushButton *plain = add(parent.get(), new QPushButton(text));
        for (int i = 0; i < 5; ++i) {
            SharedSizeButton *shared = add(parent.get(), new SharedSizeButton(text, sizes));
            EXPECT_EQ(shared->sizeHint(), plain->sizeHint()) << text.toStdString();
            EXPECT_EQ(shared->minimumSizeHint(), plain->minimumSizeHint()) << text.toStdString();
        }
    }
    // Each text once in the font it has before its sheet's, once in the sheet's.
    EXPECT_LE(sizes->measured(), 2 * texts.size());
}

TEST(SharedSizeButton, KeepsItsHintAsAPushButtonDoes)
{
    // Each step happens to a push button and to a shared one side by side; after
    // it both must ask for the same size, and so must buttons made afresh then.
    struct Step {
        const char *name;
        std::function<void(QWidget *holder, QPushButton *button)> act;
    };
    const std::vector<Step> steps{
        {"measured while the holder is disabled", [](QWidget *h, QPushButton *) { h->setEnabled(false); }},
        {"enabled again: the disabled hint stays", [](QWidget *h, QPushButton *) { h->setEnabled(true); }},
        {"a larger font", [](QWidget *, QPushButton *b) { b->setFont(QFont(b->font().family(), 14)); }},
        {"another text", [](QWidget *, QPushButton *b) { b->setText(QStringLiteral("⚡ Sửa Nhanh (10)")); }},
        {"another sheet on the holder",
         [](QWidget *h, QPushButton *) {
             h->setStyleSheet(button_sheet(QStringLiteral("QPushButton#btn_row"), palette::AMBER, 11, {6, 12, 6}));
         }},
        {"disabled after the sheet", [](QWidget *h, QPushButton *) { h->setEnabled(false); }},
    };
    const auto parent = holder();
    auto *sizes = new ButtonSizes(parent.get());
    const QString text = QStringLiteral("📂 Mở");
    QPushButton *plain = add(parent.get(), new QPushButton(text));
    QPushButton *shared = add(parent.get(), new SharedSizeButton(text, sizes));
    for (const Step &step : steps) {
        step.act(parent.get(), plain);
        step.act(parent.get(), shared);
        EXPECT_EQ(shared->sizeHint(), plain->sizeHint()) << step.name;
        QPushButton *fresh_plain = add(parent.get(), new QPushButton(text));
        QPushButton *fresh_shared = add(parent.get(), new SharedSizeButton(text, sizes));
        EXPECT_EQ(fresh_shared->sizeHint(), fresh_plain->sizeHint()) << step.name << " (made afresh)";
    }
}

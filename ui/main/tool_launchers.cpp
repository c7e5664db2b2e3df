#include "ui/main/tool_launchers.h"

#include "ui/main/rename_tab.h"

#include <QAbstractButton>
#include <QWidget>

ToolLaunchers::ToolLaunchers(QWidget *window, const ShellStores &stores, RenameTab &rename_tab)
    : QObject(window), window_(window), stores_(stores), rename_tab_(rename_tab)
{
    wire_buttons();
}

void ToolLaunchers::wire_buttons()
{
    // Tools join here as their dialogs are built; until then their buttons stay disabled.
}

void ToolLaunchers::bind(const QString &object_name, void (ToolLaunchers::*launcher)())
{
    auto *button = window_->findChild<QAbstractButton *>(object_name);
    if (!button)
        return;
    button->setEnabled(true);
    connect(button, &QAbstractButton::clicked, this, launcher);
}

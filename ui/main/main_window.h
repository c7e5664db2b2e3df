#pragma once
// The program's one top-level window: the stores, the header and the five tabs.
// Each tab is its own widget; the window only wires them together.

#include "engine/renamer_logic.h"
#include "engine/ruleset_manager.h"
#include "services/app_trash_manager.h"
#include "services/user_prefs_activity.h"

#include <QMainWindow>

#include <memory>

class ContactTab;
class GuideTab;
class HistoryTab;
class QShortcut;
class QTabWidget;
class RenameTab;
class RulesTab;
class ToolLaunchers;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow();
    ~MainWindow() override;

    std::unique_ptr<AppTrashManager> trash_manager;
    std::unique_ptr<RulesetManager> rules_manager;
    std::unique_ptr<RenamerEngine> renamer_engine;
    std::unique_ptr<UserPreferencesManager> prefs_manager;
    std::unique_ptr<UserActivityLogger> activity_logger;

    RenameTab &rename_tab() const { return *tab_renamer; }
    RulesTab &rules_tab() const { return *tab_rules; }
    ToolLaunchers &launchers() const { return *launchers_; }

    // The rename tab's rescan: fresh rules to the engine, then a background scan of its folder.
    void update_preview();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void setup_ui();
    void fit_tab_labels();
    int tab_padding_ = -1;
    QWidget *build_header();

    QTabWidget *tab_widget = nullptr;
    RenameTab *tab_renamer = nullptr;
    RulesTab *tab_rules = nullptr;
    GuideTab *tab_guide = nullptr;
    HistoryTab *tab_history = nullptr;
    ContactTab *tab_contact = nullptr;
    QShortcut *shortcut_f3 = nullptr;
    ToolLaunchers *launchers_ = nullptr;
};

#pragma once
// The program's one top-level window: header, the five tabs and the stores they share.

#include "engine/renamer_logic.h"
#include "engine/ruleset_manager.h"
#include "services/app_trash_manager.h"
#include "services/user_prefs_activity.h"

#include <QMainWindow>

#include <memory>
#include <vector>

class QShortcut;
class QTabWidget;
class ScanWorker;
class RenameWorker;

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

    std::vector<PreviewItem> current_preview_items;
    ScanWorker *scan_worker = nullptr;
    RenameWorker *rename_worker = nullptr;

    QTabWidget *tab_widget = nullptr;
    QWidget *tab_renamer = nullptr;
    QWidget *tab_rules = nullptr;
    QWidget *tab_guide = nullptr;
    QWidget *tab_history = nullptr;
    QWidget *tab_contact = nullptr;
    QShortcut *shortcut_f3 = nullptr;

private:
    void setup_ui();
    QWidget *build_header();
    void setup_renamer_tab();
    void setup_rules_tab();
    void setup_guide_tab();
    void setup_history_tab();
    void setup_contact_tab();
};

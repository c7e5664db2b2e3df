#pragma once
// The stores the main window owns and lends to its tabs and tools.

class AppTrashManager;
class RenamerEngine;
class RulesetManager;
class UserActivityLogger;
class UserPreferencesManager;

struct ShellStores {
    AppTrashManager &trash_manager;
    RulesetManager &rules_manager;
    RenamerEngine &renamer_engine;
    UserPreferencesManager &prefs_manager;
    UserActivityLogger &activity_logger;
};

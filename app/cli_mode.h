#pragma once
// The console front end: one-shot preview/rename/undo and the interactive menu.

#include "app/cli_args.h"

class RenamerEngine;
class RulesetManager;

void draw_header(const QString &title = QStringLiteral("VELMORAN v4.2 - PROFESSIONAL CMD EDITION"));
void print_cli_help();
int run_cli_one_shot(const CliOptions &args, RenamerEngine &engine);
int run_cli_interactive(RenamerEngine &engine, RulesetManager &rules_mgr);

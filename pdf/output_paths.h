#pragma once
// Output names of the tools that save PDFs: the default name, a free numbered
// name, and the folder of the last save of this run.

#include <QString>

#include <optional>

// The folder of the most recent save path chosen in this run (GUI thread only).
extern std::optional<QString> LAST_SAVE_DIR;

// Stores the folder of chosen_path in LAST_SAVE_DIR when it names an existing folder.
void remember_save_dir(const QString &chosen_path);

// The input's folder and name with ".pdf" for its last extension; "So_ly_lich.pdf" for no input.
QString generate_default_output_path(const QString &input_path);

// The first free name "{prefix}_{NNN}{ext}" for a chosen path; "" for "".
QString ensure_unique_output_path(const QString &output_path);

// Where a save dialog starts: the default name in LAST_SAVE_DIR when that folder exists.
QString get_initial_save_path(const QString &default_output_path);

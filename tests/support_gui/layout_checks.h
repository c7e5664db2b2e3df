#pragma once
// What a table or label shows of its texts: cells, header labels and labels cut
// short with "…", the rows a table shows whole, a sideways scroll bar.

#include <QStringList>

class QAbstractScrollArea;
class QLabel;
class QTableView;
class QWidget;

// The cells of table whose text needs more room than their cell has (wider, or
// taller where the table wraps its text), its header labels wider than their
// section and its cell widgets wider than their cell, as
// "row R, column C: text", "header C: text" and "widget R, C: Class#name".
// column -1: every column.
QStringList elided_cells(const QTableView *table, int column = -1);

// The visible labels under root that show a text cut short with "…".
QStringList elided_labels(const QWidget *root);

// How many rows the table shows whole, from the first row in view.
int rows_shown_whole(const QTableView *table);

// Whether area shows a horizontal scroll bar.
bool horizontal_scroll_bar_shown(const QAbstractScrollArea *area);

// How many lines a word-wrapped label shows its text in, at its present width.
int shown_lines(const QLabel *label);

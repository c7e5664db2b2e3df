#pragma once
// Qt's accessible table leaves out a cell's widget (setCellWidget), so a screen
// reader never reaches the buttons a row holds there. A table given to
// expose_cell_buttons is read through an interface of its own instead: the same
// headers, cells, states and selection as Qt's, and each cell that holds
// buttons offers their presses as its actions, named by the buttons' texts and
// described by their tool tips. Such a cell reads as its buttons' names, then
// its own text (its Qt::AccessibleTextRole, else its display text): what they act on.

class QTableView;

// An interface Qt made for the table before is replaced.
void expose_cell_buttons(QTableView *table);

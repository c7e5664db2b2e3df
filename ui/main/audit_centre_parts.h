#pragma once
// Small pieces the audit centre's panes share: labels, buttons, option boxes,
// and the cancel of a worker.

#include "widgets/widget_style.h"

#include <QPointer>
#include <QString>

class AuditCentreWorker;
class QCheckBox;
class QLabel;
class QPushButton;
class WorkerProgressDialog;

namespace auditcentre {

inline constexpr ButtonShape kShape{6, 12, 6};
inline constexpr ButtonShape kCellShape{3, 8, 4};
inline constexpr ButtonColours kGrey{"#64748B", "#475569", "#334155"};

// Rich text takes names only through this.
inline QString escaped(const QString &text) { return text.toHtmlEscaped(); }

QLabel *plain_label(const QString &text, const QString &name = {});
QPushButton *button(const QString &name, const QString &text, const ButtonColours &colours, double point_size = 9);
QCheckBox *option_box(const QString &name, const QString &text, bool checked, const QString &tool_tip);

// Asks the worker to stop, waits a bounded time for the end of its folder and
// closes its progress dialog.
void cancel_and_wait(AuditCentreWorker *worker, QPointer<WorkerProgressDialog> &dialog);

}  // namespace auditcentre

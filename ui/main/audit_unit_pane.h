#pragma once
// The audit centre's stage 1: the unit's root folder and model, what was found
// under it, the folders whose names break the syntax and the duplicate warning.

#include "audit/member_audit.h"

#include <QGroupBox>

#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;

class AuditUnitPane : public QGroupBox {
    Q_OBJECT
public:
    explicit AuditUnitPane(RenamerEngine &engine, QWidget *parent = nullptr);

    UnitModel unit_type() const;
    // The folder field as typed.
    QString folder_text() const;
    // The folder field's text, trimmed, when it names a folder; else empty.
    QString existing_root_folder() const;
    // Puts a folder in the field and finds its member folders.
    void set_folder(const QString &folder);
    // What the last stage 1 found; none without a folder.
    const std::optional<MemberFolderDiscovery> &discovery() const { return discovered_; }
    // Runs the stage 1 that a typed folder waits for, if any.
    void flush();

signals:
    // The folder field or the model changed.
    void choice_changed();
    // A stage 1 ran (its result may be none).
    void discovered();

private:
    void build_rows();
    void discover();
    void browse_root_folder();
    void show_stage1_lines(const MemberFolderDiscovery &found);
    void show_duplicates(const MemberFolderDiscovery &found);
    void open_duplicate_list();

    MemberAuditEngine audit_engine_;
    std::optional<MemberFolderDiscovery> discovered_;
    std::vector<DuplicateGroup> duplicate_groups_;
    QTimer *stage1_timer_ = nullptr;
    QLineEdit *txt_root_folder_ = nullptr;
    QRadioButton *rb_dangbo_ = nullptr;
    QRadioButton *rb_chibo_ = nullptr;
    QRadioButton *rb_dangvien_ = nullptr;
    QLabel *lbl_stage1_ = nullptr;
    QLabel *lbl_syntax_ = nullptr;
    QLabel *lbl_duplicate_warning_ = nullptr;
    QPushButton *btn_duplicates_ = nullptr;

    friend class AuditCentreProbe;   // tests
};

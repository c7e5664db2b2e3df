#pragma once
// The application's own trash: files moved aside with a manifest, restorable.

#include <QString>

class AppTrashManager {
public:
    explicit AppTrashManager(const QString &user_name = {});
};

#include "services/app_trash_manager.h"

AppTrashManager::AppTrashManager(const QString &) {}

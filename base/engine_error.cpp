#include "base/engine_error.h"

namespace {

QString compose(const QString &what, const QString &path, const QString &why)
{
    QString text = what;
    if (!path.isEmpty())
        text += (text.isEmpty() ? QStringLiteral("'") : QStringLiteral(" '")) + path + u'\'';
    if (!why.isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral(": ")) + why;
    return text;
}

}  // namespace

EngineError::EngineError(const QString &what, const QString &path, const QString &why)
    : std::runtime_error(compose(what, path, why).toStdString()), what_(what), path_(path), why_(why)
{
}

QString EngineError::reason_of(const std::exception &e)
{
    if (const auto *engine = dynamic_cast<const EngineError *>(&e))
        return compose(engine->what_failed(), QString(), engine->why());
    return text_of(e);
}

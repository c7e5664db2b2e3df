/*
 * Builds the text of an EngineError from its three parts and gives any std::exception a message
 * and an ErrorCode. EngineError, std::bad_alloc and std::length_error are handled specially, and
 * every other exception is a plain Failed.
 */
#include "base/engine_error.h"

#include "base/native_names.h"

#include <new>

namespace {

// A separator appears only between parts that are present. ("Read", "a.txt", "gone") gives "Read
// 'a.txt': gone", ("", "a.txt", "gone") gives "'a.txt': gone", and a why alone gives just the why.
QString compose(const QString &what, const QString &path, const QString &why)
{
    QString text = what;
    if (!path.isEmpty())
        text += (text.isEmpty() ? QStringLiteral("'") : QStringLiteral(" '")) + native::shown(path) + u'\'';
    if (!why.isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral(": ")) + why;
    return text;
}

}  // namespace

EngineError::EngineError(ErrorCode code, const QString &what, const QString &path, const QString &why)
    : std::runtime_error(compose(what, path, why).toStdString()), code_(code), what_(what), path_(path), why_(why)
{
}

Outcome Outcome::of(const EngineError &e) { return failure(e.code(), e.message()); }

QString EngineError::reason_of(const std::exception &e)
{
    // Passing an empty path drops the quoted path, giving "{what}: {why}".
    if (const auto *engine = dynamic_cast<const EngineError *>(&e))
        return compose(engine->what_failed(), QString(), engine->why());
    return text_of(e);
}

QString EngineError::text_of(const std::exception &e)
{
    const QString text = QString::fromUtf8(e.what());
    // The library's own text is kept inside the program's message as its detail.
    if (dynamic_cast<const std::bad_alloc *>(&e))
        return QStringLiteral("không đủ bộ nhớ để xử lý (chi tiết: %1)").arg(text);
    // std::length_error is tested on its own because it does not derive from std::bad_alloc.
    if (dynamic_cast<const std::length_error *>(&e))
        return QStringLiteral("dữ liệu quá lớn để xử lý (chi tiết: %1)").arg(text);
    return text;
}

ErrorCode EngineError::code_of(const std::exception &e)
{
    if (const auto *engine = dynamic_cast<const EngineError *>(&e))
        return engine->code();
    if (dynamic_cast<const std::bad_alloc *>(&e))
        return ErrorCode::OutOfMemory;
    if (dynamic_cast<const std::length_error *>(&e))
        return ErrorCode::TooLarge;
    return ErrorCode::Failed;
}

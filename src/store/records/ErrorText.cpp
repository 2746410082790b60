/*
 * Turns a caught error into text; an exception_ptr is rethrown to reach its object, which then
 * goes through the reference overload.
 */
#include "store/records/ErrorText.h"

#include "store/sql/SqlErrors.h"

namespace welmora::store {

QString errorText(const std::exception& error)
{
    if (const auto* own = dynamic_cast<const DataException*>(&error)) {
        return own->toString();
    }
    return QString::fromUtf8(error.what());
}

QString errorText(std::exception_ptr error)
{
    // A null pointer must not be rethrown, so it gives an empty text.
    if (!error) {
        return {};
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return errorText(e);
    } catch (...) {
        return QStringLiteral("Nieznany błąd");
    }
}

}  // namespace welmora::store

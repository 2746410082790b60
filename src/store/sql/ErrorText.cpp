/*
 * Turns a stored exception into text by rethrowing it, with DataException caught first so that
 * message() is preferred to what(); a null pointer gives an empty string.
 */
#include "store/sql/ErrorText.h"

#include "store/sql/SqlErrors.h"

namespace welmora::store {

QString describeError(const std::exception_ptr& error)
{
    if (!error) {
        return {};
    }
    try {
        std::rethrow_exception(error);
    } catch (const DataException& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Nieznany błąd");
    }
}

}  // namespace welmora::store

/*
 * Looks up a row's values by column name and renders single values as text. The typed getters go
 * through operator[], which goes through find, so to them a missing column looks the same as a
 * stored NULL.
 */
#include "store/sql/SqlValue.h"

namespace welmora::store {

QString describeSqlValue(const SqlValue& v)
{
    struct Visitor {
        QString operator()(std::monostate) const { return QStringLiteral("NULL"); }
        QString operator()(qint64 i) const { return QString::number(i); }
        // 17 significant digits tell any two doubles apart; 0.1 appears as 0.10000000000000001.
        QString operator()(double d) const { return QString::number(d, 'g', 17); }
        QString operator()(const QString& s) const
        {
            return QLatin1Char('\'') + s + QLatin1Char('\'');
        }
        QString operator()(const QByteArray& b) const
        {
            return QStringLiteral("x'") + QString::fromLatin1(b.toHex()) + QLatin1Char('\'');
        }
    };
    return std::visit(Visitor{}, v);
}

const SqlValue* SqlRow::find(QStringView column) const
{
    const auto& names = *columns_;
    for (qsizetype i = 0; i < names.size(); ++i) {
        // Case matters here, and the first match wins when a result repeats a name.
        if (names[i] == column) {
            return &values_[static_cast<size_t>(i)];
        }
    }
    return nullptr;
}

const SqlValue& SqlRow::operator[](QStringView column) const
{
    // Static, so the returned reference stays valid after the call.
    static const SqlValue null;
    const SqlValue* v = find(column);
    return v ? *v : null;
}

qint64 SqlRow::integer(QStringView column, qint64 fallback) const
{
    const SqlValue& v = (*this)[column];
    if (const auto* i = std::get_if<qint64>(&v)) {
        return *i;
    }
    if (const auto* d = std::get_if<double>(&v)) {
        // The cast drops the fraction: 2.9 gives 2 and -2.9 gives -2.
        return static_cast<qint64>(*d);
    }
    return fallback;
}

QString SqlRow::text(QStringView column) const
{
    const SqlValue& v = (*this)[column];
    if (const auto* s = std::get_if<QString>(&v)) {
        return *s;
    }
    if (const auto* i = std::get_if<qint64>(&v)) {
        return QString::number(*i);
    }
    // Reals and blobs are not converted; like NULL they give a null string.
    return {};
}

}  // namespace welmora::store

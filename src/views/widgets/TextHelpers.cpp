#include "views/widgets/TextHelpers.h"

#include <QRegularExpression>
#include <QStringList>

namespace welmora::views {

QString initialsOf(const QString& name)
{
    static const QRegularExpression spaces(QStringLiteral("\\s+"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    const QStringList parts = name.trimmed().split(spaces, Qt::SkipEmptyParts);
    if (parts.isEmpty()) {
        return QStringLiteral("?");
    }
    auto first = [](const QString& word) {
        // A letter outside the basic plane is two UTF-16 units; keep it whole.
        const int len = word.at(0).isHighSurrogate() && word.size() > 1 ? 2 : 1;
        return word.left(len).toUpper();
    };
    if (parts.size() == 1) {
        return first(parts.first());
    }
    return first(parts.first()) + first(parts.last());
}

QString auditActionLabel(store::AuditAction action)
{
    switch (action) {
    case store::AuditAction::created:
        return QStringLiteral("Utworzono");
    case store::AuditAction::updated:
        return QStringLiteral("Zmieniono");
    case store::AuditAction::finalized:
        return QStringLiteral("Zamknięto protokół");
    case store::AuditAction::amended:
        return QStringLiteral("Dodano korektę");
    case store::AuditAction::exported:
        return QStringLiteral("Wygenerowano PDF");
    case store::AuditAction::signed_:
        return QStringLiteral("Złożono podpis");
    case store::AuditAction::backedUp:
        return QStringLiteral("Wykonano kopię zapasową");
    case store::AuditAction::restored:
        return QStringLiteral("Odtworzono dane z kopii");
    case store::AuditAction::erased:
        return QStringLiteral("Usunięto dane osobowe (RODO)");
    }
    return QString();
}

}  // namespace welmora::views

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

}  // namespace welmora::views

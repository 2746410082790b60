/*
 * Settles which font family the program's text uses and whether heavy weights are drawn as bold,
 * and keeps both in one value behind a mutex. `uiFamily()` fills that value on demand, while
 * `useUiFamily()` overwrites it at any time. `drawnWeight()` reads it, filling it first if needed.
 * The system font is taken only if it passes every test of `isUsableUiFont()`; otherwise the
 * bundled family is registered and used.
 */
#include "views/theme/UiFont.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QMutex>
#include <QRawFont>

#include <optional>
#include <string_view>

namespace welmora::views::theme {

namespace {

constexpr auto kPolishLetters = u"ąćęłńóśźżĄĆĘŁŃÓŚŹŻ";

struct Chosen {
    QString family;
    // Semi-bold and heavier drawn as bold.
    bool heavyAsBold = false;
};

QMutex& chosenMutex()
{
    static QMutex mutex;
    return mutex;
}

std::optional<Chosen>& chosen()
{
    static std::optional<Chosen> value;
    return value;
}

// A face between regular and bold, or heavier than bold, of its own.
bool hasFaceHeavierThanMedium(const QString& family)
{
    const QStringList styles = QFontDatabase::styles(family);
    for (const QString& style : styles) {
        const int weight = QFontDatabase::weight(family, style);
        // Bold itself does not count: a family with only Regular and Bold gives false, one that
        // also has DemiBold or Black gives true.
        if (weight > QFont::Medium && weight != QFont::Bold) {
            return true;
        }
    }
    return false;
}

Chosen chosenFor(const QString& family)
{
    return {family, !hasFaceHeavierThanMedium(family)};
}

}  // namespace

bool isUsableUiFont(const QFont& font)
{
    // QFontInfo describes the font that was matched, not the one requested, so an alias is judged
    // by what it resolves to.
    const QFontInfo info(font);
    if (info.fixedPitch()) {
        return false;
    }
    const QString family = info.family();
    if (QFontDatabase::isFixedPitch(family)) {
        return false;
    }
    const QList<QFontDatabase::WritingSystem> systems = QFontDatabase::writingSystems(family);
    if (!systems.contains(QFontDatabase::Latin) || systems.contains(QFontDatabase::Symbol)) {
        return false;
    }
    // The face itself, without the font database's fallbacks.
    QFont exact(family);
    exact.setStyleStrategy(QFont::NoFontMerging);
    const QRawFont raw = QRawFont::fromFont(exact);
    if (!raw.isValid()) {
        return false;
    }
    for (const char16_t letter : std::u16string_view(kPolishLetters)) {
        if (!raw.supportsCharacter(QChar(letter))) {
            return false;
        }
    }
    return true;
}

QString bundledUiFamily()
{
    static const QString family = [] {
        const int regular =
            QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/LiberationSans-Regular.ttf"));
        QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/LiberationSans-Bold.ttf"));
        // A failed registration yields an empty family list, and the literal name is then
        // returned.
        return QFontDatabase::applicationFontFamilies(regular).value(
            0, QStringLiteral("Liberation Sans"));
    }();
    return family;
}

QString chooseUiFamily(const QFont& systemDefault)
{
    if (isUsableUiFont(systemDefault)) {
        return QFontInfo(systemDefault).family();
    }
    return bundledUiFamily();
}

QString uiFamily()
{
    QMutexLocker lock(&chosenMutex());
    if (!chosen()) {
        chosen() = chosenFor(chooseUiFamily(QFontDatabase::systemFont(QFontDatabase::GeneralFont)));
    }
    return chosen()->family;
}

void useUiFamily(const QString& family)
{
    QMutexLocker lock(&chosenMutex());
    chosen() = chosenFor(family);
}

int drawnWeight(int weight)
{
    // Fills the choice before the lock is taken: the mutex is not recursive, so calling this below
    // it would deadlock. Nothing empties the value again, so the dereference holds.
    uiFamily();
    QMutexLocker lock(&chosenMutex());
    // With `heavyAsBold` set, DemiBold and Black both become Bold, while Medium and lighter pass
    // unchanged.
    if (chosen()->heavyAsBold && weight > QFont::Medium) {
        return QFont::Bold;
    }
    return weight;
}

}  // namespace welmora::views::theme

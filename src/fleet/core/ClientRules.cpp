#include "fleet/core/ClientRules.h"

namespace welmora::fleet {

bool matchesClientSearch(const store::Client& client, const QString& query)
{
    const auto has = [&query](const std::optional<QString>& text) {
        return text.value_or(QString()).toLower().contains(query);
    };
    return client.fullName().toLower().contains(query) || has(client.phone()) ||
           has(client.email());
}

QString clientContactLine(const store::Client& client)
{
    QStringList parts;
    for (const std::optional<QString>& part : {client.phone(), client.email()}) {
        if (part && !part->isEmpty()) {
            parts << *part;
        }
    }
    return parts.join(QStringLiteral("  ·  "));
}

QStringList erasureParagraphs(bool hasOpenHandover, bool willAnonymise)
{
    QStringList paragraphs;
    if (hasOpenHandover) {
        paragraphs << QStringLiteral(
            "UWAGA: ten klient ma obecnie Wasze auto zastępcze (widać to po plakietce \"Auto u "
            "klienta\" w nagłówku). Po usunięciu danych kontaktowych nie będziecie mieli jak się z "
            "nim skontaktować w sprawie zwrotu.");
    }
    if (willAnonymise) {
        // The closed protocols' PDFs and the signature are sealed and never
        // rebuilt, so they keep the client's data: the text says so.
        paragraphs << QStringLiteral(
            "Ten klient ma w bazie protokoły — to dokumenty dowodowe i nie znikają. Imię i "
            "nazwisko, telefon, e-mail, numer dokumentu i uwagi zostaną NIEODWRACALNIE nadpisane. "
            "Zamknięte protokoły pozostaną jako dowód zdarzenia — ich dokumenty PDF i podpis "
            "klienta zachowują dane osobowe.");
    } else {
        paragraphs << QStringLiteral(
            "Ten klient nie ma żadnych protokołów — rekord zostanie usunięty CAŁKOWICIE i "
            "nieodwracalnie.");
    }
    return paragraphs;
}

}  // namespace welmora::fleet

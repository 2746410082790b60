/*
 * Text rules for a single client: whether a search finds it, its contact line, and what the
 * erasure dialog says. The functions read no database and keep no state. The erasure text rests on
 * two facts that the caller passes in, an open handover and the kinds of rows that still name the
 * client.
 */
#include "fleet/core/ClientRules.h"

namespace welmora::fleet {

bool matchesClientSearch(const store::Client& client, const QString& query)
{
    // The query is used as it comes: one with a capital letter finds nothing, since the texts are
    // lowered here. An absent phone or e-mail counts as empty text, and an empty query matches
    // every client.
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
        // A value can be present and still empty; skipping it too keeps a separator from standing
        // with nothing beside it.
        if (part && !part->isEmpty()) {
            parts << *part;
        }
    }
    return parts.join(QStringLiteral("  ·  "));
}

QStringList erasureParagraphs(bool hasOpenHandover, const store::ClientReferences& references)
{
    QStringList paragraphs;
    // Independent of the branches below: a client with an open handover and only protocols gets
    // two paragraphs, this one first.
    if (hasOpenHandover) {
        paragraphs << QStringLiteral(
            "UWAGA: ten klient ma obecnie Wasze auto zastępcze (widać to po plakietce \"Auto u "
            "klienta\" w nagłówku). Po usunięciu danych kontaktowych nie będziecie mieli jak się z "
            "nim skontaktować w sprawie zwrotu.");
    }
    const QString overwritten = QStringLiteral(
        "Imię i nazwisko, telefon, e-mail, numer dokumentu i uwagi zostaną NIEODWRACALNIE "
        "nadpisane.");
    // The closed protocols' PDFs and the signature are sealed and never
    // rebuilt, so they keep the client's data: the text says so.
    const QString documentsKeep = QStringLiteral(
        "Zamknięte protokoły pozostaną jako dowód zdarzenia — ich dokumenty PDF i podpis "
        "klienta zachowują dane osobowe.");
    const QString reservationsKeep = QStringLiteral(
        "Rezerwacje pozostaną w kalendarzu; opis równy imieniu i nazwisku klienta zostanie "
        "zastąpiony ogólnym.");
    // The case of both has to come first, or such a client would get the protocols text without
    // the sentence on reservations.
    if (references.protocols && references.reservations) {
        paragraphs << QStringLiteral(
                          "Ten klient ma w bazie protokoły i rezerwacje — protokoły to "
                          "dokumenty dowodowe i nie znikają. ") +
                          overwritten + QLatin1Char(' ') + documentsKeep + QLatin1Char(' ') +
                          reservationsKeep;
    } else if (references.protocols) {
        paragraphs << QStringLiteral(
                          "Ten klient ma w bazie protokoły — to dokumenty dowodowe i nie "
                          "znikają. ") +
                          overwritten + QLatin1Char(' ') + documentsKeep;
    } else if (references.reservations) {
        paragraphs << QStringLiteral(
                          "Ten klient nie ma protokołów, ale odwołują się do niego rezerwacje, "
                          "więc rekord nie zostanie usunięty. ") +
                          overwritten + QLatin1Char(' ') + reservationsKeep;
    } else {
        // With no reference left the record itself goes, so the sentences on overwritten fields
        // and kept documents do not apply.
        paragraphs << QStringLiteral(
            "Ten klient nie ma żadnych protokołów ani rezerwacji — rekord zostanie usunięty "
            "CAŁKOWICIE i nieodwracalnie.");
    }
    return paragraphs;
}

}  // namespace welmora::fleet

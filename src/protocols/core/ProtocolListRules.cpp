/*
 * Decides which protocols the list shows and what their tiles say. The kind or status filter and
 * the search are applied together in one pass over the protocols, and the tile texts are put
 * together from the client's state and a local time. Nothing is stored between calls.
 */
#include "protocols/core/ProtocolListRules.h"

#include "store/records/Domain.h"

namespace welmora::protocols {

bool passesFilter(const store::Protocol& protocol, store::ProtocolsFilter filter)
{
    switch (filter) {
    case store::ProtocolsFilter::all:
        return true;
    case store::ProtocolsFilter::issues:
        return protocol.kind() == store::ProtocolKind::issue;
    case store::ProtocolsFilter::returns:
        return protocol.kind() == store::ProtocolKind::return_;
    case store::ProtocolsFilter::drafts:
        return protocol.status() == store::ProtocolStatus::draft;
    }
    return true;
}

std::vector<store::Protocol> filterProtocols(const std::vector<store::Protocol>& protocols,
                                             store::ProtocolsFilter filter, const QString& search)
{
    // The query is prepared once, before the loop. For example, " ab/1 " becomes "ab/1" and finds
    // the number "AB/12", which is lowered as well.
    const QString query = store::trimmed(search).toLower();
    std::vector<store::Protocol> shown;
    for (const store::Protocol& protocol : protocols) {
        // An empty query matches every number, so the filter alone decides then.
        if (passesFilter(protocol, filter) &&
            (query.isEmpty() || protocol.documentNumber().toLower().contains(query))) {
            shown.push_back(protocol);
        }
    }
    return shown;
}

QString protocolsFilterLabel(store::ProtocolsFilter filter)
{
    switch (filter) {
    case store::ProtocolsFilter::all:
        return QStringLiteral("Wszystkie");
    case store::ProtocolsFilter::issues:
        return QStringLiteral("Wydania");
    case store::ProtocolsFilter::returns:
        return QStringLiteral("Zwroty");
    case store::ProtocolsFilter::drafts:
        return QStringLiteral("Szkice");
    }
    return QString();
}

QString tileClientText(PartiesLook look, const QString& clientName)
{
    switch (look) {
    case PartiesLook::pending:
        return QStringLiteral("…");
    case PartiesLook::failed:
        return QStringLiteral("—");
    case PartiesLook::ready:
        return clientName;
    }
    return clientName;
}

QString shortDateTime(const store::DateTime& moment)
{
    // The conversion to local time comes before formatting, because the pattern shows no time
    // zone.
    return moment.toLocal().toQDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

QString tileDetailLine(const QString& clientText, const store::Protocol& protocol)
{
    // A protocol without a closing time falls back to its creation time.
    const store::DateTime when = protocol.finalizedAt().value_or(protocol.createdAt());
    return clientText + QStringLiteral("  ·  ") + shortDateTime(when);
}

}  // namespace welmora::protocols

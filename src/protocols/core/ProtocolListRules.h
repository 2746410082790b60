#pragma once

#include "store/records/Enums.h"
#include "store/records/Records.h"

#include <QString>

#include <vector>

namespace welmora::protocols {

// Whether the filter lets the protocol through: issues and returns count
// their drafts too, drafts are those of both kinds.
bool passesFilter(const store::Protocol& protocol, store::ProtocolsFilter filter);

// The protocols the list shows, in their order: those the filter lets through
// whose document number contains the search text (trimmed, any case).
std::vector<store::Protocol> filterProtocols(const std::vector<store::Protocol>& protocols,
                                             store::ProtocolsFilter filter, const QString& search);

// The segments of the list's filter, in order: "Wszystkie", "Wydania",
// "Zwroty", "Szkice".
QString protocolsFilterLabel(store::ProtocolsFilter filter);

// The state of a tile's client as its second line shows it.
enum class PartiesLook { pending, ready, failed };

// The client's part of a tile's second line: "…" while the fetch runs, "—"
// when it failed, else the client's name.
QString tileClientText(PartiesLook look, const QString& clientName);

// The second line of a protocol tile: the client's part, "  ·  " and the
// closing time, or the creation time of a draft, as "dd.MM.yyyy HH:mm".
QString tileDetailLine(const QString& clientText, const store::Protocol& protocol);

// A local time as "dd.MM.yyyy HH:mm".
QString shortDateTime(const store::DateTime& moment);

}  // namespace welmora::protocols

#pragma once

#include "store/records/Records.h"
#include "store/repositories/ClientRepository.h"

#include <QString>
#include <QStringList>

namespace welmora::fleet {

// `query` is trimmed and lower case already; the name, phone and e-mail are
// searched, the document number and the notes are not.
bool matchesClientSearch(const store::Client& client, const QString& query);
// The phone and the e-mail that are given, joined by "  ·  "; empty when neither is.
QString clientContactLine(const store::Client& client);

// The paragraphs of the erasure dialog: the warning about a car still out,
// then what happens to the record, as the repository will do it for the rows
// that name the client.
QStringList erasureParagraphs(bool hasOpenHandover, const store::ClientReferences& references);

}  // namespace welmora::fleet

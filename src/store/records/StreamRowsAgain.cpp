#include "store/records/StreamRowsAgain.h"

#include "store/records/RecordReading.h"

namespace welmora::store {

using detail::readStreamAll;
using detail::readStreamField;
using detail::RecordAccess;

namespace {

// Whether the UTF-8 bytes hold exactly the characters of `text`, judged
// without decoding them. False also when a character lies outside ASCII:
// the caller then decodes and compares.
bool sameAsciiText(QByteArrayView utf8, QStringView text)
{
    if (utf8.size() != text.size()) {
        return false;
    }
    const char16_t* chars = text.utf16();
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte >= 0x80 || chars[i] != byte) {
            return false;
        }
    }
    return true;
}

// Reads a field of the current row of a stream into `field`, which holds the
// same field of the previous result's record; returns whether it stayed
// equal (==). An equal field keeps its value and, for a text, its storage, so
// an unchanged text costs no allocation. Gives the same values and errors as
// readStreamField.
template <class F>
bool refreshStreamField(F& field, const SqlRowStream& rows, int at, const ColumnDef& column,
                        const TableDef& table)
{
    using B = typename detail::BaseOf<F>::type;
    if (at >= 0) {
        const SqlType type = rows.type(at);
        if constexpr (detail::IsOptional<F>::value) {
            if (type == SqlType::null) {
                const bool same = !field;
                field.reset();
                return same;
            }
        }
        if constexpr (std::is_same_v<B, QString>) {
            if (type == SqlType::text && column.kind == ColumnKind::Text) {
                const QString* held = nullptr;
                if constexpr (detail::IsOptional<F>::value) {
                    held = field ? &*field : nullptr;
                } else {
                    held = &field;
                }
                if (held && sameAsciiText(rows.utf8(at), *held)) {
                    return true;
                }
            }
        }
    }
    F fresh{};
    readStreamField(fresh, rows, at, column, table);
    if (fresh == field) {
        return true;
    }
    field = std::move(fresh);
    return false;
}

// readStreamAll given the records of the previous result. A row whose id is
// that of the previous record after the last one matched (or of the one after
// that, when a row has gone, or of the one at the row's own place) starts
// from a copy of that record, so its equal texts share their storage; any
// other row is read afresh. None comes
// back exactly when the records equal the previous ones, in the same order.
template <class R>
std::optional<std::vector<R>> readStreamAllAgain(SqlRowStream& rows, const std::vector<R>& previous)
{
    const TableDef& table = R::table();
    std::vector<int> positions;
    positions.reserve(table.columns.size());
    int idAt = -1;
    for (const ColumnDef& c : table.columns) {
        positions.push_back(static_cast<int>(rows.columns().indexOf(c.sqlName)));
        if (c.sqlName == u"id") {
            idAt = positions.back();
        }
    }
    std::vector<R> records;
    records.reserve(previous.size());
    size_t next = 0;
    bool same = true;
    while (rows.next()) {
        const size_t place = records.size();
        const R* match = nullptr;
        if (idAt >= 0 && rows.type(idAt) == SqlType::text) {
            const QByteArrayView id = rows.utf8(idAt);
            for (const size_t p : {next, next + 1, place}) {
                if (p < previous.size() && sameAsciiText(id, previous[p].id())) {
                    match = &previous[p];
                    next = p + 1;
                    break;
                }
            }
        }
        if (!match) {
            R record;
            size_t i = 0;
            RecordAccess::visitMutable(record, [&](QStringView, auto& field) {
                readStreamField(field, rows, positions[i], table.columns[i], table);
                ++i;
            });
            same = same && place < previous.size() && record == previous[place];
            records.push_back(std::move(record));
            continue;
        }
        R record = *match;
        bool unchanged = true;
        size_t i = 0;
        RecordAccess::visitMutable(record, [&](QStringView, auto& field) {
            // The id was found equal when the row was matched.
            if (positions[i] != idAt &&
                !refreshStreamField(field, rows, positions[i], table.columns[i], table)) {
                unchanged = false;
            }
            ++i;
        });
        if (same) {
            same = static_cast<size_t>(match - previous.data()) == place ? unchanged
                   : place < previous.size()                             ? record == previous[place]
                                                                         : false;
        }
        // An unchanged row keeps sharing the previous record's fields.
        records.push_back(unchanged ? *match : std::move(record));
    }
    if (same && records.size() == previous.size()) {
        return std::nullopt;
    }
    return records;
}

}  // namespace

template <class R>
std::optional<std::vector<R>> streamRowsAgain(SqlRowStream& rows, const std::vector<R>* previous)
{
    if (!previous) {
        return readStreamAll<R>(rows);
    }
    return readStreamAllAgain<R>(rows, *previous);
}

#define WELMORA_STREAM_ROWS_AGAIN(Record)                                \
    template std::optional<std::vector<Record>> streamRowsAgain<Record>( \
        SqlRowStream & rows, const std::vector<Record>* previous);

WELMORA_STREAM_ROWS_AGAIN(Client)
WELMORA_STREAM_ROWS_AGAIN(Vehicle)
WELMORA_STREAM_ROWS_AGAIN(Protocol)
WELMORA_STREAM_ROWS_AGAIN(Photo)
WELMORA_STREAM_ROWS_AGAIN(Amendment)
WELMORA_STREAM_ROWS_AGAIN(AuditEvent)
WELMORA_STREAM_ROWS_AGAIN(CompanyProfile)
WELMORA_STREAM_ROWS_AGAIN(DamageMarker)
WELMORA_STREAM_ROWS_AGAIN(ProtocolSeal)
WELMORA_STREAM_ROWS_AGAIN(Reservation)

#undef WELMORA_STREAM_ROWS_AGAIN

}  // namespace welmora::store

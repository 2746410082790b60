#pragma once

#include "store/records/DateTime.h"
#include "store/records/Enums.h"

#include <QtGlobal>

#include <optional>
#include <span>

namespace welmora::store {
class AppDatabase;
}

namespace welmora::test {

// One protocol of a workshop written straight into the database. Its number
// follows its place in the list ("WYD/2026/0001-5F3A09C2" for the first, an
// issue; "ZWR/2026/..." for a return); a finalised one was closed 25 minutes
// after it was made.
struct SeedProtocol {
    const char* id;
    const char* vehicle;
    const char* client;
    store::ProtocolKind kind;
    store::ProtocolStatus status;
    store::DateTime created;
    std::optional<store::DateTime> expectedReturn;
    const char* related = nullptr;  // the issue a return closes
};

// A planned reservation of a vehicle for a client.
struct SeedReservation {
    const char* id;
    const char* vehicle;
    const char* client;
    store::ReservationKind kind;
    const char* title;  // UTF-8
    store::DateTime start;
    store::DateTime end;
};

// Inserts the protocols in their order, each with `mileageKm` when given.
void seedProtocols(store::AppDatabase& db, std::span<const SeedProtocol> protocols,
                   std::optional<qint64> mileageKm = std::nullopt);

// A register of `count` closed protocols written in one transaction, for
// lists at a workshop's real size: protocol i (id "p<i>") is a handover when
// i is even and a return when odd, number "WYD/2026/<i, five digits>" or
// "ZWR/2026/...", of vehicle "v<i % 20>" ("WX 100<i % 20, two digits>") and
// client "c<i % 20>" ("Klient <i % 20>"), made at `first` + i × 10 minutes and
// closed 5 minutes later. The vehicles and clients are written too.
void seedRegister(store::AppDatabase& db, int count, const store::DateTime& first);

// Inserts the reservations, made and last changed at `madeAt`.
void seedReservations(store::AppDatabase& db, std::span<const SeedReservation> reservations,
                      const store::DateTime& madeAt);

}  // namespace welmora::test

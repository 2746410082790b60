/*
 * Checks how store records turn into the named fields of a sync item and back into rows. The full
 * trip runs from a record through recordItem to an item, then through clientRow and recordOf to a
 * record again. The other tests build items by hand to see how absent and unknown fields are
 * treated. The id and version travel on the item itself, not among its fields.
 */
#include "store/records/Companions.h"
#include "support/Printers.h"
#include "support/RecordFactory.h"
#include "sync/core/SyncErrors.h"
#include "sync/core/SyncRecordFields.h"

#include <gtest/gtest.h>

using namespace welmora::sync;
using namespace welmora::store;
using welmora::test::recordOf;

namespace {

// The two times differ, so swapping createdAt and updatedAt on the way would show.
const DateTime kCreated = DateTime::utcTime(2026, 3, 5, 9, 41, 7);
const DateTime kUpdated = DateTime::utcTime(2026, 3, 6, 12, 0, 0);

// Keeps the order in which the object stores its keys, so comparing the list checks order as well
// as presence.
QStringList keysOf(const JsonValue::Object& fields)
{
    QStringList keys;
    for (const auto& [key, value] : fields) {
        keys.append(key);
    }
    return keys;
}

// Version 2 is set on the item alone, so a row showing 2 must have taken it from there.
SyncItem itemWith(SyncEntityType type, JsonValue::Object fields)
{
    return SyncItem{QStringLiteral("r1"), type, 2, kUpdated, std::move(fields), {}};
}

}  // namespace

TEST(SyncRecordFields, AClientGoesOutInWireOrderAndComesBackAsTheSameRow)
{
    const Client sent = recordOf<Client>(
        ClientsCompanion::insert("c1", kCreated, kUpdated, QStringLiteral("Zofia Żak"))
            .setPhone(QStringLiteral("+48 600 100 200"))
            .setNotes(QStringLiteral("stała klientka"))
            .setVersion(4)
            .setDeviceId(QStringLiteral("telefon-1")));
    const SyncItem item = wire::recordItem(sent, SyncEntityType::client);
    // The extra parentheses keep the commas of the braced list from splitting the macro's
    // arguments. email and idDocumentNumber were not set on the client, yet their keys are
    // expected in the list.
    EXPECT_EQ(keysOf(item.fields),
              (QStringList{"createdAt", "updatedAt", "deviceId", "isDeleted", "fullName", "phone",
                           "email", "idDocumentNumber", "notes"}));

    const Client received = recordOf<Client>(wire::clientRow(item));
    EXPECT_EQ(received.id(), "c1");
    EXPECT_EQ(received.fullName(), "Zofia Żak");
    EXPECT_EQ(received.phone(), sent.phone());
    // The unset email comes back as absent, not as an empty text.
    EXPECT_EQ(received.email(), std::nullopt);
    EXPECT_EQ(received.notes(), sent.notes());
    EXPECT_EQ(received.version(), 4);
    EXPECT_EQ(received.deviceId(), "telefon-1");
    // Comparing milliseconds since the epoch ignores whether the stored time is local or UTC.
    EXPECT_EQ(received.createdAt().msecsSinceEpoch(), kCreated.msecsSinceEpoch());
    EXPECT_EQ(received.updatedAt().msecsSinceEpoch(), kUpdated.msecsSinceEpoch());
    EXPECT_FALSE(received.isDeleted());
}

// Without a deviceId the row gets the placeholder "zdalne", and without isDeleted it counts as not
// deleted, so a sender may omit both.
TEST(SyncRecordFields, ARecordWithoutDeviceOrDeletionIsRemoteAndLive)
{
    const SyncItem item =
        itemWith(SyncEntityType::client, {{"createdAt", "2026-03-05T09:41:07.000Z"},
                                          {"updatedAt", "2026-03-06T12:00:00.000Z"},
                                          {"fullName", "Jan Nowak"}});
    const Client received = recordOf<Client>(wire::clientRow(item));
    EXPECT_EQ(received.deviceId(), "zdalne");
    EXPECT_FALSE(received.isDeleted());
    EXPECT_EQ(received.version(), 2);
}

TEST(SyncRecordFields, AnUnknownOrMissingRequiredEnumNameIsAFormatError)
{
    const JsonValue::Object common{{"createdAt", "2026-03-05T09:41:07.000Z"},
                                   {"updatedAt", "2026-03-06T12:00:00.000Z"}};
    // A null view leaves the key out altogether, which is a different case from the empty text
    // tried below. The other fields stay valid, so only view can cause the error.
    const auto marker = [&common](const char* view) {
        JsonValue::Object fields = common;
        fields.emplace_back("protocolId", "p1");
        if (view) {
            fields.emplace_back("view", view);
        }
        fields.emplace_back("kind", "scratch");
        fields.emplace_back("x", 0.5);
        fields.emplace_back("y", 0.25);
        return itemWith(SyncEntityType::damageMarker, std::move(fields));
    };
    // Proves that the hand-built marker is accepted when its view is known; without this, the
    // throws below could come from some other field.
    EXPECT_EQ(recordOf<DamageMarker>(wire::markerRow(marker("front"))).view(), DamageView::front);
    // An unknown word, a known name in the wrong case and an empty text are all refused.
    for (const char* view : {"roof", "FRONT", ""}) {
        EXPECT_THROW(wire::markerRow(marker(view)), SyncFormatError) << view;
    }
    EXPECT_THROW(wire::markerRow(marker(nullptr)), SyncFormatError);
}

// The fallback covers a missing key only. An unknown name such as "sky" throws instead of quietly
// becoming other, so a bad value is not stored as a valid one.
TEST(SyncRecordFields, AnOptionalEnumFallsBackOnlyWhenAbsent)
{
    const JsonValue::Object none;
    EXPECT_EQ(wire::optionalEnum(none, u"angle", PhotoAngle::other), PhotoAngle::other);
    const JsonValue::Object front{{"angle", "front"}};
    EXPECT_EQ(wire::optionalEnum(front, u"angle", PhotoAngle::other), PhotoAngle::front);
    const JsonValue::Object unknown{{"angle", "sky"}};
    EXPECT_THROW(wire::optionalEnum(unknown, u"angle", PhotoAngle::other), SyncFormatError);
}

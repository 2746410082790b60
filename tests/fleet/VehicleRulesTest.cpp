/*
 * Tests the fleet's rules on records built in memory: due dates turned into status, text, tone and
 * alerts, the handover still open, the latest mileage, the search and the labels. Small builders
 * fill a companion row and convert it to a record, so a case names just the fields it is about.
 * Dates are counted from one fixed moment, which keeps the expected texts the same on whatever day
 * the tests run.
 */
#include "fleet/core/Compliance.h"
#include "fleet/core/VehicleRules.h"
#include "store/records/Companions.h"
#include "support/RecordFactory.h"

#include <gtest/gtest.h>

using namespace welmora::fleet;
using welmora::store::DateTime;
using welmora::store::ProtocolKind;
using welmora::store::ProtocolsCompanion;
using welmora::store::ProtocolStatus;
using welmora::store::StatusTone;
using welmora::store::VehiclesCompanion;
using welmora::test::recordOf;

namespace {

// The time is mid-afternoon while due dates are midnights. Tomorrow's date is thus 8.5 hours away
// and must still count as one day, which counting full 24-hour spans would miss.
const DateTime kNow = DateTime::local(2026, 3, 14, 15, 30);

// Negative days give past dates; 31 gives 14 April, the date expected in the text of that case.
DateTime midnightIn(int days)
{
    return DateTime::local(2026, 3, 14).addDays(days);
}

welmora::store::Vehicle vehicle(const QString& id, std::optional<DateTime> oc,
                                std::optional<DateTime> ac = std::nullopt,
                                std::optional<DateTime> inspection = std::nullopt)
{
    // The general form: the insert form refuses the due dates.
    VehiclesCompanion row;
    // The general form fills in nothing here by itself, so the id, both times and the plate are
    // set by hand. A due date that isn't passed stays unset.
    row.setId(id).setCreatedAt(kNow).setUpdatedAt(kNow).setRegistrationNumber("WX " + id);
    if (oc) {
        row.setOcExpiresAt(*oc);
    }
    if (ac) {
        row.setAcExpiresAt(*ac);
    }
    if (inspection) {
        row.setInspectionExpiresAt(*inspection);
    }
    return recordOf<welmora::store::Vehicle>(row);
}

welmora::store::Protocol protocol(const QString& id, ProtocolKind kind, ProtocolStatus status,
                                  std::optional<QString> related = std::nullopt,
                                  std::optional<qint64> mileage = std::nullopt,
                                  const QString& vehicleId = "v1", int ageHours = 0)
{
    // A larger age means an older protocol: 30 hours before 14 March 15:30 is 13 March 09:30.
    const DateTime created = kNow.addSecs(-3600LL * ageHours);
    auto row = ProtocolsCompanion::insert(id, created, created, vehicleId, "c1", kind, "N/" + id);
    row.setStatus(status);
    if (related) {
        row.setRelatedProtocolId(*related);
    }
    if (mileage) {
        row.setMileageKm(*mileage);
    }
    return recordOf<welmora::store::Protocol>(row);
}

}  // namespace

TEST(Compliance, StatusTextAndTone)
{
    using S = welmora::store::ComplianceStatus;
    // The cases sit on both sides of the limits: 30 days ahead still warns and 31 doesn't. A date
    // of today already has the overdue status, though its text speaks of the last day.
    const struct {
        const char* name;
        std::optional<DateTime> due;
        S status;
        const char* text;
        StatusTone tone;
    } cases[] = {
        {"no date", std::nullopt, S::unset, "Termin nieustalony", StatusTone::neutral},
        {"today: already overdue", midnightIn(0), S::overdue, "Dziś ostatni dzień",
         StatusTone::danger},
        {"tomorrow", midnightIn(1), S::soon, "Ważne do jutra", StatusTone::warning},
        {"in two days", midnightIn(2), S::soon, "Ważne jeszcze 2 dni", StatusTone::warning},
        {"in 30 days", midnightIn(30), S::soon, "Ważne jeszcze 30 dni", StatusTone::warning},
        {"in 31 days", midnightIn(31), S::ok, "Ważne do 14.04.2026", StatusTone::success},
        {"yesterday", midnightIn(-1), S::overdue, "Dzień po terminie", StatusTone::danger},
        {"ten days ago", midnightIn(-10), S::overdue, "10 dni po terminie", StatusTone::danger},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(complianceStatusOf(c.due, kNow), c.status) << c.name;
        EXPECT_EQ(complianceText(c.due, kNow), QString::fromUtf8(c.text)) << c.name;
        EXPECT_EQ(complianceTone(c.status), c.tone) << c.name;
    }
}

TEST(Compliance, OnTheSpringChangeDayTomorrowIsOneDay)
{
    // Where clocks go forward on this day, midnight to midnight is 23 hours. Dividing those
    // seconds by a full day would give 0 and report the date as due today.
    const DateTime now = DateTime::local(2026, 3, 29, 12, 0);
    const DateTime due = DateTime::local(2026, 3, 30);
    EXPECT_EQ(complianceStatusOf(due, now), welmora::store::ComplianceStatus::soon);
    EXPECT_EQ(complianceText(due, now), "Ważne do jutra");
}

TEST(Compliance, AlertsOverdueFirstThenByDate)
{
    const std::vector<welmora::store::Vehicle> vehicles = {
        vehicle("a", midnightIn(5)),
        vehicle("b", midnightIn(-1), midnightIn(90)),
        vehicle("c", std::nullopt, std::nullopt, midnightIn(-10)),
        vehicle("d", midnightIn(0)),
        vehicle("e", midnightIn(31)),
    };
    std::vector<QString> got;
    // An alert stands for one date, not one car, so the label is compared too. The dates 90 and 31
    // days ahead give none, which leaves out b's AC and the whole of e; d, due today, comes before
    // a.
    for (const ComplianceAlert& alert : complianceAlerts(vehicles, kNow)) {
        got.push_back(alert.vehicle.id() + ":" + alert.label);
    }
    EXPECT_EQ(got, (std::vector<QString>{"c:Przegląd techniczny", "b:OC", "d:OC", "a:OC"}));
}

TEST(VehicleRules, OpenIssueIgnoresHandoversWithAnyReturn)
{
    using K = ProtocolKind;
    using S = ProtocolStatus;
    // Drafts count differently by kind: a draft handover doesn't take the car out, but a draft
    // return already ends the handover it is related to. A return closes just that one, so h1
    // stays open after h2 has come back.
    const struct {
        const char* name;
        std::vector<welmora::store::Protocol> protocols;
        std::optional<QString> open;
    } cases[] = {
        {"none", {}, std::nullopt},
        {"a closed handover is open", {protocol("h1", K::issue, S::finalized)}, QString("h1")},
        {"a draft handover is not", {protocol("h1", K::issue, S::draft)}, std::nullopt},
        {"a return draft ends it",
         {protocol("r1", K::return_, S::draft, QString("h1")),
          protocol("h1", K::issue, S::finalized)},
         std::nullopt},
        {"the first open one in list order",
         {protocol("h3", K::issue, S::finalized),
          protocol("r2", K::return_, S::finalized, QString("h2")),
          protocol("h2", K::issue, S::finalized)},
         QString("h3")},
        {"an older one still open",
         {protocol("r2", K::return_, S::finalized, QString("h2")),
          protocol("h2", K::issue, S::finalized), protocol("h1", K::issue, S::finalized)},
         QString("h1")},
    };
    for (const auto& c : cases) {
        const auto found = findOpenIssue(c.protocols);
        EXPECT_EQ(found ? std::optional(found->id()) : std::nullopt, c.open) << c.name;
    }
}

TEST(VehicleRules, MileageFromTheNewestProtocolThatHasOne)
{
    using K = ProtocolKind;
    using S = ProtocolStatus;
    // For v1 the newest protocol, p3, has no mileage and is passed over, so p2 with 1500 wins over
    // the older p1. A car whose protocols have no mileage, like v3, gets no entry at all.
    const std::vector<welmora::store::Protocol> list = {
        protocol("p1", K::issue, S::finalized, std::nullopt, 1000, "v1", 30),
        protocol("p2", K::issue, S::draft, std::nullopt, 1500, "v1", 1),
        protocol("p3", K::issue, S::draft, std::nullopt, std::nullopt, "v1", 0),
        protocol("p4", K::issue, S::finalized, std::nullopt, 700, "v2", 5),
        protocol("p5", K::issue, S::finalized, std::nullopt, std::nullopt, "v3", 5),
    };
    const auto byVehicle = latestMileageByVehicle(list);
    EXPECT_EQ(byVehicle.value("v1"), 1500);  // a draft counts
    EXPECT_EQ(byVehicle.value("v2"), 700);
    EXPECT_FALSE(byVehicle.contains("v3"));
    // This function goes by position and not by creation time, so p1 wins although p2 is newer.
    // The caller has to pass the list in the wanted order.
    EXPECT_EQ(latestProtocolMileage(list), 1000);  // first in list order
    EXPECT_EQ(latestProtocolMileage({}), std::nullopt);
}

TEST(VehicleRules, SearchAndLabels)
{
    auto row = VehiclesCompanion::insert("v1", kNow, kNow, "WX 12345");
    row.setMake(QString("Toyota"))
        .setModel(QString("Corolla"))
        .setVin(QString("JTDBR32E720123456"));
    const auto v = recordOf<welmora::store::Vehicle>(row);
    // An empty query matches, and case is ignored. The others are parts of the plate, the make,
    // the model and the end of the VIN.
    for (const char* q : {"", "wx 1", "toyo", "corol", "0123456"}) {
        EXPECT_TRUE(matchesVehicleSearch(v, q)) << q;
    }
    EXPECT_FALSE(matchesVehicleSearch(v, "skoda"));
    EXPECT_EQ(vehicleName(v), "Toyota Corolla");
    // Without a make and model the name is empty, so a screen has to supply its own placeholder.
    EXPECT_EQ(vehicleName(vehicle("x", std::nullopt)), "");

    using F = VehicleFleetStatus;
    const std::pair<F, const char*> labels[] = {{F::available, "Dostępny"},
                                                {F::issued, "U klienta"},
                                                {F::reserved, "Zarezerwowany"},
                                                {F::service, "Serwis"},
                                                {F::unavailable, "Niedostępny"}};
    for (const auto& [status, label] : labels) {
        EXPECT_EQ(vehicleStatusLabel(status), QString::fromUtf8(label));
    }
    EXPECT_EQ(vehicleStatusTone(F::available), StatusTone::success);
    EXPECT_EQ(vehicleStatusTone(F::reserved), StatusTone::info);
    EXPECT_EQ(vehicleStatusTone(F::unavailable), StatusTone::danger);
}

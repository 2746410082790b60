/*
 * Checks how a picker list is searched, how a vehicle is described in one line of text and how the
 * status board answers before and after a snapshot. The first two tests run tables of cases
 * through free functions, so their cases stand alone. The board test drives one object step by
 * step, and there the order of the lines is part of the check.
 */
#include "protocols/core/PartyRules.h"
#include "protocols/core/VehicleStatusBoard.h"
#include "store/records/Companions.h"
#include "support/RecordFactory.h"

#include <gtest/gtest.h>

using namespace welmora;
using protocols::pickerOptions;
using store::VehicleFleetStatus;

namespace {

// Literals go through fromUtf8 so that letters such as ś and ó arrive as real characters, and the
// search for "wiśn" can match.
std::vector<std::pair<QString, QString>> items(
    std::initializer_list<std::pair<const char*, const char*>> list)
{
    std::vector<std::pair<QString, QString>> out;
    for (const auto& [label, subtitle] : list) {
        out.emplace_back(QString::fromUtf8(label), QString::fromUtf8(subtitle));
    }
    return out;
}

}  // namespace

TEST(PartyRules, SearchFindsByLabelOrSubtitleInListOrder)
{
    // The expected options are indexes into this list, so reordering it changes the table below.
    // The seventh client is there to be left out: an empty query expects indexes 0 to 5.
    const auto clients = items({{"Anna Nowak", "600 100 200  ·  anna@firma.pl"},
                                {"Jan Kowalski", "501 222 333"},
                                {"Ewa Wiśniewska", "ewa@poczta.pl"},
                                {"Piotr Zieliński", ""},
                                {"Olga Nowicka", ""},
                                {"Marek Lis", ""},
                                {"Zofia Król", ""}});
    const auto vehicles = items({{"KR 7788C", "Kia Ceed  ·  2019  ·  VIN ...123456  ·  U klienta"},
                                 {"WX 1234A", "Skoda Octavia  ·  2021"},
                                 {"WZ 9", ""}});
    struct Case {
        const std::vector<std::pair<QString, QString>>* list;
        const char* query;
        std::vector<size_t> options;
    };
    // The blanks around " nowa " must be trimmed, since no text holds "nowa" with a blank after
    // it; it then finds Nowak but not Nowicka, while "now" finds both. "@POCZTA" shows that case
    // is ignored, and "222" matches in a subtitle alone.
    const Case cases[] = {
        {&clients, "", {0, 1, 2, 3, 4, 5}},
        {&clients, "   ", {0, 1, 2, 3, 4, 5}},
        {&clients, "222", {1}},
        {&clients, "@POCZTA", {2}},
        {&clients, " nowa ", {0}},
        {&clients, "now", {0, 4}},
        {&clients, "wiśn", {2}},
        {&clients, "xyz", {}},
        {&vehicles, "skoda", {1}},
        {&vehicles, "octavia", {1}},
        {&vehicles, "2019", {0}},
        {&vehicles, "123456", {0}},
        {&vehicles, "u klienta", {0}},
        {&vehicles, "w", {1, 2}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pickerOptions(*c.list, QString::fromUtf8(c.query)), c.options) << c.query;
    }
}

TEST(PartyRules, AVehicleShowsWhatIsKnownOfIt)
{
    struct Case {
        const char* make;
        const char* model;
        std::optional<qint64> year;
        const char* vin;
        std::optional<VehicleFleetStatus> status;
        const char* shown;
    };
    // A VIN is shown by its last six characters, so TMBJJ7NE8L0123456 gives 123456, and a shorter
    // one such as AB12C whole. The available status adds no part, and with nothing known the
    // joined text is empty, without a separator.
    const Case cases[] = {
        {"Skoda", "Octavia", 2021, "TMBJJ7NE8L0123456", std::nullopt,
         "Skoda Octavia  ·  2021  ·  VIN ...123456"},
        {"", "Ceed", std::nullopt, "AB12C", VehicleFleetStatus::available, "Ceed  ·  VIN ...AB12C"},
        {"", "", std::nullopt, "123456", std::nullopt, "VIN ...123456"},
        {"", "", std::nullopt, "", VehicleFleetStatus::issued, "U klienta"},
        {"", "", std::nullopt, "", std::nullopt, ""},
        {"Kia", "", 2019, "", VehicleFleetStatus::service, "Kia  ·  2019  ·  Serwis"},
    };
    for (const Case& c : cases) {
        const store::DateTime t = store::DateTime::utcTime(2026, 3, 14);
        // The last argument, WX 1, appears in none of the expected texts: the parts must leave it
        // out.
        auto row =
            store::VehiclesCompanion::insert(QStringLiteral("v1"), t, t, QStringLiteral("WX 1"));
        // An empty literal means that the setter is not called, so the field stays unset instead
        // of holding an empty string.
        if (*c.make) {
            row.setMake(QString::fromUtf8(c.make));
        }
        if (*c.model) {
            row.setModel(QString::fromUtf8(c.model));
        }
        if (*c.vin) {
            row.setVin(QString::fromUtf8(c.vin));
        }
        if (c.year) {
            row.setProductionYear(*c.year);
        }
        const store::Vehicle v = test::recordOf<store::Vehicle>(row);
        EXPECT_EQ(protocols::joinParts(protocols::vehicleParts(v, c.status)),
                  QString::fromUtf8(c.shown))
            << c.shown;
    }
    EXPECT_EQ(protocols::fleetStatusLabel(VehicleFleetStatus::reserved),
              QStringLiteral("Zarezerwowany"));
    EXPECT_EQ(protocols::fleetStatusLabel(VehicleFleetStatus::unavailable),
              QStringLiteral("Niedostępny"));
}

TEST(VehicleStatusBoard, KnowsNothingBeforeTheFirstSnapshotAndAfterItOnlyOthersAreAway)
{
    protocols::VehicleStatusBoard board;
    int changes = 0;
    QObject::connect(&board, &protocols::VehicleStatusBoard::changed, [&] { ++changes; });
    EXPECT_FALSE(board.isKnown());
    // No answer at all differs from available: until a snapshot has arrived, the caller can tell
    // that the status is not known yet.
    EXPECT_EQ(board.statusOf(QStringLiteral("v1")), std::nullopt);
    board.setStatuses({{QStringLiteral("v1"), VehicleFleetStatus::reserved}});
    EXPECT_TRUE(board.isKnown());
    // No event loop runs here, so the signal must have been emitted before setStatuses returned,
    // and once for the whole snapshot.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(board.statusOf(QStringLiteral("v1")), VehicleFleetStatus::reserved);
    // A vehicle the snapshot does not name (one made since) is available.
    EXPECT_EQ(board.statusOf(QStringLiteral("v2")), VehicleFleetStatus::available);
}

/*
 * Checks the plain rules behind the protocol list and the protocol details: filtering, labels, the
 * actions offered, the integrity banner, field errors and mileage text. Records are built in
 * memory by one helper and passed straight to the rule functions, with no widgets involved. The
 * larger tests walk a table of cases and compare a returned value with the expected one. Texts and
 * colours are compared literally, so a change of wording in the rules has to be made here too.
 */
#include "protocols/core/ProtocolDetailsRules.h"
#include "protocols/core/ProtocolListRules.h"
#include "store/records/Companions.h"
#include "support/RecordFactory.h"

#include <gtest/gtest.h>

using namespace welmora;
using namespace welmora::protocols;
using store::ProtocolKind;
using store::ProtocolsFilter;
using store::ProtocolStatus;

namespace {

// The two times differ in both day and hour, so a line showing the wrong one can't match by
// accident.
const store::DateTime kCreated = store::DateTime::local(2026, 3, 2, 9, 5);
const store::DateTime kClosed = store::DateTime::local(2026, 3, 4, 17, 45);

// Builds a record from a companion holding just the values the rules need. Vehicle and client are
// the same fixed ids throughout, so no case can depend on them.
store::Protocol protocol(const QString& id, ProtocolKind kind, ProtocolStatus status,
                         const QString& number, std::optional<QString> pdfPath = std::nullopt)
{
    auto values = store::ProtocolsCompanion()
                      .setId(id)
                      .setCreatedAt(kCreated)
                      .setUpdatedAt(kCreated)
                      .setVehicleId("v1")
                      .setClientId("c1")
                      .setKind(kind)
                      .setDocumentNumber(number);
    values.setStatus(status);
    // A draft keeps its closing time unset; the tile line test relies on this to see the creation
    // time for a draft and the closing time otherwise.
    if (status == ProtocolStatus::finalized) {
        values.setFinalizedAt(kClosed);
    }
    // No argument leaves the path unset, while "" stores an empty path. The details test covers
    // both, and neither may offer the PDF.
    if (pdfPath) {
        values.setPdfPath(*pdfPath);
    }
    return test::recordOf<store::Protocol>(values);
}

// Keeps order and duplicates, so comparing the ids also checks the order of the filtered list and
// that nothing appears twice.
QStringList idsOf(const std::vector<store::Protocol>& protocols)
{
    QStringList ids;
    for (const store::Protocol& p : protocols) {
        ids << p.id();
    }
    return ids;
}

TEST(ProtocolListRules, FilterAndSearch)
{
    // The list is sorted neither by number nor by status, so the expected ids show that filtering
    // keeps the order it was given. The shared ending 0A1B2C3D lets one query match all five,
    // while "0002" matches just wc and zd.
    const std::vector<store::Protocol> all = {
        protocol("wd", ProtocolKind::issue, ProtocolStatus::draft, "WYD/2026/0003-0A1B2C3D"),
        protocol("zc", ProtocolKind::return_, ProtocolStatus::finalized, "ZWR/2026/0001-0A1B2C3D"),
        protocol("wc", ProtocolKind::issue, ProtocolStatus::finalized, "WYD/2026/0002-0A1B2C3D"),
        protocol("zd", ProtocolKind::return_, ProtocolStatus::draft, "ZWR/2026/0002-0A1B2C3D"),
        protocol("old", ProtocolKind::issue, ProtocolStatus::finalized, "WYD/2025/0009-0A1B2C3D"),
    };
    struct Case {
        ProtocolsFilter filter;
        QString search;
        QStringList shown;
    };
    // Filter and search must both hold: "wyd/2026" drops old, whose year is 2025, and "wyd" among
    // the returns leaves nothing. A query of spaces alone trims to nothing and hides no record.
    const Case cases[] = {
        {ProtocolsFilter::all, "", {"wd", "zc", "wc", "zd", "old"}},
        // Issues and returns count their drafts; drafts are of both kinds.
        {ProtocolsFilter::issues, "", {"wd", "wc", "old"}},
        {ProtocolsFilter::returns, "", {"zc", "zd"}},
        {ProtocolsFilter::drafts, "", {"wd", "zd"}},
        // The query is trimmed and any case matches.
        {ProtocolsFilter::all, "  wyd/2026 ", {"wd", "wc"}},
        {ProtocolsFilter::all, "0002", {"wc", "zd"}},
        {ProtocolsFilter::drafts, "zwr", {"zd"}},
        {ProtocolsFilter::returns, "wyd", {}},
        // Only the number is searched, never a client's name.
        {ProtocolsFilter::all, "Anna", {}},
        {ProtocolsFilter::all, "   ", {"wd", "zc", "wc", "zd", "old"}},
        {ProtocolsFilter::all, "0a1b2c3d", {"wd", "zc", "wc", "zd", "old"}},
    };
    for (const Case& c : cases) {
        // The quotes make a blank or padded query visible in a failure message.
        SCOPED_TRACE(store::enumName(c.filter).toStdString() + " / '" + c.search.toStdString() +
                     "'");
        EXPECT_EQ(idsOf(filterProtocols(all, c.filter, c.search)), c.shown);
    }
    EXPECT_TRUE(filterProtocols({}, ProtocolsFilter::all, "").empty());
}

TEST(ProtocolListRules, FilterLabelsInOrder)
{
    QStringList labels;
    for (ProtocolsFilter f : {ProtocolsFilter::all, ProtocolsFilter::issues,
                              ProtocolsFilter::returns, ProtocolsFilter::drafts}) {
        labels << protocolsFilterLabel(f);
    }
    EXPECT_EQ(labels, (QStringList{"Wszystkie", "Wydania", "Zwroty", "Szkice"}));
}

TEST(ProtocolListRules, TileLineShowsTheClientAndTheClosingOrCreationTime)
{
    const store::Protocol draft =
        protocol("d", ProtocolKind::issue, ProtocolStatus::draft, "WYD/2026/0001-0A1B2C3D");
    const store::Protocol closed =
        protocol("c", ProtocolKind::return_, ProtocolStatus::finalized, "ZWR/2026/0001-0A1B2C3D");
    struct Case {
        PartiesLook look;
        // Points at the locals above, which outlive the loop.
        const store::Protocol* protocol;
        QString line;
    };
    const Case cases[] = {
        {PartiesLook::pending, &draft, "…  ·  02.03.2026 09:05"},
        {PartiesLook::failed, &draft, "—  ·  02.03.2026 09:05"},
        {PartiesLook::ready, &draft, "Anna Nowak  ·  02.03.2026 09:05"},
        {PartiesLook::ready, &closed, "Anna Nowak  ·  04.03.2026 17:45"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        // The name is passed for every look, so the first two cases also prove that it stays
        // hidden while the parties are pending or failed.
        EXPECT_EQ(tileDetailLine(tileClientText(c.look, "Anna Nowak"), *c.protocol), c.line);
    }
}

TEST(ProtocolDetailsRules, ActionsByKindStatePdfAndOpenState)
{
    using A = DetailsActions;
    struct Case {
        const char* name;
        store::Protocol protocol;
        bool stillOpen;
        // Filled by position. As the cases show, the first flag is for drafts, the second needs a
        // closed protocol with a non-empty PDF path, the third a closed issue that is still open,
        // and the fourth any closed protocol. Case f is passed as still open, yet a return never
        // gets the third.
        DetailsActions shown;
    };
    const Case cases[] = {
        {"issue draft", protocol("a", ProtocolKind::issue, ProtocolStatus::draft, "W"), false,
         A{true, false, false, false}},
        // A draft never offers more, whatever the list of open handovers says.
        {"return draft", protocol("b", ProtocolKind::return_, ProtocolStatus::draft, "Z", "x.pdf"),
         true, A{true, false, false, false}},
        {"closed handover still out",
         protocol("c", ProtocolKind::issue, ProtocolStatus::finalized, "W", "w.pdf"), true,
         A{false, true, true, true}},
        {"closed handover already returned",
         protocol("d", ProtocolKind::issue, ProtocolStatus::finalized, "W", "w.pdf"), false,
         A{false, true, false, true}},
        {"closed handover, empty PDF path",
         protocol("e", ProtocolKind::issue, ProtocolStatus::finalized, "W", ""), true,
         A{false, false, true, true}},
        {"closed return",
         protocol("f", ProtocolKind::return_, ProtocolStatus::finalized, "Z", "z.pdf"), true,
         A{false, true, false, true}},
        {"closed, no PDF path",
         protocol("g", ProtocolKind::return_, ProtocolStatus::finalized, "Z"), false,
         A{false, false, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(detailsActions(c.protocol, c.stillOpen), c.shown);
    }
}

TEST(ProtocolDetailsRules, IntegrityBannerByStatus)
{
    using S = store::ProtocolIntegrityStatus;
    // A draft has no banner at all, so it stays out of the table, whose loop requires one.
    EXPECT_FALSE(integrityBannerLook(S::draft));
    struct Case {
        S status;
        QString title;
        QString accent;
        QString fill;
    };
    const Case cases[] = {
        {S::legacySealed, "Dokument sprzed wdrożenia podpisu cyfrowego", "#aeb4c2", "#080d16"},
        {S::valid, "Integralność potwierdzona", "#34d399", "#10261e"},
        {S::tampered, "Wykryto naruszenie integralności — protokół niewiarygodny", "#f87171",
         "#2b1619"},
    };
    for (const Case& c : cases) {
        const auto look = integrityBannerLook(c.status);
        // Must be an ASSERT: the lines below dereference the result, and an empty one has to end
        // the test first.
        ASSERT_TRUE(look);
        EXPECT_EQ(look->title, c.title);
        // QColor::name() gives lower-case #rrggbb without alpha, so the expected strings are
        // written that way and transparency is not compared.
        EXPECT_EQ(look->accent.name(), c.accent);
        EXPECT_EQ(look->fill.name(), c.fill);
    }
}

TEST(ProtocolDetailsRules, AmendmentFieldsRefuseBlankTexts)
{
    using F = AmendmentField;
    struct Case {
        F field;
        QString text;
        // No value means the text is accepted. " Jan " passes, so spaces around real text are no
        // error.
        std::optional<QString> problem;
    };
    const Case cases[] = {
        {F::person, "", QStringLiteral("Podaj imię i nazwisko")},
        {F::person, "   ", QStringLiteral("Podaj imię i nazwisko")},
        {F::reason, "\t\n ", QStringLiteral("Podaj powód korekty")},
        {F::reason, QString(QChar(0xFEFF)) + " ", QStringLiteral("Podaj powód korekty")},
        {F::description, "", QStringLiteral("Opisz zmianę")},
        {F::person, " Jan ", std::nullopt},
        {F::description, "x", std::nullopt},
    };
    // The U+FEFF case needs more than QString::trimmed(), which doesn't count that character as a
    // space.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(amendmentFieldError(c.field, c.text), c.problem);
    }
}

TEST(ProtocolDetailsRules, MileageText)
{
    // An unknown mileage gives an empty text, while a real zero is still shown. Digits are not
    // grouped: 128450 stays "128450 km".
    EXPECT_EQ(mileageText(std::nullopt), "");
    EXPECT_EQ(mileageText(0), "0 km");
    EXPECT_EQ(mileageText(128450), "128450 km");
}

}  // namespace

/*
 * Checks the rules for what may be typed into the vehicle and client forms, first by calling the
 * rule functions directly and then by driving the dialogs as a user would. The fixture opens a
 * dialog as a background task and keeps what it gives in a nested optional. A test then types into
 * fields found by name, clicks, and waits for that optional to fill or for the dialog to show why
 * it refused. Opening must come before typing, because the fields belong to the dialog.
 */
#include "fleet/core/EntityFormRules.h"
#include "fleet/ui/ClientFormDialog.h"
#include "fleet/ui/VehicleFormDialog.h"
#include "support/Typing.h"
#include "support/WizardFixture.h"
#include "views/async/Spawn.h"
#include "views/widgets/RegistrationPlateBadge.h"

#include <QLineEdit>
#include <QPushButton>

using namespace welmora;
using test::await;
using test::waitUntil;

namespace {

TEST(EntityFormRules, ProductionYears)
{
    struct Case {
        const char* text;
        const char* problem;  // null: passes
        // Compared just for rows that pass; an empty or blank text passes and gives no year.
        std::optional<qint64> year;
    };
    const Case cases[] = {
        {"", nullptr, std::nullopt},
        {"   ", nullptr, std::nullopt},
        {"1949", "Nieprawidłowy rok", 1949},
        {"1950", nullptr, 1950},
        {" 2100 ", nullptr, 2100},
        {"2101", "Nieprawidłowy rok", 2101},
        {"20a1", "Podaj liczbę", std::nullopt},
        {"2 010", "Podaj liczbę", std::nullopt},
    };
    // Both ends of the range are included: 1950 and 2100 pass, 1949 and 2101 do not. Blanks around
    // the number are ignored, but one inside it, as in "2 010", makes it no number.
    for (const Case& c : cases) {
        const auto problem = fleet::productionYearProblem(QString::fromUtf8(c.text));
        EXPECT_EQ(problem, c.problem ? std::optional(QString::fromUtf8(c.problem)) : std::nullopt)
            << c.text;
        if (!c.problem) {
            EXPECT_EQ(fleet::productionYearOf(QString::fromUtf8(c.text)), c.year) << c.text;
        }
    }
    EXPECT_EQ(fleet::registrationProblem(QStringLiteral("  ")),
              QStringLiteral("Podaj numer rejestracyjny"));
    EXPECT_EQ(fleet::clientNameProblem(QStringLiteral("\t")),
              QStringLiteral("Podaj imię i nazwisko klienta"));
}

// The outer optional tells that the dialog has ended, the inner one what it gave: a record, or
// nothing when it was closed without saving. The caller keeps `out` alive until the task ends.
template <class R>
QCoro::Task<void> openInto(QCoro::Task<std::optional<R>> task, std::optional<std::optional<R>>* out)
{
    std::optional<R> result = co_await std::move(task);
    // Fills the outer optional even when `result` is empty, so a cancelled dialog can be told from
    // one still open.
    out->emplace(std::move(result));
}

class EntityFormsTest : public test::WizardFixture {
protected:
    void SetUp() override { base = host(new QWidget); }

    // The spawned task runs on after this returns, so the test can work the dialog while the task
    // waits for its result. A failed ASSERT here leaves just this helper, not the test that called
    // it.
    void openVehicleForm()
    {
        views::spawn(base,
                     openInto(services->fleetEntrances().showNewVehicleDialog(base), &vehicle));
        ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 1; }));
    }
    void openClientForm()
    {
        views::spawn(base, openInto(services->fleetEntrances().showNewClientDialog(base), &client));
        ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 1; }));
    }
    void type(const QString& name, const QString& text)
    {
        auto* edit = find<QLineEdit>(name);
        ASSERT_TRUE(edit);
        test::typeText(edit, text);
    }

    QWidget* base = nullptr;
    std::optional<std::optional<store::Vehicle>> vehicle;
    std::optional<std::optional<store::Client>> client;
};

TEST_F(EntityFormsTest, AVehicleIsStoredTrimmedInCapitals)
{
    openVehicleForm();
    EXPECT_TRUE(find<QLineEdit>(QStringLiteral("vehicleRegistration"))->hasFocus());
    type(QStringLiteral("vehicleRegistration"), QStringLiteral("  wx 5566k "));
    auto* plate = find<views::RegistrationPlateBadge>(QStringLiteral("platePreview"));
    ASSERT_TRUE(plate);
    // The preview already shows the text as it will be stored: outer blanks cut, letters raised,
    // the blank in the middle kept.
    EXPECT_EQ(plate->displayText(), QStringLiteral("WX 5566K"));
    shot(QStringLiteral("vehicle-form"));
    click(QStringLiteral("vehicleFormSave"));
    ASSERT_TRUE(waitUntil([&] { return vehicle.has_value(); }));
    ASSERT_TRUE(vehicle->has_value());
    const store::Vehicle& v = **vehicle;
    EXPECT_EQ(v.registrationNumber(), QStringLiteral("WX 5566K"));
    // Fields left empty are stored as no value, not as empty strings.
    EXPECT_EQ(v.make(), std::nullopt);
    EXPECT_EQ(v.vin(), std::nullopt);
    EXPECT_EQ(v.productionYear(), std::nullopt);
}

TEST_F(EntityFormsTest, PolishLettersTypedKeyByKeyReachTheFieldsAndThePlate)
{
    // As a Polish keyboard sends them: the key of the capital, the letter as text.
    struct Case {
        const char* field;
        const char* typed;
        // Null for the fields that the plate preview does not show.
        const char* plate;
    };
    const Case cases[] = {
        {"vehicleRegistration", "wą 1ęł", "WĄ 1ĘŁ"},
        {"vehicleRegistration", "ąęłńóśźż", "ĄĘŁŃÓŚŹŻ"},
        {"vehicleRegistration", "ŻÓŁĆ 9", "ŻÓŁĆ 9"},
        {"vehicleMake", "Żuk Lublin", nullptr},
        {"vehicleModel", "ąęłńóśźż", nullptr},
    };
    openVehicleForm();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        auto* edit = find<QLineEdit>(QString::fromLatin1(c.field));
        ASSERT_TRUE(edit);
        // Three rows use the same field; without this their texts would run together.
        edit->clear();
        type(QString::fromLatin1(c.field), QString::fromUtf8(c.typed));
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.typed));
        if (c.plate) {
            auto* plate = find<views::RegistrationPlateBadge>(QStringLiteral("platePreview"));
            ASSERT_TRUE(plate);
            EXPECT_EQ(plate->displayText(), QString::fromUtf8(c.plate));
        }
    }
}

TEST_F(EntityFormsTest, TheVehicleFormChecksItsFieldsOnlyOnSave)
{
    openVehicleForm();
    type(QStringLiteral("vehicleYear"), QStringLiteral("19x"));
    // isHidden() asks for the label's own state, whereas !isVisible() would also hold under a
    // hidden parent.
    EXPECT_TRUE(find<QWidget>(QStringLiteral("vehicleYearProblem"))->isHidden());
    click(QStringLiteral("vehicleFormSave"));
    // One click reports both fields, so the check does not stop at the first problem.
    EXPECT_EQ(find<QLabel>(QStringLiteral("vehicleRegistrationProblem"))->text(),
              QStringLiteral("Podaj numer rejestracyjny"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("vehicleYearProblem"))->text(),
              QStringLiteral("Podaj liczbę"));
    QTest::qWait(20);  // a refused save writes nothing later either
    EXPECT_EQ(countRows(QStringLiteral("vehicles")), 0);
    EXPECT_EQ(navigator->depth(), 1);
    shot(QStringLiteral("vehicle-form-problems"));
}

TEST_F(EntityFormsTest, ADuplicateRegistrationStaysInTheDialogWithTheRepositorysMessage)
{
    addVehicle(QStringLiteral("WX 1234A"));
    openVehicleForm();
    // The same number in small letters: it clashes with the stored one once raised to capitals.
    type(QStringLiteral("vehicleRegistration"), QStringLiteral("wx 1234a"));
    type(QStringLiteral("vehicleMake"), QStringLiteral("Kia"));
    click(QStringLiteral("vehicleFormSave"));
    auto* form = navigator->findChild<fleet::VehicleFormDialog*>();
    // The refusal arrives after the click has returned. Waiting for both conditions means that the
    // message is set and the form is idle again before the button is checked.
    ASSERT_TRUE(waitUntil([&] { return !form->isSaving() && !form->errorText().isEmpty(); }));
    EXPECT_EQ(form->errorText(),
              QStringLiteral("Pojazd o numerze rejestracyjnym WX 1234A już istnieje w bazie."));
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("vehicleMake"))->text(), QStringLiteral("Kia"));
    EXPECT_TRUE(find<QPushButton>(QStringLiteral("vehicleFormSave"))->isEnabled());
    // Still empty, so the dialog's task has not ended and the number can be corrected.
    EXPECT_FALSE(vehicle.has_value());
    shot(QStringLiteral("vehicle-form-duplicate"));
}

TEST_F(EntityFormsTest, FieldsStopAtTheLengthsTheTableKeeps)
{
    openVehicleForm();
    // The last 5 of the 25 characters are dropped while typing, so the limit holds before Save is
    // clicked.
    type(QStringLiteral("vehicleRegistration"), QString(25, u'A'));
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("vehicleRegistration"))->text().size(), 20);
    EXPECT_EQ(find<QLabel>(QStringLiteral("vehicleRegistrationCounter"))->text(),
              QStringLiteral("20/20"));
    click(QStringLiteral("vehicleFormCancel"));
    ASSERT_TRUE(waitUntil([&] { return vehicle.has_value(); }));
    EXPECT_FALSE(vehicle->has_value());

    openClientForm();
    type(QStringLiteral("clientName"), QString(201, u'x'));
    type(QStringLiteral("clientPhone"), QString(45, u'5'));
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("clientName"))->text().size(), 120);
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("clientPhone"))->text().size(), 40);
    click(QStringLiteral("clientFormSave"));
    ASSERT_TRUE(waitUntil([&] { return client.has_value(); }));
    ASSERT_TRUE(client->has_value()) << "no value that the table refuses can be typed";
    EXPECT_EQ((*client)->phone(), QString(40, u'5'));
}

TEST_F(EntityFormsTest, AClientWithOnlyANameAndOneOfBlanks)
{
    openClientForm();
    type(QStringLiteral("clientName"), QStringLiteral("   "));
    click(QStringLiteral("clientFormSave"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("clientNameProblem"))->text(),
              QStringLiteral("Podaj imię i nazwisko klienta"));
    // Replaces the three blanks at once; typed keys would be added after them.
    find<QLineEdit>(QStringLiteral("clientName"))->setText(QStringLiteral(" Ewa Wiśniewska "));
    shot(QStringLiteral("client-form"));
    click(QStringLiteral("clientFormSave"));
    ASSERT_TRUE(waitUntil([&] { return client.has_value(); }));
    ASSERT_TRUE(client->has_value());
    EXPECT_EQ((*client)->fullName(), QStringLiteral("Ewa Wiśniewska"));
    EXPECT_EQ((*client)->phone(), std::nullopt);
    EXPECT_EQ((*client)->notes(), std::nullopt);
}

TEST_F(EntityFormsTest, ATapBesideTheDialogClosesItWithNothing)
{
    openClientForm();
    // Five pixels from the route widget's corner lies outside the dialog itself, so the click
    // lands on the area around it and counts as a cancel.
    QTest::mouseClick(navigator->findChild<QWidget*>(QStringLiteral("dialogRoute")), Qt::LeftButton,
                      {}, QPoint(5, 5));
    ASSERT_TRUE(waitUntil([&] { return client.has_value(); }));
    EXPECT_FALSE(client->has_value());
}

}  // namespace

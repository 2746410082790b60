/*
 * Runs the vehicle list, the details screen, the due dates dialog and the vehicle form as a user
 * would, with clicks and keys, and checks widgets, painted text and database rows. The fixture
 * hosts a screen in a navigator and records requests for protocol screens. Data reach the screens
 * through streams, so a test waits for the state it expects before it reads widgets. Where raw SQL
 * changes a row under an open screen, the test announces the table itself with notifyChanged.
 */
#include "fleet/ui/ComplianceDatesDialog.h"
#include "fleet/ui/FleetScreens.h"
#include "fleet/ui/VehicleDetailsScreen.h"
#include "fleet/ui/VehicleFormDialog.h"
#include "fleet/ui/VehicleListModel.h"
#include "fleet/ui/VehiclesPage.h"
#include "store/records/Companions.h"
#include "store/sql/RowWriter.h"
#include "support/FakeEntrances.h"
#include "support/PageFixture.h"
#include "support/PaintedText.h"
#include "support/RealPhoto.h"
#include "support/TabWalk.h"
#include "support/Timers.h"
#include "views/async/Spawn.h"
#include "views/navigation/Navigator.h"
#include "views/theme/FocusRing.h"
#include "views/widgets/CardGridView.h"
#include "views/widgets/ElidedLabel.h"
#include "views/widgets/EmptyState.h"
#include "views/widgets/RegistrationPlateBadge.h"
#include "views/widgets/SearchField.h"
#include "views/widgets/StatusPill.h"

#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace welmora;
using store::DateTime;
using store::ProtocolKind;
using store::ProtocolsCompanion;
using store::ProtocolStatus;
using test::await;
using test::waitUntil;

namespace {

class VehicleScreensTest : public test::PageFixture {
protected:
    // Not owned: it points into the recorder that the services own, so it may be used just as long
    // as they keep it.
    test::RecordingProtocolEntrances* protocolScreens = nullptr;

    VehicleScreensTest()
    {
        auto recorder = std::make_unique<test::RecordingProtocolEntrances>();
        // The pointer has to be taken before the move below, which leaves `recorder` empty.
        protocolScreens = recorder.get();
        services->setEntrances(std::move(recorder),
                               std::make_unique<fleet::FleetScreens>(*services));
        // Protocols made by addProtocol name c1 as their client, so it is inserted before any test
        // body runs.
        await(store::insertRow(*db,
                               store::ClientsCompanion::insert("c1", now(), now(), "Anna Nowak")));
    }

    // The time comes from the fixture's clock, which moves when a test advances it. Rows added
    // without advancing it can carry the same time, so a test that needs an order of creation has
    // to step the clock between them.
    DateTime now() const { return clock->now(); }

    void addVehicle(const QString& id, const QString& plate, const QString& make = {},
                    const QString& model = {})
    {
        auto row = store::VehiclesCompanion::insert(id, now(), now(), plate);
        // The model is stored together with the make; a model passed with an empty make is
        // dropped.
        if (!make.isEmpty()) {
            row.setMake(make).setModel(model);
        }
        await(store::insertRow(*db, row));
    }

    void addProtocol(const QString& id, ProtocolKind kind, ProtocolStatus status,
                     std::optional<QString> related = std::nullopt,
                     std::optional<qint64> mileage = std::nullopt, const QString& vehicle = "v1")
    {
        // Finalized protocols get a finalizing time as well, while drafts are left without one.
        // The related id links a return to its handover, and a mileage that isn't passed stays
        // unset.
        auto row = ProtocolsCompanion::insert(id, now(), now(), vehicle, "c1", kind, "NR/" + id);
        row.setStatus(status);
        if (status == ProtocolStatus::finalized) {
            row.setFinalizedAt(now());
        }
        if (related) {
            row.setRelatedProtocolId(*related);
        }
        if (mileage) {
            row.setMileageKm(*mileage);
        }
        await(store::insertRow(*db, row));
    }

    // The screen of the car once its three streams have answered.
    fleet::VehicleDetailsScreen* details(const QString& id = "v1")
    {
        auto* screen = host(new fleet::VehicleDetailsScreen(*services, id));
        // The history has two possible looks, so either one counts as its answer. A failure is
        // recorded with EXPECT, because the ASSERT macros can't be used in a function that returns
        // a value.
        EXPECT_TRUE(waitUntil([&] {
            return shown("vehicleStatsCard") && shown("fleetStatusPill") &&
                   (shown("historyEmpty") || shown("historyList"));
        }));
        return screen;
    }

    // The visible widget of that name, if any.
    template <class T = QWidget>
    T* shown(const QString& name) const
    {
        // A screen being rebuilt may hold several widgets of the same name, so hidden ones are
        // passed over and the first visible match is returned. Visibility is judged relative to
        // the navigator, whether or not its window is on the screen.
        for (T* w : navigator->findChildren<T*>(name)) {
            if (w->isVisibleTo(navigator.get())) {
                return w;
            }
        }
        return nullptr;
    }

    QStringList texts(const QString& name) const
    {
        // The texts keep the order in which the labels are found, and tests compare whole lists or
        // read them by index. With no visible match the list is empty.
        QStringList all;
        for (QLabel* l : navigator->findChildren<QLabel*>(name)) {
            if (l->isVisibleTo(navigator.get())) {
                all << l->text();
            }
        }
        return all;
    }

    // One role of every card the page shows.
    static QStringList column(fleet::VehiclesPage* page, int role)
    {
        // The rows keep the model's order. A role without a value becomes an empty string, so a
        // car with no mileage reads as "".
        QStringList values;
        for (int i = 0; i < page->cards()->rowCount(); ++i) {
            values << page->cards()->index(i).data(role).toString();
        }
        return values;
    }

    // Clicks the visible button of that name (a rebuilt screen may still
    // hold hidden copies that wait for deletion).
    void press(const QString& name)
    {
        // A screen rebuilt after a change shows the button a moment later.
        waitUntil([&] { return shown<QAbstractButton>(name) != nullptr; });
        auto* button = shown<QAbstractButton>(name);
        // A failed ASSERT leaves just this function. The calling test goes on, and usually stops
        // at its next wait.
        ASSERT_TRUE(button) << name.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }
};

}  // namespace

TEST_F(VehicleScreensTest, DetailsOfferTheOneActionThatFits)
{
    // Each case has a car of its own, `v`, and protocols named after it.
    struct Case {
        const char* name;
        std::function<void(const QString& v)> setUp;
        const char* status;
        const char* button;  // "" for none
    };
    // The status text and the button are checked together, because both must follow from the same
    // protocols and reservations. The cases run from a free car through a handover and a begun
    // return to a car in service.
    const std::vector<Case> cases = {
        {"free car: a handover", [](const QString&) {}, "Dostępny", "issueButton"},
        {"car out: its return",
         [this](const QString& v) {
             addProtocol("h" + v, ProtocolKind::issue, ProtocolStatus::finalized, {}, {}, v);
         },
         "U klienta", "returnButton"},
        {"return draft begun: the issue button follows the status alone",
         [this](const QString& v) {
             addProtocol("h" + v, ProtocolKind::issue, ProtocolStatus::finalized, {}, {}, v);
             // Makes the return newer than its handover, as it would be in use.
             clock->advanceSecs(60);
             addProtocol("r" + v, ProtocolKind::return_, ProtocolStatus::draft, "h" + v, {}, v);
         },
         "Dostępny", "issueButton"},
        {"in service: no action",
         [this](const QString& v) {
             // The reservation began an hour ago and ends a day after its start, so it covers the
             // present moment and puts the car in service now.
             const DateTime start = now().toLocal().addSecs(-3600);
             await(services->reservations.create(v, store::ReservationKind::service, start,
                                                 start.addDays(1), "Serwis"));
         },
         "Serwis", ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The cases share one database, so a new car for each, v1 to v4, keeps the protocols of
        // one from deciding the status of another.
        const QString v = "v" + QString::number(++n);
        addVehicle(v, "WX " + v);
        c.setUp(v);
        details(v);
        ASSERT_TRUE(waitUntil([&] { return shown<views::StatusPill>("fleetStatusPill"); }))
            << c.name;
        EXPECT_EQ(shown<views::StatusPill>("fleetStatusPill")->text(), QString::fromUtf8(c.status))
            << c.name;
        // Both buttons are looked up in each case, so a wrong extra one is caught as well as a
        // missing one. The empty name matches neither, which means that both must be absent.
        for (const char* button : {"issueButton", "returnButton"}) {
            EXPECT_EQ(shown<QPushButton>(button) != nullptr, QString(button) == c.button)
                << c.name << ": " << button;
        }
        // The two calls carry different ids. A return is asked for by its handover, as in "return
        // hv2", and a new handover by its car, as in "issue v1".
        if (QString(c.button) == "returnButton") {
            press("returnButton");
            EXPECT_EQ(protocolScreens->calls.last(), "return h" + v);
        } else if (QString(c.button) == "issueButton") {
            press("issueButton");
            EXPECT_EQ(protocolScreens->calls.last(), "issue " + v);
        }
        // Drops this case's screen with its navigator, so the lookups of the next case can't find
        // old widgets.
        navigator.reset();
    }
}

TEST_F(VehicleScreensTest, DetailsShowPhotoStatisticsAndDueDates)
{
    addVehicle("v1", "WX 1", "Skoda", "Octavia");
    const QString photo = dir.filePath("vehicle_photos/v1/zdjecie.jpg");
    ASSERT_TRUE(test::copyPhonePhoto(photo));
    // The date is this day's midnight, which has to read as the last day and have the danger tone.
    // There is one vehicle, so the statement needs no WHERE.
    execute(QStringLiteral("UPDATE vehicles SET photo_path = '%1', oc_expires_at = %2")
                .arg(photo)
                .arg(DateTime::local(2026, 3, 14).secsSinceEpoch()));
    addProtocol("h1", ProtocolKind::issue, ProtocolStatus::finalized, std::nullopt, 45210);
    details();
    EXPECT_TRUE(shown("vehiclePhoto"));
    EXPECT_EQ(shown<QPushButton>("pickPhotoButton")->text(), "Zmień zdjęcie");
    EXPECT_TRUE(shown<QPushButton>("removePhotoButton"));
    // The three values stand in the order of the labels below: mileage, number of protocols, last
    // activity. With one protocol the middle label is in the singular; the test without protocols
    // expects the plural.
    EXPECT_EQ(texts("statValue"), (QStringList{"45210 km", "1", "14.03.2026"}));
    EXPECT_EQ(texts("statLabel"),
              (QStringList{"Aktualny przebieg", "Protokół", "Ostatnia aktywność"}));
    const auto* oc = shown("ocRow")->findChild<views::StatusPill*>();
    EXPECT_EQ(oc->text(), "Dziś ostatni dzień");
    EXPECT_EQ(oc->tone(), store::StatusTone::danger);
    EXPECT_EQ(shown("acRow")->findChild<views::StatusPill*>()->text(), "Termin nieustalony");
    EXPECT_TRUE(shown("protocolTile"));
    EXPECT_TRUE(protocolScreens->tiles.contains("h1"));
    shot("vehicle-details");

    // The file is gone outside the program: the placeholder, and no "Usuń".
    QFile::remove(photo);
    // Deleting a file changes no row, so nothing would tell the screen about it. An unrelated
    // column is changed and announced to make the screen look at the vehicle again.
    execute("UPDATE vehicles SET notes = 'x'");
    db->notifyChanged({"vehicles"});
    // The picture shown may fail to load before the change reaches the
    // screen: it is the change that is waited for. The new box the change
    // puts in the layout is shown a turn after the button's text is set.
    ASSERT_TRUE(waitUntil([&] {
        return shown<QPushButton>("pickPhotoButton")->text() == "Dodaj zdjęcie" &&
               shown("photoPlaceholder");
    }));
    EXPECT_TRUE(shown("photoPlaceholder"));
    EXPECT_FALSE(shown<QPushButton>("removePhotoButton"));
}

// A change of the vehicle or of its protocols (the wizard's autosave of a
// mileage) writes the new texts into the widgets shown: the same labels and
// buttons, and the control with the focus keeps it.
TEST_F(VehicleScreensTest, AChangedVehicleIsShownInTheSameWidgetsAndTheFocusStays)
{
    addVehicle("v1", "WX 1", "Skoda", "Octavia");
    details();
    // A QPointer turns null when its widget is destroyed. A screen that built new labels with the
    // right texts would therefore still fail here, which comparing the texts alone wouldn't show.
    const QPointer<QLabel> name = shown<QLabel>("vehicleName");
    const QPointer<views::RegistrationPlateBadge> plate =
        shown<views::RegistrationPlateBadge>("registrationPlate");
    const QPointer<QWidget> data = shown("vehicleDataCard");
    ASSERT_TRUE(name && plate && data);
    QList<QPointer<QLabel>> stats;
    for (QLabel* label : navigator->findChildren<QLabel*>("statValue")) {
        stats << label;
    }
    EXPECT_EQ(texts("statValue"), (QStringList{"—", "0", "—"}));
    // The focus is put on a button that the changes below don't concern, so losing it could come
    // just from widgets being rebuilt.
    const QPointer<QWidget> print = shown("qrLabelButton");
    print->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(print->window()->focusWidget(), print.data());

    execute(
        "UPDATE vehicles SET model = 'Superb', registration_number = 'WX 2', "
        "vin = 'TMBJJ7NE0F0123456' WHERE id = 'v1'");
    db->notifyChanged({"vehicles"});
    // The name is the sign that the change has arrived; the plate and the data card are read after
    // it without a further wait.
    ASSERT_TRUE(waitUntil([&] { return name && name->text() == "Skoda Superb"; }));
    ASSERT_TRUE(plate && data);
    EXPECT_EQ(plate->displayText(), "WX 2");
    EXPECT_EQ(shown("vehicleDataCard"), data.data());
    // The VIN is the second value of the card; the size is tested first so that the index is
    // valid.
    EXPECT_TRUE(data->findChildren<QLabel*>("rowValue").size() > 1 &&
                data->findChildren<QLabel*>("rowValue")[1]->text() == "TMBJJ7NE0F0123456");
    EXPECT_EQ(print->window()->focusWidget(), print.data());

    // A draft is enough: it adds to the number of protocols and its mileage is shown.
    addProtocol("h1", ProtocolKind::issue, ProtocolStatus::draft, std::nullopt, 45210);
    ASSERT_TRUE(waitUntil([&] { return texts("statValue").value(0) == "45210 km"; }));
    // The labels found before the change must be alive and visible still, not merely replaced by
    // others with the same name.
    for (const QPointer<QLabel>& stat : stats) {
        EXPECT_TRUE(stat && stat->isVisibleTo(navigator.get()));
    }
    EXPECT_EQ(texts("statValue").value(1), "1");
    EXPECT_EQ(shown<QLabel>("vehicleName"), name.data());
    EXPECT_EQ(print->window()->focusWidget(), print.data());
}

// The label itself is written and opened by the protocol documents
// (DocumentActionsTest); the card asks for it with its vehicle.
TEST_F(VehicleScreensTest, TheQrLabelButtonPrintsTheLabelOfThisVehicle)
{
    addVehicle("v1", "WX 12-34", "Skoda", "Octavia");
    details();
    press("qrLabelButton");
    ASSERT_TRUE(waitUntil([&] { return protocolScreens->calls.contains("label v1"); }));
}

TEST_F(VehicleScreensTest, EscapeClosesTheDetailsPushedOverAPage)
{
    addVehicle("v1", "WX 1");
    auto* base = host(new QWidget);
    // The opening is started and not awaited, because the test has to go on while the screen is
    // up. The base page is its parent and stays underneath.
    views::spawn(base, fleet::VehicleDetailsScreen::open(base, *services, "v1"));
    ASSERT_TRUE(waitUntil([&] { return shown("vehicleStatsCard") != nullptr; }));
    // The depth counts screens pushed over the base page, so it is 1 now and has to be 0 after
    // Escape.
    ASSERT_EQ(navigator->depth(), 1);
    // The keys are sent to the widget that has the focus, so Escape has to work from inside the
    // details and not just on the screen itself.
    QWidget* focused = navigator->focusWidget();
    ASSERT_TRUE(focused && shown("vehicleDetailsScreen")->isAncestorOf(focused));

    // Other keys leave the screen where it is.
    QTest::keyClick(focused, Qt::Key_Backspace);
    EXPECT_EQ(navigator->depth(), 1);
    QTest::keyClick(navigator->focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return navigator->depth() == 0; }));
    EXPECT_TRUE(base->isVisible());
}

TEST_F(VehicleScreensTest, DetailsWithoutProtocols)
{
    addVehicle("v1", "WX 1");
    details();
    // Without protocols the mileage and the last activity show a dash, while the count is a real
    // 0.
    EXPECT_EQ(texts("statValue"), (QStringList{"—", "0", "—"}));
    EXPECT_EQ(texts("statLabel")[1], "Protokoły");
    EXPECT_TRUE(shown("historyEmpty"));
    // The rule for the name gives an empty text here, and the screen puts this sentence in its
    // place.
    EXPECT_EQ(shown<QLabel>("vehicleName")->text(), "Marka i model nieustawione");
}

TEST_F(VehicleScreensTest, PickingAPhotoStoresItAndTheCardFollows)
{
    addVehicle("v1", "WX 1");
    details();
    // The extension is in capitals on purpose: the stored name checked below ends in a lower-case
    // jpg.
    const QString picked = outsidePath("Auto.JPG");
    ASSERT_TRUE(test::copyPhonePhoto(picked));
    // The answer has to be queued before the button is pressed, because the press asks for the
    // file.
    dialogs->fileAnswers.push_back(picked);
    press("pickPhotoButton");
    ASSERT_TRUE(waitUntil([&] { return shown("vehiclePhoto") != nullptr; }));
    EXPECT_EQ(rows("SELECT photo_path FROM vehicles"),
              QStringList{dir.filePath("vehicle_photos/v1/zdjecie.jpg")});
    press("removePhotoButton");
    ASSERT_TRUE(waitUntil([&] { return shown("photoPlaceholder") != nullptr; }));
    // Removing the photo takes the vehicle's folder with it, not just the file.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("vehicle_photos/v1")));
}

// What photo import refuses is no vehicle photo either: nothing is copied
// and the vehicle keeps no path.
TEST_F(VehicleScreensTest, AnEmptyFileAndATextFileAreRefusedAsAVehiclePhoto)
{
    addVehicle("v1", "WX 1");
    details();
    // The names carry image extensions, so the refusal has to come from the content: one file has
    // no bytes and the other holds plain text.
    const struct {
        const char* name;
        QByteArray bytes;
        const char* reason;
    } cases[] = {
        {"pusty.jpg", QByteArray(), "jest pusty (0 bajtów)"},
        {"notatka.png", "Auto po myjni.\n", "nie zawiera obrazu w żadnym znanym formacie"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString picked = outsidePath(QString::fromUtf8(c.name));
        test::writeFileBytes(picked, c.bytes);
        dialogs->fileAnswers.push_back(picked);
        press("pickPhotoButton");
        ASSERT_TRUE(waitUntil([&] { return !snackbar().isEmpty(); }));
        EXPECT_EQ(snackbar(), QStringLiteral("Plik \"") + QString::fromUtf8(c.name) +
                                  QStringLiteral("\" nie jest zdjęciem: ") +
                                  QString::fromUtf8(c.reason) +
                                  QStringLiteral(", więc nie został dodany."));
        // Empties the message. Otherwise the wait of the next case would end at once on the text
        // left by this one.
        views::Snackbar::show(navigator.get(), QString(), 1);
    }
    // One row with an empty value: the vehicle is still there and has no path.
    EXPECT_EQ(rows("SELECT photo_path FROM vehicles"), QStringList{QString()});
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("vehicle_photos/v1/zdjecie.jpg")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("vehicle_photos/v1/zdjecie.png")));
}

TEST_F(VehicleScreensTest, DueDatesDialogClearsAndSetsDates)
{
    addVehicle("v1", "WX 1");
    // Both places marked %1 are filled by the single argument, so OC and AC start with the same
    // date.
    execute(QStringLiteral("UPDATE vehicles SET oc_expires_at = %1, ac_expires_at = %1")
                .arg(DateTime::local(2026, 5, 1).secsSinceEpoch()));
    details();
    press("editDatesButton");
    ASSERT_TRUE(waitUntil([&] { return shown("complianceDatesDialog") != nullptr; }));
    auto* dialog = shown<fleet::ComplianceDatesDialog>("complianceDatesDialog");
    EXPECT_EQ(dialog->findChild<QWidget*>("ocRow")->findChild<QLabel*>("dateValue")->text(),
              "01.05.2026");
    shot("due-dates-dialog");
    // The rows use the same object names for their parts, so the row is looked up first and the
    // button inside it.
    QTest::mouseClick(dialog->findChild<QWidget*>("ocRow")->findChild<QToolButton*>("clearDate"),
                      Qt::LeftButton);
    // Index 2 is the inspection, as the saved row below shows.
    dialog->setDate(2, QDate(2027, 2, 28));
    QTest::mouseClick(dialog->findChild<QPushButton*>("saveButton"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !shown("complianceDatesDialog"); }));
    // One save has to do three things: clear OC to NULL, leave AC as it was and set the
    // inspection. The expected text lists them in that order, with 1 standing for the OC date
    // being NULL.
    EXPECT_EQ(
        rows("SELECT oc_expires_at IS NULL, ac_expires_at, inspection_expires_at FROM vehicles"),
        QStringList{QStringLiteral("1|%1|%2")
                        .arg(DateTime::local(2026, 5, 1).secsSinceEpoch())
                        .arg(DateTime::local(2027, 2, 28).secsSinceEpoch())});
    // The details screen has to follow the save by itself; its row may be missing for a moment
    // while it is rebuilt, hence the null check.
    ASSERT_TRUE(waitUntil([&] {
        QWidget* row = shown("ocRow");
        return row && row->findChild<views::StatusPill*>()->text() == "Termin nieustalony";
    }));
}

TEST_F(VehicleScreensTest, VehiclesPageAlertsSearchChipsAndCards)
{
    addVehicle("v1", "WX 11111", "Toyota", "Corolla");
    addVehicle("v2", "WX 22222", "Skoda", "Octavia");
    addVehicle("v3", "KR 33333");
    // Gives the midnight that many days from 14 March in seconds, the form in which the columns
    // keep dates; negative days lie in the past.
    const auto day = [](int d) {
        return DateTime::local(2026, 3, 14).addDays(d).secsSinceEpoch();
    };
    execute(QStringLiteral("UPDATE vehicles SET oc_expires_at = %1 WHERE id = 'v1'").arg(day(5)));
    execute(QStringLiteral("UPDATE vehicles SET ac_expires_at = %1 WHERE id = 'v2'").arg(day(-1)));
    execute(QStringLiteral("UPDATE vehicles SET inspection_expires_at = %1 WHERE id = 'v3'")
                .arg(day(-10)));
    const QString photo = dir.filePath("vehicle_photos/v2/zdjecie.jpg");
    ASSERT_TRUE(test::copyPhonePhoto(photo));
    execute(QStringLiteral("UPDATE vehicles SET photo_path = '%1', vin = 'TMBJJ7NE0F0123456', "
                           "production_year = 2021 WHERE id = 'v2'")
                .arg(photo));
    addProtocol("h1", ProtocolKind::issue, ProtocolStatus::finalized, std::nullopt, 1000, "v2");
    clock->advanceSecs(60);
    addProtocol("d1", ProtocolKind::issue, ProtocolStatus::draft, std::nullopt, 52000, "v3");
    auto* page = host(new fleet::VehiclesPage(*services));
    fleet::VehicleListModel* cards = page->cards();
    // Cards are ordered by plate, so the list reads v3, v1, v2: a draft's mileage, none, and the
    // handover's.
    ASSERT_TRUE(waitUntil([&] {
        return cards->rowCount() == 3 && column(page, fleet::VehicleListModel::MileageRole) ==
                                             QStringList{"52000", "", "1000"};
    }));
    ASSERT_TRUE(waitUntil([&] { return cards->hasPhoto(cards->rowOf("v2")); }));
    // The card holds a picture of its 64 px square, not the 12 MP photo.
    const QImage picture =
        cards->index(cards->rowOf("v2")).data(fleet::VehicleListModel::PhotoRole).value<QImage>();
    // The shorter side fills the 64 px square and the longer one keeps the photo's shape: 64 × 4 /
    // 3 is about 85.
    EXPECT_EQ(picture.deviceIndependentSize().height(), 64);
    EXPECT_EQ(picture.deviceIndependentSize().width(), 85);
    EXPECT_FALSE(cards->hasPhoto(cards->rowOf("v1")));

    QStringList alerts;
    for (QWidget* tile : navigator->findChildren<QWidget*>("alertTile")) {
        alerts << tile->findChildren<views::ElidedLabel*>()[0]->text();
    }
    // The alerts run from the oldest date on: ten days past, one day past, then five days ahead.
    // That differs both from the order in which the cars were added and from the order of the
    // cards.
    EXPECT_EQ(alerts,
              (QStringList{"KR 33333 · Przegląd techniczny", "WX 22222 · AC", "WX 11111 · OC"}));
    EXPECT_EQ(column(page, Qt::DisplayRole), (QStringList{"KR 33333", "WX 11111", "WX 22222"}));
    const auto chipText = [&](const char* name) {
        return shown<QAbstractButton>(name)->text();
    };
    EXPECT_EQ(chipText("chip_all"), "Wszystkie · 3");
    // The finalized handover puts v2 with a customer. The draft for v3 doesn't, so v1 and v3 both
    // count as available.
    EXPECT_EQ(chipText("chip_issued"), "U klienta · 1");
    EXPECT_EQ(chipText("chip_available"), "Dostępny · 2");
    shot("vehicles-page");
    // Kept to compare later: the same pointer after the search means that the strip wasn't
    // rebuilt.
    QWidget* strip = shown("alertStrip");

    // Typed as a user types, blanks included: the field keeps the keyboard,
    // and the list follows after the pause.
    QLineEdit* search = shown<views::SearchField>("vehicleSearch")->lineEdit();
    search->setFocus();
    QTest::keyClicks(search, "  COROL ");
    EXPECT_EQ(search->text(), "  COROL ");
    EXPECT_EQ(navigator->focusWidget(), search);
    // The list hasn't moved yet, because the search waits for the pause in typing. Firing the
    // timer below ends that pause at once and spares the test a real delay.
    EXPECT_EQ(cards->rowCount(), 3);
    test::fireNow(page->searchTimer());
    EXPECT_EQ(column(page, Qt::DisplayRole), QStringList{"WX 11111"});
    EXPECT_EQ(navigator->focusWidget(), search);
    EXPECT_FALSE(shown("vehicleFormDialog"));
    EXPECT_EQ(chipText("chip_all"), "Wszystkie · 3") << "counts ignore the search";
    EXPECT_EQ(shown("alertStrip"), strip) << "unchanged alerts are not built again";

    // The filter works together with the search: the only Corolla is free, so nothing is left
    // among the cars handed out. The message quotes the text as typed, blanks included.
    page->setStatusFilter(store::VehicleFleetStatus::issued);
    ASSERT_TRUE(shown<views::EmptyState>("noResults"));
    EXPECT_EQ(shown<views::EmptyState>("noResults")->messageLabel()->text(),
              "Żaden pojazd nie pasuje do \"  COROL \".");
    test::expectNothingClipped(shown("noResults"));
    search->clear();
    test::fireNow(page->searchTimer());
    EXPECT_EQ(column(page, Qt::DisplayRole), QStringList{"WX 22222"});
    // With the search empty again, the message has to blame the filter instead of quoting an empty
    // text.
    page->setStatusFilter(store::VehicleFleetStatus::service);
    EXPECT_EQ(shown<views::EmptyState>("noResults")->messageLabel()->text(),
              "Żaden pojazd nie pasuje do wybranego filtra.");
}

// One vehicle changes: its card alone is told, and a photo replaced under
// the same name is made again; a click opens the vehicle.
TEST_F(VehicleScreensTest, VehiclesPageFollowsOneVehicleByItsRow)
{
    for (int i = 0; i < 30; ++i) {
        // Padding the ids to v00 to v29 and letting the plates rise with them makes the row number
        // equal to the car's number, so v07 is row 7.
        addVehicle(QStringLiteral("v%1").arg(i, 2, 10, QLatin1Char('0')),
                   QStringLiteral("WX %1").arg(10000 + i), "Skoda", "Octavia");
    }
    const QString photo = dir.filePath("vehicle_photos/v07/zdjecie.jpg");
    ASSERT_TRUE(test::copyPhonePhoto(photo));
    execute(QStringLiteral("UPDATE vehicles SET photo_path = '%1' WHERE id = 'v07'").arg(photo));
    auto* page = host(new fleet::VehiclesPage(*services));
    fleet::VehicleListModel* cards = page->cards();
    ASSERT_TRUE(waitUntil([&] { return cards->rowCount() == 30 && cards->hasPhoto(7); }));
    // The spies start after the first load and its photo, so what they record belongs to the
    // change made below.
    QSignalSpy changed(cards, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(cards, &QAbstractItemModel::modelReset);

    // The same file name, now a portrait photo.
    QImage portrait = QImage(test::phonePhotoJpeg()).transformed(QTransform().rotate(90));
    QFile::remove(photo);
    ASSERT_TRUE(portrait.save(photo, "JPG", 85));
    // The two photos are written shortly after each other. Moving the file's time five seconds
    // ahead makes them differ by time as well, even where file times are coarse.
    QFile(photo).setFileTime(QDateTime::currentDateTime().addSecs(5),
                             QFileDevice::FileModificationTime);
    // The path is the same as before; it is the write that makes the page look at the vehicle
    // again.
    test::await(services->vehicles.setPhotoPath("v07", photo));
    // The sides are now 64 by 85 where the landscape picture had 85 by 64, so the new size proves
    // that the file was read again and no earlier picture was kept.
    ASSERT_TRUE(waitUntil([&] {
        return cards->index(7)
                   .data(fleet::VehicleListModel::PhotoRole)
                   .value<QImage>()
                   .deviceIndependentSize() == QSizeF(64, 85);
    }));
    ASSERT_FALSE(changed.isEmpty());
    // The signal carries the first and the last changed card. Both have to be row 7, or neighbours
    // would be repainted as well.
    for (const QList<QVariant>& signal : changed) {
        EXPECT_EQ(signal[0].toModelIndex().row(), 7);
        EXPECT_EQ(signal[1].toModelIndex().row(), 7);
    }
    EXPECT_TRUE(reset.isEmpty());

    // The cell is measured after the cards have finished entering and the view has scrolled to the
    // row, so that the click lands where the card really is. The rectangle is in the viewport's
    // coordinates, which is why the viewport gets the click.
    ASSERT_TRUE(waitUntil([&] { return !page->grid()->isEntering(); }));
    page->grid()->scrollTo(cards->index(7));
    const QRect cell = page->grid()->visualRect(cards->index(7));
    QTest::mouseClick(page->grid()->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_TRUE(waitUntil([&] { return shown("vehicleStatsCard") != nullptr; }));
}

// A draft's autosave changes its car's latest mileage: the card of that car
// alone is told. A page hidden behind another one shows what changed
// meanwhile (a handover closed, a mileage) as soon as it is shown again.
TEST_F(VehicleScreensTest, ADraftsMileageRepaintsItsCardAloneAndAHiddenPageCatchesUp)
{
    addVehicle("v1", "WX 11111");
    addVehicle("v2", "WX 22222");
    addVehicle("v3", "WX 33333");
    addProtocol("d1", ProtocolKind::issue, ProtocolStatus::draft, std::nullopt, 1000, "v2");
    auto* page = host(new fleet::VehiclesPage(*services));
    fleet::VehicleListModel* cards = page->cards();
    const auto mileages = [&] {
        return column(page, fleet::VehicleListModel::MileageRole);
    };
    ASSERT_TRUE(waitUntil([&] { return mileages() == QStringList{"", "1000", ""}; }));
    // Deliveries still on their way from the load would count below.
    QTest::qWait(100);
    // Four spies tell an update in place from its costlier substitutes: a reset of the model, or a
    // row removed and inserted again, would show the same mileages.
    QSignalSpy changed(cards, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(cards, &QAbstractItemModel::modelReset);
    QSignalSpy removed(cards, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(cards, &QAbstractItemModel::rowsInserted);

    // Each change is waited for before the next is made, so the two can't melt into one delivery
    // and the count of two signals below is exact.
    for (const qint64 km : {1250, 1300}) {
        store::DraftConditions conditions;
        conditions.mileageKm = km;
        await(services->protocols.updateDraft("d1", conditions));
        const QStringList expected{"", QString::number(km), ""};
        ASSERT_TRUE(waitUntil([&] { return mileages() == expected; })) << km;
    }
    QTest::qWait(100);  // anything that would still follow
    ASSERT_EQ(changed.count(), 2);
    for (const QList<QVariant>& signal : changed) {
        EXPECT_EQ(signal[0].toModelIndex().row(), 1);
        EXPECT_EQ(signal[1].toModelIndex().row(), 1);
    }
    EXPECT_TRUE(reset.isEmpty());
    EXPECT_TRUE(removed.isEmpty());
    EXPECT_TRUE(inserted.isEmpty());

    // From here the page is hidden, and two things change behind it: v3 is handed over and the
    // draft of v2 gets a new mileage.
    page->hide();
    clock->advanceSecs(60);
    addProtocol("h1", ProtocolKind::issue, ProtocolStatus::finalized, std::nullopt, 700, "v3");
    store::DraftConditions conditions;
    conditions.mileageKm = 1400;
    await(services->protocols.updateDraft("d1", conditions));
    QTest::qWait(300);  // every stream has delivered
    page->show();
    // Read straight after show() with no wait, so the page has to be up to date at that moment and
    // not a turn later.
    EXPECT_EQ(mileages(), (QStringList{"", "1400", "700"}));
    EXPECT_EQ(cards->index(2).data(fleet::VehicleListModel::StatusRole).toInt(),
              int(store::VehicleFleetStatus::issued));
    EXPECT_EQ(shown<QAbstractButton>("chip_issued")->text(), "U klienta · 1");
}

TEST_F(VehicleScreensTest, AnEmptyFleetShowsOnlyTheEmptyState)
{
    auto* page = host(new fleet::VehiclesPage(*services));
    ASSERT_TRUE(waitUntil([&] { return shown("vehiclesEmpty") != nullptr; }));
    // With no vehicles there is nothing to search or filter, so these controls are hidden.
    EXPECT_FALSE(shown("vehicleSearch"));
    EXPECT_FALSE(shown("statusChips"));
    // Lets the pending layout events run, so the clipping check sees the final sizes.
    QCoreApplication::processEvents();
    test::expectNothingClipped(shown("vehiclesEmpty"));
    shot("vehicles-empty");
    press("addFirstVehicle");
    ASSERT_TRUE(waitUntil([&] { return shown("vehicleFormDialog") != nullptr; }));
    auto* form = shown("vehicleFormDialog");
    // Typed in lower case with blanks around it; the row saved below holds the plate trimmed and
    // in capitals.
    QTest::keyClicks(form->findChild<QLineEdit*>("vehicleRegistration"), " wx 9876a ");
    shot("vehicle-form");
    QTest::mouseClick(form->findChild<QPushButton*>("vehicleFormSave"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->cards()->rowCount() == 1; }));
    EXPECT_TRUE(shown("vehicleGrid"));
    // Fields left blank in the form are stored as NULL and not as empty texts, which is what the
    // four 1s say.
    EXPECT_EQ(rows("SELECT registration_number, make IS NULL, model IS NULL, vin IS NULL, "
                   "production_year IS NULL FROM vehicles"),
              QStringList{"WX 9876A|1|1|1|1"});
}

// At the window sizes of a workshop's PCs, from the smallest the program
// allows, the page area (the window less the 216 px navigation) shows whole
// cards and chips: the columns follow the width.
TEST_F(VehicleScreensTest, TheGridFitsEveryWindowSize)
{
    // Seven cars fill more than one row even with four columns. Every second one has a photo, so
    // cards with and without a picture stand side by side.
    for (int i = 0; i < 7; ++i) {
        const QString id = QStringLiteral("v%1").arg(i);
        addVehicle(id, QStringLiteral("WX %1").arg(20000 + i), "Volkswagen", "Passat Variant");
        execute(QStringLiteral("UPDATE vehicles SET vin = 'WVWZZZ3CZ%1', production_year = 2020 "
                               "WHERE id = '%2'")
                    .arg(1000000 + i)
                    .arg(id));
        if (i % 2 == 0) {
            const QString photo =
                dir.filePath(QStringLiteral("vehicle_photos/%1/zdjecie.jpg").arg(id));
            ASSERT_TRUE(test::copyPhonePhoto(photo));
            execute(QStringLiteral("UPDATE vehicles SET photo_path = '%1' WHERE id = '%2'")
                        .arg(photo, id));
        }
        addProtocol(QStringLiteral("p%1").arg(i), ProtocolKind::issue, ProtocolStatus::finalized,
                    std::nullopt, 123456 + i, id);
    }
    auto* page = host(new fleet::VehiclesPage(*services));
    // Cars 0 and 6 are the first and the last with a photo, so waiting for both keeps a late
    // picture from changing the cards during the checks.
    ASSERT_TRUE(waitUntil([&] {
        return page->cards()->rowCount() == 7 && page->cards()->hasPhoto(0) &&
               page->cards()->hasPhoto(6);
    }));
    struct Size {
        int width;
        int height;
        int columns;
    };
    // Less the navigation, the page gets 884, 1064 and 1704 px, which has to give two, three and
    // four columns.
    for (const Size& size : {Size{1100, 680, 2}, Size{1280, 800, 3}, Size{1920, 1080, 4}}) {
        navigator->resize(size.width - 216, size.height);
        test::deliverPosted();
        // The result isn't checked here: if the wait runs out, the comparison below fails and
        // prints the number of columns found.
        waitUntil(
            [&] { return page->grid()->columns() == size.columns && !page->grid()->isEntering(); });
        views::CardGridView* grid = page->grid();
        EXPECT_EQ(grid->columns(), size.columns) << size.width;
        // The card at index columns - 1 ends the first row, so its right edge is the farthest to
        // the right. It has to keep 28 px clear of the page's edge, and the row of chips twice
        // that in all.
        const QRect last = grid->visualRect(page->cards()->index(size.columns - 1));
        EXPECT_LE(grid->mapTo(navigator.get(), last.topRight()).x(), navigator->width() - 28)
            << size.width;
        // The chips scroll sideways in their row instead of widening the page.
        EXPECT_LE(shown("statusChipsRow")->width(), navigator->width() - 56) << size.width;
        test::expectNothingClipped(page);
        shot(QStringLiteral("vehicles-%1x%2").arg(size.width).arg(size.height));
    }
}

// A full VIN beside the year and a make and model too long for two lines, on
// the narrowest card of a small window and on a wide one: the VIN is painted
// whole inside its card, and what is shortened the card's tooltip holds whole.
TEST_F(VehicleScreensTest, ACardShowsTheWholeVinAndTellsWhatItShortens)
{
    const QString vin = QStringLiteral("WDB9066331S123456");
    addVehicle("v1", "WPI 12345X", "Mercedes-Benz",
               "Sprinter 319 CDI Kombi Długi Wysoki z podwójną kabiną");
    // The fixture has one vehicle here, so the statement needs no WHERE.
    execute(QStringLiteral("UPDATE vehicles SET vin = '%1', production_year = 2021").arg(vin));
    addProtocol("p1", ProtocolKind::issue, ProtocolStatus::finalized, std::nullopt, 1234567);
    auto* page = host(new fleet::VehiclesPage(*services));
    ASSERT_TRUE(waitUntil([&] { return page->cards()->rowCount() == 1; }));
    const QModelIndex card = page->cards()->index(0);
    for (const QSize size : {QSize(1100, 680), QSize(1920, 1080)}) {
        SCOPED_TRACE(size.width());
        navigator->resize(size.width() - 216, size.height());
        test::deliverPosted();
        ASSERT_TRUE(waitUntil([&] { return !page->grid()->isEntering(); }));
        views::CardGridView* grid = page->grid();
        // The card is painted a second time by the view's own delegate, with the rectangle it has
        // on the page, into a device that records texts with their boxes. That shows what was
        // really drawn after shortening, which the model's data can't tell.
        QStyleOptionViewItem option;
        option.initFrom(grid->viewport());
        option.rect = grid->visualRect(card);
        test::TextRecordingDevice device(grid->viewport()->size());
        {
            // The painter lives in its own block, so painting has ended before the texts are read.
            QPainter painter(&device);
            grid->itemDelegate()->paint(&painter, option, card);
        }
        QStringList texts;
        for (const test::PaintedText& painted : device.texts()) {
            texts << painted.text;
            EXPECT_TRUE(QRectF(option.rect).contains(painted.box))
                << painted.text.toStdString() << " past the card's edge";
        }
        EXPECT_TRUE(texts.contains("VIN " + vin)) << texts.join(" | ").toStdString();
        // The end of the long name must be missing from the card at both sizes; otherwise the
        // tooltip check below would prove nothing about shortening.
        EXPECT_FALSE(texts.join(' ').contains("Wysoki z podwójną kabiną"));
        shot(QStringLiteral("vehicle-card-%1").arg(size.width()));
    }
    // The tooltip doesn't depend on the card's width, so it is checked once after both sizes.
    const QString tip = card.data(Qt::ToolTipRole).toString();
    EXPECT_TRUE(tip.contains("Mercedes-Benz Sprinter 319 CDI Kombi Długi Wysoki z podwójną kabiną"))
        << tip.toStdString();
    EXPECT_TRUE(tip.endsWith(", VIN " + vin)) << tip.toStdString();
}

TEST_F(VehicleScreensTest, TheEmptyLooksFitEveryWindowSize)
{
    auto* page = host(new fleet::VehiclesPage(*services));
    ASSERT_TRUE(waitUntil([&] { return shown("vehiclesEmpty") != nullptr; }));
    const QList<QSize> sizes{{1100, 680}, {1280, 800}, {1920, 1080}};
    for (const QSize& size : sizes) {
        navigator->resize(size.width() - 216, size.height());
        test::deliverPosted();
        test::expectNothingClipped(shown("vehiclesEmpty"));
        shot(QStringLiteral("vehicles-empty-%1x%2").arg(size.width()).arg(size.height()));
    }
    // The first vehicle takes the page from its empty look to the list, which the search below
    // then empties in another way.
    addVehicle("v1", "WX 1");
    ASSERT_TRUE(waitUntil([&] { return page->cards()->rowCount() == 1; }));
    QLineEdit* search = shown<views::SearchField>("vehicleSearch")->lineEdit();
    // A long search makes the message that quotes it long as well, the hard case for a narrow
    // page.
    search->setText(QStringLiteral("opel astra kombi z hakiem i dachem panoramicznym"));
    test::fireNow(page->searchTimer());
    for (const QSize& size : sizes) {
        navigator->resize(size.width() - 216, size.height());
        test::deliverPosted();
        test::expectNothingClipped(shown("noResults"));
        shot(QStringLiteral("vehicles-no-results-%1x%2").arg(size.width()).arg(size.height()));
    }
}

TEST_F(VehicleScreensTest, TheKeyboardAloneSetsAndClearsDueDates)
{
    addVehicle("v1", "WX 1");
    execute(QStringLiteral("UPDATE vehicles SET oc_expires_at = %1")
                .arg(DateTime::local(2026, 5, 1).secsSinceEpoch()));
    details();
    const auto focused = [] {
        return test::focusName(QApplication::focusWidget());
    };
    // Presses Tab until the named control has the focus, at most 30 times, and returns where it
    // ended. A control that can't be reached thus fails with the name of another one instead of
    // looping on, and one that already has the focus needs no key.
    const auto tabTo = [&](const QString& name) {
        for (int i = 0; i < 30 && focused() != name; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        return focused();
    };
    ASSERT_EQ(tabTo("editDatesButton"), "editDatesButton");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return shown("complianceDatesDialog") != nullptr; }));
    auto* dialog = shown<fleet::ComplianceDatesDialog>("complianceDatesDialog");
    // Object names repeat from row to row, so a control is told apart by the row that contains it.
    const auto rowOf = [dialog](QWidget* w) {
        for (const char* row : {"ocRow", "acRow", "inspectionRow"}) {
            if (dialog->findChild<QWidget*>(row)->isAncestorOf(w)) {
                return QString(row);
            }
        }
        return QString("none");
    };
    // The OC date is cleared by its own button.
    ASSERT_EQ(tabTo("clearDate"), "clearDate");
    EXPECT_EQ(rowOf(QApplication::focusWidget()), "ocRow");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(dialog->findChild<QWidget*>("ocRow")->findChild<QLabel*>("dateValue")->text(),
              "Nie ustawiono");

    // The inspection: its picker opens on today, Right goes a day on, Enter sets it.
    for (int i = 0; i < 10 && rowOf(QApplication::focusWidget()) != "inspectionRow"; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    ASSERT_EQ(focused(), "pickDate");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return shown("datePicker") != nullptr; }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !shown("datePicker"); }));
    // Tomorrow is counted from the fixture's clock and not the computer's, because the picker
    // opens on the program's today.
    const QDate tomorrow = clock->now().toLocal().toQDateTime().date().addDays(1);
    EXPECT_EQ(dialog->findChild<QWidget*>("inspectionRow")->findChild<QLabel*>("dateValue")->text(),
              tomorrow.toString("dd.MM.yyyy"));
    // The focus came back to the row's button; Tab on to "Zapisz", Enter saves.
    EXPECT_EQ(rowOf(QApplication::focusWidget()), "inspectionRow");
    ASSERT_EQ(tabTo("saveButton"), "saveButton");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !shown("complianceDatesDialog"); }));
    // OC was cleared and AC had no date, so both are NULL, and the inspection is saved as the
    // local midnight of the chosen day.
    EXPECT_EQ(
        rows("SELECT oc_expires_at IS NULL, ac_expires_at IS NULL, inspection_expires_at "
             "FROM vehicles"),
        QStringList{QStringLiteral("1|1|%1").arg(
            DateTime::local(tomorrow.year(), tomorrow.month(), tomorrow.day()).secsSinceEpoch())});

    // The focus is on the dates just saved, which say the new date, and the
    // whole card is in sight.
    ASSERT_TRUE(waitUntil([&] { return focused() == "complianceCard"; }))
        << focused().toStdString();
    QWidget* card = QApplication::focusWidget();
    EXPECT_TRUE(views::showsFocusRing(card));
    EXPECT_TRUE(card->accessibleName().startsWith("OC, AC i przegląd: OC: "))
        << card->accessibleName().toStdString();
    EXPECT_TRUE(card->accessibleName().contains(
        card->findChild<QWidget*>("inspectionRow")->findChild<views::StatusPill*>()->text()));
    // (The card may be made anew as the screen's streams report; the focus
    // stays on it.)
    EXPECT_TRUE(waitUntil([&] {
        // The focused widget is read again on each try, because the card may have been replaced
        // since the last one.
        QWidget* now = QApplication::focusWidget();
        QScrollArea* scroll = nullptr;
        // Climbs from the card to the nearest scroll area around it, and ends with none if there
        // isn't any.
        for (QWidget* w = now; w && !scroll; w = w->parentWidget()) {
            scroll = qobject_cast<QScrollArea*>(w);
        }
        if (!scroll || now->objectName() != "complianceCard") {
            return false;
        }
        // The card's rectangle in the viewport's coordinates has to lie wholly inside it; a card
        // scrolled partly out of sight fails.
        const QRect inView(now->mapTo(scroll->viewport(), QPoint()), now->size());
        return scroll->viewport()->rect().contains(inView);
    }));
    shot(QStringLiteral("due-dates-saved-focus"));
}

TEST_F(VehicleScreensTest, TheDueDatesDialogTabsInTheOrderItIsRead)
{
    addVehicle("v1", "WX 1");
    execute(QStringLiteral("UPDATE vehicles SET oc_expires_at = %1")
                .arg(DateTime::local(2026, 5, 1).secsSinceEpoch()));
    details();
    press("editDatesButton");
    ASSERT_TRUE(waitUntil([&] { return shown("complianceDatesDialog") != nullptr; }));
    QWidget* dialog = shown("complianceDatesDialog");
    // The walk sends keys to whatever has the focus, so the dialog has to have it first.
    ASSERT_TRUE(waitUntil([&] { return dialog->isAncestorOf(QApplication::focusWidget()); }));
    // Each row from left to right, the rows from the top, then the actions;
    // round again, and back the same way.
    const auto where = [dialog](QWidget* w) {
        for (const char* row : {"ocRow", "acRow", "inspectionRow"}) {
            if (dialog->findChild<QWidget*>(row)->isAncestorOf(w)) {
                return QString::fromLatin1(row) + '>' + w->objectName();
            }
        }
        return w->objectName();
    };
    // Just OC has a date, so it alone has a button to clear it; the other two rows begin with
    // their picker.
    const QStringList order{"ocRow>clearDate",        "ocRow>pickDate", "acRow>pickDate",
                            "inspectionRow>pickDate", "cancelButton",   "saveButton"};
    QStringList forward;
    QStringList backward;
    // Twelve steps are two rounds of the six controls. Wherever the focus starts, the first
    // control turns up within six steps, and a full round still follows it.
    for (int i = 0; i < 2 * order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        forward << where(QApplication::focusWidget());
    }
    for (int i = 0; i < order.size(); ++i) {
        // The place is noted before the step back and put at the front of the list. The list thus
        // reads forwards and ends where the forward walk ended.
        backward.prepend(where(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    }
    const qsizetype first = forward.indexOf(order.front());
    ASSERT_GE(first, 0) << forward.join(", ").toStdString();
    EXPECT_EQ(forward.mid(first, order.size()), order) << forward.join(", ").toStdString();
    // Turns the order so that it ends with the control where the forward walk stopped. If that was
    // the third, acRow>pickDate, the expected list is items 4, 5, 6, 1, 2, 3.
    QStringList round = order.mid(order.indexOf(forward.last()) + 1) +
                        order.mid(0, order.indexOf(forward.last()) + 1);
    EXPECT_EQ(backward, round) << backward.join(", ").toStdString();

    // The first "Wybierz" with the focus, for a look.
    while (where(QApplication::focusWidget()) != "ocRow>pickDate") {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_TRUE(views::showsFocusRing(QApplication::focusWidget()));
    shot(QStringLiteral("due-dates-focus"));
}

TEST_F(VehicleScreensTest, TabFollowsTheReadingOrderOfThePage)
{
    // Each look of the page, from its header down (the body and the row of
    // chips scroll by keys), the chips from left to right.
    const QStringList top{"newVehicleButton", "vehiclesPage>QScrollArea", "searchEdit",
                          "statusChipsRow"};
    const QStringList chips{"chip_all",      "chip_available", "chip_issued",
                            "chip_reserved", "chip_service",   "chip_unavailable"};
    struct Case {
        const char* look;
        int vehicles;
        const char* search;
        QStringList order;
    };
    // The empty page has neither search nor chips and leads straight to its own button. With no
    // results the chips stay reachable, but the grid drops out of the order.
    const Case cases[] = {
        {"empty", 0, "", {"newVehicleButton", "vehiclesPage>QScrollArea", "addFirstVehicle"}},
        {"listed", 2, "", top + chips + QStringList{"vehicleGrid"}},
        {"no results", 2, "xyz", top + chips},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.look);
        // The looks share one database, so the cars of the previous one are deleted before the
        // next page is made.
        execute("DELETE FROM vehicles");
        for (int i = 0; i < c.vehicles; ++i) {
            addVehicle(QStringLiteral("v%1").arg(i), QStringLiteral("WX %1").arg(1000 + i));
        }
        auto* page = host(new fleet::VehiclesPage(*services));
        // An empty list has no row count to wait for that would tell it from a page still loading,
        // so the empty look itself is the sign.
        ASSERT_TRUE(waitUntil([&] {
            return c.vehicles ? page->cards()->rowCount() == c.vehicles
                              : shown("vehiclesEmpty") != nullptr;
        }));
        if (*c.search) {
            shown<views::SearchField>("vehicleSearch")
                ->lineEdit()
                ->setText(QString::fromLatin1(c.search));
            test::fireNow(page->searchTimer());
        }
        // From the header's button round to it again.
        find<QWidget>(QStringLiteral("newVehicleButton"))->setFocus(Qt::TabFocusReason);
        const QStringList order = test::walkTabOrder(page, page);
        // The walk starts on the header's button and lists it last, when it comes round again. The
        // expected order is turned the same way: for the empty page, the scroll area,
        // addFirstVehicle, then newVehicleButton.
        EXPECT_EQ(order, c.order.mid(1) + c.order.mid(0, 1)) << order.join(", ").toStdString();
    }
}

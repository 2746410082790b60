/*
 * Drives the last part of the protocol wizard through its real widgets and compares what the
 * database, the files on disk and the screens say afterwards. Tests either walk the wizard step by
 * step, open a stored draft and move it to the signature step, or close a protocol with the
 * closing sequence alone when only the secured screen matters. Errors are provoked by swapping the
 * closing documents in the services before the wizard opens, or by SQL and file changes made
 * behind the application. Nearly everything finishes on the event loop, so a check that follows an
 * action usually waits for a state first.
 */
#include "protocols/core/ClosingAnimation.h"
#include "protocols/core/ProtocolWizardState.h"
#include "protocols/core/VehicleStatusBoard.h"
#include "protocols/ui/ClosingSuccessBanner.h"
#include "protocols/ui/DamageDiagram.h"
#include "protocols/ui/ProtocolWizard.h"
#include "protocols/ui/SecuredProtocolScreen.h"
#include "protocols/ui/SignaturePad.h"
#include "protocols/ui/SignatureStep.h"
#include "store/files/ProtocolFileStore.h"
#include "support/FaultyClosingDocuments.h"
#include "support/PartyPicker.h"
#include "support/PdfReadBack.h"
#include "support/TestPictures.h"
#include "support/Timers.h"
#include "support/WizardFixture.h"
#include "views/async/Spawn.h"
#include "views/widgets/ErrorPanel.h"
#include "views/widgets/StatusPill.h"

#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

using namespace welmora;
using namespace welmora::protocols;
using test::await;
using test::waitUntil;

namespace {

// The lookups below search the navigator's tree on each call and give null when the widget is not
// there. Tests rely on that null to tell that the wizard or the secured screen has gone, so don't
// replace them with stored pointers.
class ClosingScreensTest : public test::WizardFixture {
protected:
    void SetUp() override { base = host(new QWidget); }

    ProtocolWizard* wizard() const { return navigator->findChild<ProtocolWizard*>(); }
    SignatureStep* signatureStep() const { return navigator->findChild<SignatureStep*>(); }
    SecuredProtocolScreen* secured() const
    {
        return navigator->findChild<SecuredProtocolScreen*>();
    }

    // Types into a picker's search field, then takes the first option with
    // the arrow key and Enter; `confirmAnyway` answers the question about a
    // vehicle that the fleet shows as not available today.
    void chooseByKeys(const QString& prefix, const QString& text, bool confirmAnyway = false)
    {
        // A QPointer, because it turns null by itself if the picker destroys the field while it
        // rebuilds.
        QPointer<QLineEdit> field;
        test::typeInPicker(navigator.get(), prefix, text, field);
        // A failed ASSERT inside a helper returns from that helper only, so the failure has to be
        // looked for here before the field is used.
        ASSERT_FALSE(HasFatalFailure());
        if (confirmAnyway) {
            // The question comes from the fleet's statuses, which may arrive
            // while the search is typed in.
            ASSERT_TRUE(waitUntil([&] { return wizard()->streams().statuses->isKnown(); }));
        }
        test::takeFirstOptionByKeys(field);
        ASSERT_FALSE(HasFatalFailure());
        if (confirmAnyway) {
            clickWhenShown(QStringLiteral("unavailableAnyway"));
        }
        ASSERT_TRUE(waitUntil([&] { return test::pickerShowsChoice(navigator.get(), prefix); }));
    }

    // Steps count from zero: 0 is client and vehicle, 1 condition and damage, 2 photos, 3
    // signature. `step` is the one expected after the click. The change is asynchronous, and on a
    // timeout the wizard's own error is printed, which usually tells what held it back.
    void nextAndWait(int step)
    {
        click(QStringLiteral("wizardNext"));
        ASSERT_TRUE(waitUntil([&] { return wizard()->state().step() == step; }))
            << wizard()->state().error().value_or(QString()).toStdString();
    }

    // sendEvent delivers the event before it returns, so a whole stroke is on the pad when the
    // helper ends. `held` is the state after the event: left while drawing, none on release.
    static void sendMouse(QWidget* widget, QEvent::Type type, QPointF at, Qt::MouseButtons held)
    {
        QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }

    // Presses at the first point, drags through the others and lets go.
    static void drawStroke(SignaturePad* pad, const std::vector<QPointF>& points)
    {
        // `points` must not be empty, since front() and back() are read unchecked. With a single
        // point the loop is skipped and the stroke is just a press and a release in one place.
        sendMouse(pad, QEvent::MouseButtonPress, points.front(), Qt::LeftButton);
        for (size_t i = 1; i < points.size(); ++i) {
            sendMouse(pad, QEvent::MouseMove, points[i], Qt::LeftButton);
        }
        sendMouse(pad, QEvent::MouseButtonRelease, points.back(), Qt::NoButton);
    }

    // One stroke of five points and one dot, so the signature holds both kinds of mark. The points
    // are in the pad's own coordinates.
    static void sign(SignaturePad* pad)
    {
        drawStroke(pad, {{40, 120}, {90, 60}, {140, 130}, {200, 70}, {260, 110}});
        drawStroke(pad, {{300, 90}});
    }

    // The file lies outside the data folder, as one picked by the user would. With `sharp` false
    // the import stops to ask about a blurry picture.
    QString picture(const QString& name, bool sharp)
    {
        const QString path = outsidePath(name);
        EXPECT_TRUE(test::testPicture(sharp).save(path));
        return path;
    }

    // Gives bare file names without their folders. Sorted, because QDirIterator promises no order
    // and the tests compare exact lists. Empty folders don't count, and a missing photos folder
    // gives an empty list too.
    QStringList filesBelowPhotos() const
    {
        QStringList files;
        QDirIterator it(dir.dataDir().root() + QStringLiteral("/photos"), QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            files << QFileInfo(it.next()).fileName();
        }
        files.sort();
        return files;
    }

    // A handover closed through the repository with a signature and a PDF,
    // as a closing would leave it.
    store::Protocol closedIssue()
    {
        const store::Protocol issue = addClosedIssueDraft();
        return closeThroughSequence(issue);
    }

    // Returns a protocol that is still a draft, with mileage and fuel already stored, so the
    // wizard can pass step 1 without typing. It has no photos and no damage markers. The result of
    // updateDraft is returned because the first `draft` was read before the conditions were set.
    store::Protocol addClosedIssueDraft()
    {
        const store::Client c = addClient();
        const store::Vehicle v = addVehicle();
        store::Protocol draft = await(services->protocols.createIssueDraft(c.id(), v.id()));
        store::DraftConditions conditions;
        conditions.mileageKm = 12500;
        conditions.fuelLevel = QStringLiteral("3/4");
        return await(services->protocols.updateDraft(draft.id(), conditions));
    }

    // Closes without any widget, using whichever closing documents the services hold at that
    // moment. A two-point stroke is enough for an image; the export is dereferenced unchecked, so
    // the stroke must not be empty. Each call gets its own ClosingMemory, so nothing carries over
    // from an earlier closing.
    store::Protocol closeThroughSequence(const store::Protocol& draft)
    {
        const ClosingServices closing = services->closingServices(*services->closingDocuments);
        const QByteArray png = *exportSignaturePng({{QPointF(1, 1), QPointF(30, 20)}});
        return await(closeProtocolSequence(closing, ClosingRequest{draft.id(), png, {}, {}},
                                           std::make_shared<ClosingMemory>()));
    }

    // Opens the wizard on a stored draft and walks it to the signature step.
    void openDraftAtSignature(const store::Protocol& draft)
    {
        WizardInput input;
        input.kind = draft.kind();
        input.draftId = draft.id();
        views::spawn(base, openWizard(base, *services, std::move(input)));
        // A stored draft already has its client and vehicle, so the wizard starts at step 1.
        // wizard() is tested first because the wizard appears only after the spawned task has run.
        ASSERT_TRUE(waitUntil([&] { return wizard() && wizard()->state().step() == 1; }));
        nextAndWait(2);
        nextAndWait(3);
        // The step number in the state and the widget that shows it are separate things, so the
        // widget is waited for as well.
        ASSERT_TRUE(waitUntil([&] { return signatureStep() != nullptr; }));
    }

    // A screen that has just rebuilt shows its new buttons at the next turn
    // of the event loop.
    void clickWhenShown(const QString& name)
    {
        ASSERT_TRUE(waitUntil([&] {
            auto* button = navigator->findChild<QAbstractButton*>(name);
            return button && button->isVisible() && button->isEnabled();
        })) << name.toStdString();
        click(name);
    }

    // Set anew by SetUp for each test. Spawned tasks and request listeners are tied to this
    // widget.
    QWidget* base = nullptr;
};

}  // namespace

// Goes through all four steps with keys and mouse, then follows one protocol id through the
// tables, the folder and the screens.
TEST_F(ClosingScreensTest, AWholeHandoverEndsSealedInTheDatabaseOnDiskAndOnScreen)
{
    const store::Client client = addClient();
    const store::Vehicle vehicle = addVehicle();
    // Starts 600 seconds, ten minutes, before the fixture's present and has no end, so it is under
    // way when the vehicle is picked. Closing the handover must later turn it into a fulfilled
    // one.
    const store::Reservation reservation = await(services->reservations.create(
        vehicle.id(), store::ReservationKind::reservation, clock->now().addSecs(-600), std::nullopt,
        QStringLiteral("Auto zastępcze"), client.id()));
    views::spawn(base, services->protocolEntrances().openIssueWizard(base));
    ASSERT_TRUE(waitUntil([&] { return wizard() != nullptr; }));

    chooseByKeys(QStringLiteral("client"), QStringLiteral("nowak"));
    // The reservation under way makes the fleet show the car as reserved.
    chooseByKeys(QStringLiteral("vehicle"), QStringLiteral("1234"), true);
    nextAndWait(1);

    auto* mileage = find<QLineEdit>(QStringLiteral("mileageField"));
    mileage->setFocus();
    QTest::keyClicks(mileage, QStringLiteral("12500"));
    click(QStringLiteral("fuelChip3"));
    auto* diagram = navigator->findChild<DamageDiagram*>();
    ASSERT_TRUE(diagram);
    // The rectangle read next depends on the layout, so the diagram has to be on screen first.
    QTRY_VERIFY(diagram->isVisible());
    // The click is placed by share of the drawing, 40% across and 50% down, so it doesn't depend
    // on the widget's size. A drawing of 500 by 300 at (20, 10) would be clicked at (220, 160).
    const QRectF d = diagram->drawingRect();
    QTest::mouseClick(diagram, Qt::LeftButton, {},
                      QPointF(d.left() + 0.4 * d.width(), d.top() + 0.5 * d.height()).toPoint());
    QTRY_VERIFY(navigator->findChild<QWidget*>(QStringLiteral("damageEditor")));
    click(QStringLiteral("damageSaveButton"));
    // Read now, because the wizard and its state are gone once the closing succeeds.
    const QString draftId = wizard()->state().draft()->id();
    // The marker is saved asynchronously, so the database is polled until it holds exactly one.
    QTRY_COMPARE(await(services->damageMarkers.getForProtocol(draftId)).size(), 1u);
    nextAndWait(2);

    // The answer must be queued before the tile is clicked, as that click opens the file dialog.
    // It is one answer with two files, not two answers.
    dialogs->filesAnswers.push_back(
        QStringList{picture("sharp.png", true), picture("blurry.png", false)});
    // Filled in by the lambda below. The tile is looked for inside the front slot because its own
    // name, emptyShotTile, doesn't say which angle it belongs to.
    QAbstractButton* front = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        auto* slot = navigator->findChild<QWidget*>(QStringLiteral("angleSlot_front"));
        front = slot ? slot->findChild<QAbstractButton*>(QStringLiteral("emptyShotTile")) : nullptr;
        return front && front->isVisible();
    }));
    QTest::mouseClick(front, Qt::LeftButton);
    // Two questions follow one another: the import itself is confirmed, then the blurry picture is
    // accepted. Only after both can the count reach two.
    QTRY_VERIFY(navigator->findChild<QWidget*>(QStringLiteral("importConfirm")));
    click(QStringLiteral("importConfirm"));
    QTRY_VERIFY(navigator->findChild<QWidget*>(QStringLiteral("blurryAdd")));
    click(QStringLiteral("blurryAdd"));
    QTRY_COMPARE(await(services->photos.getForProtocol(draftId)).size(), 2u);
    // The photos can be in the database before the wizard has taken note of them, and nextAndWait
    // clicks only once, so the button must be ready.
    QTRY_VERIFY(wizard()->state().canGoNext());
    nextAndWait(3);

    ASSERT_TRUE(waitUntil([&] { return signatureStep() != nullptr; }));
    // The count comes from the marker saved in step 1 and is filled in after the step is shown.
    QTRY_COMPARE(find<QLabel>(QStringLiteral("signatureDamageCount"))->text(),
                 QStringLiteral("1 zaznaczone"));
    SignaturePad* pad = signatureStep()->pad();
    sign(pad);
    EXPECT_TRUE(find<QPushButton>(QStringLiteral("signatureClear"))->isEnabled());
    shot(QStringLiteral("closing-signature-step"));
    // The PDF is built a couple of days after the draft was made.
    clock->set(clock->now().addDays(2));
    click(QStringLiteral("closeProtocol"));

    // Closing writes an image, builds a PDF and seals the record, so it gets 20 seconds instead of
    // the usual five of QTRY_VERIFY.
    QTRY_VERIFY_WITH_TIMEOUT(navigator->findChild<ClosingSuccessBanner*>(), 20000);
    EXPECT_FALSE(wizard());
    const store::Protocol stored = storedProtocol(draftId);
    EXPECT_EQ(stored.status(), store::ProtocolStatus::finalized);
    // The suffix after the dash can't be foretold, so only its form is checked:
    // WYD/2026/0001-1A2B3C4D fits, while lower-case letters or seven digits would not.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^WYD/2026/0001-[0-9A-F]{8}$"))
                    .match(stored.documentNumber())
                    .hasMatch());
    EXPECT_EQ(stored.mileageKm(), 12500);
    EXPECT_TRUE(stored.fuelLevel().has_value());
    EXPECT_EQ(stored.clientId(), client.id());
    // One row means that closing turned the draft itself into the final protocol and added no
    // second record.
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM protocols")), QStringList{"1"});
    // Ordering by rowid gives the order of insertion. Each row is its columns joined by a bar, and
    // COALESCE turns missing details into an empty text, so an event without details reads
    // "finalized|".
    EXPECT_EQ(rows(QStringLiteral("SELECT action, COALESCE(details, '') FROM audit_events WHERE "
                                  "entity_type = 'Protocol' ORDER BY rowid")),
              (QStringList{QStringLiteral("created|wydanie"), QStringLiteral("finalized|"),
                           QStringLiteral("signed|"),
                           QStringLiteral("exported|") + stored.documentNumber()}));
    EXPECT_EQ(countRows(QStringLiteral("protocol_seals")), 1);
    EXPECT_EQ(await(services->protocols.integrityStatus(draftId)).status,
              store::ProtocolIntegrityStatus::valid);

    // The background must stay transparent. No stroke comes near the corner, so the pixel at (0,
    // 0) shows the background and must have alpha 0.
    QImage signature;
    ASSERT_TRUE(signature.load(*stored.signaturePngPath()));
    EXPECT_TRUE(signature.hasAlphaChannel());
    EXPECT_EQ(qAlpha(signature.pixel(0, 0)), 0);
    EXPECT_EQ(QFileInfo(*stored.signaturePngPath()).fileName(), QStringLiteral("podpis.png"));
    // The pictures were picked from outside the data folder, so paths below its root show that the
    // import stored its own copies.
    for (const store::Photo& photo : await(services->photos.getForProtocol(draftId))) {
        EXPECT_TRUE(photo.filePath().startsWith(dir.dataDir().root()))
            << photo.filePath().toStdString();
        EXPECT_TRUE(QFileInfo::exists(photo.filePath()));
    }
    const test::PdfReadBack pdf(test::fileBytes(*stored.pdfPath()));
    ASSERT_TRUE(pdf.isValid());
    EXPECT_TRUE(test::showsText(pdf.allText(), stored.documentNumber()));
    EXPECT_TRUE(test::showsText(pdf.allText(), QStringLiteral("16.03.2026")));
    EXPECT_TRUE(test::showsText(pdf.allText(), QStringLiteral("Anna Nowak")));
    EXPECT_EQ(await(services->reservations.getById(reservation.id()))->status(),
              store::ReservationStatus::fulfilled);
    EXPECT_EQ(marker.started, 1);

    auto* banner = navigator->findChild<ClosingSuccessBanner*>();
    // Fires the banner's timer at once, so the test needn't sit through its delay before the
    // secured screen appears.
    test::fireNow(banner->closeTimer());
    QTRY_VERIFY(secured());
    EXPECT_EQ(secured()->protocol().id(), draftId);
    // Loading and verifying finish separately. The checklist needs the first and the pill the
    // second, so both are awaited before any text is read.
    QTRY_VERIFY(secured()->isLoaded() && secured()->isVerified());
    EXPECT_EQ(find<QLabel>(QStringLiteral("checklistLine2"))->text(),
              QStringLiteral("Dokumentacja fotograficzna dodana (2 zdjęcia)"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("checklistLine3"))->text(),
              QStringLiteral("Uszkodzenia oznaczone na mapie (1)"));
    EXPECT_EQ(find<views::StatusPill>(QStringLiteral("securedVerified"))->text(),
              QStringLiteral("Zweryfikowano"));
    navigator->resize(1280, 1400);
    shot(QStringLiteral("closing-secured-screen"));
}

// The issue was closed at 12500 km and the return is entered at 12740 km, so the comparison must
// show 12740 - 12500 = +240 km. The return wizard opens at step 1, since client and vehicle follow
// from the issue.
TEST_F(ClosingScreensTest, AReturnAsksForTheComparisonFirstAndClosesWithItsDifferences)
{
    const store::Protocol issue = closedIssue();
    views::spawn(base, services->protocolEntrances().openReturnWizard(base, issue.id()));
    ASSERT_TRUE(waitUntil([&] { return wizard() && wizard()->state().step() == 1; }));
    auto* mileage = find<QLineEdit>(QStringLiteral("mileageField"));
    mileage->setFocus();
    QTest::keyClicks(mileage, QStringLiteral("12740"));
    nextAndWait(2);
    nextAndWait(3);
    ASSERT_TRUE(waitUntil([&] { return signatureStep() != nullptr; }));
    QTRY_VERIFY(navigator->findChild<QWidget*>(QStringLiteral("returnDifferences")));
    EXPECT_EQ(find<QLabel>(QStringLiteral("differenceMileage"))->text(),
              QStringLiteral("Przebieg: 12500 km → 12740 km (+240 km)"));

    // With neither the tick nor a signature, the tick is asked for first.
    click(QStringLiteral("closeProtocol"));
    EXPECT_EQ(signatureStep()->error(),
              QStringLiteral("Zaznacz, że porównałeś/-aś stan pojazdu z klientem przed "
                             "zamknięciem protokołu zwrotu."));
    // The sentence beside the box ticks it too.
    QTest::mouseClick(find<QLabel>(QStringLiteral("returnConfirmationText")), Qt::LeftButton);
    EXPECT_TRUE(find<QCheckBox>(QStringLiteral("returnConfirmation"))->isChecked());
    // Done what it asked for, the message goes at once.
    EXPECT_EQ(signatureStep()->error(), std::nullopt);
    EXPECT_FALSE(find<QLabel>(QStringLiteral("signatureError"))->isVisible());
    // With the box ticked, the same click now gets as far as the second condition, the missing
    // signature.
    click(QStringLiteral("closeProtocol"));
    EXPECT_EQ(signatureStep()->error(),
              QStringLiteral("Poproś klienta o złożenie podpisu w polu powyżej przed "
                             "zamknięciem protokołu."));
    // Unticking and ticking again leaves another message where it is.
    QTest::mouseClick(find<QLabel>(QStringLiteral("returnConfirmationText")), Qt::LeftButton);
    QTest::mouseClick(find<QLabel>(QStringLiteral("returnConfirmationText")), Qt::LeftButton);
    // Only the message asking for the tick is cleared by ticking. This one asks for a signature
    // and must last until the pad is signed.
    EXPECT_TRUE(signatureStep()->error().has_value());
    sign(signatureStep()->pad());
    EXPECT_EQ(signatureStep()->error(), std::nullopt);
    EXPECT_FALSE(find<QLabel>(QStringLiteral("signatureError"))->isVisible());
    shot(QStringLiteral("closing-return-signature-step"));
    const QString returnId = wizard()->state().draft()->id();
    click(QStringLiteral("closeProtocol"));
    QTRY_VERIFY_WITH_TIMEOUT(navigator->findChild<ClosingSuccessBanner*>(), 20000);
    const store::Protocol stored = storedProtocol(returnId);
    EXPECT_EQ(stored.status(), store::ProtocolStatus::finalized);
    EXPECT_EQ(stored.relatedProtocolId(), issue.id());
    EXPECT_EQ(stored.mileageKm(), 12740);
    EXPECT_EQ(await(services->protocols.integrityStatus(returnId)).status,
              store::ProtocolIntegrityStatus::valid);
    // The return ends the handover it belongs to, so no issue is left waiting for one.
    EXPECT_TRUE(await(services->protocols.getOpenHandovers()).empty());
    test::fireNow(navigator->findChild<ClosingSuccessBanner*>()->closeTimer());
    QTRY_VERIFY(secured());
    EXPECT_EQ(find<QLabel>(QStringLiteral("checklistLine1"))->text(),
              QStringLiteral("Stan pojazdu przy zwrocie zapisany"));
}

// One wizard and one signature serve all the attempts. After each failure the protocol must be a
// plain draft again, so that the next click can try anew and the last one succeed.
TEST_F(ClosingScreensTest, AFailureAtEachStepIsShownAndLeavesADraftWithNothingOnDisk)
{
    // Installed before the wizard opens. The test keeps its own shared pointer so that it can
    // choose another failing step between clicks.
    auto faulty = std::make_shared<test::FaultyClosingDocuments>(dir.dataDir(), services->pdf);
    services->closingDocuments = faulty;
    const store::Protocol draft = addClosedIssueDraft();
    openDraftAtSignature(draft);
    sign(signatureStep()->pad());
    using Step = test::FaultyClosingDocuments::Step;
    for (Step step : {Step::signature, Step::pdfBuild, Step::pdfSave}) {
        faulty->failAt = step;
        click(QStringLiteral("closeProtocol"));
        QTRY_VERIFY(!signatureStep()->isBusy() && signatureStep()->error());
        // Only the beginning is compared, because the details after it differ with the step that
        // failed.
        EXPECT_TRUE(signatureStep()->error()->startsWith(
            QStringLiteral("Nie udało się zamknąć protokołu. Sprawdź, czy na dysku jest wolne "
                           "miejsce. Szczegóły: ")));
        EXPECT_TRUE(find<QLabel>(QStringLiteral("signatureError"))->isVisible());
        EXPECT_TRUE(find<QPushButton>(QStringLiteral("closeProtocol"))->isEnabled());
        const store::Protocol stored = storedProtocol(draft.id());
        EXPECT_EQ(stored.status(), store::ProtocolStatus::draft);
        EXPECT_FALSE(stored.signaturePngPath() || stored.pdfPath());
        EXPECT_EQ(countRows(QStringLiteral("protocol_seals")), 0);
        // Whatever an earlier step of the same attempt had written must be gone again, not just
        // the file of the step that failed.
        EXPECT_EQ(filesBelowPhotos(), QStringList());
    }
    // From here on the documents succeed and the database refuses, which is a failure after the
    // files have been dealt with.
    faulty->failAt.reset();
    // A temporary trigger belongs to the connection that made it and isn't stored in the database
    // file. RAISE(ABORT) undoes only the refused INSERT and leaves an open transaction standing,
    // so the draft status checked below shows that the closing rolled back the rest itself.
    execute(
        QStringLiteral("CREATE TEMP TRIGGER refuse_seal BEFORE INSERT ON protocol_seals "
                       "BEGIN SELECT RAISE(ABORT, 'seal refused'); END"));
    click(QStringLiteral("closeProtocol"));
    QTRY_VERIFY_WITH_TIMEOUT(!signatureStep()->isBusy() && signatureStep()->error(), 20000);
    EXPECT_TRUE(signatureStep()->error()->contains(QStringLiteral("seal refused")));
    EXPECT_EQ(storedProtocol(draft.id()).status(), store::ProtocolStatus::draft);
    EXPECT_EQ(countRows(QStringLiteral("protocol_seals")), 0);
    EXPECT_EQ(filesBelowPhotos(), QStringList());
    shot(QStringLiteral("closing-failure"));

    // The trigger lives in SQLite's temp schema, hence the prefix.
    execute(QStringLiteral("DROP TRIGGER temp.refuse_seal"));
    click(QStringLiteral("closeProtocol"));
    QTRY_VERIFY_WITH_TIMEOUT(navigator->findChild<ClosingSuccessBanner*>(), 20000);
    EXPECT_EQ(storedProtocol(draft.id()).status(), store::ProtocolStatus::finalized);
    // Slashes can't be part of a file name, so WYD/2026/0001-1A2B3C4D becomes
    // WYD-2026-0001-1A2B3C4D.pdf. The name is built from the draft's number, which shows that
    // closing kept it. The PDF comes first because capitals sort before small letters.
    EXPECT_EQ(
        filesBelowPhotos(),
        (QStringList{QString(draft.documentNumber()).replace(QLatin1Char('/'), QLatin1Char('-')) +
                         QStringLiteral(".pdf"),
                     QStringLiteral("podpis.png")}));
}

// The photo's file is replaced after it was added, so what lies on disk no longer matches what the
// protocol recorded.
TEST_F(ClosingScreensTest, AChangedPhotoStopsTheClosingAndLeadsBackToThePhotoStep)
{
    const store::Protocol draft = addClosedIssueDraft();
    const QString folder = dir.filePath("photos/2026/" + draft.id() + "/");
    QDir().mkpath(folder);
    ASSERT_TRUE(test::writePhonePhoto(folder + "przod.jpg"));
    // Must stand between the two writes: the first picture is the one recorded, and the second
    // overwrites it under the same path in another colour.
    await(services->photos.addPhoto(store::PhotoAngle::front, folder + "przod.jpg", draft.id()));
    ASSERT_TRUE(test::writePhonePhoto(folder + "przod.jpg", QColor(220, 20, 20)));
    openDraftAtSignature(draft);
    sign(signatureStep()->pad());
    click(QStringLiteral("closeProtocol"));
    QTRY_VERIFY_WITH_TIMEOUT(!signatureStep()->isBusy() && signatureStep()->error(), 20000);
    EXPECT_TRUE(signatureStep()->error()->startsWith(
        QStringLiteral("Nie można zamknąć protokołu: pliki zdjęć różnią się od dodanych do "
                       "protokołu (zdjęcie 1 (Przód) — plik zmieniony).")));
    EXPECT_EQ(storedProtocol(draft.id()).status(), store::ProtocolStatus::draft);
    EXPECT_EQ(countRows(QStringLiteral("protocol_seals")), 0);
    // The signature would be stored in this same folder, so its absence shows that the closing
    // left no file of its own beside the photo.
    EXPECT_FALSE(QFileInfo::exists(folder + "podpis.png"));
    auto* back = find<QPushButton>(QStringLiteral("backToPhotos"));
    ASSERT_TRUE(back);
    QTRY_VERIFY(back->isVisible());
    shot(QStringLiteral("closing-broken-photo"));
    click(QStringLiteral("backToPhotos"));
    QTRY_COMPARE(wizard()->state().step(), 2);
}

TEST_F(ClosingScreensTest, WhileClosingRunsTheWizardCannotBeLeftNorItsStepChanged)
{
    auto faulty = std::make_shared<test::FaultyClosingDocuments>(dir.dataDir(), services->pdf);
    services->closingDocuments = faulty;
    const store::Protocol draft = addClosedIssueDraft();
    openDraftAtSignature(draft);
    sign(signatureStep()->pad());
    // Taken before the closing starts, as the reference for the end. A later export could contain
    // the strokes drawn in between.
    const QByteArray signedBefore = *signatureStep()->pad()->exportPng();
    // Has to be set before the click. `holding` then tells that the closing has reached the held
    // point, so the checks below run in the middle of it.
    faulty->hold = true;
    click(QStringLiteral("closeProtocol"));
    QTRY_VERIFY(faulty->holding);
    auto* close = find<QPushButton>(QStringLiteral("closeProtocol"));
    EXPECT_FALSE(close->isEnabled());
    EXPECT_EQ(close->text(), QStringLiteral("Generowanie dokumentu…"));
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("signatureClear"))->isEnabled());
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("wizardBack"))->isEnabled());

    // The header's close control and a direct request are refused alike.
    await(wizard()->state().leave());
    EXPECT_EQ(snackbar(), QStringLiteral("Poczekaj, aż zakończy się bieżąca operacja."));
    // The call completes although it is refused, so the refusal shows only in the step, which
    // stays at 3.
    await(wizard()->state().back());
    EXPECT_EQ(wizard()->state().step(), 3);
    EXPECT_FALSE(navigator->findChild<QWidget*>(QStringLiteral("leaveDraftDialog")));
    EXPECT_EQ(storedProtocol(draft.id()).status(), store::ProtocolStatus::draft);

    // Strokes drawn meanwhile reach neither the image nor the document.
    drawStroke(signatureStep()->pad(), {{20, 20}, {600, 170}});
    // Let go only after the extra stroke, which therefore falls within the running closing.
    faulty->hold = false;
    QTRY_VERIFY_WITH_TIMEOUT(navigator->findChild<ClosingSuccessBanner*>(), 20000);
    const store::Protocol stored = storedProtocol(draft.id());
    EXPECT_EQ(stored.status(), store::ProtocolStatus::finalized);
    EXPECT_EQ(test::fileBytes(*stored.signaturePngPath()), signedBefore);
    // Checked before it is dereferenced. It holds the data the PDF was built from, whose image
    // must be byte for byte the one exported before the click, just like the file on disk.
    ASSERT_TRUE(faulty->builtFrom);
    EXPECT_EQ(faulty->builtFrom->signaturePng, signedBefore);
}

TEST_F(ClosingScreensTest, ASingleClickSignsWithADotAndClearEmptiesThePad)
{
    const store::Protocol draft = addClosedIssueDraft();
    openDraftAtSignature(draft);
    SignaturePad* pad = signatureStep()->pad();
    EXPECT_TRUE(pad->isEmpty());
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("signatureClear"))->isEnabled());
    // mouseClick sends a press and a release at one point with no move between them, the shortest
    // stroke there is.
    QTest::mouseClick(pad, Qt::LeftButton, {}, QPoint(100, 80));
    EXPECT_FALSE(pad->isEmpty());
    EXPECT_TRUE(find<QPushButton>(QStringLiteral("signatureClear"))->isEnabled());
    // The dot is drawn on the pad too.
    const QImage shown = pad->grab().toImage();
    // The grabbed image is in device pixels, while the click was in widget units. At a ratio of 2
    // the dot at (100, 80) is found at pixel (200, 160).
    const QRgb centre =
        shown.pixel(qRound(100 * shown.devicePixelRatio()), qRound(80 * shown.devicePixelRatio()));
    EXPECT_LT(qRed(centre), 80);
    click(QStringLiteral("signatureClear"));
    EXPECT_TRUE(pad->isEmpty());
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("signatureClear"))->isEnabled());
}

TEST_F(ClosingScreensTest, TheSecuredScreenLeadsBackToAllProtocolsOnToTheDetailsAndToANewIssue)
{
    const store::Protocol closed = closedIssue();
    // Leaves the request empty after an earlier one for drafts, so the "all" expected below has to
    // come from the secured screen's own button.
    services->protocolsFilterRequest.set(store::ProtocolsFilter::drafts);
    services->protocolsFilterRequest.set(std::nullopt);
    auto* screen = new SecuredProtocolScreen(*services, closed);
    views::spawn(base, navigator->push(screen));
    QTRY_VERIFY(screen->isLoaded() && screen->isVerified());
    // No photos is no success: a warning, not "dodana (0 zdjęć)" with a check.
    EXPECT_EQ(find<QLabel>(QStringLiteral("checklistLine2"))->text(),
              QStringLiteral("Brak dokumentacji fotograficznej — do protokołu nie dodano zdjęć"));
    EXPECT_TRUE(find<QWidget>(QStringLiteral("checklistLine2Warning")));
    EXPECT_TRUE(find<QWidget>(QStringLiteral("checklistLine1Icon")));
    EXPECT_EQ(find<QLabel>(QStringLiteral("checklistLine3"))->text(),
              QStringLiteral("Mapa pojazdu bez nowych uszkodzeń"));
    navigator->resize(1280, 1000);
    shot(QStringLiteral("secured-screen-without-photos"));
    // closedIssue() adds no photos, so all ten expected shots are missing.
    EXPECT_TRUE(find<QLabel>(QStringLiteral("shotCompletenessText"))
                    ->text()
                    .startsWith(QStringLiteral("Brakuje 10 z 10 ")));
    QStringList history;
    for (QLabel* line : navigator->findChildren<QLabel*>(QStringLiteral("historyLine"))) {
        history << line->text();
    }
    // One line for each audit event of a closing: created, finalized, signed and exported.
    EXPECT_EQ(history.size(), 4);
    EXPECT_TRUE(history.contains(QStringLiteral("Utworzono — wydanie")));
    EXPECT_TRUE(history.contains(QStringLiteral("Wygenerowano PDF — ") + closed.documentNumber()));
    EXPECT_TRUE(find<QPushButton>(QStringLiteral("securedOpenPdf"))->isEnabled());

    // Sending marks the screen opening only for an existing file.
    clickWhenShown(QStringLiteral("securedSendPdf"));
    QTRY_COMPARE(sharer->shared.size(), 1);
    EXPECT_EQ(sharer->shared.at(0).subject, QStringLiteral("Protokół ") + closed.documentNumber());
    QTRY_VERIFY(!screen->isOpening());

    // The filter is asked for first, so the page has it when it is shown.
    QStringList requests;
    // Both listeners write into one list, which makes the order between the two requests visible.
    // They are attached late so that the earlier filter values aren't recorded.
    services->protocolsFilterRequest.listen(base, [&] {
        const auto filter = services->protocolsFilterRequest.value();
        requests << QStringLiteral("filter ") +
                        (filter ? store::enumName(*filter) : QStringLiteral("none"));
    });
    services->navigationRequest.listen(base, [&] {
        const auto page = services->navigationRequest.value();
        requests << QStringLiteral("page ") +
                        (page ? QString::number(*page) : QStringLiteral("none"));
    });
    clickWhenShown(QStringLiteral("securedBack"));
    // Compared without waiting, so both requests must have been made by the time the click
    // returns.
    EXPECT_EQ(requests, (QStringList{QStringLiteral("filter all"), QStringLiteral("page 2")}));
    // Asks the navigator instead of using `screen`, which may no longer be valid once the screen
    // has been left.
    QTRY_VERIFY(!secured());
}

TEST_F(ClosingScreensTest, TheSecuredScreenSaysWhenItCannotReadTheProtocolAndTriesAgain)
{
    const store::Protocol closed = closedIssue();
    // Without its table the history can't be read, while renaming keeps the rows for the second
    // try. The protocol has to be closed before this, since closing writes audit events itself.
    execute(QStringLiteral("ALTER TABLE audit_events RENAME TO audit_events_away"));
    auto* screen = new SecuredProtocolScreen(*services, closed);
    views::spawn(base, navigator->push(screen));
    QTRY_VERIFY(screen->loadError().has_value());
    auto* error = navigator->findChild<views::ErrorPanel*>(QStringLiteral("securedLoadError"));
    ASSERT_TRUE(error);
    QTRY_VERIFY(error->isVisible());
    EXPECT_EQ(error->messageLabel()->text(),
              QStringLiteral("Nie udało się wczytać danych protokołu."));
    EXPECT_FALSE(screen->isLoaded());
    shot(QStringLiteral("secured-screen-load-error"));

    execute(QStringLiteral("ALTER TABLE audit_events_away RENAME TO audit_events"));
    ASSERT_TRUE(error->retryButton());
    QTest::mouseClick(error->retryButton(), Qt::LeftButton);
    QTRY_VERIFY(screen->isLoaded());
    EXPECT_FALSE(screen->loadError().has_value());
    QTRY_VERIFY(find<QLabel>(QStringLiteral("shotCompletenessText")));
    // The history fills after the rest of the screen: wait for its lines.
    auto visibleHistory = [&] {
        QStringList history;
        for (QLabel* line : navigator->findChildren<QLabel*>(QStringLiteral("historyLine"))) {
            // Labels from an earlier build can still be children of the navigator while hidden,
            // and counting them would give too many lines.
            if (line->isVisibleTo(navigator.get())) {
                history << line->text();
            }
        }
        return history;
    };
    EXPECT_TRUE(waitUntil([&] { return visibleHistory().size() == 4; }))
        << visibleHistory().join(QLatin1Char('|')).toStdString();
}

// The file is overwritten before the screen is made, because the screen checks the protocol when
// it opens.
TEST_F(ClosingScreensTest, ATamperedProtocolShowsTheReportInsteadOfTheVerifiedPill)
{
    const store::Protocol closed = closedIssue();
    // The signature image changed after closing.
    test::writeFileBytes(*closed.signaturePngPath(), QByteArray("not the signed image"));
    auto* screen = new SecuredProtocolScreen(*services, closed);
    views::spawn(base, navigator->push(screen));
    // isVerified() says that the check has finished, not that it passed. The outcome shows in
    // which widget is there: the pill or the warning.
    QTRY_VERIFY(screen->isVerified());
    EXPECT_FALSE(navigator->findChild<QWidget*>(QStringLiteral("securedVerified")));
    auto* warning = find<QLabel>(QStringLiteral("securedIntegrityWarning"));
    EXPECT_EQ(warning->text(),
              QStringLiteral("Dane protokołu nie zgadzają się z ostatnim podpisanym zapisem — "
                             "treść została zmieniona po zapieczętowaniu."));
}

TEST_F(ClosingScreensTest, DetailsCloseTheScreenAndOpenTheProtocolsDetails)
{
    const store::Protocol closed = closedIssue();
    auto* screen = new SecuredProtocolScreen(*services, closed);
    views::spawn(base, navigator->push(screen));
    QTRY_VERIFY(screen->isLoaded());
    // Measured with the secured screen on top. The same depth after that screen has gone means
    // another page took its place: from 2 down to 1 and back to 2, for example.
    const int depth = navigator->depth();
    clickWhenShown(QStringLiteral("securedDetails"));
    QTRY_VERIFY(!secured());
    QTRY_COMPARE(navigator->depth(), depth);
}

/*
 * Closes vehicle protocols through closeProtocolSequence and checks what is left behind after
 * success, failure, refusal and retry. The fixture prepares one issue draft, and close() runs it
 * with a document store that counts its writes and can be told to fail at a chosen step. The tests
 * then read back protocol rows, seals, audit events, reservations, files on disk and the finished
 * PDF. Fixture and sequence share the clock, the database and the document store, so faults,
 * photos and company data must be in place before close() is called.
 */
#include "protocols/core/ProtocolClosing.h"
#include "protocols/core/SignatureImage.h"
#include "protocols/core/pdf/PdfText.h"
#include "store/files/ProtocolFileStore.h"
#include "store/integrity/SealChainService.h"
#include "store/records/Domain.h"
#include "store/records/ErrorText.h"
#include "support/FaultyClosingDocuments.h"
#include "support/PdfReadBack.h"
#include "support/TestPictures.h"
#include "support/WizardFixture.h"

#include <QDirIterator>
#include <QRegularExpression>

#include <algorithm>
#include <cstdlib>

using namespace welmora;
using namespace welmora::protocols;
using test::await;
using Step = test::FaultyClosingDocuments::Step;

namespace {

// One stroke of three points is enough for exportSignaturePng to return an image. It returns
// nullopt for a pad without points, so the dereference relies on the stroke being there. Tests
// compare stored bytes with a second call, which works because the same stroke encodes to the same
// PNG.
QByteArray signaturePng()
{
    return *exportSignaturePng({{QPointF(10, 10), QPointF(80, 40), QPointF(120, 20)}});
}

// googletest builds the fixture anew for each test, so no test sees files, rows or a moved clock
// from another.
class ClosingSequenceTest : public test::WizardFixture {
protected:
    ClosingSequenceTest()
    {
        // The store gets the same data directory that filesOfProtocol searches, so leftovers of a
        // failed closing show up there.
        documents = std::make_shared<test::FaultyClosingDocuments>(dir.dataDir(), services->pdf);
        client = addClient();
        vehicle = addVehicle();
        draft = await(services->protocols.createIssueDraft(client.id(), vehicle.id()));
        store::DraftConditions conditions;
        conditions.mileageKm = 12500;
        conditions.fuelLevel = QStringLiteral("3/4");
        // The returned row replaces the one from createIssueDraft, so draft carries the conditions
        // as they were stored.
        draft = await(services->protocols.updateDraft(draft.id(), conditions));
        // Closed two days after the draft was made.
        clock->set(clock->now().addDays(2));
    }

    // Wraps the fixture's own document store on each call, so a fault set in failAt reaches the
    // next closing.
    ClosingServices closingServices() { return services->closingServices(*documents); }

    // Closes the fixture's draft and returns the finalized row; a failing step leaves through
    // await as an exception. The memory carries the file paths of an earlier attempt, so a call
    // without one counts as a first attempt.
    store::Protocol close(std::shared_ptr<ClosingMemory> memory = nullptr)
    {
        if (!memory) {
            memory = std::make_shared<ClosingMemory>();
        }
        // Only the id of the draft goes into the request, not the row. The trailing handover is
        // left out, because this draft is an issue; the closing of a return has to supply it.
        return await(closeProtocolSequence(
            closingServices(), ClosingRequest{draft.id(), signaturePng(), {}, {}}, memory));
    }

    // The failure's text form, or empty when the closing succeeded.
    QString closeFailing(std::shared_ptr<ClosingMemory> memory = nullptr)
    {
        // errorText puts the exception's type name in front of its message, which is why a caller
        // can compare against text beginning with "DomainValidationException: ".
        try {
            close(std::move(memory));
        } catch (const std::exception& error) {
            return store::errorText(error);
        }
        return {};
    }

    // Collects bare file names from the whole photos tree, without their folders. If that folder
    // does not exist yet, the iterator has nothing to visit and the list is empty, so the check
    // for no files holds in that case too.
    QStringList filesOfProtocol() const
    {
        QStringList files;
        QDirIterator it(dir.dataDir().root() + QStringLiteral("/photos"), QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            files << QFileInfo(it.next()).fileName();
        }
        return files;
    }

    // Reads the row from the database again, since the fixture's draft object does not change when
    // a closing fails or succeeds. A single "created" entry is expected in the audit log: storing
    // the conditions in the constructor adds none, so a second entry could only come from the
    // closing. The text in when names the planted fault in the test output.
    void expectStillADraftWithNothingLeft(const std::string& when)
    {
        const store::Protocol stored = storedProtocol(draft.id());
        EXPECT_EQ(stored.status(), store::ProtocolStatus::draft) << when;
        EXPECT_EQ(stored.signaturePngPath(), std::nullopt) << when;
        EXPECT_EQ(stored.pdfPath(), std::nullopt) << when;
        EXPECT_EQ(countRows(QStringLiteral("protocol_seals")), 0) << when;
        EXPECT_EQ(rows(QStringLiteral("SELECT action FROM audit_events")),
                  QStringList{QStringLiteral("created")})
            << when;
        EXPECT_EQ(filesOfProtocol(), QStringList()) << when;
    }

    // The fixture keeps its own pointer so that a test can set failAt beforehand and read the
    // write counters, removed and builtFrom afterwards.
    std::shared_ptr<test::FaultyClosingDocuments> documents;
    store::Client client;
    store::Vehicle vehicle;
    // close() does not refresh this object. It still shows the draft state after a closing, so
    // tests use the returned row or read the stored one.
    store::Protocol draft;
};

}  // namespace

// The cases run one after another on the same draft. This makes each case depend on the clean-up
// of the one before it: a path, seal or file left by one failure would be found by the check of
// the next.
TEST_F(ClosingSequenceTest, AFailureAtEachStepLeavesADraftWithoutPathsSealOrFiles)
{
    // plant sets up one fault and lift takes it away again. shown is a UTF-8 fragment that the
    // text of the failure must contain, so the error has to come from the planted fault and not
    // from some other step.
    struct Case {
        const char* name;
        std::function<void()> plant;
        std::function<void()> lift;
        const char* shown;
    };
    // The key goes first: once read, it is kept for the run.
    const std::vector<Case> cases{
        {"signing key", [&] { secrets->failReadsWith(QStringLiteral("zablokowany sejf")); },
         [&] { secrets->failReadsWith(QString()); }, "zablokowany sejf"},
        {"signature image", [&] { documents->failAt = Step::signature; },
         [&] { documents->failAt.reset(); }, "Brak miejsca na dysku"},
        {"PDF build", [&] { documents->failAt = Step::pdfBuild; },
         [&] { documents->failAt.reset(); }, "Brak miejsca na dysku"},
        {"PDF file", [&] { documents->failAt = Step::pdfSave; }, [&] { documents->failAt.reset(); },
         "Brak miejsca na dysku"},
        {"commit",
         [&] {
             // Refusing the seal row makes the closing fail at the commit, when signature and PDF
             // are already on disk, so this case covers their removal. A TEMP trigger belongs to
             // one SQLite connection and stays out of the stored schema; it works here because the
             // closing inserts through the same connection.
             execute(
                 QStringLiteral("CREATE TEMP TRIGGER refuse_seal BEFORE INSERT ON "
                                "protocol_seals BEGIN SELECT RAISE(ABORT, 'seal refused'); "
                                "END"));
         },
         [&] { execute(QStringLiteral("DROP TRIGGER temp.refuse_seal")); }, "seal refused"},
    };
    for (const Case& c : cases) {
        c.plant();
        // If the closing went through despite the fault, the result is empty and the contains
        // check below fails.
        const QString failure = closeFailing();
        EXPECT_TRUE(failure.contains(QString::fromUtf8(c.shown)))
            << c.name << ": " << failure.toStdString();
        expectStillADraftWithNothingLeft(c.name);
        // Lifted before the next case, so one fault at a time is active and the error text can be
        // tied to it.
        c.lift();
    }
    // With every fault gone the same draft closes.
    const store::Protocol finalized = close();
    EXPECT_EQ(finalized.status(), store::ProtocolStatus::finalized);
    // One seal in total: the five failed attempts before it added none.
    EXPECT_EQ(countRows(QStringLiteral("protocol_seals")), 1);
    EXPECT_EQ(await(services->protocols.integrityStatus(draft.id())).status,
              store::ProtocolIntegrityStatus::valid);
}

// The PDF is built before the commit, yet it has to show the protocol as finalized. The test
// therefore compares the data handed to the PDF build with the row returned after the commit:
// status, closing time, version and signature path must already agree.
TEST_F(ClosingSequenceTest, ThePdfShowsTheStoredPartiesAndTheRowAsItIsFinalized)
{
    const store::Protocol finalized = close();
    ASSERT_TRUE(documents->builtFrom);
    const ProtocolPdfData& data = *documents->builtFrom;
    EXPECT_EQ(data.protocol.status(), store::ProtocolStatus::finalized);
    EXPECT_EQ(data.protocol.finalizedAt(), finalized.finalizedAt());
    EXPECT_EQ(data.protocol.version(), finalized.version());
    EXPECT_EQ(data.protocol.signaturePngPath(), finalized.signaturePngPath());
    EXPECT_EQ(data.protocol.mileageKm(), 12500);
    EXPECT_EQ(data.client, client);
    EXPECT_EQ(data.vehicle, vehicle);
    // This test inserts no company profile, and its absence must reach the PDF data as an empty
    // optional.
    EXPECT_FALSE(data.companyProfile.has_value());
    EXPECT_EQ(data.signaturePng, signaturePng());
    // The closing date, two days after the draft, is what the title bar prints.
    ASSERT_TRUE(finalized.finalizedAt());
    // Compared in whole seconds, so a fraction of a second does not decide the result.
    EXPECT_EQ(finalized.finalizedAt()->secsSinceEpoch(), clock->now().secsSinceEpoch());
}

// The second request names the same id with a new, empty memory, so nothing marks the stored
// closing as its own. It has to be refused from the state of the stored row.
TEST_F(ClosingSequenceTest, AProtocolClosedMeanwhileIsRefusedBeforeAnythingIsWritten)
{
    const store::Protocol first = close();
    const QByteArray sealedSignature = test::fileBytes(*first.signaturePngPath());
    ASSERT_EQ(documents->signaturesWritten, 1);
    const QString failure = closeFailing();
    EXPECT_EQ(failure, QStringLiteral("DomainValidationException: Protokół ") + draft.id() +
                           QStringLiteral(" jest już zamknięty."));
    // Both attempts use the same signature picture, so equal bytes alone would not show that the
    // file was written again. The counters, still at 1, do.
    EXPECT_EQ(documents->signaturesWritten, 1);
    EXPECT_EQ(documents->pdfsWritten, 1);
    // Cleaning up after the refusal must not touch the files of the first closing, because the
    // finalized row points to them.
    EXPECT_TRUE(documents->removed.isEmpty());
    EXPECT_EQ(test::fileBytes(*first.signaturePngPath()), sealedSignature);
}

TEST_F(ClosingSequenceTest, ARetryAfterAnUnansweredCommitFindsItsOwnClosingDone)
{
    // An attempt wrote both files and committed, but its answer never came.
    const QString signature =
        await(documents->saveSignaturePng(signaturePng(), draft.id(), clock->nowLocal()));
    // These few bytes are not a complete PDF. If the retry built the document again, the content
    // would no longer match at the end of the test.
    const QString pdf = await(documents->savePdf(QByteArray("%PDF-1.4"), draft.documentNumber(),
                                                 draft.id(), clock->nowLocal()));
    // Calling finalize directly commits the protocol but skips the later steps of the sequence,
    // which is the state an interrupted closing leaves.
    await(services->protocols.finalize(draft.id(), store::SignaturePngPath(signature),
                                       store::PdfPath(pdf)));
    // Started an hour ago and has no end, so it is active now. It is created after finalize, so
    // only the retry can fulfil it.
    const store::Reservation reservation = await(services->reservations.create(
        vehicle.id(), store::ReservationKind::reservation, clock->now().addSecs(-3600),
        std::nullopt, QStringLiteral("Wynajem"), client.id()));
    // Holds both paths as the interrupted attempt would have kept them. They match the stored row,
    // which lets the retry accept the closing as its own; with an empty memory the same call is
    // refused as already closed.
    auto memory = std::make_shared<ClosingMemory>(ClosingMemory{signature, pdf});

    const store::Protocol finalized = close(memory);
    EXPECT_EQ(finalized.status(), store::ProtocolStatus::finalized);
    EXPECT_EQ(finalized.pdfPath(), pdf);
    // The one write counted for each file is the direct save above; the retry adds none.
    EXPECT_EQ(documents->signaturesWritten, 1);
    EXPECT_EQ(documents->pdfsWritten, 1);
    EXPECT_EQ(test::fileBytes(pdf), QByteArray("%PDF-1.4"));
    // The signature path is dropped from the memory once the closing is known to be done.
    EXPECT_FALSE(memory->signaturePath);
    // The reservation step of that closing runs now.
    const auto fulfilled = await(services->reservations.getById(reservation.id()));
    ASSERT_TRUE(fulfilled);
    EXPECT_EQ(fulfilled->status(), store::ReservationStatus::fulfilled);
    EXPECT_EQ(fulfilled->issuedProtocolId(), draft.id());
}

// Both reservations belong to the same vehicle and client and differ in their period. The clock
// stands inside the active one, which runs from 60 seconds ago to one day ahead, while the later
// one starts in three days and must stay planned.
TEST_F(ClosingSequenceTest, AReservationOfTheVehicleActiveNowIsFulfilledAndOthersAreNot)
{
    const store::Reservation later = await(services->reservations.create(
        vehicle.id(), store::ReservationKind::reservation, clock->now().addDays(3), std::nullopt,
        QStringLiteral("Później"), client.id()));
    const store::Reservation active = await(services->reservations.create(
        vehicle.id(), store::ReservationKind::reservation, clock->now().addSecs(-60),
        clock->now().addDays(1), QStringLiteral("Teraz"), client.id()));
    close();
    EXPECT_EQ(await(services->reservations.getById(active.id()))->status(),
              store::ReservationStatus::fulfilled);
    EXPECT_EQ(await(services->reservations.getById(later.id()))->status(),
              store::ReservationStatus::planned);
}

TEST_F(ClosingSequenceTest, APhotoChangedOrGoneSinceItsImportStopsTheClosingBeforeAnyWrite)
{
    // Two real-size photos imported into the draft's folder.
    const store::ProtocolFileStore files(dir.dataDir());
    std::vector<store::Photo> photos;
    for (const auto& [name, angle] : {std::pair{"przod.jpg", store::PhotoAngle::front},
                                      std::pair{"lewy.jpg", store::PhotoAngle::left}}) {
        const QString source = dir.filePath(QString::fromLatin1(name));
        ASSERT_TRUE(test::writePhonePhoto(source));
        // The import has two steps: the file is copied into the draft's folder, then the path of
        // the copy is stored with the photo. The damage below is done to that copy, not to the
        // source.
        const QString copy = await(files.copyPhoto(draft.id(), source, clock->nowLocal()));
        photos.push_back(await(services->photos.addPhoto(angle, copy, draft.id())));
    }
    // One photo gets other content under the same name, the other is deleted. The message must
    // tell the two apart and number them in the order they were added.
    ASSERT_TRUE(test::writePhonePhoto(photos[0].filePath(), QColor(200, 30, 30)));
    ASSERT_TRUE(QFile::remove(photos[1].filePath()));

    // Stays empty if close() throws nothing, so the assertion after the block also catches a
    // closing that goes through.
    std::optional<QStringList> named;
    try {
        close();
    } catch (const BrokenPhotoEvidenceException& e) {
        named = e.photoNames();
        EXPECT_EQ(e.message(),
                  QStringLiteral("Nie można zamknąć protokołu: pliki zdjęć różnią się od dodanych "
                                 "do protokołu (zdjęcie 1 (Przód) — plik zmieniony; zdjęcie 2 "
                                 "(Lewy bok) — brak pliku). Wróć do kroku „Zdjęcia”, usuń te "
                                 "zdjęcia i dodaj je ponownie, a potem zamknij protokół."));
    }
    ASSERT_TRUE(named);
    EXPECT_EQ(named->size(), 2);
    // Nothing written: no signature, no PDF, no seal, no entry; still a draft.
    EXPECT_EQ(documents->signaturesWritten, 0);
    EXPECT_EQ(documents->pdfsWritten, 0);
    const store::Protocol stored = storedProtocol(draft.id());
    EXPECT_EQ(stored.status(), store::ProtocolStatus::draft);
    EXPECT_EQ(stored.signaturePngPath(), std::nullopt);
    EXPECT_EQ(countRows(QStringLiteral("protocol_seals")), 0);
    EXPECT_EQ(rows(QStringLiteral("SELECT action FROM audit_events")),
              QStringList{QStringLiteral("created")});
    // The changed photo still lies in the folder, so the list cannot be empty here; the check
    // looks for the signature's file name instead.
    EXPECT_FALSE(filesOfProtocol().contains(QStringLiteral("podpis.png")));
}

TEST_F(ClosingSequenceTest, ThePrintedSignatureIsTheClosingSealsPayloadAndTheHeaderShowsTheLogo)
{
    // A wide logo in the profile: printed 28 pt high at most, its aspect kept.
    const QString logo = dir.filePath(QStringLiteral("branding/logo.png"));
    // QImage::save does not create missing folders, so the branding folder has to exist first.
    QDir().mkpath(QFileInfo(logo).path());
    QImage picture(400, 100, QImage::Format_RGB32);
    picture.fill(QColor(0, 160, 60));
    ASSERT_TRUE(picture.save(logo));
    await(store::insertRow(*db, store::CompanyProfilesCompanion::insert(clock->now())
                                    .setCompanyName(QStringLiteral("Auto Serwis Nowak"))
                                    .setLogoPath(logo)));
    const QString photoSource = dir.filePath(QStringLiteral("przod.jpg"));
    ASSERT_TRUE(test::writePhonePhoto(photoSource));
    const QString copy = await(store::ProtocolFileStore(dir.dataDir())
                                   .copyPhoto(draft.id(), photoSource, clock->nowLocal()));
    await(services->photos.addPhoto(store::PhotoAngle::front, copy, draft.id()));

    const store::Protocol finalized = close();

    // Sequence 0 is the protocol's first seal. Its payload hash is the value that the printed
    // signature must be derived from.
    const QStringList seals =
        rows(QStringLiteral(
                 "SELECT payload_hash FROM protocol_seals WHERE sequence = 0 AND protocol_id = '") +
             draft.id() + QLatin1Char('\''));
    ASSERT_EQ(seals.size(), 1);
    const QString expected = formatContentSignature(seals[0]);
    const QByteArray pdf = test::fileBytes(*finalized.pdfPath());
    const test::PdfReadBack read(pdf);
    const QString text = read.allText();
    // Four groups of four uppercase hex digits, followed directly by a full stop, so a longer or
    // lowercase value does not match.
    const QRegularExpression form(
        QStringLiteral("Sygnatura treści: ([0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4})\\."));
    const auto match = form.match(text);
    ASSERT_TRUE(match.hasMatch()) << text.toStdString();
    // The PDF is written before the seal is committed, so the sequence has to know the payload
    // hash in advance. This comparison ties the printed value to the seal that was stored.
    EXPECT_EQ(match.captured(1), expected);
    // The details screen's value: the verifier reads the same seal, which still holds.
    const store::IntegrityReport report = await(services->protocols.integrityStatus(draft.id()));
    EXPECT_EQ(report.status, store::ProtocolIntegrityStatus::valid);
    ASSERT_TRUE(report.firstPayloadHash);
    EXPECT_EQ(formatContentSignature(*report.firstPayloadHash), expected);

    // The logo is an image of its own in the PDF, drawn left of the name.
    const std::vector<QSize> images = test::pdfImageSizes(pdf);
    // The logo is found by its pixel size, wherever it stands among the images of the document. It
    // also shows that the picture was embedded without being scaled down.
    EXPECT_TRUE(std::find(images.begin(), images.end(), QSize(400, 100)) != images.end());
    const std::vector<test::PdfWord> name = read.wordsEqualTo(0, QStringLiteral("Auto"));
    ASSERT_FALSE(name.empty());
    const QImage page = read.render(0, 144);
    // Two pixels per point at 144 dpi. The 400 x 100 logo at 28 pt height is 112 pt wide, so its
    // middle lies at 36 + 56 = 92 pt, which is pixel 184.
    const double px = 144.0 / 72.0;
    // 28 pt high and 112 pt wide from the left margin, at the name's height.
    const QColor inLogo =
        page.pixelColor(int((36 + 56) * px), int((name[0].box.center().y()) * px));
    // The fill has green 160 and red 0; the margins leave room for small colour shifts from
    // scaling and rendering.
    EXPECT_LT(qAbs(inLogo.green() - 160), 40) << inLogo.name().toStdString();
    EXPECT_LT(inLogo.red(), 60);
    // The logo ends at 36 + 112 = 148 pt, so the name must begin between 148 and 168 pt: beside
    // the logo without overlapping it.
    EXPECT_GT(name[0].box.left(), 36 + 112);
    EXPECT_LT(name[0].box.left(), 36 + 112 + 20);
    if (const char* shots = std::getenv("WELMORA_SCREENSHOT_DIR")) {
        page.save(QDir(QString::fromLocal8Bit(shots)).filePath(QStringLiteral("pdf-handover.png")));
    }
}

// A return keeps no agreed date of its own: its document prints the one the
// handover agreed, and its own closing date in the title bar.
TEST_F(ClosingSequenceTest, AReturnsPdfPrintsTheReturnAgreedAtTheHandoverAndItsOwnDate)
{
    store::DraftConditions agreed;
    agreed.mileageKm = 12500;
    agreed.fuelLevel = QStringLiteral("3/4");
    agreed.expectedReturnAt = store::DateTime::local(2026, 12, 25, 10, 0);
    draft = await(services->protocols.updateDraft(draft.id(), agreed));
    const store::Protocol handover = close();
    ASSERT_EQ(handover.expectedReturnAt(), agreed.expectedReturnAt);

    const store::Protocol opened = await(services->protocols.createReturnDraft(handover.id()));
    EXPECT_EQ(opened.expectedReturnAt(), std::nullopt);
    store::DraftConditions back;
    back.mileageKm = 12840;
    back.fuelLevel = QStringLiteral("1/2");
    await(services->protocols.updateDraft(opened.id(), back));
    // Moves the return's closing to a later day than the handover's, so that printing the wrong
    // one of the two dates would be noticed.
    clock->set(clock->now().addDays(3));
    // close() is tied to the fixture's draft and passes no handover, so the request is put
    // together here. The handover is the source of the agreed return date, since the return's own
    // field is empty.
    const store::Protocol returned = await(closeProtocolSequence(
        closingServices(), ClosingRequest{opened.id(), signaturePng(), {}, {}, handover},
        std::make_shared<ClosingMemory>()));

    const test::PdfReadBack read(test::fileBytes(*returned.pdfPath()));
    const QSizeF page = read.pageSize(0);
    const QString rightHalf =
        read.text(0, QRectF(page.width() / 2, 0, page.width() / 2, page.height()));
    EXPECT_TRUE(rightHalf.contains(QStringLiteral("Umówiony zwrot 25 grudnia 2026")))
        << rightHalf.toStdString();
    // The return's own expectedReturnAt is empty, so this word for an unsettled date would show
    // that the handover's date was not used.
    EXPECT_FALSE(read.allText().contains(QStringLiteral("nieustalony")));
    if (const char* shots = std::getenv("WELMORA_SCREENSHOT_DIR")) {
        read.render(0, 110).save(
            QDir(QString::fromLocal8Bit(shots)).filePath(QStringLiteral("pdf-return-agreed.png")));
    }
    ASSERT_TRUE(returned.finalizedAt());
    // Converted to local time first, because near midnight the UTC date can be a different day.
    const QString closedOn =
        returned.finalizedAt()->toLocal().toQDateTime().toString(QStringLiteral("dd.MM.yyyy"));
    EXPECT_TRUE(read.text(0).contains(returned.documentNumber() + QLatin1Char(' ') + closedOn))
        << read.text(0).toStdString();
    EXPECT_EQ(await(services->protocols.integrityStatus(returned.id())).status,
              store::ProtocolIntegrityStatus::valid);
}
